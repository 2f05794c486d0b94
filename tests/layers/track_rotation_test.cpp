// The rotation track: angle and scale frame by frame, its ends, the drawing
// of a turned and of a stretched layer, and tracks that a saved game brings
// back in the middle (a move) or at their end (a turned layer).
#include <gtest/gtest.h>

#include "layers/layer_state.h"
#include "layers/manager_fixture.h"

using namespace managertest;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
constexpr uint32_t kBackdrop = 0xFF404040;

class RotationTest : public LayerManagerTest {
protected:
    void SetUp() override {
        LayerManagerTest::SetUp();
        // A backdrop over the whole screen, far back.
        ASSERT_EQ(m->LoadSlotSurface("P1280_720", 10, 0), 1);
        m->GetSlotSurface(10)->FillRect(nullptr, kBackdrop);
        Shown(1, 10, "P1280_720")->SetPriority(5000);
        // The layer under test: 40 x 40 in four quadrants (red, green / blue,
        // white) at (100, 60).
        m_layer = Shown(5, 3, "P40_40", 100, 60);
        CGsSurface* s = m->GetSlotSurface(3);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                s->SetPixel(x, y, y < 20 ? (x < 20 ? kRed : kGreen) : (x < 20 ? kBlue : kWhite));
    }
    // The rotation block of the script's commands.
    static SsLayerTrack Rotation(int32_t velocity, int32_t acceleration, int32_t scale, int32_t scaleVelocity,
                                 int32_t bound, int32_t durationOrTarget, uint32_t flags) {
        SsLayerTrack block;
        block.At(60) = velocity;
        block.At(68) = acceleration;
        block.At(40) = scale;
        block.At(44) = scaleVelocity;
        block.At(56) = bound;
        block.At(48) = durationOrTarget;
        block.Flags() = int32_t(flags);
        return block;
    }
    int Step() {
        SsFrameTick tick = OnTime();
        return m_layer->StepRotation(&tick);
    }
    CSsBaseLayer* m_layer = nullptr;
};

TEST_F(RotationTest, AngleScaleAndTheirEnds) {
    struct Case {
        const char* what;
        SsLayerTrack block;
        int steps;      // until it ends, or -1: still running after 10
        int32_t angle;  // the angle word at the end (or after 10)
        int32_t scale;
        int progress;
    } cases[] = {
        // Half a step per frame cannot reach a target: it ends at once.
        {"half a step with the stop flag", Rotation(0x8000, 0, 0x10000, 0, 0, 100, kSsTrackEndAtTarget), 1, 0x8000,
         0x10000, 0},
        // The end test takes the whole steps of the velocity toward zero, so
        // half a step backwards ends at once too; a whole step either way
        // runs to the target, and no velocity without acceleration stops.
        {"minus half a step with the stop flag", Rotation(-0x8000, 0, 0x10000, 0, 0, -100, kSsTrackEndAtTarget), 1,
         -0x8000, 0x10000, 511},
        {"one step a frame to 3", Rotation(0x10000, 0, 0x10000, 0, 0, 3, kSsTrackEndAtTarget), 4, 3 << 16, 0x10000, 3},
        {"one step back to -3", Rotation(-0x10000, 0, 0x10000, 0, 0, -3, kSsTrackEndAtTarget), 4, -3 << 16, 0x10000,
         509},
        {"no velocity with the stop flag", Rotation(0, 0, 0x10000, 0, 0, 100, kSsTrackEndAtTarget), 1, 0, 0x10000, 0},
        {"two steps a frame to 10", Rotation(0x20000, 0, 0x10000, 0, 0, 10, kSsTrackEndAtTarget), 6, 10 << 16, 0x10000,
         10},
        {"backwards to -10", Rotation(-0x20000, 0, 0x10000, 0, 0, -10, kSsTrackEndAtTarget), 6, -10 << 16, 0x10000,
         502},
        // Slowing down, it stops short and turns back: the target is taken.
        {"slowing and turning back", Rotation(0x20000, -0x10000, 0x10000, 0, 0, 100, kSsTrackEndAtTarget), 3, 100 << 16,
         0x10000, 100},
        {"for 4 frames", Rotation(0x10000, 0, 0x10000, 0, 0, 4, 0), 4, 4 << 16, 0x10000, 4},
        {"duration 0", Rotation(0x10000, 0, 0x10000, 0, 0, 0, 0), 1, 1 << 16, 0x10000, 1},
        {"a full turn and one", Rotation(513 << 16, 0, 0x10000, 0, 0, 1, 0), 1, 513 << 16, 0x10000, 1},
        // The scale stops at its bound in the direction of its velocity.
        {"growing to 2", Rotation(0, 0, 0x10000, 0x8000, 0x20000, 5, 0), 5, 0, 0x20000, 0},
        {"bound 0 collapses", Rotation(0, 0, 0x10000, 0x100, 0, 3, 0), 3, 0, 0, 0},
        {"shrinking to a half", Rotation(0, 0, 0x10000, -0x4000, 0x8000, 5, 0), 5, 0, 0x8000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m->SetLayerPosition(5, 100, 60);
        const RECT rect{0, 0, 40, 40};
        m_layer->SetRect(&rect);
        ASSERT_EQ(m_layer->StartRotation(&c.block, 1, 0), 1);
        int ended = -1;
        for (int i = 1; i <= 10 && ended < 0; ++i)
            if (Step()) ended = i;
        EXPECT_EQ(ended, c.steps);
        const SsLayerTrack& t = m_layer->Track(kSsTrackRotation);
        EXPECT_EQ(t.At(36), c.angle);
        EXPECT_EQ(t.At(40), c.scale);
        EXPECT_EQ(t.Active(), 0);
        EXPECT_EQ(m_layer->GetBlitParam().progress, c.progress);
        EXPECT_EQ((uint32_t(m_layer->GetBlitParam().flags) & kGsBlitTexturedSpans) != 0, c.progress != 0);
        EXPECT_EQ(m_layer->GetBlitParam().mapper, &m_layer->Mapper());
    }
}

TEST_F(RotationTest, AngleZeroAtScaleTwoStretchesWithoutSpans) {
    const SsLayerTrack block = Rotation(0, 0, 0x20000, 0, 0, 1, 0);
    ASSERT_EQ(m_layer->StartRotation(&block, 1, 1), 1);
    EXPECT_EQ(uint32_t(m_layer->GetBlitParam().flags) & kGsBlitTexturedSpans, 0u);
    // Twice the size about the centre (120, 80).
    EXPECT_TRUE(Same(m_layer->GetRect(), RECT{80, 40, 160, 120}));
    EXPECT_EQ(m_layer->GetX(), 80);
    EXPECT_EQ(m_layer->GetY(), 40);
    m->RenderFrame(1);
    const struct {
        int x, y;
        uint32_t colour;
    } pixels[] = {{85, 45, kRed},       {155, 45, kGreen},    {85, 115, kBlue},    {155, 115, kWhite},
                  {118, 78, kRed},      {122, 82, kWhite},    {78, 60, kBackdrop}, {162, 100, kBackdrop},
                  {100, 38, kBackdrop}, {100, 122, kBackdrop}};
    for (const auto& p : pixels) EXPECT_EQ(ScreenPixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(RotationTest, AQuarterTurnDrawsTheQuadrantsTurned) {
    // About the centre (120, 80), clockwise on the screen: the picture's
    // top-left quadrant goes to the top right, and so on round.
    const SsLayerTrack block = Rotation(128 << 16, 0, 0x10000, 0, 0, 1, 0);
    ASSERT_EQ(m_layer->StartRotation(&block, 1, 1), 1);
    EXPECT_EQ(m_layer->GetBlitParam().progress, 128);
    EXPECT_NE(uint32_t(m_layer->GetBlitParam().flags) & kGsBlitTexturedSpans, 0u);
    m->RenderFrame(1);
    // Each quadrant checked one pixel inside its edges.
    struct Quadrant {
        int left, top;
        uint32_t colour;
    } quadrants[] = {{100, 60, kBlue}, {120, 60, kRed}, {120, 80, kGreen}, {100, 80, kWhite}};
    for (const Quadrant& q : quadrants)
        for (int y = q.top + 1; y < q.top + 19; ++y)
            for (int x = q.left + 1; x < q.left + 19; ++x) ASSERT_EQ(ScreenPixel(x, y), q.colour) << x << "," << y;
    // Around it the backdrop.
    for (int i = 95; i < 146; ++i) {
        EXPECT_EQ(ScreenPixel(i, 57), kBackdrop) << i;
        EXPECT_EQ(ScreenPixel(i, 103), kBackdrop) << i;
        EXPECT_EQ(ScreenPixel(97, i - 40), kBackdrop) << i;
        EXPECT_EQ(ScreenPixel(143, i - 40), kBackdrop) << i;
    }
}

TEST_F(RotationTest, TheAngleGoesOnFromTheOneDrawnWithItsFlag) {
    const SsLayerTrack first = Rotation(64 << 16, 0, 0x10000, 0, 0, 1, 0);
    ASSERT_EQ(m_layer->StartRotation(&first, 1, 1), 1);
    ASSERT_EQ(m_layer->GetBlitParam().progress, 64);
    const SsLayerTrack again = Rotation(1 << 16, 0, 0x10000, 0, 0, 1, 0x2000000);
    ASSERT_EQ(m_layer->StartRotation(&again, 1, 1), 1);
    EXPECT_EQ(m_layer->GetBlitParam().progress, 65);
    const SsLayerTrack fresh = Rotation(1 << 16, 0, 0x10000, 0, 0, 1, 0);
    ASSERT_EQ(m_layer->StartRotation(&fresh, 1, 1), 1);
    EXPECT_EQ(m_layer->GetBlitParam().progress, 1);
}

TEST_F(RotationTest, OddBlocksStillBuildClippedSpans) {
    struct Case {
        const char* what;
        int32_t scale;
        int32_t anchor;
        int32_t angle;
    } cases[] = {
        {"a huge scale", 0x7FFFFFFF, 0, 100 << 16},
        {"a negative scale", -0x30000, 3, 7 << 16},
        {"an anchor outside 0-8", 0x10000, 99, 30 << 16},
        {"a negative anchor", 0x10000, -1, int32_t(0x80000000u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SsLayerTrack block = Rotation(c.angle, 0, c.scale, 0, 0, 1, 0);
        block.At(12) = c.anchor;
        ASSERT_EQ(m_layer->StartRotation(&block, 1, 1), 1);
        EXPECT_LE(m_layer->Mapper().LastRow(), 719);
        m->RenderFrame(1);
    }
}

// --- saved games --------------------------------------------------------------------------

TEST_F(RotationTest, AMoveResumesFromItsSavedCounter) {
    SsLayerTrack block;
    block.At(120) = 1 << 16;
    block.At(48) = 30;
    ASSERT_EQ(m->StartLayerMove(5, &block, 0), 1);
    SsFrameTick tick = OnTime();
    for (int i = 0; i < 10; ++i) m_layer->StepMove(&tick);
    ASSERT_EQ(m_layer->GetX(), 110);
    SsLayerState saved;
    m_layer->SaveState(&saved);

    CSsBaseLayer* other = m->GetLayer(6);
    other->LoadState(&saved);
    EXPECT_EQ(other->GetX(), 110);
    int ended = 0;
    for (int i = 1; i <= 30 && !ended; ++i)
        if (other->StepMove(&tick)) ended = i;
    EXPECT_EQ(ended, 20);
    EXPECT_EQ(other->GetX(), 130);
}

TEST_F(RotationTest, ATurnedLayerStaysTurnedAfterALoad) {
    const SsLayerTrack block = Rotation(128 << 16, 0, 0x10000, 0, 0, 1, 0);
    ASSERT_EQ(m_layer->StartRotation(&block, 1, 1), 1);
    m->RenderFrame(1);
    const uint32_t turned = ScreenPixel(110, 70);
    ASSERT_EQ(turned, kBlue);
    SsLayerState saved;
    m_layer->SaveState(&saved);
    m_layer->ResetEffects();
    m->SetLayerProperty(5, kSsPropVisible, 0, 1);

    CSsBaseLayer* other = m->GetLayer(6);
    ASSERT_EQ(other->LoadState(&saved), 1);
    EXPECT_NE(uint32_t(other->GetBlitParam().flags) & kGsBlitTexturedSpans, 0u);
    EXPECT_EQ(other->GetBlitParam().mapper, &other->Mapper());
    EXPECT_EQ(other->GetBlitParam().progress, 128);
    m->RenderFrame(1);
    EXPECT_EQ(ScreenPixel(110, 70), kBlue);
    EXPECT_EQ(ScreenPixel(130, 70), kRed);
    EXPECT_EQ(ScreenPixel(130, 90), kGreen);
    EXPECT_EQ(ScreenPixel(110, 90), kWhite);

    // Without a rotation block the spans cannot come back: drawn unturned.
    SsLayerTrack empty;
    saved.PutTrack(kSsTrackRotation, empty);
    ASSERT_EQ(other->LoadState(&saved), 1);
    EXPECT_EQ(uint32_t(other->GetBlitParam().flags) & kGsBlitTexturedSpans, 0u);
    EXPECT_EQ(other->GetBlitParam().mapper, nullptr);
}

}  // namespace

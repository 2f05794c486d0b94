// The script layer's track framework: the per-frame update, delays, the
// run-to-end rule, stopping, hit tests, the raster waves and the starters
// that complete at once.
#include <gtest/gtest.h>

#include <string>

#include "layers/layer_fixture.h"

using namespace layertest;

namespace {

class BaseLayerTest : public LayerScene {
protected:
    void Update(int frames) {
        for (int i = 0; i < frames; ++i) {
            SsFrameTick tick = Tick();
            m_layer->Update(&tick);
        }
    }
    int Level() const { return m_layer->Track(kSsTrackTransition).At(32); }
};

TEST(MsToFrames, SixtyFramesPerSecondInIntegers) {
    const struct {
        int ms, frames;
    } cases[] = {{-5, 0}, {0, 0}, {1, 0}, {16, 0}, {17, 1}, {33, 1}, {34, 2}, {1000, 60}, {499, 29}};
    for (const auto& c : cases) EXPECT_EQ(SsMsToFrames(c.ms), c.frames) << c.ms;
}

TEST_F(BaseLayerTest, ANewLayerHasNoSlotsAndTheDefaultVagueWidth) {
    CSsBaseLayer layer(nullptr, nullptr);
    EXPECT_EQ(layer.GetSurfaceSlot(), -1);
    EXPECT_EQ(layer.GetRuleSlot(), -1);
    EXPECT_EQ(layer.GetRuleVague(), 96);
    EXPECT_EQ(layer.IsVisible(), 0);
    for (int t = 0; t < kSsTrackCount; ++t) EXPECT_EQ(layer.Track(t).Active(), 0);
}

TEST_F(BaseLayerTest, RunFlagCompletesAnEffectAndLeavesRepeatingAndEndlessOnesRunning) {
    const struct {
        int type;
        uint32_t flags;
        int active;
        int opacity;
    } cases[] = {
        {6, 0, 0, 256},   // completes at once
        {6, 0x10, 1, 0},  // bouncing: left to the frames
        {6, 0x30, 1, 0},  // repeating from the start
        {56, 0, 1, -1},   // the flicker
        {57, 0, 1, -1},   // the timer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        m_layer->ResetEffects();
        m_layer->SetStartDelay(9);
        ASSERT_EQ(m_layer->StartTransition(c.type, 1000, c.flags, 1, nullptr), 1);
        EXPECT_EQ(m_layer->Track(kSsTrackTransition).Active(), c.active);
        EXPECT_EQ(m_layer->GetStartDelay(), 0);  // the run drops the start delay
        if (c.opacity >= 0) {
            EXPECT_EQ(m_layer->GetOpacity(), c.opacity);
        }
    }
}

TEST_F(BaseLayerTest, NoIntermediateFrameIsDrawnByARunToTheEnd) {
    // The finishing tick is not on time: only the end is written.
    ASSERT_EQ(m_layer->StartTransition(8, 1000, 0x100, 0, nullptr), 1);
    SsLayerTrack block = m_layer->Track(kSsTrackTransition);
    CSsBaseLayer other(m_picture.get(), &m_root);
    other.SetVisible(1);
    other.SetBlitParam(&m_layer->GetBlitParam(), 0);
    ASSERT_EQ(other.LoadTransitionTrack(&block, 0, 0), 1);
    SsFrameTick finishing = CSsBaseLayer::FinishingTick();
    ASSERT_EQ(other.StepTransition(&finishing), 0);
    EXPECT_EQ(other.GetOpacity(), 0);  // the level moved, the drawing did not
    EXPECT_EQ(finishing.changed, 0);
    EXPECT_GT(other.Track(kSsTrackTransition).At(32), 0);
    while (!other.StepTransition(&finishing)) {
    }
    EXPECT_EQ(other.GetOpacity(), 256);
    EXPECT_EQ(finishing.changed, 1);
}

TEST_F(BaseLayerTest, StartDelayHoldsEveryTrackAndTheFinishingTickDropsIt) {
    ASSERT_EQ(m_layer->StartTransition(6, 1000, 0x100, 0, nullptr), 1);
    m_layer->SetStartDelay(5);
    Update(5);
    EXPECT_EQ(Level(), 0);
    EXPECT_EQ(m_layer->GetStartDelay(), 0);
    Update(1);  // the sixth update steps
    EXPECT_GT(Level(), 0);

    m_layer->SetStartDelay(5);
    SsFrameTick finishing = CSsBaseLayer::FinishingTick();
    const int32_t before = Level();
    m_layer->Update(&finishing);
    EXPECT_EQ(m_layer->GetStartDelay(), 0);
    EXPECT_GT(Level(), before);

    // A run-to-end call drops the delay at once.
    m_layer->SetStartDelay(5);
    m_layer->FinishAllTracks();
    EXPECT_EQ(m_layer->GetStartDelay(), 0);
    EXPECT_EQ(m_layer->Track(kSsTrackTransition).Active(), 0);
    EXPECT_EQ(m_layer->GetOpacity(), 256);
}

TEST_F(BaseLayerTest, TheTracksOwnDelayIsCountedByItsStep) {
    ASSERT_EQ(m_layer->StartTransition(6, 1000, 0x100, 0, nullptr), 1);
    m_layer->Track(kSsTrackTransition).Delay() = 3;
    Update(3);
    EXPECT_EQ(Level(), 0);
    Update(1);
    EXPECT_GT(Level(), 0);
}

TEST_F(BaseLayerTest, AHiddenLayerShowsAfterItsShowDelayAndStandsStillMeanwhile) {
    ASSERT_EQ(m_layer->StartTransition(6, 1000, 0x100, 0, nullptr), 1);
    m_layer->SetVisible(0);
    m_layer->SetShowDelay(50);  // 3 frames
    EXPECT_EQ(m_layer->GetShowDelay(), 3);
    Update(2);
    EXPECT_EQ(m_layer->IsVisible(), 0);
    Update(1);
    EXPECT_EQ(m_layer->IsVisible(), 1);
    EXPECT_EQ(Level(), 0);  // nothing was stepped while hidden
    Update(1);
    EXPECT_GT(Level(), 0);

    // A visible layer takes no show delay.
    m_layer->SetShowDelay(500);
    EXPECT_EQ(m_layer->GetShowDelay(), 0);
}

TEST_F(BaseLayerTest, AFrozenLayerDoesNothing) {
    ASSERT_EQ(m_layer->StartTransition(6, 1000, 0x100, 0, nullptr), 1);
    m_layer->SetFrozen(1);
    Update(10);
    EXPECT_EQ(Level(), 0);
    m_layer->FinishAllTracks();
    EXPECT_EQ(m_layer->Track(kSsTrackTransition).Active(), 1);
}

TEST_F(BaseLayerTest, FinishAllTracksLeavesTracksThatMayNotBeFinished) {
    struct Case {
        int track;
        int32_t flags;
        int32_t startFlags;
        int active;
    };
    const Case cases[] = {
        {kSsTrackMove, 0, 0, 0},
        {kSsTrackResize, int32_t(0x80000000u), 0, 1},  // oscillating
        {kSsTrackCrop, 0x10, 0, 1},                    // never finished
        {kSsTrackScroll, 0, 0x10, 1},                  // repeating
        {kSsTrackParticle, 0, 0, 1},                   // particles are left alone
        {kSsTrackAction, 0x20000000, 0, 0},            // odd-frame gating: the tick carries it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        m_layer->ResetEffects();
        m_layer->SetVisible(1);
        SsLayerTrack& t = m_layer->Track(c.track);
        t.Active() = 1;
        t.Type() = 1;
        t.Flags() = c.flags;
        t.StartFlags() = c.startFlags;
        EXPECT_EQ(m_layer->FinishAllTracks(), 1);
        EXPECT_EQ(t.Active(), c.active);
    }
}

TEST_F(BaseLayerTest, StopTrackAndTheActiveQueries) {
    for (int t = 0; t < kSsTrackCount; ++t) m_layer->Track(t).Active() = 1;
    m_layer->SetStartDelay(4);
    m_layer->StopTrack(kSsTrackMove);
    EXPECT_EQ(m_layer->Track(kSsTrackMove).Active(), 0);
    EXPECT_EQ(m_layer->Track(kSsTrackCrop).Active(), 1);
    EXPECT_EQ(m_layer->GetStartDelay(), 0);
    EXPECT_EQ(m_layer->IsTrackActive(kSsTrackMove), 0);
    EXPECT_EQ(m_layer->IsTrackActive(kSsTrackCrop), 1);
    // Numbers outside the blocks count as idle and stop nothing.
    EXPECT_EQ(m_layer->IsTrackActive(10), 0);
    EXPECT_EQ(m_layer->IsTrackActive(-1), 0);
    m_layer->StopTrack(10);
    m_layer->StopTrack(-3);
    EXPECT_EQ(m_layer->Track(kSsTrackCrop).Active(), 1);
    // A hidden layer reports nothing running.
    m_layer->SetVisible(0);
    EXPECT_EQ(m_layer->IsAnyTrackActive(), 0);
    EXPECT_EQ(m_layer->IsTrackActive(kSsTrackCrop), 0);
    m_layer->SetVisible(1);
    EXPECT_NE(m_layer->IsAnyTrackActive(), 0);
    for (int all : {-1, -2}) {
        m_layer->Track(kSsTrackAction).Active() = 1;
        m_layer->StopTrack(all);
        EXPECT_EQ(m_layer->IsAnyTrackActive(), 0);
    }
    // The spare block does not count.
    m_layer->Track(kSsTrackSpare).Active() = 1;
    EXPECT_EQ(m_layer->IsAnyTrackActive(), 0);
}

TEST_F(BaseLayerTest, AStoppedTransitionLeavesItsLastDrawing) {
    ASSERT_EQ(m_layer->StartTransition(6, 1000, 0x100, 0, nullptr), 1);
    Update(30);
    const int opacity = m_layer->GetOpacity();
    m_layer->StopTrack(kSsTrackTransition);
    Update(30);
    EXPECT_EQ(m_layer->GetOpacity(), opacity);
    EXPECT_EQ(m_layer->GetBlitParam().flags, 0x101);
}

TEST_F(BaseLayerTest, DrawFlagsAndResetEffects) {
    m_layer->SetBlitFlags(0x101);
    m_layer->SetDrawFlags(0x20);
    EXPECT_EQ(m_layer->GetBlitParam().flags, 0x121);
    m_layer->SetBlitFlags(0x102);
    EXPECT_EQ(m_layer->GetBlitParam().flags, 0x122);
    m_layer->SetDrawFlags(0);
    EXPECT_EQ(m_layer->GetBlitParam().flags, 0x102);

    m_layer->SetStartDelay(3);
    m_layer->SetStateFlags(0x400000);
    m_layer->SetWash(40, 0xFFFFFFFF, 0);
    CSsBaseLayer other(nullptr, nullptr);
    m_layer->SetLinkLayer(&other);
    m_layer->Track(kSsTrackTransition).At(52) = 256;
    m_layer->Track(kSsTrackAction).Active() = 1;
    m_layer->ResetEffects();
    EXPECT_EQ(m_layer->GetStartDelay(), 0);
    EXPECT_EQ(m_layer->GetStateFlags(), 0u);
    EXPECT_EQ(m_layer->GetWashAlpha(), 0);
    EXPECT_EQ(m_layer->GetLinkLayer(), nullptr);
    EXPECT_EQ(m_layer->Track(kSsTrackTransition).At(52), 0);
    EXPECT_EQ(m_layer->Track(kSsTrackAction).Active(), 0);
    EXPECT_EQ(m_layer->GetBlitParam().flags, 0);
}

TEST_F(BaseLayerTest, HitTests) {
    auto picture = std::make_unique<CGsSurface>(0);
    ASSERT_EQ(picture->Create(4, 4, 32), 1);
    picture->FillRect(nullptr, 0xFF000000);
    picture->SetPixel(1, 1, 0x00FFFFFF);  // transparent
    CSsBaseLayer layer(picture.get(), &m_root);
    layer.SetPosition(10, 20);
    layer.SetVisible(1);
    const struct {
        int x, y;
        int rect, alpha;
    } cases[] = {
        {10, 20, 1, 1}, {13, 23, 1, 1}, {14, 20, 0, 0}, {10, 24, 0, 0}, {9, 20, 0, 0}, {11, 21, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layer.HitTestRect(c.x, c.y), c.rect) << c.x << "," << c.y;
        EXPECT_EQ(layer.HitTestAlpha(c.x, c.y), c.alpha) << c.x << "," << c.y;
    }
    layer.SetVisible(0);
    EXPECT_EQ(layer.HitTestRect(10, 20), 1);
    EXPECT_EQ(layer.HitTestAlpha(10, 20), 0);
    layer.SetVisible(1);

    // The explicit rectangle counts its right and bottom edges as inside;
    // beyond the picture nothing is hit.
    const RECT rect{0, 0, 3, 3};
    EXPECT_EQ(CSsBaseLayer::HitTestAlphaInRect(rect, POINT{0, 0}, 3, 3, &layer), 1);
    EXPECT_EQ(CSsBaseLayer::HitTestAlphaInRect(rect, POINT{0, 0}, 4, 3, &layer), 0);
    EXPECT_EQ(CSsBaseLayer::HitTestAlphaInRect(rect, POINT{0, 0}, 1, 1, &layer), 0);
    EXPECT_EQ(CSsBaseLayer::HitTestAlphaInRect(rect, POINT{1, 1}, 3, 3, &layer), 0);
}

TEST_F(BaseLayerTest, RasterWavesDrawLineByLine) {
    // An amplitude of 2 at a quarter turn of phase (the sine is 1): every
    // line of the picture moves right by 2, or alternately right and left
    // for types 24 and 25; the layer's rectangle clips the lines. The
    // screen drawn in bands of any height shows the same lines.
    const struct {
        int type;
        int shifts[kHeight];
    } cases[] = {{10, {2, 2, 2, 2}}, {11, {2, 2, 2, 2}}, {24, {2, -2, 2, -2}}, {25, {2, -2, 2, -2}}};
    for (const int rows : {kHeight, 1, 3})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.type) + ", bands of " + std::to_string(rows) + " rows");
            m_root.SetBandRows(rows);
            SsLayerTrack& action = m_layer->Track(kSsTrackAction);
            action.Active() = 1;
            action.Type() = c.type;
            action.At(36) = 128 - 512 * 3;  // a negative phase, a quarter turn
            action.At(40) = 512;            // a whole turn per line
            action.At(60) = 2;
            Render();
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const int from = x - c.shifts[y];
                    const uint32_t expected = from >= 0 && from < kWidth ? Source(from, y) : kBackground;
                    ASSERT_EQ(Buffer(x, y), expected) << x << "," << y;
                }
        }
    // Without the wave the picture is drawn in place.
    m_layer->Track(kSsTrackAction).Active() = 0;
    Render();
    EXPECT_EQ(Buffer(0, 0), Source(0, 0));
}

TEST_F(BaseLayerTest, RandomRasterWaveStaysWithinItsAmplitude) {
    // Type 24 with a phase step of 0 takes a random phase per line.
    SsLayerTrack& action = m_layer->Track(kSsTrackAction);
    action.Active() = 1;
    action.Type() = 24;
    action.At(40) = 0;
    action.At(60) = 3;
    for (int frame = 0; frame < 10; ++frame) {
        Render();
        for (int y = 0; y < kHeight; ++y) {
            int found = 0;
            for (int shift = -3; shift <= 3; ++shift) {
                bool all = true;
                for (int x = 3; x < 5; ++x) all = all && Buffer(x, y) == Source(x - shift, y);
                found += all;
            }
            EXPECT_GE(found, 1) << y;
        }
    }
}

TEST_F(BaseLayerTest, OtherStartersApplyTheirEndStateAtOnce) {
    const int32_t params[8] = {};
    EXPECT_EQ(m_layer->StartAction(5, 0, 0, params, 1), 1);  // no amplitude: ends at once
    EXPECT_EQ(m_layer->IsAnyTrackActive(), 0);

    // A loaded block that is active ends at its first step.
    SsLayerTrack running;
    running.Active() = 1;
    running.Type() = 3;
    ASSERT_EQ(m_layer->LoadActionTrack(&running, 0, 0), 1);
    Update(1);
    EXPECT_EQ(m_layer->Track(kSsTrackAction).Active(), 0);
}

TEST_F(BaseLayerTest, RetuningAParticle) {
    m_layer->SetStateFlags(kSsLayerStaysShown | kSsLayerMarked);
    m_layer->Track(kSsTrackMove).Active() = 1;
    EXPECT_EQ(m_layer->RetuneParticle(-2, 0, 0), 1);
    EXPECT_EQ(m_layer->GetStateFlags(), kSsLayerMarked);
    EXPECT_EQ(m_layer->Track(kSsTrackParticle).At(20), 1);
    EXPECT_EQ(m_layer->Track(kSsTrackMove).Active(), 0);
    EXPECT_EQ(m_layer->IsVisible(), 1);
    EXPECT_EQ(m_layer->RetuneParticle(-1, 0, 0), 1);
    EXPECT_EQ(m_layer->IsVisible(), 0);
    // Any other mode fades the particle out and hides it.
    m_layer->SetVisible(1);
    EXPECT_EQ(m_layer->RetuneParticle(0, 300, 1), 1);
    EXPECT_EQ(m_layer->IsVisible(), 0);
    SsLayerTrack block;
    block.At(20) = 1;
    m_layer->LoadParticleTrack(&block, 1);
    EXPECT_EQ(m_layer->Track(kSsTrackParticle).At(20), 0);
}

}  // namespace

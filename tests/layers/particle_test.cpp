// The particle track: where each type starts and with which cell, how it
// moves, leaves its area and comes back, grows, ends and is retuned, and
// that any arguments run without undefined behaviour.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <tuple>

#include "layers/layer_fixture.h"
#include "win32/crt.h"

using namespace layertest;

namespace {

// Words of the particle block.
constexpr int kRetuned = 20, kGrowth = 76, kX = 96, kY = 100, kWidth = 112, kVx = 120, kVy = 124;

// The area given to the particles. The limits in the tests follow from it: three heights of 720
// give -2159 to -1, and half a height on each side of the top edge gives -360 to 359.
constexpr RECT kScreen{0, 0, 1280, 720};

// Fixture for one layer with a particle track. Tests start a particle with StartParticle, advance
// it with Step, and compare the raw words of the track's block with the position, rectangle,
// opacity and visibility the layer reports.
class Particle : public LayerScene {
protected:
    void SetUp() override {
        LayerScene::SetUp();
        // 600 pixels high, so that the lowest burst cells, from 540 to 600, still lie on the
        // sheet.
        m_sheet = Picture(480, 600, 5);
        m_layer->SetSurface(m_sheet.get(), nullptr);
        // A fixed seed for every test keeps the random starts the same from run to run, whichever
        // tests run before.
        GsSrand(1234);
    }

    SsLayerTrack& Block() { return m_layer->Track(kSsTrackParticle); }
    // Positions are stored as 16.16 fixed point, so 640 pixels is 640 << 16. The shift rounds
    // down: half a pixel left of 0 reads as -1.
    int X() { return Block().At(kX) >> 16; }
    int Y() { return Block().At(kY) >> 16; }
    RECT Source() {
        RECT r;
        m_layer->GetSourceRect(&r);
        return r;
    }
    // One on-time step on an odd, third frame.
    void Step() {
        SsFrameTick tick = Tick();
        // An even frame leaves the particle unstepped, so without this flag the loops built on
        // Step would wait forever or hit their caps.
        tick.oddFrame = 1;
        tick.thirdFrame = 1;
        m_layer->StepParticle(&tick);
    }

    std::unique_ptr<CGsSurface> m_sheet;
};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(Particle, StartsWithinItsBandByTypeAndPlacement) {
    struct Case {
        // With first set to 1 the particle is placed for the first time; 0 asks for the placement
        // used when it comes back.
        int type, flags, first;
        int xLow, xHigh, yLow, yHigh;  // inclusive
    };
    const Case cases[] = {
        {1, 0, 1, 0, 1279, -2159, -1},  // up to three area heights above
        {3, 0, 1, 0, 1279, -2159, -1},
        {2, 0, 1, 0, 1279, -360, 359},  // a band around the top edge
        {1, 0, 0, 0, 1279, -179, 0},    // a respawn: just above the top
        {11, 0, 1, 0, 1279, -2158, -720},
        {11, 0, 0, 0, 1279, -359, 0},
        {12, 0, 1, 0, 1879, -2158, -720},  // 600 more to the right
        {12, 0x01, 1, -600, 1279, -2158, -720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " flags " << c.flags << " first " << c.first);
        int xLow = INT_MAX, xHigh = INT_MIN, yLow = INT_MAX, yHigh = INT_MIN;
        for (int i = 0; i < 3000; ++i) {
            m_layer->StartParticle(c.type, 100, 200, c.flags, 3, &kScreen, c.first);
            xLow = std::min(xLow, X()), xHigh = std::max(xHigh, X());
            yLow = std::min(yLow, Y()), yHigh = std::max(yHigh, Y());
            // Starting already moves the layer to the particle's place, without waiting for a
            // step.
            EXPECT_EQ(m_layer->GetX(), X());
            EXPECT_EQ(m_layer->GetY(), Y());
        }
        EXPECT_GE(xLow, c.xLow);
        EXPECT_LE(xHigh, c.xHigh);
        EXPECT_GE(yLow, c.yLow);
        EXPECT_LE(yHigh, c.yHigh);
        // The band is used, not only a corner of it.
        EXPECT_LT(yLow, c.yLow + (c.yHigh - c.yLow) / 4);
        // For type 2 the band is -360 to 359 and a quarter of it is 179, so the lowest start must
        // be below -181 and the highest above 180. Horizontally only the bounds are checked.
        EXPECT_GT(yHigh, c.yHigh - (c.yHigh - c.yLow) / 4);
        EXPECT_TRUE(m_layer->IsVisible());
    }
}

TEST_F(Particle, SmallCellsComeFromTheVariantTable) {
    // Cell, size, blit flags of every variant; 3 and 5 share a cell.
    using Row = std::tuple<LONG, LONG, LONG, LONG, int, int32_t>;
    // The flags belong to the row because variants 3 and 5, counted from 0, have the same cell and
    // size and differ only there: 0x101 against 0.
    const std::set<Row> table = {{0, 80, 8, 88, 8, 0x1},     {0, 0, 16, 16, 16, 0x1}, {8, 80, 28, 100, 20, 0x1},
                                 {0, 32, 48, 80, 48, 0x101}, {40, 0, 72, 32, 32, 0},  {0, 32, 48, 80, 48, 0},
                                 {28, 80, 82, 134, 54, 0}};
    struct Case {
        int variants;
        std::set<int> sizes;
    };
    // A count from 1 to 7 draws from that many leading variants, and -4 acts like 1. Seven
    // variants give only six sizes, since 48 occurs twice.
    const Case cases[] = {
        {1, {8}}, {-4, {8}}, {2, {8, 16}}, {7, {8, 16, 20, 48, 32, 54}}, {10, {48, 32, 54}},  // only variants 3 to 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variants);
        std::set<int> sizes;
        for (int i = 0; i < 2000; ++i) {
            m_layer->SetBlitParam(nullptr, 0);
            m_layer->StartParticle(1, 100, 200, 0, c.variants, &kScreen, 1);
            const RECT s = Source();
            const int size = Block().At(kWidth);
            const int32_t flags = m_layer->GetBlitParam().flags;
            // The whole row is looked up at once, so a cell combined with the size or flags of
            // another variant fails.
            EXPECT_EQ(table.count(Row{s.left, s.top, s.right, s.bottom, size, flags}), 1u)
                << s.left << "," << s.top << " size " << size << " flags " << flags;
            EXPECT_EQ(m_layer->GetRect().right, size);
            EXPECT_EQ(m_layer->GetRect().bottom, size);
            // Only variant 3 has these flags, and it alone is checked for a reduced opacity, from
            // 65 to 128.
            if (flags == 0x101) {
                EXPECT_GT(m_layer->GetOpacity(), 64);
                EXPECT_LE(m_layer->GetOpacity(), 128);
            }
            // The accepted priorities reach 300, the sum of the arguments 100 and 200, and not
            // just the second argument.
            EXPECT_GE(m_layer->GetPriority(), 100);
            EXPECT_LE(m_layer->GetPriority(), 300);
            sizes.insert(size);
        }
        // Equality fails for a missing size as well as for an extra one; 2000 starts are plenty to
        // draw each variant at least once.
        EXPECT_EQ(sizes, c.sizes);
    }
}

TEST_F(Particle, BurstCellsFollowTheirDirection) {
    struct Case {
        int degrees;
        RECT cell;
    };
    // The cells are 60 pixels square and the expected ones fit nine degrees to a row: 9 is row 1,
    // top 60. From 180 on the rows run upwards, so 200 is two rows above the last, 540 - 120 =
    // 420. Angles outside 0 to 359 are not wrapped: 400 and -30 both give the cell of 0.
    const Case cases[] = {
        {0, {202, 0, 262, 60}},   {9, {202, 60, 262, 120}}, {90, {262, 540, 322, 600}}, {359, {142, 540, 202, 600}},
        {360, {202, 0, 262, 60}}, {-30, {202, 0, 262, 60}}, {400, {202, 0, 262, 60}},   {200, {322, 420, 382, 480}},
    };
    for (const Case& c : cases) {
        RECT r{};
        CSsBaseLayer::ParticleCellForAngle(c.degrees, &r);
        EXPECT_TRUE(SameRect(r, c.cell)) << c.degrees << ": " << r.left << "," << r.top;
    }
}

TEST_F(Particle, FallingCellsReturnUpwindOfTheirDrift) {
    struct Case {
        int flags;
        bool rightward;  // the drift's direction
    };
    for (const Case& c : {Case{0x01, true}, Case{0x02, true}, Case{0x10, false}, Case{0x20, false}}) {
        SCOPED_TRACE(c.flags);
        m_layer->StartParticle(1, 100, 200, c.flags, 7, &kScreen, 1);
        EXPECT_EQ(Block().At(kVx) > 0, c.rightward);
        int respawns = 0, left = 0, right = 0;
        int lastY = Y();
        // Ends after 200 returns; the step cap stops a particle that never comes back.
        for (int i = 0; i < 400000 && respawns < 200; ++i) {
            Step();
            // A falling cell never moves up, so a smaller y means it was placed anew. An equal y
            // still counts as falling, because a slow cell may need several steps for one pixel.
            if (Y() >= lastY) {
                lastY = Y();
                continue;
            }
            lastY = Y();
            ++respawns;
            const int size = Block().At(kWidth);
            // A returning cell may start a full cell width outside the left edge, or exactly at
            // the right edge.
            EXPECT_GE(X(), -size);
            EXPECT_LE(X(), 1280);
            EXPECT_LE(Y(), 720);
            // Only returns through a side are counted; one that starts above the area with x from
            // 0 to 1279 adds to neither count.
            left += X() < 0 ? 1 : 0;
            right += X() >= 1280 ? 1 : 0;
            EXPECT_EQ(Block().Active(), 1);
        }
        // Without this check, running into the step cap would let the test pass on too few
        // returns.
        EXPECT_EQ(respawns, 200);
        // Entering at the upwind edge, never at the other one.
        EXPECT_GT(c.rightward ? left : right, 0);
        EXPECT_EQ(c.rightward ? right : left, 0);
    }
}

TEST_F(Particle, LargeCellEndsWhereItLeftItsArea) {
    // Unlike the falling types above, this one is not placed again: its track ends and its type
    // goes to 0, while the layer stays visible below the area.
    m_layer->StartParticle(6, 100, 200, 0, 1, &kScreen, 1);
    int steps = 0;
    while (Block().Active() && steps < 10000) {
        Step();
        ++steps;
    }
    EXPECT_EQ(Block().Active(), 0);
    EXPECT_EQ(Block().Type(), 0);
    EXPECT_GT(m_layer->GetY(), 720);
    EXPECT_EQ(m_layer->GetY(), Y());
    EXPECT_TRUE(m_layer->IsVisible());
}

TEST_F(Particle, GrowingCellFadesFrom384AndRestartsAt512) {
    m_layer->StartParticle(4, 100, 200, 0, 1, &kScreen, 1);
    // Held in the middle of the screen, growing 4 a step at 32 pixels.
    SsLayerTrack b = Block();
    // The random start delay is removed, so that the first Step already grows the cell and growth
    // equals 4 * step.
    b.Delay() = 0;
    b.At(kX) = 640 << 16, b.At(kY) = 360 << 16;
    b.At(kVx) = 0, b.At(kVy) = 0;
    b.At(68) = 4;
    b.At(kWidth) = 32, b.At(116) = 32;
    m_layer->LoadParticleTrack(&b, 0);
    // 128 steps of 4 reach 512, the value at which the growth starts over.
    for (int step = 1; step <= 128; ++step) {
        Step();
        const int growth = 4 * step;
        if (step == 128) {
            EXPECT_LT(Block().At(kGrowth), 8);  // started over
            break;
        }
        ASSERT_EQ(Block().At(kGrowth), growth);
        // Growth 256 is full size: the 32 pixel cell spans -16 to 16 around the layer's position,
        // which itself stays at 640.
        if (growth == 256) {
            const RECT& r = m_layer->GetRect();
            EXPECT_TRUE(SameRect(r, RECT{-16, -16, 16, 16}));
            EXPECT_EQ(m_layer->GetX(), 640);
        }
        if (growth == 384) {
            EXPECT_EQ(m_layer->GetOpacity(), 256);
        }
        // The fade joins on without a jump, as (512 - 384) * 2 is 256. At 448 the opacity is 128,
        // and at 508, the last step before the restart, it is 8.
        if (growth > 384) {
            EXPECT_EQ(m_layer->GetOpacity(), (512 - growth) * 2) << growth;
        }
    }
    EXPECT_EQ(Block().Active(), 1);
}

TEST_F(Particle, RetuneFreezesHidesOrFadesForGood) {
    struct Case {
        int mode;
        bool visible;
    };
    for (const Case& c : {Case{-2, true}, Case{-1, false}}) {
        SCOPED_TRACE(c.mode);
        m_layer->StartParticle(2, 100, 200, 0, 3, &kScreen, 1);
        // Set beforehand so that the check for 0 below proves the retune clears the state flags.
        m_layer->SetStateFlags(kSsLayerStaysShown);
        for (int i = 0; i < 5; ++i) Step();
        const int x = m_layer->GetX(), y = m_layer->GetY();
        EXPECT_EQ(m_layer->RetuneParticle(c.mode, 500, 0), 1);
        EXPECT_EQ(m_layer->GetStateFlags(), 0u);
        EXPECT_EQ(Block().Active(), 0);
        EXPECT_EQ(m_layer->Track(kSsTrackMove).Active(), 0);
        SsFrameTick tick = Tick();
        tick.oddFrame = 1;
        // Whole-layer updates on odd frames would move a particle that was still active, so the
        // unchanged position shows that it has stopped.
        for (int i = 0; i < 10; ++i) m_layer->Update(&tick);
        EXPECT_EQ(m_layer->IsVisible(), c.visible ? 1 : 0);
        EXPECT_EQ(m_layer->GetX(), x);
        EXPECT_EQ(m_layer->GetY(), y);
    }

    // Any other mode: a fade-out that hides the layer; a particle that
    // leaves meanwhile ends instead of coming back.
    m_layer->StartParticle(11, 100, 200, 0, 1, &kScreen, 1);
    // The fade is made very long so that the particle leaves its area first. Type 11 would
    // normally be placed again there; the retuned mark makes it end.
    EXPECT_EQ(m_layer->RetuneParticle(0, 100000, 0), 1);
    EXPECT_EQ(Block().At(kRetuned), 1);
    EXPECT_EQ(m_layer->Track(kSsTrackTransition).Type(), 7);
    for (int i = 0; i < 2000 && Block().Active(); ++i) Step();
    EXPECT_EQ(Block().Active(), 0);

    m_layer->StartParticle(1, 100, 200, 0, 1, &kScreen, 1);
    EXPECT_EQ(Block().At(kRetuned), 0);  // a new placement comes back again
    // This time the fade is short enough to finish within the 20 updates that follow.
    m_layer->RetuneParticle(0, 100, 0);
    SsFrameTick tick = Tick();
    tick.oddFrame = 1;
    for (int i = 0; i < 20; ++i) m_layer->Update(&tick);
    EXPECT_FALSE(m_layer->IsVisible());
    const int y = Y();
    for (int i = 0; i < 20; ++i) m_layer->Update(&tick);
    EXPECT_EQ(Y(), y);  // hidden, it is not stepped
}

TEST_F(Particle, StepsOnlyOnOddFramesAfterItsDelay) {
    m_layer->StartParticle(4, 100, 200, 0, 1, &kScreen, 1);
    const int delay = Block().Delay();
    EXPECT_GE(delay, 0);
    EXPECT_LT(delay, 256);
    SsFrameTick even = Tick();
    // Even frames do count down the delay, one for each call, although they do not step the
    // particle.
    for (int i = 0; i < delay; ++i) m_layer->StepParticle(&even);
    EXPECT_EQ(Block().Delay(), 0);
    m_layer->StepParticle(&even);
    EXPECT_EQ(Block().At(kGrowth), 0);  // an even frame is not stepped
    Step();
    EXPECT_GT(Block().At(kGrowth), 0);

    // A late frame moves the particle without moving the layer.
    m_layer->StartParticle(1, 100, 200, 0, 1, &kScreen, 1);
    // Layer and particle start at the same y, so this one value is the starting point for both
    // checks below.
    const int layerY = m_layer->GetY();
    SsFrameTick late = Tick();
    late.oddFrame = 1;
    late.onTime = 0;
    m_layer->StepParticle(&late);
    EXPECT_GT(Y(), layerY);
    EXPECT_EQ(m_layer->GetY(), layerY);
}

// Any arguments from a script: empty ranges and areas, reversed ones,
// extreme values and unknown types start and step without undefined
// behaviour (the sanitizers stop the test otherwise).
TEST_F(Particle, AnyArgumentsRunSafely) {
    // The areas include reversed edges, heights so small that a quarter of them is 0 in integers,
    // and one whose width, INT_MAX - INT_MIN, does not fit in 32 bits.
    const RECT areas[] = {
        {0, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 3, 3}, {50, 50, 10, 10}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}};
    // Equal, reversed and extreme pairs; the sum of two INT_MAX values would overflow a signed
    // int.
    const int ranges[][2] = {{5, 5}, {9, 2}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MAX}};
    const int types[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 1000};
    for (int type : types)
        for (const RECT& area : areas)
            for (const auto& range : ranges)
                for (int flags : {0, -1, 0x4FF})
                    for (int variants : {INT_MIN, 0, 10, INT_MAX}) {
                        m_layer->StartParticle(type, range[0], range[1], flags, variants, &area, 1);
                        // The type is stored as given even when it is unknown, such as -1 or 1000.
                        EXPECT_EQ(Block().Type(), type);
                        for (int i = 0; i < 3; ++i) Step();
                    }
    m_layer->StartParticle(1, 0, 10, 0, 1, nullptr, 0);  // a respawn keeps the stored area
}

}  // namespace

// The move, resize, scroll and crop tweens: their values frame by frame,
// the targets, limits and oscillations, the anchors, gating and delays, and
// a move that a saved game resumes.
#include <gtest/gtest.h>

#include <functional>

#include "layers/layer_fixture.h"
#include "layers/layer_state.h"

using namespace layertest;

namespace {

// Each test fills a raw track block, starts it on the one shared layer, ticks the layer and
// compares its position, size, source rectangle and track state with worked numbers. The builders
// write fixed-point words at the block's offsets, with Fx turning whole pixels into such words.
// Start picks the tween by track number, and Step then drives it through the layer's Update; two
// tests call StepMove or StepResize themselves to see what a step returns. The layer keeps its
// state between cases, so the looped cases call Place first and then start their block.
int32_t Fx(int v) { return SsFixed(v); }

class TweenTest : public LayerScene {
protected:
    void SetUp() override {
        LayerScene::SetUp();
        // Place works on the inherited layer, so the base fixture has to be set up first.
        Place();
    }
    // The layer at (10, 0), 200 x 100, showing its whole 8 x 4 picture.
    void Place() {
        // Some cases end with their tween still active, such as the swings, so effects are reset
        // before the start geometry is put back.
        m_layer->ResetEffects();
        m_layer->SetPosition(10, 0);
        const RECT rect{0, 0, 200, 100};
        m_layer->SetRect(&rect);
        m_layer->SetSourceRect(nullptr, 0);
    }
    // With fromCurrent 1 the tween begins at the layer's present state; with 0 the block's own
    // value, counter and active word stand. With run 1 a tween that has an end reaches it inside
    // the call. An unknown track gives 0, which fails the callers' check for 1.
    int Start(int track, const SsLayerTrack& block, int fromCurrent, int run) {
        switch (track) {
            case kSsTrackMove:
                return m_layer->StartMove(&block, fromCurrent, run);
            case kSsTrackResize:
                return m_layer->StartResize(&block, fromCurrent, run);
            case kSsTrackScroll:
                return m_layer->StartScroll(&block, fromCurrent, run);
            case kSsTrackCrop:
                return m_layer->StartCrop(&block, fromCurrent, run);
            default:
                return 0;
        }
    }
    // Steps the layer n times with on-time ticks (odd and third frame set).
    void Step(int n) {
        for (int i = 0; i < n; ++i) {
            // A step writes into its tick (the changed word), so each pass takes a fresh one. With
            // both frame bits set, a block gated to odd or third frames would step too.
            SsFrameTick tick = Tick();
            tick.oddFrame = tick.thirdFrame = 1;
            m_layer->Update(&tick);
        }
    }
    RECT Source() {
        RECT r;
        m_layer->GetSourceRect(&r);
        return r;
    }
};

// The duration is in milliseconds and becomes frames at 60 a second: 1000 gives 60 frames, 100
// gives 6. The target is taken one tick after the last frame, hence the 61 and 7 ticks in the
// cases. Scrolls use the same block, with the source origin in place of the position.
SsLayerTrack MoveTo(int toX, int toY, int fromX, int fromY, int ms) {
    SsLayerTrack block;
    CSsLayerManager::GetInstance()->MakeMoveTrack(toX, toY, &block, fromX, fromY, ms);
    return block;
}

SsLayerTrack SizeTo(int fromW, int fromH, int toW, int toH, int ms, uint32_t extra) {
    SsLayerTrack block;
    // The argument order differs from MakeMoveTrack: the time comes first, and the start size
    // stands before the target size.
    CSsLayerManager::GetInstance()->MakeSizeTrack(ms, &block, fromW, fromH, toW, toH);
    // The extra anchor bits are added to the flags MakeSizeTrack has set; a plain assignment would
    // lose those.
    block.Flags() = int32_t(uint32_t(block.Flags()) | extra);
    return block;
}

// x: velocity, acceleration, their limits and the duration of one axis.
SsLayerTrack Accelerating(int32_t velocity, int32_t acceleration, int32_t velocityLimit, int32_t accelerationLimit,
                          int frames) {
    SsLayerTrack block;
    block.At(120) = velocity;
    block.At(136) = acceleration;
    // A limit of 0 means no limit: the crawl cases pass 0 for both, and their velocity still runs
    // from 1 down to -4.
    block.At(128) = velocityLimit;
    block.At(144) = accelerationLimit;
    block.At(48) = frames;
    return block;
}

SsLayerTrack Swinging(int period, int amplitude, int centre, uint32_t flags) {
    SsLayerTrack block;
    // An endless track has no last frame, so a swing stays active however many ticks it gets.
    block.Flags() = int32_t(kSsTrackEndless | flags);
    block.At(60) = period;
    block.At(104) = amplitude;
    block.At(108) = 0;
    block.At(120) = Fx(centre);
    // The second axis has amplitude 0 and stays at 100, the height Place gives, so resize swings
    // change only the width. The crop swing takes the same word as its source height, which is why
    // its rectangle ends at row 100.
    block.At(124) = Fx(100);
    return block;
}

// A step moves by the current velocity and only then accelerates. Velocity 1 with acceleration -1
// adds 1, 0, -1, -2, so x goes 11, 11, 10, 8. With a velocity limit of 2 the steps are 0, 1, 2, 2,
// 2, giving 17. With an acceleration of 3 limited to 1, the 3 is added once before the limit cuts
// it: 0, 3, 4, again 17.
TEST_F(TweenTest, TheTweensFrameByFrame) {
    struct Case {
        const char* what;
        int track;
        SsLayerTrack block;
        int ticks;
        int x, y, w, h;
        RECT source;
        // Expected in both the active and the type word after the last tick, as an ended tween
        // clears the two together.
        int active;
    };
    const RECT whole{0, 0, 8, 4};
    // A swing follows a sine from its centre: 15 of 60 frames is a quarter, so 200 becomes 220,
    // and 45 frames give 180. About the centre, those 20 extra pixels move x back by 10, from 10
    // to 0. A period of 0 stays at the centre. A duration of 0 or less still makes one step, then
    // ends.
    const Case cases[] = {
        // 0 -> 100 in 60 frames of 1.666 pixels: 99 at the 60th, snapped at the 61st.
        {"move to 100, one step short", kSsTrackMove, MoveTo(110, 0, 10, 0, 1000), 60, 109, 0, 200, 100, whole, 1},
        {"move to 100, the end", kSsTrackMove, MoveTo(110, 0, 10, 0, 1000), 61, 110, 0, 200, 100, whole, 0},
        // One pixel forward, a stop, then back at a growing speed.
        {"crawl, 1", kSsTrackMove, Accelerating(Fx(1), Fx(-1), 0, 0, 6), 1, 11, 0, 200, 100, whole, 1},
        {"crawl, stopped", kSsTrackMove, Accelerating(Fx(1), Fx(-1), 0, 0, 6), 2, 11, 0, 200, 100, whole, 1},
        {"crawl, back", kSsTrackMove, Accelerating(Fx(1), Fx(-1), 0, 0, 6), 4, 8, 0, 200, 100, whole, 1},
        {"crawl, the duration", kSsTrackMove, Accelerating(Fx(1), Fx(-1), 0, 0, 6), 6, 1, 0, 200, 100, whole, 0},
        // Limits clamp toward the acceleration's sign.
        {"velocity limit", kSsTrackMove, Accelerating(0, Fx(1), Fx(2), 0, 5), 5, 17, 0, 200, 100, whole, 0},
        {"negative velocity limit", kSsTrackMove, Accelerating(0, Fx(-1), Fx(-2), 0, 5), 5, 3, 0, 200, 100, whole, 0},
        {"acceleration limit", kSsTrackMove, Accelerating(0, Fx(3), 0, Fx(1), 3), 3, 17, 0, 200, 100, whole, 0},
        {"duration 0", kSsTrackMove, Accelerating(Fx(5), 0, 0, 0, 0), 1, 15, 0, 200, 100, whole, 0},
        {"duration below 0", kSsTrackMove, Accelerating(Fx(5), 0, 0, 0, -4), 3, 15, 0, 200, 100, whole, 0},
        // 200 -> 100 keeping the centre: the position moves 50 in all.
        {"resize about the centre", kSsTrackResize, SizeTo(200, 100, 100, 100, 500, 0x4), 31, 60, 0, 100, 100, whole,
         0},
        {"resize keeping the bottom", kSsTrackResize, SizeTo(200, 100, 200, 40, 100, 0x20), 7, 10, 60, 200, 40, whole,
         0},
        {"resize below 0: empty", kSsTrackResize, SizeTo(200, 100, -20, 100, 100, 0), 7, 10, 0, 0, 0, whole, 0},
        {"crop keeping the right", kSsTrackCrop, SizeTo(8, 4, 4, 4, 100, 0x2), 7, 10, 0, 200, 100, RECT{4, 0, 8, 4}, 0},
        {"crop about the middle", kSsTrackCrop, SizeTo(8, 4, 8, 2, 100, 0x40), 7, 10, 0, 200, 100, RECT{0, 1, 8, 3}, 0},
        {"scroll keeps the size", kSsTrackScroll, MoveTo(3, 1, 0, 0, 100), 7, 10, 0, 200, 100, RECT{3, 1, 11, 5}, 0},
        {"scroll past the picture", kSsTrackScroll, MoveTo(-20, 0, 0, 0, 100), 7, 10, 0, 200, 100, RECT{-20, 0, -12, 4},
         0},
        // Width 200 +- 20 over 60 frames, never ending by itself.
        {"swing at a quarter", kSsTrackResize, Swinging(60, 20, 200, 0), 15, 10, 0, 220, 100, whole, 1},
        {"swing at a half", kSsTrackResize, Swinging(60, 20, 200, 0), 30, 10, 0, 200, 100, whole, 1},
        {"swing at three quarters", kSsTrackResize, Swinging(60, 20, 200, 0), 45, 10, 0, 180, 100, whole, 1},
        {"swing about the centre", kSsTrackResize, Swinging(60, 20, 200, 0x4), 15, 0, 0, 220, 100, whole, 1},
        {"swing of period 0", kSsTrackResize, Swinging(0, 20, 200, 0), 3, 10, 0, 200, 100, whole, 1},
        {"crop swing", kSsTrackCrop, Swinging(4, 2, 6, 0), 1, 10, 0, 200, 100, RECT{0, 0, 8, 100}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place();
        ASSERT_EQ(Start(c.track, c.block, 1, 0), 1);
        // Starting from the current state sets the active word itself; the builder for
        // accelerating blocks never does.
        EXPECT_EQ(m_layer->Track(c.track).Active(), 1);
        EXPECT_EQ(m_layer->Track(c.track).Type(), 1);
        Step(c.ticks);
        EXPECT_EQ(m_layer->GetX(), c.x);
        EXPECT_EQ(m_layer->GetY(), c.y);
        EXPECT_EQ(m_layer->GetRect().right - m_layer->GetRect().left, c.w);
        EXPECT_EQ(m_layer->GetRect().bottom - m_layer->GetRect().top, c.h);
        const RECT s = Source();
        EXPECT_EQ(s.left, c.source.left);
        EXPECT_EQ(s.top, c.source.top);
        EXPECT_EQ(s.right, c.source.right);
        EXPECT_EQ(s.bottom, c.source.bottom);
        EXPECT_EQ(m_layer->Track(c.track).Active(), c.active);
        EXPECT_EQ(m_layer->Track(c.track).Type(), c.active);
    }
}

// StepMove is called directly because its return value, 1 on the step that ends the tween, is what
// is tested. Three frames of one pixel take x to 11, 12 and 13.
TEST_F(TweenTest, AStepReportsItsEndAndTheChangeItDrew) {
    const SsLayerTrack block = Accelerating(Fx(1), 0, 0, 0, 3);
    ASSERT_EQ(m_layer->StartMove(&block, 1, 0), 1);
    SsFrameTick tick = Tick();
    EXPECT_EQ(m_layer->StepMove(&tick), 0);
    EXPECT_EQ(tick.changed, 1);
    EXPECT_EQ(m_layer->ChangeFlags() & kGsSpriteMoved, kGsSpriteMoved);
    // A late frame moves the layer without marking it; the end is marked.
    m_layer->ResetChanges();
    SsFrameTick late = Tick();
    late.onTime = 0;
    EXPECT_EQ(m_layer->StepMove(&late), 0);
    EXPECT_EQ(m_layer->GetX(), 12);
    EXPECT_EQ(m_layer->ChangeFlags() & kGsSpriteMoved, 0u);
    EXPECT_EQ(m_layer->StepMove(&late), 1);
    EXPECT_EQ(m_layer->GetX(), 13);
    EXPECT_EQ(m_layer->ChangeFlags() & kGsSpriteMoved, kGsSpriteMoved);
}

TEST_F(TweenTest, TheFinishingTickEndsTweensButLeavesSwingsAtTheirCentre) {
    // A run to the end: the target at once, even on odd frames only.
    SsLayerTrack odd = MoveTo(110, 20, 10, 0, 1000);
    odd.Flags() = int32_t(uint32_t(odd.Flags()) | kSsTrackOddFrames);
    // Neither the delay nor the odd-frame gate may hold back a run to the end; ordinary ticks
    // would wait for both.
    odd.Delay() = 9;
    ASSERT_EQ(m_layer->StartMove(&odd, 1, 1), 1);
    EXPECT_EQ(m_layer->GetX(), 110);
    EXPECT_EQ(m_layer->GetY(), 20);
    EXPECT_EQ(m_layer->Track(kSsTrackMove).Active(), 0);

    // A swing is left running by the run; the finishing tick gives its centre.
    const SsLayerTrack swing = Swinging(60, 20, 150, 0);
    // The run leaves the swing's counter at its start, so the 15 steps below reach exactly a
    // quarter: 150 + 20 = 170.
    ASSERT_EQ(m_layer->StartResize(&swing, 1, 1), 1);
    EXPECT_EQ(m_layer->Track(kSsTrackResize).Active(), 1);
    Step(15);
    EXPECT_EQ(m_layer->GetRect().right, 170);
    SsFrameTick finishing = CSsBaseLayer::FinishingTick();
    // Returns 0 because an endless track does not end even on the finishing tick; it only goes to
    // its centre.
    EXPECT_EQ(m_layer->StepResize(&finishing), 0);
    EXPECT_EQ(m_layer->GetRect().right, 150);
    EXPECT_EQ(m_layer->Track(kSsTrackResize).Active(), 1);
}

// Step would set both frame bits, so the loop builds its own ticks. At one pixel a step from 10, x
// minus 10 counts the steps that got through: 13 means all three, 10 none. A delay of 5 uses up
// five ticks, and the sixth moves.
TEST_F(TweenTest, GatingAndDelaysHoldTheTween) {
    struct Case {
        const char* what;
        uint32_t flags;
        int delay;
        int odd, third;  // of every tick
        int ticks;
        int x;
    } cases[] = {
        {"odd frames, an even one", kSsTrackOddFrames, 0, 0, 1, 3, 10},
        {"odd frames", kSsTrackOddFrames, 0, 1, 0, 3, 13},
        {"third frames, another one", kSsTrackThirdFrames, 0, 1, 0, 3, 10},
        {"third frames", kSsTrackThirdFrames, 0, 0, 1, 3, 13},
        {"both: the odd bit counts", kSsTrackOddFrames | kSsTrackThirdFrames, 0, 1, 0, 3, 13},
        {"a delay of 5, waiting", 0, 5, 0, 0, 5, 10},
        {"a delay of 5, then the first step", 0, 5, 0, 0, 6, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place();
        // 100 frames is far more than the ticks of any case, so no tween ends by its duration
        // here.
        SsLayerTrack block = Accelerating(Fx(1), 0, 0, 0, 100);
        block.Flags() = int32_t(c.flags);
        block.Delay() = c.delay;
        ASSERT_EQ(m_layer->StartMove(&block, 1, 0), 1);
        for (int i = 0; i < c.ticks; ++i) {
            SsFrameTick tick = Tick();
            tick.oddFrame = c.odd;
            tick.thirdFrame = c.third;
            m_layer->Update(&tick);
        }
        EXPECT_EQ(m_layer->GetX(), c.x);
    }
}

TEST_F(TweenTest, ABlockStartedAsGivenKeepsItsOwnWords) {
    // Not from the current state: the block's value, counter and active word stand.
    SsLayerTrack block = Accelerating(Fx(1), 0, 0, 0, 5);
    block.At(96) = Fx(50);
    // With 3 of 5 frames already counted, two steps remain: x goes from the block's 50 to 52 and
    // the track ends.
    block.At(32) = 3;
    // The call reports 1 for an idle block as well, so its result does not tell whether a tween is
    // running.
    EXPECT_EQ(m_layer->StartMove(&block, 0, 0), 1);
    EXPECT_EQ(m_layer->Track(kSsTrackMove).Active(), 0);  // an idle block stays idle
    block.Active() = 1;
    EXPECT_EQ(m_layer->StartMove(&block, 0, 0), 1);
    Step(2);
    EXPECT_EQ(m_layer->GetX(), 52);
    EXPECT_EQ(m_layer->Track(kSsTrackMove).Active(), 0);
}

TEST_F(TweenTest, AnyBlockStepsWithoutOverflow) {
    // Values, velocities and limits at the ends of the range, and sizes and
    // origins far off: the sums wrap and nothing is undefined.
    const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX};
    for (int track : {kSsTrackMove, kSsTrackResize, kSsTrackScroll, kSsTrackCrop})
        for (int32_t a : extremes)
            for (int32_t b : extremes) {
                SCOPED_TRACE(testing::Message() << track << " " << a << " " << b);
                Place();
                SsLayerTrack block;
                // Neighbouring words take different extremes, so the two axes of one step get
                // unlike values: the velocity at 120 is b, the one at 124 is a.
                for (int offset = 96; offset <= 148; offset += 4) block.At(offset) = (offset / 4) % 2 ? a : b;
                block.At(60) = a;
                block.At(32) = b;
                // The signs of a and b choose between endless, end-at-target, both and neither, so
                // the pairs reach each way of stepping. 0x66 sets all four anchor bits used in the
                // cases above (0x2, 0x4, 0x20, 0x40), which brings position and size into the same
                // sums.
                block.Flags() = int32_t((a < 0 ? uint32_t(kSsTrackEndless) : 0u) |
                                        (b < 0 ? uint32_t(kSsTrackEndAtTarget) : 0u) | 0x66u);
                block.Active() = 1;
                // Started as given, since taking the current state would replace some of the
                // extreme words; that is why the active word is set by hand.
                ASSERT_EQ(Start(track, block, 0, 0), 1);
                Step(3);
                // Drawing takes the far-off rectangles through the clipping as well, not just
                // through the step arithmetic.
                Render();
            }
}

}  // namespace

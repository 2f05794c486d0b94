// The action track: each type's set-up and steps against the layer's
// geometry, opacity and the track's running word; the ends, the cycles, the
// random types' ranges, the raster wave's drawing and parameters a script
// can get wrong.
#include <gtest/gtest.h>

#include <vector>

#include "layers/layer_fixture.h"
#include "win32/crt.h"

using namespace layertest;

namespace {

class ActionTrackTest : public LayerScene {
protected:
    void SetUp() override {
        LayerScene::SetUp();
        Settings().MotionEffect = 1;
        Settings().ScreenEffect = 1;
        Place(100, 100);
    }
    void TearDown() override {
        Settings().MotionEffect = 1;
        Settings().ScreenEffect = 1;
        LayerScene::TearDown();
    }
    static SsSettings& Settings() { return CSsConfigManager::GetInstance()->GetSettings(); }

    // The layer as an 8 x 4 picture at (x, y) with nothing running.
    void Place(int x, int y) {
        m_layer->ResetEffects();
        const RECT rect{0, 0, kWidth, kHeight};
        m_layer->SetRect(&rect);
        m_layer->SetSourceRect(nullptr, 0);
        m_layer->SetPosition(x, y);
    }
    void Start(int type, std::vector<int32_t> params, int flags = 0, int relative = 0, int run = 0) {
        params.resize(32);
        ASSERT_EQ(m_layer->StartAction(type, flags, relative, params.data(), run), 1);
    }
    // Steps the action n times with on-time ticks; -> the steps that
    // reported an end.
    int Steps(int n) {
        int ends = 0;
        for (int i = 0; i < n; ++i) {
            SsFrameTick tick = Tick();
            ends += m_layer->StepAction(&tick);
        }
        return ends;
    }
    // Steps until the action stops (at most `limit`); -> the steps taken.
    int StepsToEnd(int limit) {
        for (int i = 1; i <= limit; ++i) {
            SsFrameTick tick = Tick();
            m_layer->StepAction(&tick);
            if (!Action().Active()) return i;
        }
        return 0;
    }
    SsLayerTrack& Action() { return m_layer->Track(kSsTrackAction); }
    int W() const { return int(m_layer->GetRect().right - m_layer->GetRect().left); }
    int H() const { return int(m_layer->GetRect().bottom - m_layer->GetRect().top); }
    RECT SourceRect() {
        RECT r;
        m_layer->GetSourceRect(&r);
        return r;
    }
};

TEST_F(ActionTrackTest, EachTypeMovesTheLayer) {
    const struct {
        const char* what;
        int type, relative;
        std::vector<int32_t> params;
        int steps;
        int x, y, w, h, active;
    } cases[] = {
        {"throw: rises 4 pixels", 2, 0, {10, 50, 65536, -4 * 65536, 10}, 1, 11, 46, 8, 4, 1},
        {"throw: slows by 1/8", 2, 0, {10, 50, 65536, -4 * 65536, 10}, 2, 12, 42, 8, 4, 1},
        {"throw: ends at its duration", 2, 0, {10, 50, 65536, -4 * 65536, 10}, 10, 20, 16, 8, 4, 0},
        {"spiral: a quarter turn", 1, 0, {100, 100, 0, 256, 10 << 16, 4}, 1, 100, 110, 8, 4, 1},
        {"spiral: a half turn", 1, 0, {100, 100, 0, 256, 10 << 16, 4}, 2, 80, 100, 8, 4, 1},
        {"spiral: ends", 1, 0, {100, 100, 0, 256, 10 << 16, 4}, 4, 140, 100, 8, 4, 0},
        {"ray", 3, 0, {0, 0, 0, 256, 5 << 16, 3}, 2, 10, 0, 8, 4, 1},
        {"vertical shake: top", 4, 0, {20, 32, 5}, 4, 100, 120, 8, 4, 1},
        {"vertical shake: 15 after a cycle", 4, 0, {20, 32, 5}, 20, 100, 115, 8, 4, 1},
        {"vertical shake: 63 frames", 4, 0, {20, 32, 5}, 63, 100, 98, 8, 4, 1},
        {"vertical shake: ends after 64", 4, 0, {20, 32, 5}, 64, 100, 100, 8, 4, 0},
        {"horizontal shake", 5, 0, {10, 128, 10}, 1, 110, 100, 8, 4, 1},
        {"horizontal shake: ends", 5, 0, {10, 128, 10}, 4, 100, 100, 8, 4, 0},
        {"hop: up", 6, 0, {-12, 32, 1}, 4, 100, 88, 8, 4, 1},
        {"hop: one cycle", 6, 0, {-12, 32, 1}, 16, 100, 100, 8, 4, 0},
        {"sideways cycles", 7, 0, {6, 64, 2}, 2, 106, 100, 8, 4, 1},
        {"sideways cycles: two", 7, 0, {6, 64, 2}, 16, 100, 100, 8, 4, 0},
        {"two axes", 8, 0, {(10 << 16) | 4, (128 << 16) | 128, (10 << 16) | 4}, 1, 110, 104, 8, 4, 1},
        {"two axes: both spent", 8, 0, {(10 << 16) | 4, (128 << 16) | 128, (10 << 16) | 4}, 4, 100, 100, 8, 4, 0},
        {"two axes without decay", 8, 0, {(10 << 16) | 4, (128 << 16) | 128, 0}, 101, 110, 104, 8, 4, 1},
        {"pulse: grown about the centre", 12, 0, {8, 4, 8, 4, 128}, 1, 96, 98, 16, 8, 1},
        {"pulse: spent", 12, 0, {8, 4, 8, 4, 128}, 4, 100, 100, 8, 4, 0},
        {"pulse to a phase: halfway", 13, 0, {8, 8, 0, 256, 16}, 8, 96, 96, 16, 12, 1},
        {"pulse to a phase: in 16 frames", 13, 0, {8, 8, 0, 256, 16}, 16, 100, 100, 8, 4, 0},
        {"sway", 16, 0, {10, 5, 128}, 1, 110, 105, 8, 4, 1},
        {"sway from the other side", 16, 1, {10, 5, 128}, 1, 90, 95, 8, 4, 1},
        {"bob", 17, 0, {10, 5, 128}, 1, 100, 105, 8, 4, 1},
        {"bubble", 42, 0, {4, 4, 0, 0, 64, 0, 2}, 2, 98, 94, 12, 8, 1},
        {"Bezier: halfway", 26, 0, {0, 0, 50, 100, 100, 0, 100}, 3, 50, 50, 8, 4, 1},
        {"Bezier: ends", 26, 0, {0, 0, 50, 100, 100, 0, 100}, 6, 100, 0, 8, 4, 0},
        {"rectangle tween: halfway", 27, 0, {0, 0, 8, 4, 10, 20, 18, 24, 100}, 3, 4, 9, 8, 4, 1},
        {"rectangle tween: short of it", 27, 0, {0, 0, 8, 4, 10, 20, 18, 24, 100}, 6, 9, 19, 8, 4, 1},
        {"rectangle tween: arrives", 27, 0, {0, 0, 8, 4, 10, 20, 18, 24, 100}, 7, 10, 20, 8, 4, 0},
        {"eased rectangle: halfway", 30, 0, {0, 0, 8, 4, 60, 0, 68, 4, 100}, 3, 37, 0, 8, 4, 1},
        {"eased rectangle: ends", 30, 0, {0, 0, 8, 4, 60, 0, 68, 4, 100}, 6, 60, 0, 8, 4, 0},
        {"cosine: halfway", 40, 0, {0, 0, 100, 50, 1000}, 30, 50, 25, 8, 4, 1},
        {"cosine: one frame before", 40, 0, {0, 0, 100, 50, 1000}, 59, 99, 49, 8, 4, 1},
        {"cosine: on the target", 40, 0, {0, 0, 100, 50, 1000}, 60, 100, 50, 8, 4, 0},
        {"cosine from here", 40, 1, {0, 0, 200, 100, 1000}, 60, 200, 100, 8, 4, 0},
        {"cosine back: beyond the start", 41, 0, {0, 0, 100, 0, 1000}, 30, -35, 0, 8, 4, 1},
        {"cosine back: at the start", 41, 0, {0, 0, 100, 0, 1000}, 60, 0, 0, 8, 4, 0},
        {"linear: halfway", 43, 0, {13, 0, 0, 100, 0, 1000}, 30, 50, 0, 8, 4, 1},
        {"linear: before the end", 43, 0, {13, 0, 0, 100, 0, 1000}, 59, 98, 0, 8, 4, 1},
        {"linear: exactly on 100", 43, 0, {13, 0, 0, 100, 0, 1000}, 60, 100, 0, 8, 4, 0},
        {"eased in", 43, 0, {0, 0, 0, 100, 0, 1000}, 30, 25, 0, 8, 4, 1},
        {"arc: halfway", 56, 0, {100, 100, 50, 20, 0, 256, 100, 13}, 3, 135, 114, 8, 4, 1},
        {"arc: ends", 56, 0, {100, 100, 50, 20, 0, 256, 100, 13}, 6, 100, 120, 8, 4, 0},
        {"arc that holds its end", 56, 0, {100, 100, 50, 20, 0, 256, 100, 13}, 9, 100, 120, 8, 4, 1},
        {"a type without a motion", 9, 0, {1, 2, 3, 4, 5, 6}, 1, 100, 100, 8, 4, 0},
        {"a type outside the table", 77, 0, {1, 2, 3}, 1, 100, 100, 8, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place(100, 100);
        // The arc that holds its end was started with the own-end flag.
        Start(c.type, c.params, c.steps == 9 && c.type == 56 ? 0x10000000 : 0, c.relative);
        Steps(c.steps);
        EXPECT_EQ(m_layer->GetX(), c.x);
        EXPECT_EQ(m_layer->GetY(), c.y);
        EXPECT_EQ(W(), c.w);
        EXPECT_EQ(H(), c.h);
        EXPECT_EQ(Action().Active(), c.active);
    }
}

TEST_F(ActionTrackTest, SourceRectangleTweensAndEasedMoves) {
    const struct {
        const char* what;
        int type;
        std::vector<int32_t> params;
        int steps;
        RECT source;
        int active;
    } cases[] = {
        {"source tween: halfway", 28, {0, 0, 4, 4, 4, 0, 8, 4, 100}, 3, {1, 0, 5, 4}, 1},
        {"source tween: arrives", 28, {0, 0, 4, 4, 4, 0, 8, 4, 100}, 7, {4, 0, 8, 4}, 0},
        {"eased source", 44, {13, 0, 0, 4, 4, 4, 0, 8, 4, 100}, 3, {2, 0, 6, 4}, 1},
        {"eased source: ends", 44, {13, 0, 0, 4, 4, 4, 0, 8, 4, 100}, 6, {4, 0, 8, 4}, 0},
        {"eased rectangle and source",
         54,
         {13, 0, 0, 8, 4, 60, 30, 64, 32, 0, 0, 8, 4, 2, 0, 6, 2, 100},
         6,
         {2, 0, 6, 2},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place(0, 0);
        Start(c.type, c.params);
        Steps(c.steps);
        const RECT s = SourceRect();
        EXPECT_EQ(s.left, c.source.left);
        EXPECT_EQ(s.top, c.source.top);
        EXPECT_EQ(s.right, c.source.right);
        EXPECT_EQ(s.bottom, c.source.bottom);
        EXPECT_EQ(Action().Active(), c.active);
    }
    // The rectangle of type 54 arrived too.
    EXPECT_EQ(m_layer->GetX(), 60);
    EXPECT_EQ(m_layer->GetY(), 30);
    EXPECT_EQ(W(), 4);
    EXPECT_EQ(H(), 2);
}

TEST_F(ActionTrackTest, RunToTheEndAppliesTheLastFrame) {
    // An eased rectangle started with run 1 lands at once, though no frame is on time.
    Start(54, {13, 0, 0, 8, 4, 60, 30, 64, 32, 0, 0, 8, 4, 2, 0, 6, 2, 500}, 0, 0, 1);
    EXPECT_EQ(Action().Active(), 0);
    EXPECT_EQ(m_layer->GetX(), 60);
    EXPECT_EQ(W(), 4);
    EXPECT_EQ(SourceRect().right, 6);
}

TEST_F(ActionTrackTest, QuadFollowsTheEasedPosition) {
    SsLayerTrack& rotation = m_layer->Track(kSsTrackRotation);
    rotation.At(112) = 8;
    rotation.At(116) = 4;
    Start(43, {13, 0, 0, 100, 50, 100});
    Steps(6);
    const int corners[6] = {100, 50, 108, 50, 100, 54};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rotation.At(120 + 4 * i), corners[i]) << i;
}

TEST_F(ActionTrackTest, RasterWaveTurnsEndlessWhenItsAmplitudeStands) {
    // Without an amplitude velocity either growing wave stands as type 11.
    for (const int type : {10, 24}) {
        SCOPED_TRACE(type);
        Place(100, 100);
        Start(type, {3, 0, 0, 64, 0, 16});
        Steps(1);
        EXPECT_EQ(Action().Type(), 11);
        EXPECT_EQ(Action().At(60), 3);
        EXPECT_EQ(Action().At(36), 16);
        Steps(40);
        EXPECT_EQ(Action().Active(), 1);
        EXPECT_EQ(Action().At(36), (41 * 16) % 512);
    }

    // A wave that grows to its target and ends, or turns endless with the flag.
    const struct {
        int start;
        uint32_t flags;
        int type, active;
    } cases[] = {{10, 0, 10, 0}, {10, 0x80000000u, 11, 1}, {24, 0, 24, 0}, {24, 0x80000000u, 25, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Place(100, 100);
        Start(c.start, {0, 1 << 15, 2, 64, int32_t(c.flags), 0});
        EXPECT_EQ(Steps(4), c.active ? 0 : 1);
        EXPECT_EQ(Action().At(60), 2);
        EXPECT_EQ(Action().Active(), c.active);
        if (c.active) {
            EXPECT_EQ(Action().Type(), c.type);
        }
    }
    // Continuing keeps the amplitude and phase of the running wave.
    Place(100, 100);
    Start(10, {5, 0, 0, 64, 0, 32});
    Steps(2);
    Start(10, {0, -(1 << 16), 0, 64, 0x2000000, 32});
    Steps(1);
    EXPECT_EQ(Action().At(60), 4);
    EXPECT_EQ(Action().At(36), 96);
}

TEST_F(ActionTrackTest, RasterWaveShiftsEachLineByItsSine) {
    const RECT rect{0, 0, kWidth, kHeight};
    Place(0, 0);
    m_layer->SetRect(&rect);
    Start(10, {2, 0, 0, 128, 0, 32});
    Steps(1);
    Render();
    for (int y = 0; y < kHeight; ++y) {
        const int shift = int(int64_t(GsSineTable512[(32 + 128 * y) % 512]) * 2 / 65536);
        for (int x = 0; x < kWidth; ++x) {
            const int from = x - shift;
            const uint32_t expected = from >= 0 && from < kWidth ? Source(from, y) : kBackground;
            ASSERT_EQ(Buffer(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(ActionTrackTest, HalfSwingStopEndsARunningPulseAtItsNextZero) {
    Start(14, {8, 4, 0, 0, 32});
    Steps(3);  // phase 96
    EXPECT_EQ(W(), 8 + int((int64_t(8) * GsSineTable512[96]) >> 16));
    Start(15, {});
    EXPECT_EQ(StepsToEnd(20), 5);  // at phase 256
    EXPECT_EQ(W(), 8);
    EXPECT_EQ(H(), 4);
    EXPECT_EQ(m_layer->GetX(), 100);

    // Alone, the half-swing pulse runs until an amplitude is spent.
    Place(100, 100);
    Start(14, {8, 4, 4, 4, 32});
    EXPECT_EQ(StepsToEnd(100), 8);
}

TEST_F(ActionTrackTest, ThreeHopsAndTheWayBack) {
    GsSrand(7);
    Place(50, 60);
    Start(35, {0, 0, 0, 200, 100, 100, 3});
    std::vector<POINT> ends;
    for (int i = 0; i < 200 && Action().Active(); ++i) {
        SsFrameTick tick = Tick();
        if (m_layer->StepAction(&tick)) ends.push_back(POINT{m_layer->GetX(), m_layer->GetY()});
    }
    ASSERT_EQ(ends.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(ends[i].x, 0);
        EXPECT_LT(ends[i].x, 200 - kWidth);
        EXPECT_GE(ends[i].y, 0);
        EXPECT_LT(ends[i].y, 100 - kHeight);
    }
    EXPECT_EQ(ends[3].x, 50);
    EXPECT_EQ(ends[3].y, 60);
    EXPECT_EQ(Action().Active(), 0);
}

TEST_F(ActionTrackTest, MotionEffectOffLeavesTheLayerInPlace) {
    Settings().MotionEffect = 0;
    const struct {
        int type;
        std::vector<int32_t> params;
    } cases[] = {
        {32, {int32_t(0x80000000u), 1 << 16, 1 << 16, 16, 16, 500, 0}},
        {34, {0, 0, 0, 300, 300, 100}},
        {35, {0, 0, 0, 300, 300, 100, 3}},
        {36, {0, 200, 100, 100, 100, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Place(100, 100);
        Start(c.type, c.params);
        Steps(45);
        EXPECT_EQ(m_layer->GetX(), 100);
        EXPECT_EQ(m_layer->GetY(), 100);
    }
    // With the setting on they move.
    Settings().MotionEffect = 1;
    Place(100, 100);
    Start(36, {0, 200, 100, 100, 100, 500});
    Steps(10);
    EXPECT_GT(m_layer->GetX(), 100);
}

TEST_F(ActionTrackTest, SparkleFadesInAndOutOncePerCycle) {
    Start(32, {0, 0, 0, 16, 16, 100, 0});
    EXPECT_EQ(W(), 0);  // emptied until it draws
    Steps(1);
    EXPECT_EQ(m_layer->GetOpacity(), 170);  // o = 85 of 512
    EXPECT_EQ(W(), 9);
    EXPECT_EQ(Steps(5), 1);
    EXPECT_EQ(m_layer->GetOpacity(), 0);
    EXPECT_EQ(Action().Active(), 0);
}

TEST_F(ActionTrackTest, LoopingScrollJumpsBackByItsOffset) {
    Place(0, 0);
    Start(36, {0, 30, 0, 0, 0, 100});  // to (30, 0) in 6 frames, back by 30
    EXPECT_EQ(Steps(5), 0);
    EXPECT_EQ(m_layer->GetX(), 25);
    EXPECT_EQ(Steps(1), 1);
    EXPECT_EQ(m_layer->GetX(), 0);
    Steps(3);
    EXPECT_EQ(m_layer->GetX(), 15);
    EXPECT_EQ(Action().Active(), 1);
}

TEST_F(ActionTrackTest, FadePauseFadeEndsAfterTheSecondFade) {
    Start(51, {6, 500, 0, 1000, 7, 500, 0x4000000});
    EXPECT_EQ(m_layer->Track(kSsTrackTransition).Type(), 6);
    int firstEnd = 0, secondStart = 0, frame = 0;
    while (Action().Active() && frame < 400) {
        ++frame;
        SsFrameTick tick = Tick();
        m_layer->Update(&tick);
        if (!firstEnd && !m_layer->Track(kSsTrackTransition).Active()) firstEnd = frame;
        if (!secondStart && m_layer->Track(kSsTrackTransition).Type() == 7) secondStart = frame;
    }
    EXPECT_GT(firstEnd, 20);
    EXPECT_GE(secondStart - firstEnd, 60);  // the pause
    EXPECT_EQ(m_layer->Track(kSsTrackTransition).Active(), 0);
    EXPECT_EQ(m_layer->GetOpacity(), 0);
    EXPECT_GT(frame - secondStart, 20);  // the second fade ran out first
    EXPECT_LT(frame, 400);
}

TEST_F(ActionTrackTest, SelfRestartingTweenAlternatesItsDurations) {
    // 100 ms and 200 ms alternate; the fade-in takes 100 ms, no start delay.
    Start(29, {0, 0, 8, 4, 10, 0, 18, 4, 100, 200, 100, 0});
    const auto stepsToArrive = [&] {
        int steps = 1;
        while (!Steps(1) && steps < 100) ++steps;
        return steps;
    };
    EXPECT_EQ(stepsToArrive(), 7);          // 6 frames at a velocity rounded down
    EXPECT_EQ(m_layer->GetRect().left, 0);  // arrived at 10 and started over
    EXPECT_EQ(Action().Active(), 1);
    EXPECT_EQ(Action().Type(), 29);
    EXPECT_EQ(Action().At(68), 200);
    EXPECT_EQ(Action().At(72), 100);
    EXPECT_EQ(m_layer->Track(kSsTrackTransition).Type(), 54);
    EXPECT_EQ(stepsToArrive(), 13);  // 12 frames
    EXPECT_EQ(Action().At(68), 100);
    EXPECT_EQ(stepsToArrive(), 7);
}

TEST_F(ActionTrackTest, FinishAllTracksEndsTheEndingTypesOnly) {
    const struct {
        int type;
        std::vector<int32_t> params;
        int active;
    } cases[] = {
        {4, {20, 32, 5}, 0},
        {43, {13, 0, 0, 100, 0, 1000}, 0},
        {27, {0, 0, 8, 4, 10, 20, 18, 24, 100}, 0},
        {12, {8, 4, 8, 4, 128}, 0},
        {16, {10, 5, 128}, 1},
        {34, {0, 0, 0, 300, 300, 100}, 1},
        {49, {}, 1},
        {11, {}, 0},  // started as itself: no own end, ends by its duration
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Place(100, 100);
        Start(c.type, c.params);
        m_layer->FinishAllTracks();
        EXPECT_EQ(Action().Active(), c.active);
    }
    EXPECT_EQ(m_layer->GetX(), 100);  // 11 changed nothing
}

TEST_F(ActionTrackTest, RandomTypesStayInTheirRanges) {
    GsSrand(12345);
    // Flight: spawns in x 100..109, y 50 - (0..19), falls to the right.
    Place(0, 0);
    Start(20, {100, 50, 10, -20, 64, 3, 4, 3, 2});
    for (int i = 0; i < 600; ++i) {
        Steps(1);
        const int cell = Action().At(132);
        EXPECT_GE(cell, 0);
        EXPECT_LT(cell, 3);
        EXPECT_EQ(SourceRect().left, cell * kWidth);
        EXPECT_GE(m_layer->GetX(), 100);
        EXPECT_LE(m_layer->GetX(), 1280 + 7 * 2);
        EXPECT_LE(m_layer->GetY(), 720 + 7 * 2);
    }
    EXPECT_GT(Action().At(28), 3);  // the frame counter runs apart from the cell

    // Hops in the area.
    Place(10, 10);
    Start(34, {0, 0, 0, 100, 50, 50});
    for (int i = 0; i < 300; ++i) {
        Steps(1);
        EXPECT_GE(m_layer->GetX(), 0);
        EXPECT_LE(m_layer->GetX(), 100 - kWidth);
        EXPECT_GE(m_layer->GetY(), 0);
        EXPECT_LE(m_layer->GetY(), 50 - kHeight + 10);
    }

    // Blinking cells below the count.
    Place(0, 0);
    Start(38, {0, 0, 3, 50, 100 | 1});
    for (int i = 0; i < 500; ++i) {
        Steps(1);
        EXPECT_GE(Action().At(60), 0);
        EXPECT_LT(Action().At(60), 3);
        EXPECT_EQ(SourceRect().left, Action().At(60) * kWidth);
    }

    // Flicker inside its opacity range.
    Place(0, 0);
    Start(50, {2, 3, 100, 200});
    for (int i = 0; i < 200; ++i) {
        Steps(1);
        EXPECT_GE(m_layer->GetOpacity(), 100);
        EXPECT_LT(m_layer->GetOpacity(), 200);
    }

    // Leaves fall and swing up to 128 pixels about the screen's columns
    // 0, 40, ..., 760, and start again above it.
    Place(0, 0);
    Start(49, {});
    for (int i = 0; i < 2000; ++i) {
        Steps(1);
        EXPECT_GE(m_layer->GetY(), -kHeight - 8);
        EXPECT_LE(m_layer->GetY(), 660);
        EXPECT_GE(m_layer->GetX(), -129 - 8);
        EXPECT_LE(m_layer->GetX(), 760 + 129);
    }
}

TEST_F(ActionTrackTest, FlightCellIsSavedWithTheBlock) {
    Start(20, {0, 0, 0, 0, 0, 1, 0, 4, 1});
    Steps(2);
    SsLayerTrack saved;
    m_layer->SaveActionTrack(&saved);
    EXPECT_EQ(saved.At(132), 2);
    EXPECT_EQ(saved.At(28), 2);
    Place(0, 0);
    ASSERT_EQ(m_layer->LoadActionTrack(&saved, 0, 0), 1);
    Steps(3);
    EXPECT_EQ(Action().At(132), 1);  // 3, then back to 0, then 1
}

TEST_F(ActionTrackTest, BadParametersEndOrRunWithoutHarm) {
    // Durations that are 0 frames end at the first step.
    for (int type : {26, 30, 43, 44, 54, 56}) {
        SCOPED_TRACE(type);
        Place(100, 100);
        Start(type, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
        EXPECT_EQ(Steps(1), 1);
    }
    // A flight with negative random ranges takes no random part.
    Place(0, 0);
    Start(20, {300, 200, -5, 0, 0, 0, -3, 0, -1});
    EXPECT_EQ(m_layer->GetX(), 300);
    EXPECT_EQ(m_layer->GetY(), 200);
    // Negative speeds read the tables inside their range.
    Place(100, 100);
    Start(4, {20, -32, 5});
    Steps(4);
    EXPECT_EQ(m_layer->GetY(), 100 + int((int64_t(20) * GsSineTable512[512 - 128]) >> 16));

    // Every type with an extreme in every word (all words at once, then each
    // word alone among small random ones), started and stepped.
    GsSrand(99);
    const int32_t extremes[] = {0, 1, -1, INT32_MAX, INT32_MIN, 0x7FFF, -0x8000, 65536};
    for (int type = 0; type <= 57; ++type)
        for (int32_t e : extremes)
            for (int word = -1; word < 32; ++word) {
                Place(100, 100);
                std::vector<int32_t> params(32);
                for (int i = 0; i < 32; ++i) params[i] = word < 0 || i == word ? e : int32_t(GsRand() % 64 - 32);
                Start(type, params, e, e & 1);
                Steps(3);
            }
}

// A running block with an extreme in any one word (as a save may restore
// it): every type steps without overflow.
TEST_F(ActionTrackTest, ExtremeBlockWordsStepWithoutHarm) {
    GsSrand(7);
    const int32_t extremes[] = {1, -1, INT32_MAX, INT32_MIN, 65536};
    for (int type = 1; type <= 56; ++type)
        for (int32_t e : extremes)
            for (int word = 1; word < SsLayerTrack::kWords; ++word) {
                Place(100, 100);
                std::vector<int32_t> params(32);
                for (int i = 0; i < 32; ++i) params[i] = int32_t(GsRand() % 64 + 1);
                Start(type, params);
                Action().words[word] = e;
                Steps(3);
            }
    // The blink's next cell past the end of its word, and the leaf's start
    // above the screen at a height of INT32_MIN.
    Place(100, 100);
    Start(38, {0, 0, 3, 17, 0});
    Action().At(72) = 1;          // the wait runs out at the next step
    Action().At(60) = INT32_MAX;  // cell
    Action().At(40) = 1;          // step
    Steps(1);
    EXPECT_EQ(Action().At(60), 2);
    Place(0, 700);
    Start(49, {});
    Action().At(116) = INT32_MIN;
    Steps(1);
    EXPECT_EQ(Action().At(100), 0);  // 16.16 of -INT32_MIN: its low 16 bits
}

// A run to the end leaves a track that can never end running at once, with
// no step taken past the one that made it so; a track that ends only after
// the largest number of steps a run takes still ends.
TEST_F(ActionTrackTest, ARunToTheEndLeavesATrackThatCanNeverEndAtOnce) {
    constexpr uint32_t kOwnEnd = 0x10000000;
    struct Case {
        const char* what;
        int type;
        std::vector<int32_t> params;
        int flags;
        int steps;  // taken by the run
        int typeAfter;
    } cases[] = {
        {"blink", 38, {0, 0, 3, 100, 0}, 0, 0, 38},
        {"wave without amplitude velocity: 11 after its first step", 10, {5, 0, 10, 4, 0, 0}, 0, 1, 11},
        {"vertical shake without decay", 4, {20, 32, 0}, 0, 0, 4},
        {"horizontal shake with a growing amplitude", 5, {20, 32, -1}, 0, 0, 5},
        {"shake whose phase runs away from 0", 6, {20, -32, 3}, 0, 1, 6},
        {"pulse without decay", 12, {10, -10, 0, 0, 32}, 0, 0, 12},
        {"two-axis shake, one axis without decay", 8, {0x00140014, 0x00200020, 0x00000005}, 0, 0, 8},
        {"arc without its duration", 56, {0, 0, 10, 10, 0, 512, 1000, 13}, int(kOwnEnd), 0, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(100, 100);
        Start(c.type, c.params, c.flags, 0, 1);
        EXPECT_EQ(Action().Active(), 1);
        EXPECT_EQ(Action().Type(), c.typeAfter);
        EXPECT_EQ(Action().At(28), c.steps);
    }
    // Those that end by their own rule run to it.
    const struct {
        int type;
        std::vector<int32_t> params;
    } ending[] = {{4, {20, 32, 5}}, {12, {10, 10, 2, 0, 32}}, {8, {0x00140014, 0x00200020, 0x00050005}}};
    for (const auto& e : ending) {
        SCOPED_TRACE(e.type);
        Place(100, 100);
        Start(e.type, e.params, 0, 0, 1);
        EXPECT_EQ(Action().Active(), 0);
    }
    // A spiral of 2^18 frames.
    Place(100, 100);
    Start(1, {40, 30, 0, 0, 0, 1 << 18}, 0, 0, 1);
    EXPECT_EQ(Action().Active(), 0);
    EXPECT_EQ(m_layer->GetX(), 40);
    EXPECT_EQ(m_layer->GetY(), 30);
}

}  // namespace

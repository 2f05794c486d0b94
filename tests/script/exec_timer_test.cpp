// Timed waits, the stopwatch, clicks and the context's event on the
// virtual clock, one frame every 16 ms.
#include <gtest/gtest.h>

#include "window/input.h"
#include "exec_fixture.h"
#include "gsfake/fake.h"

namespace {

enum Op {
    kStop = 9,
    kFill = 201,
    kWait = 223,
    kClick = 225,
    kArm = 227,
    kDisarm = 228,
    kWatchStart = 229,
    kWatchWait = 230,
    kWaitAlways = 689,
    kWatchWaitAlways = 690,
};

int Mark(fx::Image& img, int index, int value = 1) { return img.Op(kFill, {1, index, 1, value}); }

struct Clocked : ::testing::Test {
    void SetUp() override {
        gsfake::SetTime(50000);
        CSsInput::GetInstance()->Clear();
    }
    void TearDown() override { CSsInput::GetInstance()->Clear(); }

    void Load(const fx::Image& img) {
        ASSERT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
        ASSERT_EQ(m.Ctx().Load("main"), 1);
    }
    // Runs frames until per-save integer `index` is set; the frame it
    // happened in (0 = the first), or -1.
    int FrameOf(int index, int limit = 200) {
        for (int f = 0; f < limit; ++f) {
            m.Frames(1);
            if (m.Int(index)) return f;
            gsfake::Advance(16);
        }
        return -1;
    }

    gsfake::Fake fake;
    fx::Machine m;
};

TEST_F(Clocked, AOneSecondWaitEndsOnTheRightFrame) {
    // Waits of both kinds started at frame 0 (t = 0): frame 63 (t = 1008) is
    // the first poll at 1,000 ms or more; the script goes on in frame 64.
    for (int op : {kWait, kWaitAlways}) {
        fx::Machine fresh;
        fx::Image img;
        img.Op(op, {1000});
        Mark(img, 1);
        img.Op(kStop);
        ASSERT_TRUE(fresh.AddPack(0, {{"main", img.Build()}}));
        ASSERT_EQ(fresh.Ctx().Load("main"), 1);
        int frame = -1;
        for (int f = 0; f < 100 && frame < 0; ++f) {
            fresh.Frames(1);
            if (fresh.Int(1)) frame = f;
            gsfake::Advance(16);
        }
        EXPECT_EQ(frame, 64) << op;
    }
}

TEST_F(Clocked, ConfirmEndsTheSkippableWaitUnlessInputIsSuspended) {
    fx::Image img;
    img.Op(kWait, {1000});
    Mark(img, 1);
    img.Op(kWaitAlways, {1000});
    Mark(img, 2);
    img.Op(kStop);
    Load(img);
    m.Frames(1);
    m.host.inputSuspended = 1;
    CSsInput::GetInstance()->snapshot[13] = 1;  // Enter pressed
    m.Frames(2);
    EXPECT_EQ(m.Int(1), 0);
    m.host.inputSuspended = 0;
    m.Frames(2);  // 223 ends by the press; 689 does not
    EXPECT_EQ(m.Int(1), 1);
    EXPECT_EQ(m.Int(2), 0);
    m.host.skipBits = 0x02;  // skipping does not end 689 either
    m.Frames(2);
    EXPECT_EQ(m.Int(2), 0);
}

TEST_F(Clocked, SkippingPassesTheSkippableWaitAndTheClick) {
    fx::Image img;
    img.Op(kWait, {100000});
    img.Op(kClick);
    Mark(img, 1);
    img.Op(kStop);
    Load(img);
    m.host.skipBits = 0x01;
    m.Frames(1);
    EXPECT_EQ(m.Int(1), 1);
}

TEST_F(Clocked, ClickWaitStoresWhichButtonEndedIt) {
    fx::Image img;
    img.Op(kClick);
    Mark(img, 1);
    img.Op(kStop);
    for (int button : {1, 2}) {
        fx::Machine fresh;
        ASSERT_TRUE(fresh.AddPack(0, {{"main", img.Build()}}));
        ASSERT_EQ(fresh.Ctx().Load("main"), 1);
        fresh.data.SetIntVar(SS_BANK_INT, 0, 7);
        // The cancel keys' own handling (menu bar) is off while lock
        // counter 1 is held, so the right button reaches the wait.
        fresh.host.locks[1].count = 1;
        fresh.Frames(3);
        EXPECT_EQ(fresh.Int(1), 0);
        CSsInput::GetInstance()->snapshot[button] = 3;
        fresh.Frames(1);
        CSsInput::GetInstance()->Clear();
        fresh.Frames(1);
        EXPECT_EQ(fresh.Int(1), 1);
        EXPECT_EQ(fresh.Int(0), button == 1 ? 0 : 1) << button;
    }
}

TEST_F(Clocked, Stopwatch) {
    fx::Image img;
    img.Op(kWatchStart);
    img.Op(kWatchWait, {0});  // already reached: goes on in the same frame
    Mark(img, 1);
    img.Op(kWatchWaitAlways, {500});
    Mark(img, 2);
    img.Op(kStop);
    Load(img);
    m.Frames(1);
    EXPECT_EQ(m.Int(1), 1);
    EXPECT_EQ(m.Int(2), 0);
    EXPECT_EQ(m.host.stopwatch.duration, 500u);
    // Started at t = 0: the poll at t = 496 is early, the one at 512 ends it.
    gsfake::Advance(496);
    m.Frames(2);
    EXPECT_EQ(m.Int(2), 0);
    gsfake::Advance(16);
    m.Frames(2);
    EXPECT_EQ(m.Int(2), 1);
}

TEST_F(Clocked, StopwatchMeasuredAcrossOtherInstructions) {
    fx::Image img;
    img.Op(kWatchStart);
    img.Op(kWaitAlways, {300});
    img.Op(kWatchWait, {200});  // 300 ms have passed: no wait
    Mark(img, 1);
    img.Op(kStop);
    Load(img);
    EXPECT_EQ(FrameOf(1), 20);  // t = 304 ends the timer in frame 19
}

TEST_F(Clocked, TimeLimitEventJumpsToItsLabel) {
    fx::Image img;
    img.Op(kArm, {kSsEventTimeLimit, 0, 100}, {"timeout"});
    img.Op(kWaitAlways, {100000});
    Mark(img, 9);  // never
    img.Op(kStop);
    img.Label("timeout");
    Mark(img, 1);
    img.Op(kStop);
    Load(img);
    // The first check starts the measurement at frame 0; 112 >= 100 at frame 7.
    EXPECT_EQ(FrameOf(1), 8);
    EXPECT_EQ(m.Int(9), 0);
    EXPECT_EQ(m.Ctx().Event().active, 0);
}

TEST_F(Clocked, EventWithLimitZeroFiresOnTheFirstCheckAndDisarmStopsIt) {
    fx::Image img;
    img.Op(kArm, {kSsEventTimeLimit, 0, 0}, {"now"});
    img.Op(kWaitAlways, {100000});
    img.Label("now");
    Mark(img, 1);
    img.Op(kArm, {kSsEventConfirm, 0, 0}, {"clicked"});
    img.Op(kDisarm);
    img.Op(kWaitAlways, {100000});
    img.Label("clicked");
    Mark(img, 2);
    img.Op(kStop);
    Load(img);
    m.Frames(1);
    EXPECT_EQ(m.Int(1), 0);
    m.Frames(1);
    EXPECT_EQ(m.Int(1), 1);
    CSsInput::GetInstance()->snapshot[13] = 1;
    m.Frames(3);
    EXPECT_EQ(m.Int(2), 0);
}

TEST_F(Clocked, PointerIdleRestartsOnMovesAndPresses) {
    fx::Image img;
    img.Op(kArm, {kSsEventPointerIdle, 0, 100}, {"idle"});
    img.Op(kWaitAlways, {100000});
    img.Label("idle");
    Mark(img, 1);
    img.Op(kStop);
    Load(img);
    auto frames = [this](int n) {
        for (int i = 0; i < n; ++i) {
            m.Frames(1);
            gsfake::Advance(16);
        }
    };
    frames(5);                    // t = 0..64, measuring
    m.host.pointer = 0x00200010;  // moved: restart
    frames(6);                    // t = 80..160 from 80: 80 ms
    EXPECT_EQ(m.Int(1), 0);
    CSsInput::GetInstance()->snapshot[13] = 1;  // a press restarts it too
    frames(1);
    CSsInput::GetInstance()->Clear();
    frames(6);
    EXPECT_EQ(m.Int(1), 0);
    frames(2);
    EXPECT_EQ(m.Int(1), 1);
}

TEST_F(Clocked, MissingEventLabelReportsAndJumpsToTheStart) {
    fx::Image img;
    Mark(img, 1, 1);
    img.Op(kArm, {kSsEventTimeLimit, 0, 0}, {"gone"});
    img.Op(kWaitAlways, {100000});
    Load(img);
    m.Frames(1);
    EXPECT_TRUE(m.Reported("CheckEvent ジャンプ先が見つからない : gone"));
    EXPECT_EQ(m.Ctx().GetCodeOffset(), 0);
    EXPECT_EQ(m.Ctx().GetRunFlag(), 1);
}

}  // namespace

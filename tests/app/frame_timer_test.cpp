// The frame pacer on the fake clock, the cursor glide and the sine table.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "window/frame_timer.h"
#include "gsfake/fake.h"
#include "win32/kernel.h"

namespace {

// The sleeps of each Wait, one entry per frame (-1: no sleep).
std::vector<int> RunFrames(CGsFrameTimer& timer, const std::vector<uint32_t>& busy) {
    std::vector<int> out;
    for (uint32_t b : busy) {
        gsfake::Advance(b);
        size_t before = gsfake::SleepLog().size();
        timer.Wait();
        auto log = gsfake::SleepLog();
        out.push_back(log.size() > before ? static_cast<int>(log.back()) : -1);
    }
    return out;
}

TEST(FramePacer, SixtyFramesPerSecondAlternateSixteenAndSeventeen) {
    gsfake::Fake fake;
    CGsFrameTimer timer;
    timer.SetFrameRate(60);
    EXPECT_EQ(timer.GetPeriod(), 1092266u);
    EXPECT_EQ(RunFrames(timer, {0, 0, 0, 0, 0, 0}), (std::vector<int>{16, 17, 16, 17, 17, 16}));
    // Busy time is slept out to the same schedule.
    EXPECT_EQ(RunFrames(timer, {10, 5, 16}), (std::vector<int>{7, 12, -1}));
    // Sixty frames take 1000 ms less the period's truncation.
    gsfake::SetTime(5000);
    timer.SetFrameRate(60);
    uint32_t start = gsfake::Now();
    for (int i = 0; i < 60; ++i) timer.Wait();
    EXPECT_EQ(gsfake::Now() - start, 999u);
}

TEST(FramePacer, LateFramesAndStalls) {
    struct {
        const char* name;
        uint32_t busy;  // the first frame ends this long after it was due
        int late;
        std::vector<int> next;  // sleeps of the three frames after it (no work)
    } cases[] = {
        // 70 ms: 54 ms beyond a 16-ms frame is at least 3 x 16: late; the
        // schedule catches up by running frames without sleeping.
        {"70 ms", 70, 1, {-1, -1, -1}},
        // 40 ms: 24 ms beyond: not late; one frame unslept, then 9 ms.
        {"40 ms", 40, 0, {-1, 9, 17}},
        // 300 ms: a stall; the schedule restarts from the present.
        {"300 ms", 300, 0, {17, 16, 17}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gsfake::Fake fake;
        CGsFrameTimer timer;
        timer.SetFrameRate(60);
        gsfake::Advance(c.busy);
        timer.Wait();
        EXPECT_EQ(timer.IsLate(), c.late);
        EXPECT_EQ(RunFrames(timer, {0, 0, 0}), c.next);
        EXPECT_EQ(timer.IsLate(), 0);
    }
}

TEST(FramePacer, RateZeroNeverSleepsAndKeepsThePeriod) {
    gsfake::Fake fake;
    CGsFrameTimer timer;
    timer.SetFrameRate(0);
    EXPECT_EQ(timer.GetPeriod(), 1092266u);
    EXPECT_EQ(RunFrames(timer, {0, 0, 5}), (std::vector<int>{-1, -1, -1}));
    timer.SetFrameRate(30);
    EXPECT_EQ(timer.GetPeriod(), 65536000u / 30);
    EXPECT_EQ(RunFrames(timer, {0}), (std::vector<int>{33}));
}

TEST(FramePacer, LateFramesAreCountedPerSecond) {
    gsfake::Fake fake;
    CGsFrameTimer timer;
    timer.SetFrameRate(60);
    for (int i = 0; i < 60; ++i) {
        gsfake::Advance(i % 20 == 0 ? 70 : 0);  // three late frames this second
        timer.Wait();
    }
    timer.Wait();  // the first frame of the next group takes the count
    EXPECT_EQ(timer.GetLateFrames(), 3);
}

class Glide : public ::testing::Test {
protected:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }
    void SetUp() override {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "GlideTest";
        RegisterClassExA(&wc);
        hwnd = CreateWindowExA(0, "GlideTest", "", WS_CAPTION, 100, 100, 1280, 720, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        gsfake::SetCursorPos({100, 100});
    }
    // Steps once per 16 ms until the glide ends; returns the time it took.
    uint32_t StepToEnd(CGsCursorGlide& glide) {
        uint32_t start = gsfake::Now();
        while (glide.Step()) gsfake::Advance(16);
        return gsfake::Now() - start;
    }
    gsfake::Fake fake;
    HWND hwnd = nullptr;
};

TEST_F(Glide, ThreeHundredPixelsAtFifteenHundredLastTwoHundredMs) {
    CGsCursorGlide glide;
    glide.Start({100, 100}, {300, 0}, 1500);
    EXPECT_EQ(glide.GetDuration(), 200);
    ASSERT_TRUE(glide.Step());
    gsfake::Advance(100);
    ASSERT_TRUE(glide.Step());
    EXPECT_EQ(gsfake::CursorPos().x, 250);  // half way
    uint32_t took = StepToEnd(glide) + 100;
    EXPECT_GE(took, 200u);
    EXPECT_LT(took, 216u);
    EXPECT_EQ(gsfake::CursorPos().x, 400);
    EXPECT_EQ(gsfake::CursorPos().y, 100);
    EXPECT_FALSE(glide.IsActive());
}

TEST_F(Glide, EndsOnTimeWhereWarpsFail) {
    gsfake::SetWarpWorks(false);
    CGsCursorGlide glide;
    glide.Start({100, 100}, {300, 400}, 1500);  // 500 px: 333 ms
    uint32_t took = StepToEnd(glide);
    EXPECT_GE(took, 333u);
    EXPECT_LT(took, 350u);
}

TEST_F(Glide, ToWhereThePointerIsEndsAtTheFirstStepAndSpeedZeroIsHundred) {
    CGsCursorGlide glide;
    glide.Start({100, 100}, {0, 0}, 1500);
    EXPECT_EQ(glide.Step(), 0);
    glide.Start({100, 100}, {100, 0}, 0);
    EXPECT_EQ(glide.GetDuration(), 1000);
}

TEST(SineTable, QuarterTurns) {
    EXPECT_FLOAT_EQ(GsSineTable[0], 0.0f);
    EXPECT_FLOAT_EQ(GsSineTable[1024], 1.0f);
    EXPECT_NEAR(GsSineTable[2048], 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(GsSineTable[3072], -1.0f);
    EXPECT_NEAR(GsSineTable[512], std::sqrt(0.5f), 1e-6);
}

}  // namespace

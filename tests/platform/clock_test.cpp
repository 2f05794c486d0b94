// timeGetTime, the performance counter and Sleep over the real and the
// virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "gsfake/fake.h"
#include "win32/kernel.h"

TEST(RealClock, IsMonotonicAndSleepsAtLeastTheTime) {
    DWORD before = timeGetTime();
    Sleep(20);
    DWORD elapsed = timeGetTime() - before;
    EXPECT_GE(elapsed, 19u);
    EXPECT_LT(elapsed, 60000u);
    EXPECT_EQ(SleepEx(0, FALSE), 0u);
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_GE(now.wYear, 2024);
    EXPECT_LE(now.wDayOfWeek, 6);
    LARGE_INTEGER frequency{}, first{}, second{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceCounter(&first));
    Sleep(2);
    ASSERT_TRUE(QueryPerformanceCounter(&second));
    EXPECT_GE(second.QuadPart - first.QuadPart, frequency.QuadPart / 500);  // 2 ms or more
}

// The virtual counter follows the virtual milliseconds, and each reading
// moves it on by its step, so that a loop bounded by time ends after the
// same readings on every machine; a new Fake starts the default step again.
TEST(VirtualClock, ThePerformanceCounterStepsAtEachReading) {
    LARGE_INTEGER frequency{}, t{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_EQ(frequency.QuadPart, 1000000);
    auto read = [&t] {
        QueryPerformanceCounter(&t);
        return t.QuadPart;
    };
    {
        gsfake::Fake fake;
        gsfake::SetTime(1000);
        const LONGLONG start = read();
        EXPECT_EQ(read() - start, 500);  // the default step
        gsfake::SetCounterStep(8000);
        EXPECT_EQ(read() - start, 1000);
        EXPECT_EQ(read() - start, 9000);
        gsfake::Advance(16);
        EXPECT_EQ(read() - start, 16000 + 17000);
        EXPECT_EQ(timeGetTime(), 1016u);  // the milliseconds do not move with it
    }
    gsfake::Fake again;
    const LONGLONG start = read();
    EXPECT_EQ(read() - start, 500);
}

// A pinned local time is answered field for field while its Fake lives.
TEST(VirtualClock, PinnedLocalTimeLastsUntilTheFakeEnds) {
    const SYSTEMTIME pinned{2026, 4, 3, 1, 20, 15, 30, 500};
    {
        gsfake::Fake fake;
        gsfake::SetLocalTime(pinned);
        gsfake::Advance(5000);
        SYSTEMTIME now{};
        GetLocalTime(&now);
        EXPECT_EQ(std::memcmp(&now, &pinned, sizeof now), 0);
    }
    gsfake::Fake again;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_GE(now.wYear, 2024);  // the real clock
    EXPECT_NE(std::memcmp(&now, &pinned, sizeof now), 0);
}

TEST(VirtualClock, WrapsAt32Bits) {
    gsfake::Fake::Config config;
    config.startTime = 0xFFFFFFF0u;
    gsfake::Fake fake(config);
    DWORD start = timeGetTime();
    EXPECT_EQ(start, 0xFFFFFFF0u);
    gsfake::Advance(0x20);
    DWORD now = timeGetTime();
    EXPECT_EQ(now, 0x10u);
    EXPECT_EQ(now - start, 0x20u);  // unsigned differences cross the wrap
}

TEST(VirtualClock, SleepAdvancesTheMainThreadsClockAndIsLogged) {
    gsfake::Fake fake;
    gsfake::SetTime(1000);
    Sleep(16);
    SleepEx(5, TRUE);
    Sleep(0);
    EXPECT_EQ(timeGetTime(), 1021u);
    EXPECT_EQ(gsfake::SleepLog(), (std::vector<uint32_t>{16, 5, 0}));
    gsfake::SetAdvancePerRead(3);
    EXPECT_EQ(timeGetTime(), 1021u);
    EXPECT_EQ(timeGetTime(), 1024u);
    EXPECT_EQ(gsfake::Now(), 1027u);
}

TEST(VirtualClock, OtherThreadsWaitForTheClock) {
    gsfake::Fake fake;
    std::atomic<bool> woke{false};
    std::thread worker([&] {
        Sleep(50);
        woke = true;
    });
    while (gsfake::SleepLog().empty()) std::this_thread::yield();
    // Real time passes, the virtual clock does not: the worker keeps sleeping.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke);
    gsfake::Advance(49);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(woke);
    gsfake::Advance(1);
    worker.join();
    EXPECT_TRUE(woke);
}

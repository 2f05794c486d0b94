// Worker threads and locks.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/thread.h"
#include "gsfake/fake.h"

namespace {

class CountingThread : public CGsThread {
public:
    explicit CountingThread(int init = 1, int stopAfter = -1) : m_init(init), m_stopAfter(stopAfter) {}
    ~CountingThread() override { Stop(); }
    int ThreadInit(unsigned id) override {
        initId = id;
        return m_init;
    }
    int ThreadStep(unsigned) override {
        int n = ++steps;
        if (m_stopAfter >= 0 && n >= m_stopAfter) return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return 1;
    }
    std::atomic<int> steps{0};
    std::atomic<unsigned> initId{0};

private:
    int m_init;
    int m_stopAfter;
};

void WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TEST(CGsThread, StopsARunningThreadAndForgetsIt) {
    CountingThread thread;
    EXPECT_EQ(thread.Stop(), 1);  // never started: at once
    thread.Start();
    ASSERT_TRUE(thread.HasThread());
    EXPECT_TRUE(thread.IsRunning());
    WaitUntil([&] { return thread.steps > 3; });
    EXPECT_GT(thread.steps, 3);
    EXPECT_EQ(thread.initId, thread.ThreadId());
    EXPECT_EQ(thread.Stop(), 1);
    EXPECT_FALSE(thread.HasThread());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsAlive());
    int after = thread.steps;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(thread.steps, after);
    // It can run again.
    thread.Start();
    WaitUntil([&] { return thread.steps > after; });
    EXPECT_EQ(thread.Stop(), 1);
}

// A worker resting an hour between its steps is ended by a stop at once,
// its rest cut short, on the real clock as on the virtual one (where the
// clock does not move while it rests); a rest with no stop asked runs out.
TEST(CGsThread, AStopCutsAWorkersRestShort) {
    class Resting : public CGsThread {
    public:
        ~Resting() override { Stop(); }
        int ThreadStep(unsigned) override {
            ++steps;
            rested += Rest(3600000);
            return 1;
        }
        std::atomic<int> steps{0}, rested{0};
    };
    for (const bool virtualClock : {false, true}) {
        SCOPED_TRACE(virtualClock ? "virtual clock" : "real clock");
        gsfake::Fake::Config config;
        config.virtualClock = virtualClock;
        gsfake::Fake fake(config);
        Resting thread;
        for (int round = 0; round < 2; ++round) {  // and again after a stop
            thread.steps = 0;
            thread.Start();
            WaitUntil([&] { return thread.steps > 0; });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const size_t sleeps = gsfake::SleepLog().size();
            EXPECT_EQ(thread.Stop(), 1);
            EXPECT_FALSE(thread.HasThread());
            EXPECT_EQ(thread.steps, 1);
            EXPECT_EQ(thread.rested, 0);
            if (virtualClock) {
                EXPECT_EQ(gsfake::SleepLog().size(), sleeps) << "the stop slept";
            }
        }
    }
    class Short : public CGsThread {
    public:
        ~Short() override { Stop(); }
        int ThreadStep(unsigned) override {
            rested += Rest(1);
            return rested < 3;
        }
        std::atomic<int> rested{0};
    } brief;
    brief.Start();
    WaitUntil([&] { return !brief.IsAlive(); });
    EXPECT_EQ(brief.rested, 3);
}

TEST(CGsThread, InitOrStepReturningZeroEndsTheThread) {
    CountingThread refused(0);
    refused.Start();
    WaitUntil([&] { return !refused.IsAlive(); });
    EXPECT_FALSE(refused.IsAlive());
    EXPECT_EQ(refused.steps, 0);
    EXPECT_EQ(refused.Stop(), 1);

    CountingThread three(1, 3);
    three.Start();
    WaitUntil([&] { return !three.IsAlive(); });
    EXPECT_EQ(three.steps, 3);
    EXPECT_TRUE(three.IsRunning());  // the loop ended, nobody cleared the flag
    // Started again after it ended by itself: a new worker runs.
    three.initId = 0;
    three.Start();
    WaitUntil([&] { return three.steps == 4 && !three.IsAlive(); });
    EXPECT_EQ(three.steps, 4);
    EXPECT_TRUE(three.HasThread());
    EXPECT_NE(three.initId, 0u);
    EXPECT_EQ(three.initId, three.ThreadId());
    EXPECT_EQ(three.Stop(), 1);
}

TEST(CGsThread, DestroyingARunningObjectStopsItFirst) {
    static std::atomic<int> stepsSeen{0};
    class Stepper : public CGsThread {
    public:
        ~Stepper() override { Stop(); }
        int ThreadStep(unsigned) override {
            ++stepsSeen;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return 1;
        }
    };
    auto* thread = new Stepper;
    thread->Start();
    WaitUntil([&] { return stepsSeen > 0; });
    delete thread;  // returns only once the worker is gone
    int after = stepsSeen;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(stepsSeen, after);
}

// A class that forgets to stop its thread in its own destructor would let
// the worker step into a half-destroyed object: the base's destructor
// refuses loudly instead. One whose worker ended by itself needs no stop.
TEST(CGsThreadDeathTest, AnObjectDestroyedWithItsThreadRunningAborts) {
    class Forgetful : public CGsThread {
    public:
        int ThreadStep(unsigned) override {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return 1;
        }
    };
    const std::string style = ::testing::FLAGS_gtest_death_test_style;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";  // the child runs threads
    EXPECT_DEATH(
        {
            auto* thread = new Forgetful;
            thread->Start();
            delete thread;
        },
        "must call Stop\\(\\) in its own destructor");
    ::testing::FLAGS_gtest_death_test_style = style;

    class Brief : public CGsThread {
    public:
        int ThreadStep(unsigned) override { return 0; }
    };
    auto* brief = new Brief;
    brief->Start();
    WaitUntil([&] { return !brief->IsAlive(); });
    delete brief;  // ended by itself: no abort
}

TEST(CGsThread, StopSleepsOnTheVirtualClockWhileWaiting) {
    gsfake::Fake fake;
    class SlowThread : public CGsThread {
    public:
        ~SlowThread() override { Stop(); }
        std::atomic<bool> entered{false};
        int ThreadStep(unsigned) override {
            entered = true;
            // Notices the cleared flag only after about 70 ms of real time.
            std::this_thread::sleep_for(std::chrono::milliseconds(70));
            return 1;
        }
    } thread;
    thread.Start();
    WaitUntil([&] { return thread.entered.load(); });
    EXPECT_EQ(thread.Stop(), 1);
    // At least one timed-out 30 ms wait, each followed by a 100 ms sleep.
    std::vector<uint32_t> log = gsfake::SleepLog();
    ASSERT_FALSE(log.empty());
    for (uint32_t ms : log) EXPECT_EQ(ms, 100u);
}

TEST(CGsCritical, LocksForAScope) {
    CGsCritical lock;
    EXPECT_EQ(lock.Enter(), 1);
    EXPECT_EQ(lock.Enter(), 1);  // re-entrant
    EXPECT_EQ(lock.Leave(), 1);
    EXPECT_EQ(lock.Leave(), 1);
    EXPECT_EQ(lock.Reserved(), 0);

    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                CGsAutoLock hold(&lock);
                CGsAutoLock again(&lock);
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 20000);
    CGsAutoLock none(nullptr);  // a null object is not locked
}

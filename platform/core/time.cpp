// timeGetTime, QueryPerformanceCounter, Sleep, SleepEx, GetLocalTime over the
// real or the virtual clock.
#include <time.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "core/clock.h"
#include "win32/kernel.h"

namespace gs::clock {
namespace {

// Atomic so that it can be read without the mutex. UseVirtual still changes it under the mutex,
// for the sake of threads waiting on g_changed.
std::atomic<bool> g_virtual{false};
// Guards the clock state below. Threads waiting on g_changed recheck their condition under it
// whenever the time, the mode or an outside condition changes.
std::mutex g_mutex;
std::condition_variable g_changed;
uint64_t g_now = 0;  // virtual milliseconds (64-bit; readings wrap at 2^32)
uint32_t g_perRead = 0;
// The virtual performance counter: the virtual milliseconds, plus a step
// taken at each reading, so that a loop that runs until an amount of time
// has passed ends after the same number of readings on every machine.
constexpr uint32_t kDefaultCounterStepUs = 500;
uint32_t g_counterStepUs = kDefaultCounterStepUs;
uint64_t g_counterExtraUs = 0;
std::thread::id g_mainThread;
std::vector<uint32_t> g_sleepLog;
bool g_pinned = false;  // GetLocalTime answers g_pinnedTime
SYSTEMTIME g_pinnedTime{};

uint64_t RealMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void RealSleep(DWORD ms) {
    struct timespec req;
    req.tv_sec = ms / 1000;
    // tv_nsec must stay below one second, hence the split: 2500 ms is 2 s and 500000000 ns.
    req.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // A signal can end nanosleep early; rem then holds what is left, so the loop sleeps the
    // remainder and not the whole time again.
    struct timespec rem;
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

}  // namespace

// Starts or ends the virtual clock with fresh state; a pinned local time is left as it is. The
// notification lets threads still asleep in virtual time leave when the clock is turned off.
void UseVirtual(bool on, uint32_t startMs, std::thread::id mainThread) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_now = startMs;
        g_perRead = 0;
        g_counterStepUs = kDefaultCounterStepUs;
        g_counterExtraUs = 0;
        g_mainThread = mainThread;
        g_sleepLog.clear();
        g_virtual.store(on);
    }
    g_changed.notify_all();
}

bool IsVirtual() { return g_virtual.load(); }

void SetTime(uint32_t ms) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_now = ms;
    }
    g_changed.notify_all();
}

uint32_t Now() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The reading wraps but g_now does not, so the wait targets keep comparing correctly past
    // 2^32.
    return static_cast<uint32_t>(g_now);
}

void Advance(uint32_t ms) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_now += ms;
    }
    g_changed.notify_all();
}

void SetAdvancePerRead(uint32_t ms) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_perRead = ms;
}

void SetCounterStep(uint32_t us) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_counterStepUs = us;
}

std::vector<uint32_t> SleepLog() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_sleepLog;
}

static void VirtualSleep(DWORD ms) {
    std::unique_lock<std::mutex> lock(g_mutex);
    g_sleepLog.push_back(ms);
    // The main thread drives the clock and does not block. If a worker sleeps 50 at time 1000, its
    // target is 1050; a main-thread sleep of 30 leaves it waiting at 1030, and a second one,
    // reaching 1060, releases it.
    if (std::this_thread::get_id() == g_mainThread) {
        g_now += ms;
        // Unlocked before notifying, so that woken threads do not run straight into a held mutex.
        lock.unlock();
        g_changed.notify_all();
        return;
    }
    // Other threads wait until the clock has moved on by ms (or the fake ends).
    uint64_t target = g_now + ms;
    g_changed.wait(lock, [&] { return !g_virtual.load() || g_now >= target; });
}

bool VirtualWaitFor(uint32_t ms, bool (*ready)(void*), void* context) {
    std::unique_lock<std::mutex> lock(g_mutex);
    // ready runs with g_mutex held, here and in the wait below, so it must not call a clock
    // function that locks it.
    if (ready(context)) return true;
    if (std::this_thread::get_id() == g_mainThread) {
        // On the main thread an unmet condition counts as a timeout at once: the whole wait is
        // added to the clock and ready is not asked again.
        g_now += ms;
        lock.unlock();
        g_changed.notify_all();
        return false;
    }
    const uint64_t target = g_now + ms;
    bool got = false;
    g_changed.wait(lock, [&] {
        // Asked before the deadline is looked at, so a condition met just as time runs out still
        // counts as met.
        got = ready(context);
        return got || !g_virtual.load() || g_now >= target;
    });
    return got;
}

void Notify() {
    { std::lock_guard<std::mutex> lock(g_mutex); }
    g_changed.notify_all();
}

static uint32_t VirtualRead() {
    std::lock_guard<std::mutex> lock(g_mutex);
    uint32_t value = static_cast<uint32_t>(g_now);
    // The step is added after the reading: from 100 with a step of 5, successive reads give 100
    // and 105.
    g_now += g_perRead;
    return value;
}

// Microseconds.
static uint64_t VirtualCounter() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // At 2 ms with a step of 500, three readings give 2000, 2500 and 3000. The extra is kept apart
    // from g_now, so reading the counter does not move timeGetTime or release sleepers.
    const uint64_t value = g_now * 1000u + g_counterExtraUs;
    g_counterExtraUs += g_counterStepUs;
    return value;
}

void PinLocalTime(const SYSTEMTIME* t) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A null pointer removes the pin, and GetLocalTime goes back to the system clock.
    g_pinned = t != nullptr;
    if (t) g_pinnedTime = *t;
}

}  // namespace gs::clock

DWORD timeGetTime() {
    if (gs::clock::IsVirtual()) return gs::clock::VirtualRead();
    return static_cast<DWORD>(gs::clock::RealMs());
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) return FALSE;
    if (gs::clock::IsVirtual()) {
        count->QuadPart = static_cast<LONGLONG>(gs::clock::VirtualCounter());
        return TRUE;
    }
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Counted in microseconds to match the fixed frequency below, so callers can divide one by the
    // other in either mode.
    count->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) return FALSE;
    frequency->QuadPart = 1000000;  // microseconds, real or virtual
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    if (gs::clock::IsVirtual()) {
        gs::clock::VirtualSleep(milliseconds);
        return;
    }
    // A sleep of zero only gives up the rest of the time slice.
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    gs::clock::RealSleep(milliseconds);
}

DWORD SleepEx(DWORD milliseconds, BOOL) {
    Sleep(milliseconds);
    return 0;
}

void GetLocalTime(LPSYSTEMTIME out) {
    if (out == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(gs::clock::g_mutex);
        // The pin is checked whether or not the clock is virtual; advancing virtual time does not
        // change it.
        if (gs::clock::g_pinned) {
            *out = gs::clock::g_pinnedTime;
            return;
        }
    }
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm local;
    localtime_r(&ts.tv_sec, &local);
    // struct tm counts years from 1900 and months from 0, so both are shifted. The day of the week
    // starts with Sunday as 0 in both structures and is copied as it is.
    out->wYear = static_cast<WORD>(local.tm_year + 1900);
    out->wMonth = static_cast<WORD>(local.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    out->wDay = static_cast<WORD>(local.tm_mday);
    out->wHour = static_cast<WORD>(local.tm_hour);
    out->wMinute = static_cast<WORD>(local.tm_min);
    out->wSecond = static_cast<WORD>(local.tm_sec);
    out->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

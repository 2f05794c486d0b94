// The small counters of the script host: lock counters (never below 0), the
// key-repeat delay counters in frames, and the 64-entry system-mode stack.
#pragma once

#include <cstdint>

class CSsLock {
public:
    virtual ~CSsLock() = default;
    int Lock() { return ++count; }
    // count - 1; a free counter stays at 0 and gives -1.
    int Unlock();

    int32_t count = 0;
};

class CSsDelayCounter {
public:
    CSsDelayCounter() = default;
    CSsDelayCounter(int32_t initialDelay, int32_t minimumDelay, int32_t currentDelay, int32_t countdownFrames)
        : initial(initialDelay), minimum(minimumDelay), current(currentDelay), countdown(countdownFrames) {}
    virtual ~CSsDelayCounter() = default;
    // current and countdown = the initial delay.
    void Restart();
    // The countdown goes down by one while above 0 (once per frame).
    void Step();
    // A repeat happened: one frame shorter down to the minimum, countdown again.
    void Accelerate();

    int32_t initial = 0;
    int32_t minimum = 0;
    int32_t current = 0;
    int32_t countdown = 0;
};

constexpr int kSsModeStackSize = 64;

class CSsStackType {
public:
    virtual ~CSsStackType() = default;
    // The entry at the index becomes value (an index outside 0-63 first
    // becomes 0); returns the index. Callers move the index themselves.
    int Push(int32_t value);
    // index - 1; leaving 0-63 sets it to 0 and gives -1, else the new index.
    int Pop();
    // The entry at the index, -1 when the index is outside 0-63.
    int32_t Top() const;
    void Clear();

    int32_t modes[kSsModeStackSize] = {};
    int32_t saved[kSsModeStackSize] = {};
    int32_t index = 0;
};

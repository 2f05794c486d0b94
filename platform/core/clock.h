// The seam clock: CLOCK_MONOTONIC milliseconds, or the fake's virtual clock.
#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include "win32/kernel.h"

namespace gs::clock {

// Virtual clock controls (used by the fake back end).
void UseVirtual(bool on, uint32_t startMs, std::thread::id mainThread);
bool IsVirtual();
void SetTime(uint32_t ms);
uint32_t Now();  // without the per-read advance
void Advance(uint32_t ms);
void SetAdvancePerRead(uint32_t ms);
// Each virtual reading of the performance counter advances it by this many
// microseconds (on top of the virtual milliseconds).
void SetCounterStep(uint32_t us);
std::vector<uint32_t> SleepLog();
// A timed wait on the virtual clock: until ready() holds (true) or the clock
// has moved on by ms (false); the main thread moves it on itself, as its
// Sleep does. ready() is read under the clock's lock: a change of what it
// reads is told with Notify().
bool VirtualWaitFor(uint32_t ms, bool (*ready)(void*), void* context);
void Notify();
// GetLocalTime answers this date and time (its fields as given) instead of
// the real one; nullptr goes back to the real one.
void PinLocalTime(const SYSTEMTIME* t);

}  // namespace gs::clock

/*
 * Times the game loop, glides the pointer and fills a sine table. Wait, called once per frame,
 * compares the clock with a schedule and sleeps off the remainder; Start fixes a glide's path and
 * duration, and Step places the pointer by elapsed time.
 */
#include "window/frame_timer.h"

#include <cmath>
#include <cstring>

#include "win32/kernel.h"

namespace {
constexpr unsigned kOneSecond16 = 65536000u;  // 1000 ms in 16.16
constexpr unsigned kStall = 250;              // ms: restart the schedule
}  // namespace

CGsFrameTimer::CGsFrameTimer() { Init(); }

void CGsFrameTimer::Init() {
    std::memset(m_frameTimes, 0, sizeof m_frameTimes);
    std::memset(m_busyTimes, 0, sizeof m_busyTimes);
    m_fps = 60;
    m_period = kOneSecond16 / 60;
    m_fraction = 0;
    m_busyTotal = 0;
    m_ringIndex = 0;
    m_frameCount = 0;
    m_late = 0;
    m_lateFrames = 0;
    m_lateCounter = 0;
    m_scheduledStart = m_resetTime = timeGetTime();
}

void CGsFrameTimer::SetFrameRate(int framesPerSecond) {
    unsigned now = timeGetTime();
    m_scheduledStart = now;
    m_fraction = 0;
    m_busyTotal = 0;
    m_frameCount = 0;
    m_late = 0;
    m_lateFrames = 0;
    m_lateCounter = 0;
    m_fps = framesPerSecond;
    if (framesPerSecond > 0) m_period = kOneSecond16 / static_cast<unsigned>(framesPerSecond);
    m_resetTime = now;
}

void CGsFrameTimer::Wait() {
    unsigned now = timeGetTime();
    if (m_fps > 0 && m_frameCount % static_cast<unsigned>(m_fps) == 0) {
        m_lateFrames = m_lateCounter;
        m_lateCounter = 0;
    }
    int slot = m_ringIndex % 32;
    m_frameTimes[slot] = now;
    // Wraps to 32, not 0, so the slot still restarts at 0 while the index keeps showing full
    // rings.
    if (++m_ringIndex == 64) m_ringIndex = 32;
    ++m_frameCount;
    if (m_fps <= 0) {
        m_busyTimes[slot] = 0;
        return;
    }
    // The remainder carries over. At 60 per second the period is 1092266: the first frame gets 16
    // ms and leaves 43690, the next sum of 1135956 gives 17.
    m_fraction = (m_fraction % 65536u) + m_period;
    unsigned d = m_fraction / 65536u;
    unsigned e = now - m_scheduledStart;
    if (e < d) {
        m_busyTimes[slot] = static_cast<int>(e);
        m_busyTotal += static_cast<int>(e);
        m_late = 0;
        Sleep(d - e);
        // Advances by the planned time, not the time slept, so an overlong Sleep shortens the next
        // wait.
        m_scheduledStart += d;
        return;
    }
    unsigned lateness = e - d;
    if (lateness >= kStall) lateness = 0;
    m_late = lateness >= 3 * d ? 1 : 0;
    if (m_late) ++m_lateCounter;
    // Keeps the debt for later frames. With d = 16 and e = 66, lateness is 50, at least 48, so the
    // frame is late; at e = 270 lateness 254 becomes 0 and the schedule restarts at now.
    m_scheduledStart = now - lateness;
    m_busyTimes[slot] = 0;
}

CGsCursorGlide::CGsCursorGlide()
    : m_active(0),
      m_start{0, 0},
      m_dx(0),
      m_dy(0),
      m_target{0, 0},
      m_distance(0),
      m_duration(0),
      m_elapsed(0),
      m_startTime(0) {}

int CGsCursorGlide::Start(POINT origin, POINT target, int speed) {
    m_active = 1;
    if (speed == 0) speed = 100;
    GetCursorPos(&m_start);
    m_target.x = target.x + origin.x;
    m_target.y = target.y + origin.y;
    m_dx = m_target.x - m_start.x;
    m_dy = m_target.y - m_start.y;
    double dx = m_dx, dy = m_dy;
    m_distance = static_cast<int>(std::sqrt(dx * dx + dy * dy));
    // Speed is pixels per second: 300 pixels at 100 take 3000 ms. Distance 0 gives duration 0, and
    // Step then goes straight to the target without dividing by it.
    m_duration = MulDiv(1000, m_distance, speed);
    m_elapsed = 0;
    m_startTime = timeGetTime();
    return 1;
}

int CGsCursorGlide::Step() {
    if (!m_active) return 0;
    m_elapsed = static_cast<int>(timeGetTime() - m_startTime);
    if (m_elapsed < m_duration) {
        SetCursorPos(m_start.x + MulDiv(m_dx, m_elapsed, m_duration), m_start.y + MulDiv(m_dy, m_elapsed, m_duration));
        return 1;
    }
    SetCursorPos(m_target.x, m_target.y);
    m_active = 0;
    return 0;
}

float GsSineTable[4096];

void GsFillSineTable() {
    for (int i = 0; i < 4096; ++i) {
        float angle = static_cast<float>(i / 4096.0 * 2.0 * 3.14159265358979323846);
        GsSineTable[i] = static_cast<float>(std::sin(static_cast<double>(angle)));
    }
}

// The frame pacer, the cursor glide and the sine table of the easing curves.
#pragma once

#include <cstdint>

#include "window/window.h"

// Paces the game loop at a fixed rate with a 16.16 fixed-point period, so
// frames last 16 or 17 ms at 60 per second; catches up after short stalls,
// restarts the schedule after long ones, and flags badly late frames.
class CGsFrameTimer : public CGsWindowBase {
public:
    CGsFrameTimer();
    void Init();
    void SetFrameRate(int framesPerSecond);
    void Wait();

    int GetFrameRate() const { return m_fps; }
    int IsLate() const { return m_late; }
    int GetLateFrames() const { return m_lateFrames; }
    unsigned GetPeriod() const { return m_period; }

private:
    int m_fps;
    unsigned m_period;          // ms per frame, 16.16
    unsigned m_scheduledStart;  // timeGetTime at which the current frame was due
    unsigned m_fraction;
    int m_busyTotal;
    unsigned m_frameTimes[32];
    int m_busyTimes[32];
    int m_ringIndex;  // 0 ... 63; 32 ... 63 means the rings are full
    unsigned m_frameCount;
    int m_late;
    int m_lateFrames;
    int m_lateCounter;
    unsigned m_resetTime;
};

// Moves the pointer to a target, one step per frame.
class CGsCursorGlide : public CGsWindowBase {
public:
    CGsCursorGlide();
    // origin: the client area's origin on screen; target in client pixels.
    int Start(POINT origin, POINT target, int speed);
    int Step();  // 1 while the glide runs, 0 when it ended or none runs

    int IsActive() const { return m_active; }
    int GetDuration() const { return m_duration; }

private:
    int m_active;
    POINT m_start;
    int m_dx;
    int m_dy;
    POINT m_target;
    int m_distance;
    int m_duration;  // ms
    int m_elapsed;   // ms
    DWORD m_startTime;
};

// 4,096 floats, entry i = sin(i / 4096 x 2 pi), one turn over the table.
extern float GsSineTable[4096];
void GsFillSineTable();

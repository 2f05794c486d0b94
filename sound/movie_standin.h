// Stand-in for the movie player until movies are built: no movie ever
// opens, so every start fails cleanly, nothing is ever playing and a poll
// reports the (never started) movie as ended.
#pragma once

#include "win32/types.h"

class CGsMoviePlayer {
public:
    CGsMoviePlayer() = default;
    virtual ~CGsMoviePlayer() = default;

    // 1 when the movie opened and runs; the stand-in opens none: 0.
    int Open(HWND window, const char* path, const RECT* rect)
    {
        (void)window;
        (void)path;
        (void)rect;
        ReleaseGraph();
        return 0;
    }
    void ReleaseGraph() { m_open = 0; }
    // 1 while the movie goes on, 0 when it ended (or none runs).
    int Poll() { return m_open; }
    int Stop()
    {
        ReleaseGraph();
        return 1;
    }
    int Suspend(HWND, int) { return 1; }
    int Resume(HWND, int, const RECT*) { return 1; }
    int IsPlaying() const { return m_open; }
    int Hide() { return 0; }
    int Show() { return 0; }
    int IsVisible() const { return 0; }
    int SetMute(int flag) { return flag; }
    // Movie volume: 0 full, -1024 the lowest ordinary setting.
    int SetVolume(int volume) { return m_volume = volume; }
    int GetVolume() const { return m_volume; }

private:
    int m_open = 0;
    int m_volume = 0;
};

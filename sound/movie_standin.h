// Stand-in for the movie player until movies are built: no movie ever
// opens, so every start fails cleanly and nothing is ever playing.
#pragma once

#include "win32/types.h"

class CGsMoviePlayer {
public:
    CGsMoviePlayer() = default;
    virtual ~CGsMoviePlayer() = default;

    // 1 when the movie opened and started; the stand-in opens none: 0.
    int Open(const char* path, HWND window, const RECT* rect) { (void)path; (void)window; (void)rect; return 0; }
    int Stop() { m_playing = 0; return 1; }
    // 1 while a movie plays, 0 when it ended (or none was started).
    int Poll() { return m_playing; }
    int IsPlaying() const { return m_playing; }
    // Volume in 1/1024 steps below full (0 full, -1024 and lower silent).
    int SetVolume(int volume) { m_volume = volume; return 1; }
    int GetVolume() const { return m_volume; }

private:
    int m_playing = 0;
    int m_volume = 0;
};

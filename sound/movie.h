// CGsMoviePlayer: plays one movie file of the game over the filter graph,
// its picture in the video window placed over the presenter's letterbox,
// and reports when it has ended. It keeps the movie's path and position
// over a suspend (the switch between window and full screen) so a resume
// goes on where it was. Main thread only.
#pragma once

#include <string>

#include "win32/directshow.h"
#include "win32/window.h"

class CGsMoviePlayer {
public:
    CGsMoviePlayer();

    // The small-interface convention: add-reference does nothing, release
    // deletes the player.
    virtual int AddRef();
    virtual int Release();
    // Builds the graph for the file (an engine path) and runs it in the
    // rectangle (left, top, right, bottom; null: the window's client area).
    // 1 when it runs, else 0.
    virtual int Open(HWND window, const char* path, const RECT* rect);
    // Stops and releases the graph (the path stays).
    virtual void ReleaseGraph();
    // 0 once the movie has ended or was aborted (or without a graph), else 1.
    virtual int Poll();
    // Releases the graph and forgets the movie. -> 1
    virtual int Stop();
    virtual int Reserved();
    virtual ~CGsMoviePlayer();
    // Saves the position and releases the graph (path kept). -> 1
    virtual int Suspend(HWND window, int unused);
    // Opens the kept movie again and goes on at the saved position. -> 1
    virtual int Resume(HWND window, int unused, const RECT* rect);
    // The open flag: 1 from a successful open until the graph is released
    // (a movie that has ended still counts).
    virtual int IsPlaying();
    // Hides the video (counted); -> the hide count, 0 without a video window.
    virtual int Hide();
    // Undoes one hide; the video shows again at the last. -> the hide count.
    virtual int Show();
    virtual int IsVisible();
    virtual int SetMute(int flag);
    // Movie volume: 0 full, -1024 the lowest ordinary setting, each unit 5
    // hundredths of a decibel. -> the volume
    virtual int SetVolume(int volume);

    int GetVolume() const { return m_volume; }
    int GetHideCount() const { return m_hideCount; }
    const std::string& GetPath() const { return m_path; }

private:
    CGsMoviePlayer(const CGsMoviePlayer&) = delete;
    CGsMoviePlayer& operator=(const CGsMoviePlayer&) = delete;

    HWND m_window = nullptr;
    int m_open = 0;
    int m_hideCount = 0;
    int m_volume = 0;
    int m_mute = 0;
    REFERENCE_TIME m_savedCurrent = 0;
    REFERENCE_TIME m_savedStop = 0;
    int m_resumeSeek = 0;
    std::string m_path;
    IGraphBuilder* m_graph = nullptr;
    IMediaControl* m_control = nullptr;
    IMediaSeeking* m_seeking = nullptr;
    IMediaEvent* m_event = nullptr;
    IVideoWindow* m_videoWindow = nullptr;
    IBasicAudio* m_audio = nullptr;
};

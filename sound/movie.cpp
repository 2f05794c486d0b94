// The movie player: the graph's building in its fixed steps, its release,
// the event poll, the suspend and resume around a change of the window, the
// hide counter, mute and volume.
#include "sound/movie.h"

#include <algorithm>

#include "win32/kernel.h"
#include "win32/ole.h"

namespace {

// Nulling the caller's pointer through the reference makes a second call harmless and lets later
// null tests see the interface as gone.
template <class T>
void ReleaseInterface(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

// COM has to be initialised on the thread before Open can call CoCreateInstance.
CGsMoviePlayer::CGsMoviePlayer() { CoInitialize(nullptr); }

CGsMoviePlayer::~CGsMoviePlayer() { ReleaseGraph(); }

int CGsMoviePlayer::AddRef() { return 0; }

// AddRef counts nothing, so the first Release destroys the player and its graph.
int CGsMoviePlayer::Release() {
    delete this;
    return 0;
}

int CGsMoviePlayer::Reserved() { return 0; }

int CGsMoviePlayer::Open(HWND window, const char* path, const RECT* rect) {
    ReleaseGraph();
    m_path = path ? path : "";
    m_window = window;
    WCHAR wide[260] = {};
    // The length -1 converts the terminator too, so a path of more than 259 wide characters fails
    // here.
    if (MultiByteToWideChar(CP_ACP, 0, m_path.c_str(), -1, wide, 260) <= 0) return 0;

    void* made = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &made))) return 0;
    m_graph = static_cast<IGraphBuilder*>(made);
    if (FAILED(m_graph->RenderFile(wide, nullptr))) return 0;

    void* p = nullptr;
    // Each of these interfaces is optional: a failed query leaves its member null, and the later
    // uses test for that.
    if (SUCCEEDED(m_graph->QueryInterface(IID_IMediaControl, &p))) m_control = static_cast<IMediaControl*>(p);
    if (SUCCEEDED(m_graph->QueryInterface(IID_IMediaEvent, &p))) m_event = static_cast<IMediaEvent*>(p);
    if (SUCCEEDED(m_graph->QueryInterface(IID_IMediaSeeking, &p))) m_seeking = static_cast<IMediaSeeking*>(p);
    if (SUCCEEDED(m_graph->QueryInterface(IID_IVideoWindow, &p))) m_videoWindow = static_cast<IVideoWindow*>(p);
    if (SUCCEEDED(m_graph->QueryInterface(IID_IBasicAudio, &p))) m_audio = static_cast<IBasicAudio*>(p);

    if (m_videoWindow) {
        m_videoWindow->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
        m_videoWindow->put_Owner(reinterpret_cast<OAHWND>(window));
        m_videoWindow->put_MessageDrain(reinterpret_cast<OAHWND>(window));
        m_videoWindow->put_AutoShow(OAFALSE);
        RECT r{0, 0, 0, 0};
        if (rect)
            r = *rect;
        else
            GetClientRect(window, &r);
        // The call takes a size, not corners: a rect of 100, 50, 740, 530 gives 640 by 480 at 100,
        // 50.
        m_videoWindow->SetWindowPosition(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }

    // The graph is ready once built: nothing to wait for before it shows.
    if (m_videoWindow) m_videoWindow->put_Visible(OATRUE);
    if (m_control) m_control->Run();
    m_open = 1;
    // The audio interface is new with each graph, so the kept volume and mute are applied again.
    SetVolume(m_volume);
    return 1;
}

// Path, volume, mute and saved position outlive the graph, which lets Resume rebuild it after
// Suspend.
void CGsMoviePlayer::ReleaseGraph() {
    if (m_control) m_control->Stop();
    ReleaseInterface(m_event);
    ReleaseInterface(m_seeking);
    ReleaseInterface(m_control);
    ReleaseInterface(m_audio);
    ReleaseInterface(m_videoWindow);
    ReleaseInterface(m_graph);
    m_hideCount = 0;
    m_open = 0;
}

// Takes at most one event per call without blocking (timeout 0). Returns 0 once the movie has
// ended or there is no event interface, else 1.
int CGsMoviePlayer::Poll() {
    if (!m_event) return 0;
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    if (m_event->GetEvent(&code, &p1, &p2, 0) != S_OK) return 1;
    m_event->FreeEventParams(code, p1, p2);
    return (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT) ? 0 : 1;
}

// With the path cleared, a later Resume does nothing.
int CGsMoviePlayer::Stop() {
    ReleaseGraph();
    m_resumeSeek = 0;
    m_path.clear();
    return 1;
}

int CGsMoviePlayer::Suspend(HWND, int) {
    if (!m_graph) return 1;
    // The position must be read before ReleaseGraph drops the seeking interface.
    if (m_seeking && SUCCEEDED(m_seeking->GetPositions(&m_savedCurrent, &m_savedStop))) m_resumeSeek = 1;
    ReleaseGraph();
    return 1;
}

int CGsMoviePlayer::Resume(HWND window, int, const RECT* rect) {
    if (m_path.empty()) return 1;
    // Open assigns m_path from its argument, so it gets a copy rather than a pointer into m_path
    // itself.
    const std::string path = m_path;
    Open(window, path.c_str(), rect);
    SetVolume(m_volume);
    if (m_resumeSeek && m_seeking) {
        REFERENCE_TIME at = m_savedCurrent;
        m_seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        m_resumeSeek = 0;
    }
    return 1;
}

// Stays 1 after the movie's last frame until the graph is released; Poll reports the end.
int CGsMoviePlayer::IsPlaying() { return m_open; }

// Calls nest: Hide, Hide, Show, Show counts 1, 2, 1, 0, and only the first and last touch the
// window.
int CGsMoviePlayer::Hide() {
    if (!m_videoWindow) {
        m_hideCount = 0;
        return 0;
    }
    if (m_hideCount == 0) m_videoWindow->put_Visible(OAFALSE);
    return ++m_hideCount;
}

int CGsMoviePlayer::Show() {
    if (!m_videoWindow) {
        m_hideCount = 0;
        return 0;
    }
    if (m_hideCount == 1) m_videoWindow->put_Visible(OATRUE);
    // A Show without a Hide stays at 0, so it can't cancel a later Hide.
    m_hideCount = std::max(0, m_hideCount - 1);
    return m_hideCount;
}

int CGsMoviePlayer::IsVisible() {
    LONG visible = OAFALSE;
    if (!m_videoWindow || FAILED(m_videoWindow->get_Visible(&visible))) return 0;
    return visible != OAFALSE ? 1 : 0;
}

int CGsMoviePlayer::SetMute(int flag) {
    if (flag != m_mute) {
        m_mute = flag;
        SetVolume(m_volume);
    }
    return flag;
}

int CGsMoviePlayer::SetVolume(int volume) {
    m_volume = volume;
    if (m_audio) {
        // DirectShow takes hundredths of a decibel, from -10000 (silence) to 0 (full). A volume of
        // -500 gives -2500, -3000 is clamped to -10000, and anything above 0 gives 0. The product
        // is 64-bit so that it can't overflow before the clamp.
        const LONG v =
            m_mute ? -10000 : static_cast<LONG>(std::clamp(5 * static_cast<long long>(volume), -10000LL, 0LL));
        m_audio->put_Volume(v);
    }
    return volume;
}

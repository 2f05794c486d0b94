#include "app/main_window.h"

#include <cstdint>
#include <string>

#include "window/app_frame.h"
#include "window/dialog.h"
#include "window/input.h"
#include "app/dialogs.h"
#include "base/registry.h"
#include "data/config_manager.h"
#include "data/resource_manager.h"
#include "graphics/d3d9_device.h"
#include "graphics/graphics.h"
#include "graphics/surface_manager.h"
#include "gs/platform_ext.h"
#include "layers/layer_manager.h"
#include "message/font_list.h"
#include "message/menu_bar.h"
#include "message/message.h"
#include "script/host.h"
#include "sound/sound.h"
#include "win32/crt.h"
#include "win32/dialog.h"
#include "win32/kernel.h"
#include "win32/registry.h"
#include "win32/resource.h"
#include "win32/shell.h"

namespace {

const char kRegistryKey[] = "Software\\MURO\\ZIZA";
constexpr UINT kIconId = 119;
// How far the window manager's title strip reaches above the client area.
constexpr int kTitleStrip = 24;

SsSettings& Settings() { return CSsConfigManager::GetInstance()->m_settings; }

// "D:\dir\..." -> "D:\"; "" when the path has no drive.
std::string DriveRoot(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2) + "\\";
    return "";
}

// The program may not run from an optical disc: tested on the program
// folder and on the current folder.
bool StartedFromDisc() {
    CGsAppFrame* frame = CGsAppFrame::GetFrame();
    std::string root = frame ? DriveRoot(frame->GetProgramFolder()) : "";
    if (!root.empty() && GetDriveTypeA(root.c_str()) == DRIVE_CDROM) return true;
    return GetDriveTypeA(nullptr) == DRIVE_CDROM;
}

}  // namespace

CMainWindow::CMainWindow()
    : m_graphics(nullptr),
      m_presenter(nullptr),
      m_active(0),
      m_windowedAllowed(1),
      m_captureFlag(0),
      m_captureStart{0, 0},
      m_savedPos{0, 0},
      m_virtualSize{0, 0},
      m_gameSize{kGsGameWidth, kGsGameHeight},
      m_virtualRect{0, 0, 0, 0},
      m_fullScreen(0),
      m_modeChanged(0),
      m_desktopFits(0),
      m_menuFlag(0),
      m_quitting(0) {
    m_timer.Init();
    CGsAppFrame* frame = CGsAppFrame::GetFrame();
    if (frame) m_screenshotFolder = frame->GetProgramFolder();
}

CMainWindow::~CMainWindow() {
    CGsThread::Stop();
    if (m_presenter) {
        CGsD3D9Device::DeleteInstance();
        m_presenter = nullptr;
    }
    if (m_graphics) {
        m_graphics->Release();
        m_graphics = nullptr;
    }
}

int CMainWindow::Initialize() {
    // 1. Not from a disc.
    if (StartedFromDisc()) {
        MessageBoxA(nullptr, "DVD-ROMから直接起動することはできません", "Error", MB_ICONERROR);
        return 0;
    }
    // 2. The desktop.
    m_virtualSize.cx = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    m_virtualSize.cy = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    m_virtualRect.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    m_virtualRect.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    m_virtualRect.right = m_virtualRect.left + m_virtualSize.cx;
    m_virtualRect.bottom = m_virtualRect.top + m_virtualSize.cy;
    m_desktopFits = (m_virtualSize.cx >= kGsGameWidth && m_virtualSize.cy >= kGsGameHeight) ? 4 : 0;
    // 3. The settings (defaults stay when SysEnv.dat is missing).
    CSsConfigManager::GetInstance()->Init();
    // 4. A desktop below 1280x720 forces full screen for good.
    if (m_desktopFits) {
        m_windowedAllowed = 1;
    } else {
        Settings().FullScreen = 1;
        m_windowedAllowed = 0;
    }
    // 5. The window.
    CGsAppFrame* frame = CGsAppFrame::GetFrame();
    char className[257] = {};
    char title[257] = {};
    LoadStringA(frame->GetInstance(), IDS_GS_CLASS_NAME, className, 256);
    LoadStringA(frame->GetInstance(), IDS_GS_TITLE, title, 256);
    if (!Create(className, title, nullptr, 0, kIconId, 0)) {
        MessageBoxA(nullptr, "メインウインドウの作成に失敗しました", "Error", MB_ICONERROR);
        return 0;
    }
    // 6. The about item (reached by Shift+F1).
    InsertMenuA(GetSystemMenu(m_hwnd, FALSE), 0, MF_BYPOSITION | MF_STRING, IDM_VERSION, "バージョン情報");
    // 7.
    ShowWindow(frame->GetShowCommand());
    UpdateWindow();
    // 8. The graphics library (result not tested).
    m_graphics = new CGsGraphics();
    m_graphics->Init();
    // 9. The presenter (shows its own error boxes).
    m_presenter = CGsD3D9Device::GetInstance();
    if (!m_presenter->Init(m_hwnd, m_gameSize.cx, m_gameSize.cy)) return 0;
    // The audio engine's threads start here, ahead of the sound's Init, and
    // then the movie libraries' load, which the rest of the start runs
    // beside (the opening movie of the first frame waits for what is left of
    // it). The load holds the dynamic loader's lock, which every thread's
    // start and every library's load waits for: the window, the presenter
    // and the audio engine have had theirs, and nothing after them here
    // loads a library or starts a thread.
    CSsSound::GetInstance()->StartAudio();
    GsStartLoadingMovieLibraries();
    // 10.
    m_presenter->CreateTemporarySurface(m_gameSize.cx, m_gameSize.cy);
    // 11, 12: silent failures.
    if (!CSsResourceManager::GetInstance()->Init()) return 0;
    // The pages of the screen buffer and the captures are taken after the
    // first frames, not before the first one.
    if (!CSsLayerManager::GetInstance()->InitScreen(m_hwnd, 1)) return 0;
    // 13: results ignored.
    CSsMenuBar::GetInstance()->Init();
    CSsEnumFont::GetInstance()->Enumerate();
    CSsSound::GetInstance()->Init();
    // 14, 15.
    if (!CSsScript::GetInstance()->Init()) {
        MessageBoxA(m_hwnd, "Scriptの初期化に失敗しました", "Error", MB_ICONERROR);
        return 0;
    }
    TellMissingGameFiles();
    // A missing "SysEntry" is reported on stderr by the host; the game runs on.
    CSsScript::GetInstance()->Start();
    // 16-18.
    m_timer.SetFrameRate(60);
    RestoreWindowPos();
    if (Settings().FullScreen) SetFullScreen(1);
    return 1;
}

// The game's own files that the start-up could not use, told in one message
// box: the message text's glyph font (missing or damaged) and the other
// glyph fonts when damaged. The game plays on without them. Sound packs are
// not told here: a game need not have music, effects or voices, and the
// sound manager names a missing or damaged one on stderr at the first
// request of one of its sounds.
void CMainWindow::TellMissingGameFiles() {
    std::string lines;
    auto add = [&lines](const std::string& enginePath, bool there) {
        lines += GsShownPath(enginePath.c_str());
        lines += there ? " が壊れています。\n" : " が見つかりません。\n";
    };
    const std::string folder = CGsAppFrame::GetFrame()->GetProgramFolder();  // as the message's Init took it
    CSsScript* host = CSsScript::GetInstance();
    if (CSsMessage* message = host->GetMessage()) {
        struct {
            const CGsGlyphFont& font;
            const char* name;
            bool required;
        } fonts[] = {{message->mainFont, "ZIZA1.dat", true}, {message->rubyFont, "ZIZA2.dat", false}};
        for (const auto& f : fonts) {
            const std::string path = folder + "\\" + f.name;
            const bool there = _access(path.c_str(), 0) == 0;
            if (!f.font.IsLoaded() && (there || f.required)) add(path, there);
        }
    }
    if (lines.empty()) return;
    const std::string text =
        "ゲームのファイルを読み込めませんでした。\n" + lines + "このまま続けますが、その文字は出ません。";
    MessageBoxA(m_hwnd, text.c_str(), "ZIZA", MB_OK | MB_ICONWARNING);
}

int CMainWindow::ThreadStep(unsigned) {
    Sleep(10);
    return 1;
}

namespace {
CMainWindow::FrameObserver g_frameObserver = nullptr;
// A frame whose tick took less CPU time than this leaves time enough before
// the next one for a region of pages made ready (about 1 ms).
constexpr uint64_t kLightFrameNanoseconds = 4'000'000;
}  // namespace

void CMainWindow::SetFrameObserver(FrameObserver observer) { g_frameObserver = observer; }

int CMainWindow::OnIdle() {
    if (m_quitting) return 0;  // no frame after the orderly quit
    CSsInput::GetInstance()->RollOver(IsActive());
    if (g_frameObserver) g_frameObserver(0);
    const uint64_t started = GsThreadCpuNanoseconds();
    const int ticked = CSsScript::GetInstance()->Tick();
    const bool light = GsThreadCpuNanoseconds() - started < kLightFrameNanoseconds;
    if (g_frameObserver) g_frameObserver(1);
    if (ticked == -1) PostMessage(WM_SS_QUIT, 0, 0);
    // One surface's pages a frame, after its presentation: in the time the
    // frame waits for the next one's start; then the block that the saves'
    // layer state is written into; then, after a light frame, one region of
    // pages made ready for the pictures of later frames.
    if (!CSsLayerManager::GetInstance()->TakeLaterPages()) {
        if (!m_saveBlockReady) {
            CSsScript::KeepLayerBlockReady();
            m_saveBlockReady = 1;
        } else if (light) {
            GsMakeKeptPagesReady();
        }
    }
    m_timer.Wait();
    return 0;
}

void CMainWindow::LeaveFullScreen() {
    m_fullScreen = 0;
    if (m_modeChanged) {
        m_presenter->RestoreDisplayMode();
        m_modeChanged = 0;
        Sleep(100);
    }
    // The window system has confirmed the new size when the style's
    // SetWindowPos returns, and the presenter resizes at once: no wait.
    m_presenter->Resize(0, 0, kGsGameWidth, kGsGameHeight);
    ApplyWindowStyle(0, kGsGameWidth, kGsGameHeight, 0, 0);
    ::InvalidateRect(nullptr, nullptr, TRUE);
    ::SetWindowPos(m_hwnd, HWND_NOTOPMOST, m_savedPos.x, m_savedPos.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

void CMainWindow::Shutdown() {
    // 1.
    Settings().FullScreen = m_fullScreen;
    // 2.
    if (m_fullScreen && m_presenter && m_windowedAllowed) LeaveFullScreen();
    // 3. The thread base (never started).
    CGsThread::Stop();
    // 4. Each deletion clears its singleton; the sound manager writes its
    // volumes into the settings before they are saved.
    CSsScript::DeleteInstance();
    CSsInput::DeleteInstance();
    CSsSound::DeleteInstance();
    CSsResourceManager::DeleteInstance();
    // 5.
    CSsConfigManager::GetInstance()->SaveSysEnv();
    // 6.
    CSsConfigManager::DeleteInstance();
    CSsMenuBar::DeleteInstance();
    CSsLayerManager::DeleteInstance();
    CSsSurfaceManager::DeleteInstance();
    CSsLocalError::DeleteInstance();
    // 7. The window position: the client origin, only where it is known.
    if (m_hwnd && ::IsWindow(m_hwnd) && !IsIconic() && GsWindowPositionKnown(m_hwnd)) {
        RECT rc{};
        GetWindowRect(&rc);
        CGsRegistry registry;
        if (registry.OpenOrCreate(HKEY_CURRENT_USER, kRegistryKey)) {
            registry.SetDword("WindowPosX", static_cast<DWORD>(rc.left));
            registry.SetDword("WindowPosY", static_cast<DWORD>(rc.top));
        }
    }
}

void CMainWindow::PreCreateWindow(CREATESTRUCTA* cs) {
    cs->style = static_cast<LONG>(WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    cs->dwExStyle = WS_EX_WINDOWEDGE;
    RECT rc;
    rc.left = GetSystemMetrics(SM_CXSCREEN) / 2 - kGsGameWidth / 2;
    rc.top = GetSystemMetrics(SM_CYSCREEN) / 2 - kGsGameHeight / 2;
    rc.right = rc.left + kGsGameWidth;
    rc.bottom = rc.top + kGsGameHeight;
    AdjustWindowRectEx(&rc, static_cast<DWORD>(cs->style), m_menuFlag, cs->dwExStyle);
    int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    cs->x = rc.left < vx ? vx : rc.left;
    cs->y = rc.top < vy ? vy : rc.top;
    cs->cx = rc.right - rc.left;
    cs->cy = rc.bottom - rc.top;
}

// A saved position is used only when the window's title strip meets a
// display; otherwise, and while Shift is held, the window is centred.
int CMainWindow::RestoreWindowPos() {
    RECT rc{};
    GetWindowRect(&rc);
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    int cx = GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2;
    int cy = GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2;
    int x = cx, y = cy;
    {
        CGsRegistry registry;
        if (registry.OpenOrCreate(HKEY_CURRENT_USER, kRegistryKey)) {
            x = static_cast<int>(registry.GetDword("WindowPosX", static_cast<DWORD>(cx)));
            y = static_cast<int>(registry.GetDword("WindowPosY", static_cast<DWORD>(cy)));
        }
    }
    // The strip lies wholly above the saved client origin.
    RECT strip{x, y - kTitleStrip, x + width, y};
    if (!MonitorFromRect(&strip, MONITOR_DEFAULTTONULL)) {
        x = cx;
        y = cy;
    }
    if (GetAsyncKeyState(VK_SHIFT) != 0) {
        x = cx;
        y = cy;
    }
    m_savedPos.x = x;
    m_savedPos.y = y;
    ::SetWindowPos(m_hwnd, HWND_NOTOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    return 1;
}

bool CMainWindow::IsActive() { return m_active && !IsIconic(); }

int CMainWindow::SetFullScreen(int on) {
    on = on ? 1 : 0;
    if (on == m_fullScreen) return 1;
    if (!m_presenter) return 0;
    if (!on && !m_windowedAllowed) return 0;
    if (!on) {
        LeaveFullScreen();
        return 1;
    }
    m_fullScreen = 1;
    RECT rc{};
    GetWindowRect(&rc);
    m_savedPos.x = rc.left;
    m_savedPos.y = rc.top;
    int width = 0, height = 0, left = 0, top = 0;
    bool haveMode = false;
    // The window fills the display it stands on, whether or not the mode
    // changes: the back buffer is sized from that display.
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST);
    const bool haveMonitor = monitor && GetMonitorInfoA(monitor, &info);
    if (haveMonitor) {
        left = info.rcMonitor.left;
        top = info.rcMonitor.top;
    }
    if (!Settings().KeepDesktopMode) {
        SIZE size{kGsGameWidth, kGsGameHeight};
        if (m_presenter->ChooseDisplayMode(&size, Settings().ModeSameAspect) &&
            m_presenter->SetDisplayMode(GetBitsPerPixel(), size.cx, size.cy)) {
            m_modeChanged = 1;
            Sleep(100);
            width = size.cx;
            height = size.cy;
            haveMode = true;
        }
    }
    if (!haveMode) {
        if (haveMonitor) {
            width = info.rcMonitor.right - info.rcMonitor.left;
            height = info.rcMonitor.bottom - info.rcMonitor.top;
        } else {
            width = GetSystemMetrics(SM_CXSCREEN);
            height = GetSystemMetrics(SM_CYSCREEN);
        }
    }
    // SetWindowPos returns once the window system has confirmed the new
    // size; the presenter resizes at once. Only a display mode change above
    // has something to settle.
    ApplyWindowStyle(1, width, height, left, top);
    m_presenter->Resize(Settings().IntegerScale, Settings().StretchFill, width, height);
    return 1;
}

int CMainWindow::ApplyWindowStyle(int fullScreen, int width, int height, int left, int top) {
    if (fullScreen) {
        SetMenu(m_hwnd, nullptr);
        SetWindowLong(GWL_EXSTYLE, WS_EX_TOPMOST);
        SetWindowLong(GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_CLIPCHILDREN));
        if (!::SetWindowPos(m_hwnd, HWND_TOPMOST, left, top, width, height, SWP_SHOWWINDOW)) return 0;
        WINNLSEnableIME(m_hwnd, FALSE);
        return 1;
    }
    SetWindowLong(GWL_EXSTYLE, WS_EX_WINDOWEDGE);
    SetWindowLong(GWL_STYLE, static_cast<LONG_PTR>(WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    ::SetWindowPos(m_hwnd, HWND_NOTOPMOST, left, top, width, height, SWP_SHOWWINDOW);
    RECT rc{0, 0, width, height};
    AdjustWindowRectEx(&rc, static_cast<DWORD>(GetWindowLong(GWL_STYLE)), m_menuFlag,
                       static_cast<DWORD>(GetWindowLong(GWL_EXSTYLE)));
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2 + rc.left;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2 + rc.top;
    ::SetWindowPos(m_hwnd, HWND_NOTOPMOST, x, y, rc.right - rc.left, rc.bottom - rc.top, SWP_SHOWWINDOW);
    WINNLSEnableIME(m_hwnd, TRUE);
    SetClientSize(width, height);
    return 1;
}

// --- pointer mapping ------------------------------------------------------------

void CMainWindow::GetMousePosLogical(POINT* out) {
    out->x = m_mouseX;
    out->y = m_mouseY;
    if (m_presenter) m_presenter->WindowToGame(out);
}
int CMainWindow::GetMouseXLogical() {
    POINT p;
    GetMousePosLogical(&p);
    return p.x;
}
int CMainWindow::GetMouseYLogical() {
    POINT p;
    GetMousePosLogical(&p);
    return p.y;
}
void CMainWindow::ClientToLogical(POINT* point) {
    if (m_presenter) m_presenter->WindowToGame(point);
}
void CMainWindow::LogicalToClient(POINT* point) {
    if (m_presenter) m_presenter->GameToWindow(point);
}

void CMainWindow::GlideCursor(POINT target, int speed) {
    POINT origin{0, 0};
    ClientToScreen(&origin);
    m_glide.Start(origin, target, speed);
}

void CMainWindow::GlideCursorDefault(POINT target) { GlideCursor(target, 1500); }

void CMainWindow::SetCursorLogical(POINT game) {
    LogicalToClient(&game);
    ClientToScreen(&game);
    SetCursorPos(game.x, game.y);
}

void CMainWindow::SetCapture(int on, POINT start) {
    m_captureFlag = on;
    m_captureStart = start;
    if (on) ::SetCapture(m_hwnd);
}

int CMainWindow::HoldsCapture() {
    if (m_captureFlag && (!m_active || ::GetCapture() != m_hwnd)) {
        if (::GetCapture() == m_hwnd) ReleaseCapture();
        m_captureFlag = 0;
    }
    return m_captureFlag;
}

// --- handlers -----------------------------------------------------------------------

int CMainWindow::OnPaint(GsWindowMessage*) {
    CGsPaintDC paint(m_hwnd);
    // While the script runs on past its frames the layers are half built:
    // the window shows the last finished frame again.
    const CSsScript* host = CSsScript::Peek();
    if (host && host->RunsOnPastFrame())
        CSsLayerManager::GetInstance()->RepaintLastFrame();
    else
        CSsLayerManager::GetInstance()->RenderFrame(1);
    return 1;
}

int CMainWindow::OnClose(GsWindowMessage*) {
    if (CSsSound::GetInstance()->IsMoviePlaying()) {
        CBaseDialog exitQuestion;  // template 117: OK posts the quit
        if (exitQuestion.DoModal(m_hwnd, 117) == 1) PostMessage(WM_SS_QUIT, 0, 0);
        return 1;
    }
    CSsScript::GetInstance()->RequestClose();
    return 1;
}

int CMainWindow::OnCommand(GsWindowMessage* msg) {
    RunCommand(LOWORD(msg->wParam));
    return 1;  // every id, known or not
}

int CMainWindow::OnActivate(GsWindowMessage* msg) {
    m_active = LOWORD(msg->wParam) != 0 ? 1 : 0;
    return 0;
}

int CMainWindow::OnSysCommand(GsWindowMessage* msg) {
    if (LOWORD(msg->wParam) == IDM_VERSION) RunCommand(IDM_VERSION);
    return 0;
}

int CMainWindow::OnKeyDown(GsWindowMessage* msg) {
    CSsInput::GetInstance()->OnKeyDown(msg);
    return 1;
}

int CMainWindow::OnKeyUp(GsWindowMessage* msg) {
    CSsInput::GetInstance()->OnKeyUp(msg);
    return 1;
}

int CMainWindow::OnMouseButton(GsWindowMessage* msg) {
    CSsInput::GetInstance()->OnMouseMessage(msg);
    return 1;
}

int CMainWindow::OnLButtonUp(GsWindowMessage* msg) {
    CSsInput::GetInstance()->OnMouseMessage(msg);
    if (m_captureFlag) {
        ReleaseCapture();
        m_captureFlag = 0;
    }
    return 1;
}

int CMainWindow::OnLButtonDown(GsWindowMessage* msg) { return OnMouseButton(msg); }
int CMainWindow::OnRButtonDown(GsWindowMessage* msg) { return OnMouseButton(msg); }
int CMainWindow::OnMButtonDown(GsWindowMessage* msg) { return OnMouseButton(msg); }
int CMainWindow::OnRButtonUp(GsWindowMessage* msg) { return OnMouseButton(msg); }
int CMainWindow::OnMButtonUp(GsWindowMessage* msg) { return OnMouseButton(msg); }
int CMainWindow::OnMouseWheel(GsWindowMessage* msg) { return OnMouseButton(msg); }
int CMainWindow::OnRButtonDblClk(GsWindowMessage*) { return 1; }

int CMainWindow::OnMouseMove(GsWindowMessage* msg) {
    CGsWindow::OnMouseMove(msg);  // signed client pixels
    return 1;
}

int CMainWindow::OnUserMessage(GsWindowMessage* msg) {
    if (msg->message != WM_SS_QUIT) return 0;
    if (m_quitting) return 1;  // a second quit is ignored
    m_quitting = 1;
    CSsScript* script = CSsScript::GetInstance();
    script->SaveExitSlot();  // the exit save, when saving is allowed
    Shutdown();
    DestroyWindow(m_hwnd);  // its WM_DESTROY posts WM_QUIT
    return 1;
}

// The session ends (log-off, or SIGTERM, SIGHUP, SIGINT): the orderly quit,
// without the exit query.
int CMainWindow::OnEndSession(GsWindowMessage* msg) {
    if (msg->wParam) PostMessage(WM_SS_QUIT, 0, 0);
    return 1;
}

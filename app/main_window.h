// The game's only top-level window and the owner of the start-up and
// shutdown order of the whole engine.
#pragma once

#include <string>

#include "base/thread.h"
#include "window/game_window.h"

class CGsGraphics;
class CGsD3D9Device;

// Command ids of accelerator table 104 and the system-menu item.
constexpr int IDM_EXIT = 40002;
constexpr int IDM_CONFIG = 40008;
constexpr int IDM_FULLSCREEN = 40009;
constexpr int IDM_SAVEBMP = 40011;
constexpr int IDM_TITLE = 40013;
constexpr int IDM_QUICKSAVE = 40015;
constexpr int IDM_QUICKLOAD = 40016;
constexpr int IDM_RETURN = 40018;
constexpr int IDM_AUTO = 40020;
constexpr int IDM_SKIP = 40022;
constexpr int IDM_VERSION = 40024;
constexpr int IDM_SAVEMODE = 40104;
constexpr int IDM_LOADMODE = 40105;
constexpr int IDM_CONFIGSOUND = 40108;
constexpr int IDM_CONFIGSCREEN = 40109;
constexpr int IDM_CONFIGTEXT = 40119;
constexpr int IDM_QUITSAVELOAD = 40125;

class CMainWindow : public CGsGameWindow, public CGsThread {
public:
    CMainWindow();
    ~CMainWindow() override;

    int Initialize() override;  // 1 when the game runs, 0 on the first failure
    int OnIdle() override;      // one game frame; 0
    // A tool's observer of the game frames: called with 0 just before the
    // frame's script tick and with 1 after it (composition and presentation
    // included). Null: none.
    typedef void (*FrameObserver)(int after);
    static void SetFrameObserver(FrameObserver observer);
    void Shutdown();  // safe after any failed start-up step
    void PreCreateWindow(CREATESTRUCTA* cs) override;
    int RestoreWindowPos();
    bool IsActive() override;
    // The thread base's step (the thread is never started): sleeps 10 ms.
    int ThreadStep(unsigned threadId) override;

    // Full screen (1 done or nothing to do, 0 refused).
    int SetFullScreen(int on) override;
    int ApplyWindowStyle(int fullScreen, int width, int height, int left, int top);

    // Pointer mapping between client pixels and the 1280x720 game screen.
    int GetMouseXLogical() override;               // 81
    int GetMouseYLogical() override;               // 82
    void GetMousePosLogical(POINT* out) override;  // 83
    void ClientToLogical(POINT* point) override;   // 84
    void LogicalToClient(POINT* point) override;   // 85

    // The pointer glide and direct placement.
    void GlideCursor(POINT target, int speed) override;
    void GlideCursorDefault(POINT target) override;
    void SetCursorLogical(POINT game) override;

    CGsFrameTimer& GetFrameTimer() override { return m_timer; }
    CGsCursorGlide& GetCursorGlide() override { return m_glide; }
    int IsFullScreen() const override { return m_fullScreen; }
    int IsWindowedAllowed() const { return m_windowedAllowed; }
    void SetCapture(int on, POINT start) override;
    // 1 while the capture SetCapture took holds; a capture lost (another
    // window took it, the window lost the focus) is ended here.
    int HoldsCapture() override;
    POINT GetCaptureStart() const override { return m_captureStart; }

    // Handlers.
    int OnPaint(GsWindowMessage* msg) override;
    int OnClose(GsWindowMessage* msg) override;
    int OnCommand(GsWindowMessage* msg) override;
    int OnActivate(GsWindowMessage* msg) override;
    int OnSysCommand(GsWindowMessage* msg) override;
    int OnKeyDown(GsWindowMessage* msg) override;
    int OnKeyUp(GsWindowMessage* msg) override;
    int OnLButtonUp(GsWindowMessage* msg) override;
    int OnLButtonDown(GsWindowMessage* msg) override;
    int OnRButtonDown(GsWindowMessage* msg) override;
    int OnMButtonDown(GsWindowMessage* msg) override;
    int OnRButtonUp(GsWindowMessage* msg) override;
    int OnMButtonUp(GsWindowMessage* msg) override;
    int OnMouseWheel(GsWindowMessage* msg) override;
    int OnRButtonDblClk(GsWindowMessage* msg) override;
    int OnMouseMove(GsWindowMessage* msg) override;
    int OnUserMessage(GsWindowMessage* msg) override;
    int OnEndSession(GsWindowMessage* msg) override;
    int OnMouseButton(GsWindowMessage* msg);

private:
    // Tells the player, once at start-up, of the game's fonts and sound
    // packs that are missing or damaged.
    void TellMissingGameFiles();
    // The accelerator commands.
    void RunCommand(int id);
    // Leaves full screen back to the saved window position.
    void LeaveFullScreen();
    // The full-screen switch of the command table (F5, Alt+Enter).
    void ToggleFullScreen();
    // The screenshot (F8): a 24-bit BMP of the composed screen.
    void SaveScreenshot();

    CGsFrameTimer m_timer;
    CGsCursorGlide m_glide;
    CGsGraphics* m_graphics;
    CGsD3D9Device* m_presenter;
    int m_active;
    int m_windowedAllowed;
    int m_captureFlag;
    POINT m_captureStart;
    POINT m_savedPos;
    SIZE m_virtualSize;
    SIZE m_gameSize;
    RECT m_virtualRect;
    int m_fullScreen;
    int m_modeChanged;
    std::string m_screenshotFolder;
    int m_desktopFits;
    int m_menuFlag;
    int m_quitting;            // WM_SS_QUIT handled: no frame runs, a second one is ignored
    int m_saveBlockReady = 0;  // the saves' layer block made, after the first frames
};

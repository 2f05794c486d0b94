// CGsGameWindow: the game's main window as the engine's folders below app/
// see it (the pointer mapped to the game screen, the glide, the capture, the
// frame pacer, full screen). CMainWindow (app/main_window.h) is the one
// window of this kind; the application frame holds it and GsMainWindow()
// finds it.
#pragma once

#include "window/frame_timer.h"
#include "window/window.h"

// The orderly quit.
constexpr UINT WM_SS_QUIT = WM_USER + 14;  // 1038

constexpr int kGsGameWidth = 1280;
constexpr int kGsGameHeight = 720;

class CGsGameWindow : public CGsWindow {
public:
    virtual bool IsActive() = 0;
    // Full screen (1 done or nothing to do, 0 refused).
    virtual int SetFullScreen(int on) = 0;
    virtual int IsFullScreen() const = 0;

    // Pointer mapping between client pixels and the 1280x720 game screen.
    virtual int GetMouseXLogical() = 0;
    virtual int GetMouseYLogical() = 0;
    virtual void GetMousePosLogical(POINT* out) = 0;
    virtual void ClientToLogical(POINT* point) = 0;
    virtual void LogicalToClient(POINT* point) = 0;

    // The pointer glide and direct placement.
    virtual void GlideCursor(POINT target, int speed) = 0;
    virtual void GlideCursorDefault(POINT target) = 0;
    virtual void SetCursorLogical(POINT game) = 0;

    virtual CGsFrameTimer& GetFrameTimer() = 0;
    virtual CGsCursorGlide& GetCursorGlide() = 0;
    virtual void SetCapture(int on, POINT start) = 0;
    // 1 while the capture SetCapture took holds.
    virtual int HoldsCapture() = 0;
    virtual POINT GetCaptureStart() const = 0;
};

// The main window of the running game; null before it is made and after it
// is deleted.
CGsGameWindow* GsMainWindow();

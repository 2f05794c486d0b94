// Test hooks of the windowing seam: the fake back end's displays, injected
// input and window events, message-box answers, frame stepping and the
// engine's entry. Active while a gsfake::Fake exists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gs/display.h"
#include "win32/dialog.h"
#include "win32/types.h"
#include "win32/window.h"

namespace gsfake {

// A failure of the fake's oracles (an unexpected message box, a run that
// never quits). Default: the message on stderr and abort().
void SetFailureHandler(std::function<void(std::string)> handler);

// --- the engine's entry and frame stepping ---------------------------------
// Sets the heap up as the game's own entry does (GsSetUpHeap), then calls
// the engine's WinMain with the resource module, the command line and
// SW_SHOWNORMAL; returns its exit code.
int RunWinMain(const char* cmdLine = "");
// Runs `action` at the first pump at or after seam time `ms`.
void At(uint32_t ms, std::function<void()> action);
// Runs `action` each time the main loop finds the queue empty, just before the
// frame, with the number of that frame (0, 1, 2, ...).
void EveryIdle(std::function<void(int frame)> action);
// After n frames the seam delivers the orderly quit (as SIGTERM does).
void QuitAfterFrames(int n);
// Frames run so far (idle turns of the main loop).
int FrameCount();
// A run that passes this many frames fails (default 100000) and is quit.
void SetFrameLimit(int frames);
// Counts frames from 0 again, for the frame limit and QuitAfterFrames too:
// each input of a fuzz target is a run of its own.
void RestartFrameCount();

// --- input and window events (enter the queue as translated SDL events) ----
void Key(int vk, bool down);  // a representative SDL key for the virtual key
// The same with modifiers held: kKeyMod* bits (SDL's left-hand KMOD_*).
constexpr uint16_t kKeyModShift = 0x0001, kKeyModCtrl = 0x0040, kKeyModAlt = 0x0100;
void Key(int vk, bool down, uint16_t mod);
void SdlKey(int scancode, int keycode, uint16_t mod, bool down, bool repeat = false);
void MouseMove(int x, int y);             // client pixels
void MouseButton(int button, bool down);  // SDL numbering: 1 left, 2 middle, 3 right
void Wheel(float dy, bool flipped = false);
void Focus(bool gained);
void Minimise();
void Restore();
void CloseRequest();
// The desktop gives the main window another client size without the engine
// asking (a tiling window manager; `xdotool windowsize`); it then repaints.
void DesktopResize(int width, int height);
void Expose();
void Signal(int sig);  // SIGTERM, SIGHUP, SIGINT: the orderly quit
POINT CursorPos();     // desktop pixels
void SetCursorPos(POINT desktop);
void SetWarpWorks(bool works);  // false: warps do nothing (as on Wayland)

// --- message boxes ---------------------------------------------------------
struct MessageBoxRecord {
    std::string text;     // cp932, as the engine passed it
    std::string caption;  // cp932
    UINT type = 0;
    bool owned = false;  // an owner window was given
};
// Queues the answer of the next message box; a box without a queued answer
// fails the test and returns 0.
void ExpectMessageBox(int answer = IDOK);
std::vector<MessageBoxRecord> MessageBoxLog();

// --- displays and the window -----------------------------------------------
using gs::win::Display;
using gs::win::DisplayMode;
// Default: one 1920x1080 display at 0,0 (32 bits, modes 1920x1080,
// 1280x720, 1024x768, 800x600).
void SetDisplays(std::vector<Display> displays);
Display MakeDisplay(int x, int y, int width, int height, int bitsPerPixel = 32);

struct WindowEvent {
    std::string what;  // create, show, hide, move, size, fullscreen-desktop,
                       // fullscreen-mode, fullscreen-failed, windowed,
                       // minimise, destroy, title
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string text;  // title (UTF-8) for create and title
};
std::vector<WindowEvent> WindowLog();
void SetFullScreenResult(bool ok);  // false: full-screen switches fail
void SetVideoAvailable(bool ok);    // false: no window can be made
void SetPositionKnown(bool known);  // false: as on Wayland
// The fake window's state (the first live window).
struct WindowState {
    bool exists = false;
    bool visible = false;
    bool fullScreen = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string title;  // UTF-8
};
WindowState MainWindowState();

}  // namespace gsfake

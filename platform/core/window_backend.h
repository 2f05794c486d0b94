// The windowing seam's inside: the back-end interface that the SDL and the
// fake back ends implement, and the core's own entry points (queue, keys,
// window objects). Not seen by the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gs/display.h"
#include "win32/window.h"

namespace gs::win {

enum class EventType {
    KeyDown,
    KeyUp,
    MouseMotion,
    MouseButtonDown,
    MouseButtonUp,
    MouseWheel,
    FocusGained,
    FocusLost,
    Minimised,
    Restored,
    Close,
    Expose,
    TextInput,    // text the keyboard or the input method gave (UTF-8)
    TextEditing,  // the input method's text being composed (UTF-8; empty: none)
};

// One input or window event as the back end saw it (SDL's vocabulary:
// scancodes, keycodes and modifier bits are SDL's values).
struct Event {
    EventType type = EventType::Expose;
    int window = 0;  // back-end window id; 0 = the first window
    int scancode = 0;
    int keycode = 0;
    uint16_t mod = 0;
    bool repeat = false;
    int x = 0;  // client pixels, signed
    int y = 0;
    int button = 0;  // 1 left, 2 middle, 3 right
    float wheelY = 0.0f;
    bool flipped = false;
    std::string text;  // TextInput, TextEditing
};

enum class FullScreenKind { Off, Desktop, Mode };

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool VideoAvailable() = 0;
    // Creates a hidden window with the given client size; returns its id (> 0)
    // or 0 on failure. x, y of CW_USEDEFAULT mean "anywhere".
    virtual int CreateWindow(const std::string& utf8Title, int x, int y, int width, int height) = 0;
    virtual void DestroyWindow(int id) = 0;
    virtual void SetTitle(int id, const std::string& utf8Title) = 0;
    virtual void SetPosition(int id, int x, int y) = 0;
    virtual void SetSize(int id, int width, int height) = 0;
    virtual void GetPosition(int id, int* x, int* y) = 0;  // client origin on the desktop
    virtual void GetSize(int id, int* width, int* height) = 0;
    virtual bool PositionKnown(int id) = 0;
    virtual void Show(int id, bool show) = 0;
    virtual void Minimise(int id) = 0;
    virtual bool SetFullScreen(int id, FullScreenKind kind, const DisplayMode& mode) = 0;
    virtual void Poll(std::vector<Event>* out) = 0;
    virtual std::vector<Display> Displays() = 0;
    virtual void WarpMouse(int id, int x, int y) = 0;  // client pixels
    virtual bool GlobalMouse(int* x, int* y) = 0;      // desktop pixels
    virtual void CaptureMouse(bool on) = 0;
    virtual void TextInput(bool on) = 0;
    // Shows a message box (cp932 text and caption). Returns the answer
    // (IDOK for OK boxes), 0 when none could be shown.
    virtual int MessageBox(int ownerId, const std::string& cp932Text, const std::string& cp932Caption, UINT type) = 0;
    // Called once per idle turn (the queue was empty): the back end may show
    // a plain black frame in windows no presenter draws into.
    virtual void IdleTurn() = 0;
    // Called at each pump, before events are read (the fake runs its
    // scheduled actions here).
    virtual void BeforePump() {}
    // Called each time PeekMessageA finds the queue empty.
    virtual void QueueEmpty() {}
};

// The back end in use: the fake while a gsfake::Fake exists, else SDL. When
// a Fake starts or ends, all windows, classes, queued messages and key state
// are forgotten.
Backend* CurrentBackend();

// The signal path: safe to call from a signal handler. The next pump delivers
// WM_ENDSESSION(TRUE) to the main window.
void RaiseQuitSignal();
// Whether a quit signal came in this run: from then on no dialog or message
// box waits for an answer (nobody may be there to give it). A message box
// is answered as its Cancel or No would answer it, else as its OK; a dialog
// ends as its title bar's close ends it.
bool QuitSignalled();
int QuitAnswer(UINT messageBoxType);
// A Fake's start and end: no signal came.
void ForgetQuitSignal();

// The main window: the first top-level window created and not destroyed.
HWND MainWindow();
int BackendIdOf(HWND hwnd);
HWND WindowOfBackendId(int id);

// Back ends built in.
Backend* SdlBackend();
Backend* FakeWindowBackend();
void ResetFakeWindowBackend();

}  // namespace gs::win

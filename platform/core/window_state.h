// Shared state of the windowing core: window objects, the queue and the key
// state. Main thread only, except the posted queue (locked) and the signal
// flag (atomic).
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/window_backend.h"

struct HMENU__ {
    struct Item {
        UINT_PTR id;
        std::string text;
    };
    std::vector<Item> items;
};

struct HWND__ {
    uint32_t magic = 0;
    std::string className;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;
    LONG_PTR style = 0;
    LONG_PTR exStyle = 0;
    LONG_PTR userData = 0;
    std::string title;  // cp932
    int backendId = 0;
    bool visible = false;
    bool destroyed = false;
    bool iconic = false;
    bool fullScreen = false;
    bool paintPending = false;
    bool imeEnabled = true;
    int windowedWidth = 0;  // client size before full screen
    int windowedHeight = 0;
    HMENU__ systemMenu;
    void* dc = nullptr;  // the window DC, a GDI object of kind kWindowDc
};

struct HACCEL__ {
    std::vector<ACCEL> entries;
};

namespace gs::win {

constexpr uint32_t kWindowMagic = 0x57494E44;  // "WIND"

// The seam's own messages for text typed while a dialog is open: they keep
// their place among the keys, reach only the dialog host and never the
// engine (the text waits in State::typed).
constexpr UINT kTypedText = 0x03F0;
constexpr UINT kComposingText = 0x03F1;

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
};

// Key state of one virtual key.
struct KeyState {
    int physicalDown = 0;  // physical keys holding this VK (left/right share one)
    DWORD nextRepeat = 0;  // seam clock time of the next auto-repeat
};

struct State {
    Backend* backend = nullptr;  // null: SDL, chosen on first use
    uint64_t fakeGeneration = 0;
    std::vector<std::unique_ptr<HWND__>> windows;
    std::vector<WindowClass> classes;
    std::vector<std::unique_ptr<HACCEL__>> accelerators;

    std::mutex postedLock;
    std::deque<MSG> posted;
    std::deque<MSG> input;  // translated back-end events
    // Typed text for an open dialog, by the wParam of its kTypedText or
    // kComposingText message (UTF-8).
    std::map<WPARAM, std::string> typed;
    WPARAM nextTyped = 0;
    bool quitPending = false;
    int quitCode = 0;

    // keyboard
    KeyState keys[256];
    std::vector<int> downScancodes;
    // A lone Shift press held back, as it may begin the about key (Shift+F1):
    // delivered once it is not (keys.cpp).
    bool shiftHeldBack = false;
    MSG heldShift{};
    // mouse
    int buttons = 0;  // MK_LBUTTON | MK_RBUTTON | MK_MBUTTON
    POINT lastClient{0, 0};
    float wheelRemainder = 0.0f;
    HWND capture = nullptr;
};

State& S();
DWORD SeamNow();
HWND__* Valid(HWND hwnd);  // the live window object or null

// keys.cpp
void TranslateEvent(const Event& ev, HWND target);
void QueueDueRepeats(HWND target);
void ReleaseAllKeys(HWND target);
void ResetKeys();
// Forgets typed text no dialog took (its dialog ended).
void DropTypedText();
DWORD ModifierBits();  // 1 Shift, 2 Ctrl, 4 Alt

// message_queue.cpp: reads the back end's events into the input queue (in
// order; nothing is delivered), so key state queries see them.
void PumpEvents();
// A message stamped with the seam's time and the modifier keys held.
MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// window_core.cpp
std::string ToUtf8(const char* cp932);

}  // namespace gs::win

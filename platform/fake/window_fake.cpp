// The fake windowing back end: windows as records, displays from the test,
// injected SDL-shaped events, scripted message-box answers, scheduled
// actions and frame counting.
#include <utility>
#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>

#include "core/window_backend.h"
#include "core/window_state.h"
#include "gs/platform_ext.h"
#include "gsfake/fake_window.h"
#include "ui/dialog_host.h"
#include "win32/kernel.h"
#include "win32/resource.h"

// Stands in for the desktop by keeping windows, displays, cursor and events as records in one
// FakeBackend object. The window code uses it through the Backend interface, while a test uses the
// gsfake functions, which reach the same object through F(). Injected input waits in `pending`
// until Poll takes it. BeforePump runs the scheduled actions that are due; QueueEmpty counts a
// frame, runs the idle hooks and raises the quit signal at the limits set. Geometry changes made
// by the window code are logged for the test to read back.
int WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int showCmd);

namespace gs::win {

namespace {

struct FakeWindow {
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
    // The windowed rectangle, kept while the window is full screen and put back on leaving it.
    int savedX = 0, savedY = 0, savedWidth = 0, savedHeight = 0;
    bool visible = false;
    bool fullScreen = false;
};

// An action and the timeGetTime value from which it is due.
struct Scheduled {
    uint32_t at;
    std::function<void()> action;
};

class FakeBackend final : public Backend {
public:
    // Assigning a new object returns every field to its initialiser, so window ids start from 1
    // again.
    void Reset() { *this = FakeBackend(); }

    // --- Backend
    bool VideoAvailable() override { return videoAvailable; }
    int CreateWindow(const std::string& title, int x, int y, int width, int height) override {
        // 0 means failure here; real ids count up from 1, so the two cannot be confused.
        if (!videoAvailable) return 0;
        FakeWindow w;
        w.title = title;
        // CW_USEDEFAULT is a marker, not a coordinate, so it becomes 0 on that axis.
        w.x = x == CW_USEDEFAULT ? 0 : x;
        w.y = y == CW_USEDEFAULT ? 0 : y;
        w.width = width;
        w.height = height;
        int id = nextId++;
        windows[id] = w;
        Log("create", w, title);
        return id;
    }
    void DestroyWindow(int id) override {
        auto it = windows.find(id);
        if (it == windows.end()) return;
        // Logged first, because the entry is copied from the record about to be erased.
        Log("destroy", it->second);
        windows.erase(it);
    }
    void SetTitle(int id, const std::string& title) override {
        if (FakeWindow* w = Find(id)) {
            w->title = title;
            Log("title", *w, title);
        }
    }
    void SetPosition(int id, int x, int y) override {
        if (FakeWindow* w = Find(id)) {
            w->x = x;
            w->y = y;
            Log("move", *w);
        }
    }
    void SetSize(int id, int width, int height) override {
        if (FakeWindow* w = Find(id)) {
            w->width = width;
            w->height = height;
            Log("size", *w);
        }
    }
    void GetPosition(int id, int* x, int* y) override {
        FakeWindow* w = Find(id);
        *x = w ? w->x : 0;
        *y = w ? w->y : 0;
    }
    void GetSize(int id, int* width, int* height) override {
        FakeWindow* w = Find(id);
        *width = w ? w->width : 0;
        *height = w ? w->height : 0;
    }
    bool PositionKnown(int) override { return positionKnown; }
    void Show(int id, bool show) override {
        if (FakeWindow* w = Find(id)) {
            // Only a change is logged; showing a visible window leaves no entry.
            if (w->visible == show) return;
            w->visible = show;
            Log(show ? "show" : "hide", *w);
        }
    }
    void Minimise(int id) override {
        if (FakeWindow* w = Find(id)) Log("minimise", *w);
        // The record has no minimised flag: the window code learns of it from these two events, in
        // this order.
        Push(EventType::Minimised);
        Push(EventType::FocusLost);
    }
    bool SetFullScreen(int id, FullScreenKind kind, const DisplayMode& mode) override {
        FakeWindow* w = Find(id);
        if (!w) return false;
        // Leaving full screen is handled before fullScreenResult is looked at, so a test that
        // makes full screen fail can still go back to a window.
        if (kind == FullScreenKind::Off) {
            // Guarded because a window that was never full screen has only zeros saved.
            if (w->fullScreen) {
                w->fullScreen = false;
                w->x = w->savedX;
                w->y = w->savedY;
                w->width = w->savedWidth;
                w->height = w->savedHeight;
            }
            Log("windowed", *w);
            return true;
        }
        if (!fullScreenResult) {
            Log("fullscreen-failed", *w);
            return false;
        }
        // Saved only on entry from windowed. An 800x600 window taken to a 1920x1080 desktop and
        // then to a 1024x768 mode still returns to 800x600; saving again would keep the
        // full-screen size.
        if (!w->fullScreen) {
            w->savedX = w->x;
            w->savedY = w->y;
            w->savedWidth = w->width;
            w->savedHeight = w->height;
        }
        // The display is picked while the record still has its old rectangle, as the lines below
        // overwrite it.
        const Display& d = DisplayOf(*w);
        w->fullScreen = true;
        w->x = d.bounds.left;
        w->y = d.bounds.top;
        if (kind == FullScreenKind::Desktop) {
            w->width = d.bounds.right - d.bounds.left;
            w->height = d.bounds.bottom - d.bounds.top;
            Log("fullscreen-desktop", *w);
        } else {
            w->width = mode.width;
            w->height = mode.height;
            Log("fullscreen-mode", *w);
        }
        return true;
    }
    // Events are appended to what the caller has, in the order queued, and are handed out once.
    void Poll(std::vector<Event>* out) override {
        out->insert(out->end(), pending.begin(), pending.end());
        pending.clear();
    }
    std::vector<Display> Displays() override { return displays; }
    void WarpMouse(int id, int x, int y) override {
        FakeWindow* w = Find(id);
        if (!w || !warpWorks) return;
        // The cursor is kept in desktop coordinates and the event in the window's: with the window
        // at (100, 50), a warp to (10, 20) puts the cursor at (110, 70).
        cursor = {w->x + x, w->y + y};
        Event ev;
        ev.type = EventType::MouseMotion;
        ev.window = id;
        ev.x = x;
        ev.y = y;
        pending.push_back(ev);
    }
    bool GlobalMouse(int* x, int* y) override {
        *x = cursor.x;
        *y = cursor.y;
        return true;
    }
    void CaptureMouse(bool) override {}
    void TextInput(bool) override {}
    int MessageBox(int ownerId, const std::string& text, const std::string& caption, UINT type) override {
        gsfake::MessageBoxRecord r;
        r.text = text;
        r.caption = caption;
        r.type = type;
        r.owned = ownerId != 0;
        // Recorded before an answer is sought, so even an unexpected box appears in MessageBoxLog.
        boxes.push_back(r);
        // Scripted answers come first. Without one, the dialog host may accept the box as IDOK;
        // otherwise it is a failure, and 0 is returned if the failure handler comes back.
        if (answers.empty() && gs::ui::FakeAnswersDefaults(0, ToUtf8(text.c_str()))) return IDOK;
        if (answers.empty()) {
            Fail("unexpected message box: " + ToUtf8(text.c_str()));
            return 0;
        }
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    void IdleTurn() override {}
    void BeforePump() override {
        // Read once, so an action that advances the clock makes nothing more due within this loop.
        uint32_t now = timeGetTime();
        for (size_t i = 0; i < scheduled.size();) {
            // The signed difference survives the wrap of the 32-bit clock: due at 0xFFFFFFFB and
            // now 5 gives 10, which is due. It holds for times less than 2^31 ms apart.
            if (static_cast<int32_t>(now - scheduled[i].at) >= 0) {
                // Moved out and erased before it runs, since the action may call At and make the
                // vector reallocate, or pump again and meet its own entry. The scan then restarts
                // from 0, as the indexes may have shifted.
                auto action = std::move(scheduled[i].action);
                scheduled.erase(scheduled.begin() + static_cast<long>(i));
                action();
                i = 0;
            } else {
                ++i;
            }
        }
    }
    void QueueEmpty() override {
        // Hooks get the number from before the increment, so the first idle passes 0 while
        // FrameCount already says 1.
        int frame = frames++;
        for (auto& f : everyIdle) f(frame);
        // Compared after the count: QuitAfterFrames(3) quits in the third idle. Going back to -1
        // makes it fire once.
        if (quitAfter >= 0 && frames >= quitAfter) {
            quitAfter = -1;
            RaiseQuitSignal();
        }
        // Equality, so the failure is reported once as the count passes the limit. The quit signal
        // follows because a failure handler may return.
        if (frames == frameLimit) {
            Fail("the run passed the frame limit without quitting");
            RaiseQuitSignal();
        }
    }

    // --- helpers
    FakeWindow* Find(int id) {
        auto it = windows.find(id);
        return it == windows.end() ? nullptr : &it->second;
    }
    // The map is ordered by id and ids only rise, so this is the oldest window still open.
    FakeWindow* First() { return windows.empty() ? nullptr : &windows.begin()->second; }
    // The display holding the window's centre, with right and bottom edges excluded. An 800-wide
    // window at x 1900 has its centre at 2300, on the second of two 1920-wide displays side by
    // side. A centre on none of them gives the first display, so the list must not be empty.
    const Display& DisplayOf(const FakeWindow& w) {
        int cx = w.x + w.width / 2, cy = w.y + w.height / 2;
        for (const Display& d : displays) {
            if (cx >= d.bounds.left && cx < d.bounds.right && cy >= d.bounds.top && cy < d.bounds.bottom) return d;
        }
        return displays.front();
    }
    // Copies the geometry as it stands, so callers change the record first and log after.
    void Log(const char* what, const FakeWindow& w, const std::string& text = "") {
        log.push_back({what, w.x, w.y, w.width, w.height, text});
    }
    void Push(EventType type) {
        Event ev;
        ev.type = type;
        pending.push_back(ev);
    }
    // With no handler the process aborts; with one, control comes back and the caller must carry
    // on.
    void Fail(const std::string& message) {
        if (failure)
            failure(message);
        else {
            std::fprintf(stderr, "gsfake: %s\n", message.c_str());
            std::abort();
        }
    }

    std::map<int, FakeWindow> windows;
    int nextId = 1;
    std::vector<Display> displays{gsfake::MakeDisplay(0, 0, 1920, 1080)};
    std::vector<Event> pending;
    std::vector<gsfake::WindowEvent> log;
    std::vector<gsfake::MessageBoxRecord> boxes;
    std::deque<int> answers;
    std::vector<Scheduled> scheduled;
    std::vector<std::function<void(int)>> everyIdle;
    std::function<void(std::string)> failure;
    POINT cursor{0, 0};
    int frames = 0;
    // Negative means no quit is planned.
    int quitAfter = -1;
    int frameLimit = 100000;
    bool warpWorks = true;
    bool fullScreenResult = true;
    bool videoAvailable = true;
    bool positionKnown = true;
};

FakeBackend& TheFake() {
    static FakeBackend fake;
    return fake;
}

}  // namespace

Backend* FakeWindowBackend() { return &TheFake(); }
void ResetFakeWindowBackend() {
    // The failure handler is carried over the reset, so a test framework can install it once for
    // many Fakes.
    auto failure = TheFake().failure;
    TheFake().Reset();
    gs::ui::FakeReset();
    TheFake().failure = failure;
}
void FakeFail(const std::string& message) { TheFake().Fail(message); }

}  // namespace gs::win

namespace gsfake {

using gs::win::Event;
using gs::win::EventType;

namespace {

gs::win::FakeBackend& F() {
    gs::win::CurrentBackend();  // picks up a Fake made since the last call
    return gs::win::TheFake();
}

void Inject(const Event& ev) { F().pending.push_back(ev); }

struct KeyInfo {
    int vk;
    int scancode;
    int keycode;
};

// Maps a virtual key to one SDL key, or returns false and leaves *out alone. The ranges rely on
// SDL numbering these keys in a row: '3' is two past SDL_SCANCODE_1. Both zeros are apart because
// SDL puts their scancodes after 9. Shift, Control and Alt give the left-hand key.
bool Representative(int vk, KeyInfo* out) {
    if (vk >= 'A' && vk <= 'Z') {
        *out = {vk, SDL_SCANCODE_A + (vk - 'A'), SDLK_a + (vk - 'A')};
        return true;
    }
    if (vk >= '1' && vk <= '9') {
        *out = {vk, SDL_SCANCODE_1 + (vk - '1'), SDLK_1 + (vk - '1')};
        return true;
    }
    if (vk == '0') {
        *out = {vk, SDL_SCANCODE_0, SDLK_0};
        return true;
    }
    if (vk >= VK_F1 && vk <= VK_F12) {
        *out = {vk, SDL_SCANCODE_F1 + (vk - VK_F1), SDLK_F1 + (vk - VK_F1)};
        return true;
    }
    if (vk >= VK_NUMPAD1 && vk <= VK_NUMPAD9) {
        *out = {vk, SDL_SCANCODE_KP_1 + (vk - VK_NUMPAD1), SDLK_KP_1 + (vk - VK_NUMPAD1)};
        return true;
    }
    static const KeyInfo table[] = {
        {VK_NUMPAD0, SDL_SCANCODE_KP_0, SDLK_KP_0},
        {VK_RETURN, SDL_SCANCODE_RETURN, SDLK_RETURN},
        {VK_SPACE, SDL_SCANCODE_SPACE, SDLK_SPACE},
        {VK_ESCAPE, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE},
        {VK_TAB, SDL_SCANCODE_TAB, SDLK_TAB},
        {VK_BACK, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE},
        {VK_SHIFT, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT},
        {VK_CONTROL, SDL_SCANCODE_LCTRL, SDLK_LCTRL},
        {VK_MENU, SDL_SCANCODE_LALT, SDLK_LALT},
        {VK_PRIOR, SDL_SCANCODE_PAGEUP, SDLK_PAGEUP},
        {VK_NEXT, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN},
        {VK_END, SDL_SCANCODE_END, SDLK_END},
        {VK_HOME, SDL_SCANCODE_HOME, SDLK_HOME},
        {VK_INSERT, SDL_SCANCODE_INSERT, SDLK_INSERT},
        {VK_DELETE, SDL_SCANCODE_DELETE, SDLK_DELETE},
        {VK_LEFT, SDL_SCANCODE_LEFT, SDLK_LEFT},
        {VK_UP, SDL_SCANCODE_UP, SDLK_UP},
        {VK_RIGHT, SDL_SCANCODE_RIGHT, SDLK_RIGHT},
        {VK_DOWN, SDL_SCANCODE_DOWN, SDLK_DOWN},
    };
    for (const KeyInfo& k : table) {
        if (k.vk == vk) {
            *out = k;
            return true;
        }
    }
    return false;
}

}  // namespace

void SetFailureHandler(std::function<void(std::string)> handler) { F().failure = std::move(handler); }

int RunWinMain(const char* cmdLine) {
    F();
    GsSetUpHeap();
    // A copy, because WinMain takes a writable string; it lives until WinMain returns. Null
    // becomes an empty command line.
    std::string line = cmdLine ? cmdLine : "";
    return WinMain(GsModuleHandle(), nullptr, line.data(), SW_SHOWNORMAL);
}

// ms is a point on the clock, not a delay. The action waits for the first BeforePump at or after
// it, and a time already past runs at the next one.
void At(uint32_t ms, std::function<void()> action) { F().scheduled.push_back({ms, std::move(action)}); }
void EveryIdle(std::function<void(int)> action) { F().everyIdle.push_back(std::move(action)); }
void QuitAfterFrames(int n) { F().quitAfter = n; }
int FrameCount() { return F().frames; }
void SetFrameLimit(int frames) { F().frameLimit = frames; }
// QuitAfterFrames and the frame limit compare against this same counter, so both count anew from
// here.
void RestartFrameCount() { F().frames = 0; }

void Key(int vk, bool down) { Key(vk, down, 0); }

void Key(int vk, bool down, uint16_t mod) {
    KeyInfo k;
    // A key with no mapping queues nothing.
    if (!Representative(vk, &k)) return;
    // Keypad digits count as digits only with Num Lock on; without it they are navigation keys.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) mod |= KMOD_NUM;
    SdlKey(k.scancode, k.keycode, mod, down, false);
}

void SdlKey(int scancode, int keycode, uint16_t mod, bool down, bool repeat) {
    Event ev;
    ev.type = down ? EventType::KeyDown : EventType::KeyUp;
    ev.scancode = scancode;
    ev.keycode = keycode;
    ev.mod = mod;
    ev.repeat = repeat;
    Inject(ev);
}

void MouseMove(int x, int y) {
    auto& f = F();
    // x and y are relative to the first window. With no window the cursor stays put, but the event
    // is still queued.
    if (auto* w = f.First()) f.cursor = {w->x + x, w->y + y};
    Event ev;
    ev.type = EventType::MouseMotion;
    ev.x = x;
    ev.y = y;
    Inject(ev);
}

void MouseButton(int button, bool down) {
    auto& f = F();
    Event ev;
    ev.type = down ? EventType::MouseButtonDown : EventType::MouseButtonUp;
    ev.button = button;
    // The reverse of MouseMove's sum: a cursor at (110, 70) over a window at (100, 50) clicks at
    // (10, 20). With no window the desktop position is sent.
    POINT c = f.cursor;
    if (auto* w = f.First()) c = {c.x - w->x, c.y - w->y};
    ev.x = c.x;
    ev.y = c.y;
    Inject(ev);
}

void Wheel(float dy, bool flipped) {
    Event ev;
    ev.type = EventType::MouseWheel;
    ev.wheelY = dy;
    ev.flipped = flipped;
    Inject(ev);
}

void Focus(bool gained) { F().Push(gained ? EventType::FocusGained : EventType::FocusLost); }

// Unlike the back end's own Minimise, this adds nothing to the window log, as the request comes
// from outside the program.
void Minimise() {
    auto& f = F();
    f.Push(EventType::Minimised);
    f.Push(EventType::FocusLost);
}

void Restore() {
    auto& f = F();
    f.Push(EventType::Restored);
    f.Push(EventType::FocusGained);
}

void CloseRequest() { F().Push(EventType::Close); }
void DesktopResize(int width, int height) {
    auto& f = F();
    // Changes the main window's record directly, with no log entry; without a main window there is
    // no event either.
    if (auto* w = f.Find(gs::win::BackendIdOf(gs::win::MainWindow()))) {
        w->width = width;
        w->height = height;
        f.Push(EventType::Expose);
    }
}
void Expose() { F().Push(EventType::Expose); }

// No real signal is sent: the three quitting signals go straight to the quit path, and others are
// ignored.
void Signal(int sig) {
    F();
    if (sig == SIGTERM || sig == SIGHUP || sig == SIGINT) gs::win::RaiseQuitSignal();
}

POINT CursorPos() { return F().cursor; }
// Moves the cursor without queuing an event, unlike MouseMove.
void SetCursorPos(POINT desktop) { F().cursor = desktop; }
void SetWarpWorks(bool works) { F().warpWorks = works; }

// Answers are used up in the order given, one for each box.
void ExpectMessageBox(int answer) { F().answers.push_back(answer); }
std::vector<MessageBoxRecord> MessageBoxLog() { return F().boxes; }

void SetDisplays(std::vector<Display> displays) {
    auto& f = F();
    f.displays = std::move(displays);
}

Display MakeDisplay(int x, int y, int width, int height, int bitsPerPixel) {
    Display d;
    d.bounds = {x, y, x + width, y + height};
    d.usable = {x, y, x + width, y + height};
    d.desktop = {width, height, bitsPerPixel, 60};
    d.modes.push_back(d.desktop);
    const int sizes[][2] = {{1920, 1080}, {1280, 720}, {1024, 768}, {800, 600}};
    for (const auto& s : sizes) {
        // The desktop's own mode is already first, so it is skipped here, as are sizes too large
        // in either direction: a 1280x720 display gets 1280x720 and 800x600, since 1024x768 is too
        // tall.
        if ((s[0] != width || s[1] != height) && s[0] <= width && s[1] <= height)
            d.modes.push_back({s[0], s[1], bitsPerPixel, 60});
    }
    return d;
}

std::vector<WindowEvent> WindowLog() { return F().log; }
void SetFullScreenResult(bool ok) { F().fullScreenResult = ok; }
void SetVideoAvailable(bool ok) { F().videoAvailable = ok; }
void SetPositionKnown(bool known) { F().positionKnown = known; }

// A copy taken at the time of the call; without a main window it is a default WindowState.
WindowState MainWindowState() {
    WindowState st;
    auto& f = F();
    HWND main = gs::win::MainWindow();
    auto* w = f.Find(gs::win::BackendIdOf(main));
    if (!w) return st;
    st.exists = true;
    st.visible = w->visible;
    st.fullScreen = w->fullScreen;
    st.x = w->x;
    st.y = w->y;
    st.width = w->width;
    st.height = w->height;
    st.title = w->title;
    return st;
}

}  // namespace gsfake

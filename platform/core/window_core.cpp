// Window classes, window objects, geometry, full screen, monitors, metrics,
// menus, window DCs and the cursor: the back-end-neutral part of the
// windowing seam.
#include <algorithm>
#include <climits>
#include <cstring>

#include "core/gdi_objects.h"
#include "core/seam.h"
#include "core/window_state.h"
#include "gs/platform_ext.h"
#include "ui/dialog_host.h"
#include "win32/kernel.h"

namespace gs::win {

// Carries out the Win32 window calls on state held in memory, while a back end owns the real
// windows and knows the displays. A window is an HWND__ object in the State's list and its address
// is its handle; calls check the handle with Valid, then act through CurrentBackend with the
// window's backendId. State is reached through S(), which first clears everything when a Fake has
// started or ended; only S() and the reset use RawState. The create, destroy and paint messages
// sent here call the window procedure directly, before the call returns. Some calls first ask
// gs::ui whether the handle is a dialog's or a control's.
void ResetWindowState();

namespace {
// Never destroyed: windows may outlive static destruction (the engine's
// frame deletes its main window at exit).
State& RawState() {
    static State* state = new State;
    return *state;
}
}  // namespace

// When a Fake starts or ends, everything of the previous back end is
// forgotten and the back end is chosen again.
State& S() {
    State& s = RawState();
    uint64_t generation = gs::seam::FakeGeneration();
    if (generation != s.fakeGeneration) {
        // Stored before the reset, so that a call back into S() during it does not start a second
        // one.
        s.fakeGeneration = generation;
        // Runs while s.backend is still the old back end, since the windows must be destroyed by
        // the one that made them.
        ResetWindowState();
        ResetFakeWindowBackend();
        // Null stands for "not chosen yet": CurrentBackend takes SDL only when a back end is first
        // needed.
        s.backend = gs::seam::FakeActive() ? FakeWindowBackend() : nullptr;
    }
    return s;
}

DWORD SeamNow() { return timeGetTime(); }

Backend* CurrentBackend() {
    State& s = S();
    if (!s.backend) s.backend = SdlBackend();
    return s.backend;
}

// Frees the window's DC at most once: the handle is looked up before it is destroyed, in case its
// object is gone already, and cleared afterwards.
void FreeDc(HWND__* w) {
    if (!w->dc) return;
    if (gsgdi::Object* o = gsgdi::Lookup(w->dc)) gsgdi::Destroy(o);
    w->dc = nullptr;
}

// Forgets windows, classes, messages, keys and mouse state without sending WM_DESTROY: the window
// procedures are not called. It must use RawState, as S() is what calls it.
void ResetWindowState() {
    State& s = RawState();
    for (auto& w : s.windows) {
        // Destroyed windows stay in the list, and their back-end window is gone already.
        if (!w->destroyed && w->backendId && s.backend) s.backend->DestroyWindow(w->backendId);
        FreeDc(w.get());
    }
    s.windows.clear();
    s.classes.clear();
    s.accelerators.clear();
    {
        std::lock_guard<std::mutex> lock(s.postedLock);
        s.posted.clear();
    }
    s.input.clear();
    s.typed.clear();
    ForgetQuitSignal();
    s.quitPending = false;
    s.quitCode = 0;
    ResetKeys();
    s.buttons = 0;
    s.lastClient = {0, 0};
    s.wheelRemainder = 0.0f;
    s.capture = nullptr;
}

// Only compares addresses and never reads through `hwnd`, so a stale or foreign handle just gives
// null. A destroyed window's object stays in the list until the reset, so its address is not given
// to a new window meanwhile.
HWND__* Valid(HWND hwnd) {
    if (!hwnd) return nullptr;
    for (auto& w : S().windows) {
        if (w.get() == hwnd) return w->destroyed ? nullptr : w.get();
    }
    return nullptr;
}

// The list keeps the order of creation, so the first live window without a parent is the oldest
// one. When it is destroyed, the next such window takes over.
HWND MainWindow() {
    for (auto& w : S().windows) {
        if (!w->destroyed && !w->parent) return w.get();
    }
    return nullptr;
}

int BackendIdOf(HWND hwnd) {
    HWND__* w = Valid(hwnd);
    return w ? w->backendId : 0;
}

HWND WindowOfBackendId(int id) {
    // Id 0 is the events' way of naming the first window.
    if (id == 0) return MainWindow();
    for (auto& w : S().windows) {
        if (!w->destroyed && w->backendId == id) return w.get();
    }
    return nullptr;
}

std::string ToUtf8(const char* cp932) {
    std::string out;
    if (!cp932) return out;
    if (!GsCp932ToUtf8(cp932, &out)) {
        // Not valid cp932: keep the ASCII bytes only.
        out.clear();
        // Works byte by byte, so a two-byte character can leave its second byte behind: 0x83 0x41
        // becomes "?A".
        for (const char* p = cp932; *p; ++p) out += (static_cast<unsigned char>(*p) < 0x80) ? *p : '?';
    }
    return out;
}

}  // namespace gs::win

using namespace gs::win;

namespace {

// Names are compared exactly, case included. The pointer leads into the class list, so do not hold
// it across a change to that list.
WindowClass* FindClass(const char* name) {
    if (!name) return nullptr;
    for (auto& c : S().classes) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

RECT Rect(int l, int t, int r, int b) {
    RECT rc;
    rc.left = l;
    rc.top = t;
    rc.right = r;
    rc.bottom = b;
    return rc;
}

bool Intersect(const RECT& a, const RECT& b, RECT* out) {
    RECT r = Rect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom));
    // The right and bottom edges are exclusive, so rectangles that only touch do not intersect.
    // `out` is left alone then.
    if (r.left >= r.right || r.top >= r.bottom) return false;
    if (out) *out = r;
    return true;
}

// Widened before the multiplication, so that a large rectangle's area does not overflow an int.
long long Area(const RECT& r) { return static_cast<long long>(r.right - r.left) * (r.bottom - r.top); }

// The squared gap between the rectangles, 0 on an axis where they overlap. Edges are exclusive,
// hence the + 1: a display ending at 1920 and a window starting at 2000 are 81 apart, and one
// starting at 1920 is 1 apart, not 0.
long long DistanceSquared(const RECT& display, const RECT& r) {
    long long dx = 0, dy = 0;
    if (r.right <= display.left)
        dx = display.left - r.right + 1;
    else if (r.left >= display.right)
        dx = r.left - display.right + 1;
    if (r.bottom <= display.top)
        dy = display.top - r.bottom + 1;
    else if (r.top >= display.bottom)
        dy = r.top - display.bottom + 1;
    return dx * dx + dy * dy;
}

std::vector<Display> Displays() { return CurrentBackend()->Displays(); }

// A monitor handle is the display's index plus one, so that display 0 does not look like a null
// handle. Readers of a handle subtract the one again.
HMONITOR MonitorHandle(size_t index) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index + 1)); }

HMONITOR MonitorFor(const RECT& rc, DWORD flags) {
    std::vector<Display> displays = Displays();
    if (displays.empty()) return nullptr;
    long long best = 0;
    int bestIndex = -1;
    for (size_t i = 0; i < displays.size(); ++i) {
        RECT inter;
        // Strictly greater: of two displays covered equally, the one listed first wins.
        if (Intersect(displays[i].bounds, rc, &inter) && Area(inter) > best) {
            best = Area(inter);
            bestIndex = static_cast<int>(i);
        }
    }
    if (bestIndex >= 0) return MonitorHandle(bestIndex);
    if (flags == MONITOR_DEFAULTTOPRIMARY) return MonitorHandle(0);
    if (flags == MONITOR_DEFAULTTONEAREST) {
        // Reached only when no display overlaps the rectangle. The list is not empty, so some
        // index is found.
        long long nearest = LLONG_MAX;
        for (size_t i = 0; i < displays.size(); ++i) {
            long long d = DistanceSquared(displays[i].bounds, rc);
            if (d < nearest) {
                nearest = d;
                bestIndex = static_cast<int>(i);
            }
        }
        return MonitorHandle(bestIndex);
    }
    return nullptr;
}

void WindowRect(HWND__* w, RECT* rc) {
    int x = 0, y = 0, width = 0, height = 0;
    // The back end reports the client area's origin, and no frame is added to it.
    CurrentBackend()->GetPosition(w->backendId, &x, &y);
    CurrentBackend()->GetSize(w->backendId, &width, &height);
    *rc = Rect(x, y, x + width, y + height);
}

// Full screen follows the style and the rectangle, as the engine switches:
// a popup covering a display is full screen; a captioned window is windowed.
bool ApplyFullScreen(HWND__* w, int x, int y, int cx, int cy) {
    Backend* b = CurrentBackend();
    // WS_CAPTION is made of two bits, and either one is enough to count the window as captioned.
    // The style is read from the window, so a switch has to set it with SetWindowLongA before it
    // calls SetWindowPos.
    bool popup = (w->style & WS_POPUP) && !(w->style & WS_CAPTION);
    if (popup) {
        std::vector<Display> displays = Displays();
        RECT want = Rect(x, y, x + cx, y + cy);
        for (const Display& d : displays) {
            bool coversDisplay = want.left <= d.bounds.left && want.top <= d.bounds.top &&
                                 want.right >= d.bounds.right && want.bottom >= d.bounds.bottom;
            if (!coversDisplay) continue;
            if (!w->fullScreen) {
                // Taken only on the way into full screen, while the back end still reports the
                // windowed size; a repeated call must not overwrite it with the display's.
                b->GetSize(w->backendId, &w->windowedWidth, &w->windowedHeight);
                // The back end fills the display the window stands on: put
                // it on the one it is to cover first.
                RECT now;
                WindowRect(w, &now);
                // The window's centre decides which display it stands on. A window 640 wide at x =
                // 1900 has its centre at 2220, so it counts as on a second display that starts at
                // 1920.
                const int cx0 = now.left + (now.right - now.left) / 2, cy0 = now.top + (now.bottom - now.top) / 2;
                if (cx0 < d.bounds.left || cx0 >= d.bounds.right || cy0 < d.bounds.top || cy0 >= d.bounds.bottom)
                    b->SetPosition(w->backendId, d.bounds.left, d.bounds.top);
            }
            // Full screen keeps the desktop's mode.
            if (!b->SetFullScreen(w->backendId, FullScreenKind::Desktop, d.desktop)) return false;
            w->fullScreen = true;
            return true;
        }
        return true;  // a popup not covering a display stays as it is
    }
    // Back to a window: the mode is left first, and SetWindowPos then sets the size and position,
    // which it skips while fullScreen holds.
    if (w->fullScreen) {
        b->SetFullScreen(w->backendId, FullScreenKind::Off, DisplayMode{});
        w->fullScreen = false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Classes

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    // Both a name and a procedure are required: windows are created by the name and call the
    // procedure without a check while being created.
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    if (FindClass(wc->lpszClassName)) return 0;  // already registered
    WindowClass c;
    c.name = wc->lpszClassName;
    c.style = wc->style;
    c.proc = wc->lpfnWndProc;
    c.instance = wc->hInstance;
    c.icon = wc->hIcon;
    S().classes.push_back(c);
    // The count after adding, so the first class gets 1 and success is never mistaken for the 0 of
    // a failure.
    return static_cast<ATOM>(S().classes.size());
}

// Windows of the class live on, because CreateWindowExA copied its name and procedure into each of
// them.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    auto& classes = S().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (className && it->name == className) {
            classes.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

namespace {
struct IconTag {
    int id;
};
// Only the addresses of these objects are given out, as non-null handles. The loaders ignore which
// icon or cursor was asked for.
IconTag g_icons[4] = {{0}, {1}, {2}, {3}};
}  // namespace

HICON LoadIconA(HINSTANCE, LPCSTR) { return reinterpret_cast<HICON>(&g_icons[0]); }
HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return reinterpret_cast<HCURSOR>(&g_icons[1]); }

HGDIOBJ GetStockObject(int object) {
    // Each index from 0 to 7 has its own fixed address, so the same request gives the same handle
    // every time.
    static int stock[8];
    if (object < 0 || object >= 8) return nullptr;
    return &stock[object];
}

// ---------------------------------------------------------------------------
// Windows

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU, HINSTANCE instance, LPVOID param) {
    WindowClass* cls = FindClass(className);
    if (!cls) return nullptr;
    Backend* b = CurrentBackend();
    if (!b->VideoAvailable()) return nullptr;
    // The size defaults are settled before the back end and the CREATESTRUCT see them. A default x
    // or y is passed on as it is, for the back end to place the window.
    if (width == CW_USEDEFAULT) width = 640;
    if (height == CW_USEDEFAULT) height = 480;
    if (width <= 0) width = 1;
    if (height <= 0) height = 1;

    auto obj = std::make_unique<HWND__>();
    HWND__* w = obj.get();
    w->magic = kWindowMagic;
    w->className = cls->name;
    w->proc = cls->proc;
    w->instance = instance;
    w->parent = parent;
    w->style = static_cast<LONG_PTR>(style);
    w->exStyle = exStyle;
    w->title = title ? title : "";
    w->dc = gsgdi::Register(new gsgdi::Dc(gsgdi::Kind::kWindowDc));
    // The window keeps its title as the caller gave it, in cp932; the back end takes UTF-8.
    w->backendId = b->CreateWindow(ToUtf8(title), x, y, width, height);
    if (!w->backendId) {
        // The object is not in the list yet, so DestroyWindow could not find it; the DC is freed
        // here and the object goes with `obj`.
        FreeDc(w);
        return nullptr;
    }
    // Listed before the first message, so that calls the procedure makes on the new handle get
    // through Valid. Moving the pointer leaves the object, and so `w`, where it was.
    S().windows.push_back(std::move(obj));

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = title;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // The procedure can refuse the window, with 0 here or with -1 from WM_CREATE. DestroyWindow
    // then undoes the creation and also sends WM_DESTROY and WM_NCDESTROY.
    if (!w->proc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(w);
        return nullptr;
    }
    if (w->proc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    // Shown only after WM_CREATE has succeeded, so a refused window never appears.
    if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
    return w;
}

BOOL DestroyWindow(HWND hwnd) {
    HWND__* w = Valid(hwnd);
    if (!w) return FALSE;
    State& s = S();
    // Both messages go out while the window is still valid, so that the procedure can still use
    // its handle, DC and user data. The procedure is tested again for the second, as a handler may
    // have changed it.
    if (w->proc) w->proc(w, WM_DESTROY, 0, 0);
    if (w->proc) w->proc(w, WM_NCDESTROY, 0, 0);
    if (s.capture == w) {
        s.capture = nullptr;
        CurrentBackend()->CaptureMouse(false);
    }
    CurrentBackend()->Show(w->backendId, false);
    CurrentBackend()->DestroyWindow(w->backendId);
    // Marked, not removed: the object stays in the list, and from here on Valid refuses the
    // handle.
    w->destroyed = true;
    w->visible = false;
    FreeDc(w);
    // Messages for a destroyed window are dropped.
    {
        // The posted queue has its own lock; the input queue below is changed without one.
        std::lock_guard<std::mutex> lock(s.postedLock);
        std::erase_if(s.posted, [w](const MSG& m) { return m.hwnd == w; });
    }
    std::erase_if(s.input, [w](const MSG& m) { return m.hwnd == w; });
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Valid(hwnd) ? TRUE : FALSE; }

BOOL ShowWindow(HWND hwnd, int cmd) {
    HWND__* w = Valid(hwnd);
    if (!w) return FALSE;
    // The return value tells whether the window was visible before the call, not whether the call
    // worked.
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    switch (cmd) {
        case SW_HIDE:
            CurrentBackend()->Show(w->backendId, false);
            w->visible = false;
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            CurrentBackend()->Show(w->backendId, true);
            w->visible = true;
            CurrentBackend()->Minimise(w->backendId);
            break;
        default:
            CurrentBackend()->Show(w->backendId, true);
            // A paint is due only when the window was hidden before; showing a visible one again
            // asks for none.
            if (!w->visible) w->paintPending = true;
            w->visible = true;
            break;
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd) {
    HWND__* w = Valid(hwnd);
    if (!w) return FALSE;
    if (w->paintPending) {
        // Cleared before the call, so that an InvalidateRect made while painting is kept for
        // another paint.
        w->paintPending = false;
        w->proc(w, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    // Dialogs are moved by gs::ui, which must be asked first, as the rest needs a handle that
    // Valid knows.
    if (gs::ui::MoveItem(hwnd, x, y, cx, cy, flags)) return TRUE;  // a dialog
    HWND__* w = Valid(hwnd);
    if (!w) return FALSE;
    Backend* b = CurrentBackend();
    RECT rc;
    WindowRect(w, &rc);
    // Flagged values are filled in from the present rectangle, because ApplyFullScreen needs a
    // whole one to judge whether a display is covered.
    if (flags & SWP_NOMOVE) {
        x = rc.left;
        y = rc.top;
    }
    if (flags & SWP_NOSIZE) {
        cx = rc.right - rc.left;
        cy = rc.bottom - rc.top;
    }
    if (!ApplyFullScreen(w, x, y, cx, cy)) return FALSE;
    // In full screen the back end has already fitted the window to the display, and a size or
    // position set now would disturb that.
    if (!w->fullScreen) {
        if (!(flags & SWP_NOSIZE)) b->SetSize(w->backendId, cx, cy);
        if (!(flags & SWP_NOMOVE)) b->SetPosition(w->backendId, x, y);
    }
    if (flags & SWP_SHOWWINDOW) {
        b->Show(w->backendId, true);
        if (!w->visible) w->paintPending = true;
        w->visible = true;
    }
    if (flags & SWP_HIDEWINDOW) {
        b->Show(w->backendId, false);
        w->visible = false;
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    // The position goes through SetWindowPos, so a move can also enter or leave full screen.
    if (!SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER)) return FALSE;
    if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    if (rect && gs::ui::ItemRect(hwnd, rect)) return TRUE;  // a dialog or a control
    HWND__* w = Valid(hwnd);
    if (!w || !rect) return FALSE;
    WindowRect(w, rect);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    HWND__* w = Valid(hwnd);
    if (!w || !rect) return FALSE;
    int width = 0, height = 0;
    CurrentBackend()->GetSize(w->backendId, &width, &height);
    *rect = Rect(0, 0, width, height);
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    HWND__* w = Valid(hwnd);
    if (!w || !point) return FALSE;
    int x = 0, y = 0;
    CurrentBackend()->GetPosition(w->backendId, &x, &y);
    point->x += x;
    point->y += y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    HWND__* w = Valid(hwnd);
    if (!w || !point) return FALSE;
    int x = 0, y = 0;
    CurrentBackend()->GetPosition(w->backendId, &x, &y);
    point->x -= x;
    point->y -= y;
    return TRUE;
}

// The window manager draws the frame outside the client area, so the window
// rectangle of the seam is the client rectangle: nothing to add.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD, BOOL, DWORD) { return rect ? TRUE : FALSE; }

// Returns the old value, where 0 can also mean a bad handle or index. A new style is only stored:
// it reaches the back end when SetWindowPos next weighs up full screen.
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value) {
    HWND__* w = Valid(hwnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
        case GWL_STYLE:
            old = w->style;
            w->style = value;
            break;
        case GWL_EXSTYLE:
            old = w->exStyle;
            w->exStyle = value;
            break;
        case GWL_USERDATA:
            old = w->userData;
            w->userData = value;
            break;
        case GWL_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        default:
            return 0;
    }
    return old;
}

LONG_PTR GetWindowLongA(HWND hwnd, int index) {
    HWND__* w = Valid(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWL_STYLE:
            return w->style;
        case GWL_EXSTYLE:
            return w->exStyle;
        case GWL_USERDATA:
            return w->userData;
        case GWL_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        default:
            return 0;
    }
}

BOOL SetMenu(HWND hwnd, HMENU) { return Valid(hwnd) ? TRUE : FALSE; }

BOOL IsIconic(HWND hwnd) {
    HWND__* w = Valid(hwnd);
    return (w && w->iconic) ? TRUE : FALSE;
}

// Full screen is what counts as maximised here.
BOOL IsZoomed(HWND hwnd) {
    HWND__* w = Valid(hwnd);
    return (w && w->fullScreen) ? TRUE : FALSE;
}

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    // A null handle marks every live window, as in Win32. The rectangle is not used: a paint
    // covers the whole client area.
    if (!hwnd) {
        for (auto& w : S().windows) {
            if (!w->destroyed) w->paintPending = true;
        }
        return TRUE;
    }
    HWND__* w = Valid(hwnd);
    if (!w) return FALSE;
    w->paintPending = true;
    return TRUE;
}

// No scroll bars exist: the fields are zeroed so that a caller who ignores the FALSE reads no
// leftovers.
int GetScrollInfo(HWND, int, LPSCROLLINFO info) {
    if (!info) return FALSE;
    info->nMin = info->nMax = info->nPos = info->nTrackPos = 0;
    info->nPage = 0;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Monitors and metrics

int GetSystemMetrics(int index) {
    std::vector<Display> displays = Displays();
    if (displays.empty()) return 0;
    // Grows to the box around all displays. With 1920x1080 at 0,0 and 1280x1024 at -1280,0 the
    // virtual screen starts at x = -1280 and is 3200 wide.
    RECT u = displays[0].bounds;
    for (const Display& d : displays) {
        u.left = std::min(u.left, d.bounds.left);
        u.top = std::min(u.top, d.bounds.top);
        u.right = std::max(u.right, d.bounds.right);
        u.bottom = std::max(u.bottom, d.bounds.bottom);
    }
    const RECT& p = displays[0].bounds;
    switch (index) {
        case SM_CXSCREEN:
            return p.right - p.left;
        case SM_CYSCREEN:
            return p.bottom - p.top;
        case SM_XVIRTUALSCREEN:
            return u.left;
        case SM_YVIRTUALSCREEN:
            return u.top;
        case SM_CXVIRTUALSCREEN:
            return u.right - u.left;
        case SM_CYVIRTUALSCREEN:
            return u.bottom - u.top;
        case SM_CMONITORS:
            return static_cast<int>(displays.size());
        default:
            return 0;
    }
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT item;
    if (gs::ui::ItemRect(hwnd, &item)) return MonitorFor(item, flags);
    HWND__* w = Valid(hwnd);
    // Without a valid window a one-pixel rectangle at the desktop's origin stands in, so the two
    // default flags still find a display.
    if (!w) return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFor(Rect(0, 0, 1, 1), flags);
    RECT rc;
    WindowRect(w, &rc);
    return MonitorFor(rc, flags);
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
    if (!rect) return nullptr;
    RECT rc = *rect;
    // An empty rectangle is widened to one pixel, since Intersect would never find an overlap for
    // it.
    if (rc.right <= rc.left) rc.right = rc.left + 1;
    if (rc.bottom <= rc.top) rc.bottom = rc.top + 1;
    return MonitorFor(rc, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
    if (!monitor || !info) return FALSE;
    size_t index = reinterpret_cast<uintptr_t>(monitor) - 1;
    std::vector<Display> displays = Displays();
    // The displays are read afresh at each call, so a handle from before one was removed may name
    // none now.
    if (index >= displays.size()) return FALSE;
    info->rcMonitor = displays[index].bounds;
    info->rcWork = displays[index].usable;
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

namespace {
// The display the game's window stands on (the primary before it exists):
// the one its full screen fills.
size_t GameDisplay(const std::vector<Display>& displays) {
    HWND main = MainWindow();
    HMONITOR m = main ? MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST) : nullptr;
    // No window or no monitor gives the primary, and the check below keeps the index within the
    // list the caller holds.
    size_t index = m ? reinterpret_cast<uintptr_t>(m) - 1 : 0;
    return index < displays.size() ? index : 0;
}
}  // namespace

// The display's mode is never switched (compositors refuse it, players
// dislike the flicker): the list holds the desktop's current mode only, of
// the display the game's window stands on.
BOOL EnumDisplaySettingsA(LPCSTR, DWORD modeNum, DEVMODEA* mode) {
    if (!mode) return FALSE;
    std::vector<Display> displays = Displays();
    if (displays.empty()) return FALSE;
    // Only index 0 exists, so a caller counting up from 0 gets one mode and stops at 1.
    if (modeNum != 0 && modeNum != ENUM_CURRENT_SETTINGS && modeNum != ENUM_REGISTRY_SETTINGS) return FALSE;
    const DisplayMode& m = displays[GameDisplay(displays)].desktop;
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode->dmBitsPerPel = static_cast<DWORD>(m.bitsPerPixel);
    mode->dmPelsWidth = static_cast<DWORD>(m.width);
    mode->dmPelsHeight = static_cast<DWORD>(m.height);
    mode->dmDisplayFrequency = static_cast<DWORD>(m.refresh);
    return TRUE;
}

// Only the desktop's own mode is accepted, and it changes nothing; null
// (back to the registry's mode) also changes nothing.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
    if (!mode) return DISP_CHANGE_SUCCESSFUL;
    std::vector<Display> displays = Displays();
    if (displays.empty()) return DISP_CHANGE_FAILED;
    const DisplayMode& m = displays[GameDisplay(displays)].desktop;
    // A field counts only when its dmFields bit is set, and a frequency of 0 accepts the display's
    // own. Asking for 1280x720 on a 1920x1080 desktop gives DISP_CHANGE_BADMODE.
    bool match = (!(mode->dmFields & DM_PELSWIDTH) || m.width == int(mode->dmPelsWidth)) &&
                 (!(mode->dmFields & DM_PELSHEIGHT) || m.height == int(mode->dmPelsHeight)) &&
                 (!(mode->dmFields & DM_BITSPERPEL) || m.bitsPerPixel == int(mode->dmBitsPerPel)) &&
                 (!(mode->dmFields & DM_DISPLAYFREQUENCY) || mode->dmDisplayFrequency == 0 ||
                  m.refresh == int(mode->dmDisplayFrequency));
    return match ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_BADMODE;
}

// ---------------------------------------------------------------------------
// Cursor and capture

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    int x = 0, y = 0;
    // Where the back end cannot tell the desktop position, the last known client position, moved
    // by the main window's origin, stands in.
    if (!CurrentBackend()->GlobalMouse(&x, &y)) {
        HWND main = MainWindow();
        POINT p = S().lastClient;
        if (main) ClientToScreen(main, &p);
        x = p.x;
        y = p.y;
    }
    point->x = x;
    point->y = y;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    HWND main = MainWindow();
    if (!main) return FALSE;
    POINT p{x, y};
    // The back end moves the pointer in client pixels, so the desktop position is converted for
    // the main window first.
    ScreenToClient(main, &p);
    CurrentBackend()->WarpMouse(BackendIdOf(main), p.x, p.y);
    return TRUE;
}

HWND SetCapture(HWND hwnd) {
    State& s = S();
    HWND old = s.capture;
    // A bad handle leaves the present capture in place and still returns its holder.
    if (!Valid(hwnd)) return old;
    s.capture = hwnd;
    CurrentBackend()->CaptureMouse(true);
    return old;
}

BOOL ReleaseCapture(void) {
    State& s = S();
    // The back end is told only when a capture was held; the result is TRUE either way.
    if (s.capture) {
        s.capture = nullptr;
        CurrentBackend()->CaptureMouse(false);
    }
    return TRUE;
}

HWND GetCapture(void) { return S().capture; }

HWND SetFocus(HWND hwnd) {
    // A dialog's controls take the focus through gs::ui. For a plain window nothing changes: the
    // handle is only checked and returned.
    if (gs::ui::IsItem(hwnd)) return gs::ui::FocusItem(hwnd);
    return Valid(hwnd) ? hwnd : nullptr;
}

// Text input follows the dialogs' edit boxes; the engine's switch is only
// recorded.
BOOL WINNLSEnableIME(HWND hwnd, BOOL enable) {
    // A null handle means the main window. The result is the previous setting, so FALSE can also
    // stand for a missing window.
    HWND__* w = Valid(hwnd ? hwnd : MainWindow());
    if (!w) return FALSE;
    BOOL old = w->imeEnabled ? TRUE : FALSE;
    w->imeEnabled = enable != FALSE;
    return old;
}

BOOL GsWindowPositionKnown(HWND hwnd) {
    HWND__* w = Valid(hwnd);
    return (w && CurrentBackend()->PositionKnown(w->backendId)) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// System menu: no such menu exists on Linux; its items are kept so that the
// about key (Shift+F1) can deliver the first one as WM_SYSCOMMAND.

HMENU GetSystemMenu(HWND hwnd, BOOL) {
    HWND__* w = Valid(hwnd);
    // The menu is part of the window object, so the pointer must not be used once that object is
    // gone.
    return w ? &w->systemMenu : nullptr;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
    if (!menu) return FALSE;
    HMENU__::Item item{id, text ? text : ""};
    auto& items = menu->items;
    // Inserts only at an existing position; a position past the end, such as the usual -1, or a
    // call without MF_BYPOSITION appends.
    if ((flags & MF_BYPOSITION) && position < items.size()) {
        items.insert(items.begin() + position, item);
    } else {
        items.push_back(item);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Window device contexts

HDC GetDC(HWND hwnd) {
    // A null handle gives the main window's DC. Each window has a single DC for its whole life,
    // which is why ReleaseDC frees nothing.
    HWND__* w = Valid(hwnd ? hwnd : MainWindow());
    if (!w) return nullptr;
    return static_cast<HDC>(w->dc);
}

int ReleaseDC(HWND, HDC hdc) { return hdc ? 1 : 0; }

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    HWND__* w = Valid(hwnd);
    if (!w) return nullptr;
    // Beginning a paint settles the pending one, so UpdateWindow sends no second WM_PAINT for it.
    w->paintPending = false;
    int width = 0, height = 0;
    CurrentBackend()->GetSize(w->backendId, &width, &height);
    if (paint) {
        std::memset(paint, 0, sizeof(*paint));
        paint->hdc = static_cast<HDC>(w->dc);
        paint->fErase = TRUE;
        // The whole client area is always reported, as no smaller dirty area is recorded.
        paint->rcPaint = Rect(0, 0, width, height);
    }
    return static_cast<HDC>(w->dc);
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

int GetDeviceCaps(HDC, int index) {
    std::vector<Display> displays = Displays();
    // Answers for the primary display whichever DC is passed; with no display the fields of a
    // default DisplayMode are given.
    DisplayMode m = displays.empty() ? DisplayMode{} : displays[0].desktop;
    switch (index) {
        case BITSPIXEL:
            return m.bitsPerPixel;
        case PLANES:
            return 1;
        case HORZRES:
            return m.width;
        case VERTRES:
            return m.height;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        case VREFRESH:
            return m.refresh;
        default:
            return 0;
    }
}

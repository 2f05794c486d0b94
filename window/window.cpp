/*
 * Wraps a Win32 window in an object whose virtual handlers receive its messages. Create registers
 * the class and passes the object to CreateWindowExA; WindowProc stores that pointer in the window
 * at WM_NCCREATE and reads it back for later messages. Dispatch calls OnMessage, which picks a
 * handler, and falls back to the system's default when the handler returns 0. The remaining
 * methods are thin calls on m_hwnd, some of which check that the window exists, while mouse
 * coordinates come from the last WM_MOUSEMOVE.
 */
#include "window/window.h"

#include "window/app_frame.h"

CGsWindow::CGsWindow() : m_hwnd(nullptr), m_style(0), m_exStyle(0), m_mouseX(0), m_mouseY(0) {}

CGsWindow::~CGsWindow() = default;

int CGsWindow::Initialize() { return 1; }
int CGsWindow::OnIdle() { return 0; }

LRESULT CGsWindow::Dispatch(GsWindowMessage* msg) {
    // A handler that returns nonzero must have set msg->result itself, since that value goes back
    // to the system. On 0 the default procedure runs and its answer overwrites whatever the
    // handler stored.
    if (!OnMessage(msg)) msg->result = DefWindowProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    return msg->result;
}

int CGsWindow::OnMessage(GsWindowMessage* msg) {
    UINT m = msg->message;
    // Private messages are taken as a range ahead of the switch, so a derived class sorts them out
    // in OnUserMessage.
    if (m >= WM_USER && m <= 0x7FFF) return OnUserMessage(msg);
    switch (m) {
        case WM_GETMINMAXINFO:
            return OnGetMinMaxInfo(msg);
        case WM_CREATE:
            return OnCreate(msg);
        case WM_NCCREATE:
            return OnNcCreate(msg);
        case WM_DESTROY:
            return OnDestroy(msg);
        case WM_NCDESTROY:
            return OnNcDestroy(msg);
        case WM_PAINT:
            return OnPaint(msg);
        case WM_CLOSE:
            return OnClose(msg);
        case WM_COMMAND:
            return OnCommand(msg);
        case WM_ACTIVATE:
            return OnActivate(msg);
        case WM_NCACTIVATE:
            return OnNcActivate(msg);
        case WM_ACTIVATEAPP:
            return OnActivateApp(msg);
        case WM_MDIACTIVATE:
            return OnMdiActivate(msg);
        case WM_HSCROLL:
            return OnHScroll(msg);
        case WM_VSCROLL:
            return OnVScroll(msg);
        case WM_DEVMODECHANGE:
            return OnDevModeChange(msg);
        case WM_DISPLAYCHANGE:
            return OnDisplayChange(msg);
        case WM_ENTERMENULOOP:
            return OnEnterMenuLoop(msg);
        case WM_EXITMENULOOP:
            return OnExitMenuLoop(msg);
        case WM_SYSCOMMAND:
            return OnSysCommand(msg);
        case WM_ERASEBKGND:
            return OnEraseBkgnd(msg);
        case WM_MOUSEWHEEL:
            return OnMouseWheel(msg);
        case WM_KEYDOWN:
            return OnKeyDown(msg);
        case WM_KEYUP:
            return OnKeyUp(msg);
        case WM_LBUTTONUP:
            return OnLButtonUp(msg);
        case WM_RBUTTONUP:
            return OnRButtonUp(msg);
        case WM_MBUTTONUP:
            return OnMButtonUp(msg);
        case WM_LBUTTONDOWN:
            return OnLButtonDown(msg);
        case WM_RBUTTONDOWN:
            return OnRButtonDown(msg);
        case WM_MBUTTONDOWN:
            return OnMButtonDown(msg);
        case WM_LBUTTONDBLCLK:
            return OnLButtonDblClk(msg);
        case WM_RBUTTONDBLCLK:
            return OnRButtonDblClk(msg);
        case WM_MOVE:
            return OnMove(msg);
        case WM_SIZE:
            return OnSize(msg);
        case WM_NCHITTEST:
            return OnNcHitTest(msg);
        case WM_MOUSEMOVE:
            return OnMouseMove(msg);
        case WM_SETCURSOR:
            return OnSetCursor(msg);
        case WM_SETFOCUS:
            return OnSetFocus(msg);
        case WM_KILLFOCUS:
            return OnKillFocus(msg);
        case WM_PARENTNOTIFY:
            return OnParentNotify(msg);
        case WM_DROPFILES:
            return OnDropFiles(msg);
        case MM_MCINOTIFY:
            return OnMciNotify(msg);
        case WM_QUERYENDSESSION:
            return OnQueryEndSession(msg);
        case WM_ENDSESSION:
            return OnEndSession(msg);
        case WM_COPYDATA:
            return OnCopyData(msg);
        default:
            // Reports unlisted messages as unhandled, which sends them to the default procedure.
            return 0;
    }
}

int CGsWindow::RegisterClass(const char* className, HINSTANCE instance, UINT menuId, UINT iconId, int stockBrush,
                             WNDPROC proc, int doubleClicks) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | (doubleClicks == 1 ? CS_DBLCLKS : 0);
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Icon and menu ids of 0 mean none given: the icon falls back to the system's application
    // icon, which is loaded with a null instance, and the menu stays empty.
    wc.hIcon = iconId ? LoadIconA(instance, MAKEINTRESOURCEA(iconId)) : LoadIconA(nullptr, IDI_APPLICATION);
    wc.hIconSm = wc.hIcon;
    wc.lpszMenuName = menuId ? MAKEINTRESOURCEA(menuId) : nullptr;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(stockBrush));
    wc.lpszClassName = className;
    // Also gives 0 when the class name is already registered, so 0 does not mean that the class is
    // unusable.
    return RegisterClassExA(&wc) != 0 ? 1 : 0;
}

int CGsWindow::Create(const char* className, const char* title, HWND parent, UINT menuId, UINT iconId,
                      int doubleClicks) {
    CGsAppFrame* frame = CGsAppFrame::GetFrame();
    if (!frame || !frame->GetInstance()) return 0;
    // The result is ignored on purpose of reuse: a second window of the same class fails to
    // register but can still be created. It then keeps the icon, menu and double-click setting of
    // the first registration.
    RegisterClass(className, frame->GetInstance(), menuId, iconId, BLACK_BRUSH, &CGsWindow::WindowProc, doubleClicks);
    CREATESTRUCTA cs{};
    cs.x = CW_USEDEFAULT;
    cs.y = CW_USEDEFAULT;
    cs.cx = CW_USEDEFAULT;
    cs.cy = CW_USEDEFAULT;
    cs.style = WS_OVERLAPPEDWINDOW;
    cs.dwExStyle = 0;
    cs.lpszClass = className;
    cs.lpszName = title;
    cs.hwndParent = parent;
    cs.hInstance = frame->GetInstance();
    cs.lpCreateParams = this;
    // The hook for derived classes to change size, style or parent. It must run before the next
    // lines, which store the styles and create the window from the edited structure.
    PreCreateWindow(&cs);
    m_style = static_cast<DWORD>(cs.style);
    m_exStyle = cs.dwExStyle;
    // WindowProc already runs inside this call and sets m_hwnd at WM_NCCREATE, so OnCreate can use
    // the handle before the assignment here. The object is passed directly, so a changed
    // lpCreateParams in the structure has no effect.
    m_hwnd = CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx,
                             cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, this);
    return m_hwnd ? 1 : 0;
}

BOOL CGsWindow::ShowWindow(int showCmd) { return ::ShowWindow(m_hwnd, showCmd); }
BOOL CGsWindow::UpdateWindow() { return ::UpdateWindow(m_hwnd); }
// Returns the style requested at creation; later changes through SetWindowLong do not show here.
DWORD CGsWindow::GetStyle() { return m_style; }
DWORD CGsWindow::GetExStyle() { return m_exStyle; }

BOOL CGsWindow::GetWindowRect(RECT* rect) { return m_hwnd ? ::GetWindowRect(m_hwnd, rect) : FALSE; }
BOOL CGsWindow::GetClientRect(RECT* rect) { return m_hwnd ? ::GetClientRect(m_hwnd, rect) : FALSE; }

// Measures the outer window with borders and title bar, where GetClientSize measures the inside.
// Either pointer may be null, and without a window both outputs stay untouched.
int CGsWindow::GetWindowSize(int* width, int* height) {
    if (!m_hwnd) return 0;
    RECT rc{};
    ::GetWindowRect(m_hwnd, &rc);
    if (width) *width = rc.right - rc.left;
    if (height) *height = rc.bottom - rc.top;
    return 1;
}

int CGsWindow::GetClientSize(int* width, int* height) {
    if (!m_hwnd) return 0;
    RECT rc{};
    ::GetClientRect(m_hwnd, &rc);
    if (width) *width = rc.right - rc.left;
    if (height) *height = rc.bottom - rc.top;
    return 1;
}

int CGsWindow::ClientToScreenXY(int* x, int* y) {
    if (!m_hwnd) return 0;
    // A null pointer counts as coordinate 0, so one axis can be converted alone. With the client
    // area at 100, 130 on screen, x = 5 becomes 105.
    POINT p{x ? *x : 0, y ? *y : 0};
    ::ClientToScreen(m_hwnd, &p);
    if (x) *x = p.x;
    if (y) *y = p.y;
    return 1;
}

BOOL CGsWindow::ClientToScreen(POINT* point) { return m_hwnd ? ::ClientToScreen(m_hwnd, point) : FALSE; }

int CGsWindow::SetClientSize(int width, int height) {
    if (!m_hwnd) return 0;
    RECT client{}, window{};
    ::GetClientRect(m_hwnd, &client);
    // Returns before SetWindowPos when the size already fits, so in that case the window is
    // neither shown nor taken out of the topmost group.
    if (client.right - client.left == width && client.bottom - client.top == height) return 1;
    ::GetWindowRect(m_hwnd, &window);
    // Adds the frame, measured as outer minus client size, to the wanted size. An 816x639 window
    // with an 800x600 client area has 16 and 39 to add, so 1280x720 needs 1296x759.
    int w = (window.right - window.left) - (client.right - client.left) + width;
    int h = (window.bottom - window.top) - (client.bottom - client.top) + height;
    ::SetWindowPos(m_hwnd, HWND_NOTOPMOST, 0, 0, w, h, SWP_NOMOVE | SWP_SHOWWINDOW);
    return 1;
}

// Centres the other window over this one, keeping its size. If this window starts at 100 and is
// 800 wide, a 300 wide one goes to 100 + 500 / 2 = 350; a wider one gets a negative offset and
// sticks out on both sides.
void CGsWindow::CentreWindow(HWND other) {
    RECT mine{}, rc{};
    ::GetWindowRect(m_hwnd, &mine);
    ::GetWindowRect(other, &rc);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    int x = mine.left + ((mine.right - mine.left) - w) / 2;
    int y = mine.top + ((mine.bottom - mine.top) - h) / 2;
    int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // Both edge rules, in this order.
    if (x < vx) x = vx;
    if (x + w > vw) x = vw - w;
    if (y < vy) y = vy;
    if (y + h > vh) y = vh - h;
    ::MoveWindow(other, x, y, w, h, TRUE);
    // The virtual screen is the rectangle around all monitors and can contain areas that none of
    // them shows. If the moved window touches no monitor, it is centred on the primary screen
    // instead.
    if (!MonitorFromWindow(other, MONITOR_DEFAULTTONULL)) {
        x = GetSystemMetrics(SM_CXSCREEN) / 2 - w / 2;
        y = GetSystemMetrics(SM_CYSCREEN) / 2 - h / 2;
        ::MoveWindow(other, x, y, w, h, TRUE);
    }
}

int CGsWindow::GetBitsPerPixel() {
    // With a null m_hwnd this is the DC of the whole screen, so the depth can be asked before the
    // window exists. ReleaseDC must get the same handle.
    HDC dc = GetDC(m_hwnd);
    int bits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(m_hwnd, dc);
    return bits;
}

BOOL CGsWindow::SetCursorPosClient(int x, int y) {
    RECT rc{};
    ::GetClientRect(m_hwnd, &rc);
    return SetCursorPos(x + rc.left, y + rc.top);
}

// Gives the position stored by OnMouseMove, in client pixels, without asking the system. It is 0,
// 0 until the first move arrives and goes stale if an override of OnMouseMove does not call the
// base.
void CGsWindow::GetMousePos(POINT* point) {
    point->x = m_mouseX;
    point->y = m_mouseY;
}
int CGsWindow::GetMouseX() { return m_mouseX; }
int CGsWindow::GetMouseY() { return m_mouseY; }

int CGsWindow::GetScrollPos(int bar, int* min, int* max) {
    // Zeroed first, so a window without that scroll bar gives position and range 0 when
    // GetScrollInfo fails.
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_POS;
    GetScrollInfo(m_hwnd, bar, &si);
    if (min) *min = si.nMin;
    if (max) *max = si.nMax;
    return si.nPos;
}

BOOL CGsWindow::InvalidateRect(const RECT* rect, BOOL erase) { return ::InvalidateRect(m_hwnd, rect, erase); }
// Waits until the target has handled the message, whereas PostMessage only queues it and returns,
// leaving the handler to run later from the message loop.
LRESULT CGsWindow::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(m_hwnd, message, wParam, lParam);
}
BOOL CGsWindow::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // With a null m_hwnd PostMessageA posts to the calling thread's queue, and such a message
    // belongs to no window and does not reach WindowProc.
    return PostMessageA(m_hwnd, message, wParam, lParam);
}
LONG_PTR CGsWindow::SetWindowLong(int index, LONG_PTR value) { return SetWindowLongA(m_hwnd, index, value); }
LONG_PTR CGsWindow::GetWindowLong(int index) { return GetWindowLongA(m_hwnd, index); }
BOOL CGsWindow::IsIconic() { return m_hwnd ? ::IsIconic(m_hwnd) : FALSE; }
BOOL CGsWindow::IsZoomed() { return m_hwnd ? ::IsZoomed(m_hwnd) : FALSE; }
void CGsWindow::PreCreateWindow(CREATESTRUCTA*) {}

// The empty handlers from here on return 0, so an override that adds work but still wants the
// default behaviour must return 0 as well.
int CGsWindow::OnGetMinMaxInfo(GsWindowMessage*) { return 0; }
int CGsWindow::OnCreate(GsWindowMessage*) { return 0; }
int CGsWindow::OnNcCreate(GsWindowMessage*) { return 0; }
int CGsWindow::OnDestroy(GsWindowMessage*) {
    // Ends the thread's message loop when the window is destroyed. A derived window that may close
    // while the program goes on must override this handler.
    PostQuitMessage(0);
    return 1;
}
int CGsWindow::OnNcDestroy(GsWindowMessage*) { return 0; }
int CGsWindow::OnPaint(GsWindowMessage*) { return 0; }
// Returning 0 lets the default procedure destroy the window, which leads to OnDestroy and the quit
// message. An override that returns 1 keeps the window open.
int CGsWindow::OnClose(GsWindowMessage*) { return 0; }
int CGsWindow::OnCommand(GsWindowMessage*) { return 0; }
int CGsWindow::OnActivate(GsWindowMessage*) { return 0; }
int CGsWindow::OnNcActivate(GsWindowMessage*) { return 0; }
int CGsWindow::OnActivateApp(GsWindowMessage*) { return 0; }
int CGsWindow::OnMdiActivate(GsWindowMessage*) { return 0; }
int CGsWindow::OnHScroll(GsWindowMessage*) { return 0; }
int CGsWindow::OnVScroll(GsWindowMessage*) { return 0; }
int CGsWindow::OnDevModeChange(GsWindowMessage*) { return 0; }
int CGsWindow::OnDisplayChange(GsWindowMessage*) { return 0; }
int CGsWindow::OnEnterMenuLoop(GsWindowMessage*) { return 0; }
int CGsWindow::OnExitMenuLoop(GsWindowMessage*) { return 0; }
int CGsWindow::OnSysCommand(GsWindowMessage*) { return 0; }
int CGsWindow::OnEraseBkgnd(GsWindowMessage*) { return 0; }
int CGsWindow::OnMouseWheel(GsWindowMessage*) { return 0; }
int CGsWindow::OnKeyDown(GsWindowMessage*) { return 0; }
int CGsWindow::OnKeyUp(GsWindowMessage*) { return 0; }
int CGsWindow::OnLButtonUp(GsWindowMessage*) { return 0; }
int CGsWindow::OnRButtonUp(GsWindowMessage*) { return 0; }
int CGsWindow::OnMButtonUp(GsWindowMessage*) { return 0; }
int CGsWindow::OnLButtonDown(GsWindowMessage*) { return 0; }
int CGsWindow::OnRButtonDown(GsWindowMessage*) { return 0; }
int CGsWindow::OnMButtonDown(GsWindowMessage*) { return 0; }
int CGsWindow::OnLButtonDblClk(GsWindowMessage*) { return 0; }
int CGsWindow::OnRButtonDblClk(GsWindowMessage*) { return 0; }
int CGsWindow::OnUnused64(GsWindowMessage*) { return 0; }
int CGsWindow::OnUnused65(GsWindowMessage*) { return 0; }
int CGsWindow::OnMove(GsWindowMessage*) { return 0; }
int CGsWindow::OnSize(GsWindowMessage*) { return 0; }
int CGsWindow::OnNcHitTest(GsWindowMessage*) { return 0; }

// The pointer position is kept signed: a captured drag above or left of the
// window reads negative, not about 65,535.
int CGsWindow::OnMouseMove(GsWindowMessage* msg) {
    m_mouseX = GET_X_LPARAM(msg->lParam);
    m_mouseY = GET_Y_LPARAM(msg->lParam);
    // Storing the position does not claim the message, so the default procedure still sees it.
    return 0;
}

int CGsWindow::OnSetCursor(GsWindowMessage*) { return 0; }
int CGsWindow::OnSetFocus(GsWindowMessage*) { return 0; }
int CGsWindow::OnKillFocus(GsWindowMessage*) { return 0; }
int CGsWindow::OnParentNotify(GsWindowMessage*) { return 0; }
int CGsWindow::OnDropFiles(GsWindowMessage*) { return 0; }
int CGsWindow::OnMciNotify(GsWindowMessage*) { return 0; }
int CGsWindow::OnUserMessage(GsWindowMessage*) { return 0; }
int CGsWindow::OnQueryEndSession(GsWindowMessage*) { return 0; }
int CGsWindow::OnEndSession(GsWindowMessage*) { return 0; }
int CGsWindow::OnCopyData(GsWindowMessage*) { return 0; }

LRESULT CGsWindow::DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK CGsWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CGsWindow* window = nullptr;
    // The nonzero test matters because 0 is WM_NULL, which would otherwise count as a wheel turn
    // while g_gsWheelMessage is 0. A match is renamed to WM_MOUSEWHEEL, so OnMessage needs only
    // one case.
    if (g_gsWheelMessage != 0 && message == g_gsWheelMessage) {
        message = WM_MOUSEWHEEL;
        window = reinterpret_cast<CGsWindow*>(GetWindowLongA(hwnd, GWL_USERDATA));
    } else if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        window = static_cast<CGsWindow*>(cs->lpCreateParams);
        if (window) {
            // Must come before SetWindowLong, which works on m_hwnd. From here on the window holds
            // a plain pointer to the object, so the object has to outlive the window.
            window->m_hwnd = hwnd;
            window->SetWindowLong(GWL_USERDATA, reinterpret_cast<LONG_PTR>(window));
        }
    } else {
        window = reinterpret_cast<CGsWindow*>(GetWindowLongA(hwnd, GWL_USERDATA));
    }
    // Some messages, such as WM_GETMINMAXINFO, can arrive before WM_NCCREATE, while no object is
    // stored yet. They get the default handling and reach no virtual handler.
    if (!window) return DefWindowProcA(hwnd, message, wParam, lParam);
    GsWindowMessage msg{window, hwnd, message, wParam, lParam, 0};
    return window->Dispatch(&msg);
}

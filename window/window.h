// The window framework: a window object whose virtual operations are the
// message handlers. One window procedure finds the object behind a handle,
// wraps the message into a GsWindowMessage and calls the object's message
// switch, which calls the handler slot for that message. A handler returns
// non-zero when it handled the message (the record's result goes back),
// otherwise DefWindowProcA runs.
#pragma once

#include "win32/window.h"

// Root of windows, dialogs and the framework's small objects.
class CGsWindowBase {
public:
    // Virtual so that code holding just a CGsWindowBase pointer can delete a window or dialog and
    // reach the derived destructor.
    virtual ~CGsWindowBase() = default;
};

// The record handed to every window and dialog handler.
struct GsWindowMessage {
    // Typed as the root class because dialogs share this record; a handler needs a downcast to
    // reach CGsWindow members.
    CGsWindowBase* object;
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Goes back to Windows when the handler returns non-zero; after a zero return DefWindowProcA
    // runs instead, so a value stored here does not count as the answer.
    LRESULT result;  // initially 0
};

// Slot numbers follow declaration order, so inserting, removing or moving a virtual shifts every
// later slot; all code using the class must then be rebuilt. A handler's int only says handled or
// not, while the message's answer travels in the record's result.
class CGsWindow : public CGsWindowBase {
public:
    CGsWindow();
    // slot 0: the window handle is not destroyed here.
    ~CGsWindow() override;
    virtual int Initialize();                        // 1
    virtual int OnIdle();                            // 2
    virtual LRESULT Dispatch(GsWindowMessage* msg);  // 3
    virtual int OnMessage(GsWindowMessage* msg);     // 4
    virtual int Create(const char* className, const char* title, HWND parent, UINT menuId, UINT iconId,
                       int doubleClicks);  // 5
    virtual int RegisterClass(const char* className, HINSTANCE instance, UINT menuId, UINT iconId, int stockBrush,
                              WNDPROC proc, int doubleClicks);                // 6
    virtual BOOL ShowWindow(int showCmd);                                     // 7
    virtual BOOL UpdateWindow();                                              // 8
    virtual DWORD GetStyle();                                                 // 9
    virtual DWORD GetExStyle();                                               // 10
    virtual BOOL GetWindowRect(RECT* rect);                                   // 11
    virtual BOOL GetClientRect(RECT* rect);                                   // 12
    virtual int GetWindowSize(int* width, int* height);                       // 13
    virtual int GetClientSize(int* width, int* height);                       // 14
    virtual int ClientToScreenXY(int* x, int* y);                             // 15
    virtual BOOL ClientToScreen(POINT* point);                                // 16
    virtual int SetClientSize(int width, int height);                         // 17
    virtual void CentreWindow(HWND other);                                    // 18
    virtual int GetBitsPerPixel();                                            // 19
    virtual BOOL SetCursorPosClient(int x, int y);                            // 20
    virtual void GetMousePos(POINT* point);                                   // 21
    virtual int GetMouseX();                                                  // 22
    virtual int GetMouseY();                                                  // 23
    virtual int GetScrollPos(int bar, int* min, int* max);                    // 24
    virtual BOOL InvalidateRect(const RECT* rect, BOOL erase);                // 25
    // Win32 SendMessage waits for the receiver's answer, whereas PostMessage queues and returns at
    // once, so data behind a posted pointer must outlive the caller's stack frame.
    virtual LRESULT SendMessage(UINT message, WPARAM wParam, LPARAM lParam);  // 26
    virtual BOOL PostMessage(UINT message, WPARAM wParam, LPARAM lParam);     // 27
    virtual LONG_PTR SetWindowLong(int index, LONG_PTR value);                // 28
    virtual LONG_PTR GetWindowLong(int index);                                // 29
    virtual BOOL IsIconic();                                                  // 30
    virtual BOOL IsZoomed();                                                  // 31
    // The structure is passed non-const, so an override can change the creation parameters in
    // place.
    virtual void PreCreateWindow(CREATESTRUCTA* cs);                          // 32
    // Handlers, slots 33-79.
    virtual int OnGetMinMaxInfo(GsWindowMessage* msg);    // 33
    virtual int OnCreate(GsWindowMessage* msg);           // 34
    // WM_NCCREATE needs a TRUE answer. As result starts at 0, an override that returns 1 without
    // setting result to 1 makes window creation fail. WM_CREATE differs: there 0 lets creation
    // continue and -1 aborts it.
    virtual int OnNcCreate(GsWindowMessage* msg);         // 35
    // PostQuitMessage ends the thread's message loop, so a secondary window whose closing must not
    // end the program needs an override.
    virtual int OnDestroy(GsWindowMessage* msg);          // 36: PostQuitMessage(0), handled
    virtual int OnNcDestroy(GsWindowMessage* msg);        // 37
    // An override that returns non-zero must validate the update region, normally with BeginPaint
    // and EndPaint, or Windows keeps generating WM_PAINT.
    virtual int OnPaint(GsWindowMessage* msg);            // 38
    // The default processing of WM_CLOSE destroys the window; returning non-zero without calling
    // DestroyWindow keeps it open.
    virtual int OnClose(GsWindowMessage* msg);            // 39
    virtual int OnCommand(GsWindowMessage* msg);          // 40
    virtual int OnActivate(GsWindowMessage* msg);         // 41
    virtual int OnNcActivate(GsWindowMessage* msg);       // 42
    virtual int OnActivateApp(GsWindowMessage* msg);      // 43
    virtual int OnMdiActivate(GsWindowMessage* msg);      // 44
    virtual int OnHScroll(GsWindowMessage* msg);          // 45
    virtual int OnVScroll(GsWindowMessage* msg);          // 46
    virtual int OnDevModeChange(GsWindowMessage* msg);    // 47
    virtual int OnDisplayChange(GsWindowMessage* msg);    // 48
    virtual int OnEnterMenuLoop(GsWindowMessage* msg);    // 49
    virtual int OnExitMenuLoop(GsWindowMessage* msg);     // 50
    // Windows uses the low four bits of wParam internally, so mask before comparing: 0xF012 &
    // 0xFFF0 gives 0xF010, SC_MOVE.
    virtual int OnSysCommand(GsWindowMessage* msg);       // 51
    virtual int OnEraseBkgnd(GsWindowMessage* msg);       // 52
    // The position in lParam is in screen pixels, unlike that of the button and move messages,
    // which use client pixels.
    virtual int OnMouseWheel(GsWindowMessage* msg);       // 53
    virtual int OnKeyDown(GsWindowMessage* msg);          // 54
    virtual int OnKeyUp(GsWindowMessage* msg);            // 55
    virtual int OnLButtonUp(GsWindowMessage* msg);        // 56
    virtual int OnRButtonUp(GsWindowMessage* msg);        // 57
    virtual int OnMButtonUp(GsWindowMessage* msg);        // 58
    virtual int OnLButtonDown(GsWindowMessage* msg);      // 59
    virtual int OnRButtonDown(GsWindowMessage* msg);      // 60
    virtual int OnMButtonDown(GsWindowMessage* msg);      // 61
    // Windows sends double-click messages only to classes registered with CS_DBLCLKS. The sequence
    // is down, up, double-click, up, so the second press does not arrive as OnLButtonDown.
    virtual int OnLButtonDblClk(GsWindowMessage* msg);    // 62
    virtual int OnRButtonDblClk(GsWindowMessage* msg);    // 63
    virtual int OnUnused64(GsWindowMessage* msg);         // 64: no message reaches it
    virtual int OnUnused65(GsWindowMessage* msg);         // 65: no message reaches it
    virtual int OnMove(GsWindowMessage* msg);             // 66
    virtual int OnSize(GsWindowMessage* msg);             // 67
    virtual int OnNcHitTest(GsWindowMessage* msg);        // 68
    // An override that skips this version must store the position itself, or m_mouseX and m_mouseY
    // go stale.
    virtual int OnMouseMove(GsWindowMessage* msg);        // 69: stores the pointer, returns 0
    virtual int OnSetCursor(GsWindowMessage* msg);        // 70
    virtual int OnSetFocus(GsWindowMessage* msg);         // 71
    virtual int OnKillFocus(GsWindowMessage* msg);        // 72
    virtual int OnParentNotify(GsWindowMessage* msg);     // 73
    virtual int OnDropFiles(GsWindowMessage* msg);        // 74
    virtual int OnMciNotify(GsWindowMessage* msg);        // 75
    // WM_USER is 0x0400, so WM_USER + 5 (0x0405) arrives here, while WM_APP (0x8000) lies just
    // past the range.
    virtual int OnUserMessage(GsWindowMessage* msg);      // 76: WM_USER ... 0x7FFF
    // A result of 0 refuses the end of the session, so an override that returns non-zero must set
    // result to 1 to agree.
    virtual int OnQueryEndSession(GsWindowMessage* msg);  // 77
    virtual int OnEndSession(GsWindowMessage* msg);       // 78
    // The COPYDATASTRUCT behind lParam and its data are valid only during the call; copy whatever
    // is needed later.
    virtual int OnCopyData(GsWindowMessage* msg);         // 79
    virtual LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);  // 80

    // The one window procedure of framework windows.
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND GetHandle() const { return m_hwnd; }

protected:
    // Deleting the object leaves this window alive, so destroying the window is a separate step.
    HWND m_hwnd;
    DWORD m_style;
    DWORD m_exStyle;
    int m_mouseX;  // last pointer position, client pixels
    int m_mouseY;
};

// Modal dialogs of the window framework: a dialog object whose virtual
// operations are its message handlers, the process-wide list of open modal
// dialogs, and the paint scope of WM_PAINT.
#pragma once

#include <vector>

#include "window/window.h"
#include "win32/dialog.h"

class CGsDialog : public CGsWindowBase {
public:
    CGsDialog();
    ~CGsDialog() override;                                  // 0
    virtual INT_PTR DoModal(HWND parent, UINT templateId);  // 1
    virtual int Slot2();                                    // 2: returns 1
    virtual int OnGetMinMaxInfo(GsWindowMessage* msg);      // 3
    virtual int OnInitDialog(GsWindowMessage* msg);         // 4
    virtual int OnSysCommand(GsWindowMessage* msg);         // 5
    virtual int OnCancel();                                 // 6
    virtual int OnCommand(GsWindowMessage* msg);            // 7
    virtual int OnActivate(GsWindowMessage* msg);           // 8
    virtual int OnNcActivate(GsWindowMessage* msg);         // 9
    virtual int OnActivateApp(GsWindowMessage* msg);        // 10
    virtual int OnPaint(GsWindowMessage* msg);              // 11
    virtual int OnSize(GsWindowMessage* msg);               // 12
    virtual int OnEraseBkgnd(GsWindowMessage* msg);         // 13
    virtual int OnMouseMove(GsWindowMessage* msg);          // 14
    virtual int OnVScroll(GsWindowMessage* msg);            // 15
    virtual int OnHScroll(GsWindowMessage* msg);            // 16
    virtual int OnNotify(GsWindowMessage* msg);             // 17
    virtual int OnDropFiles(GsWindowMessage* msg);          // 18
    virtual int OnDestroy(GsWindowMessage* msg);            // 19
    virtual int OnNcDestroy(GsWindowMessage* msg);          // 20
    virtual int OnSetCursor(GsWindowMessage* msg);          // 21
    virtual int OnCtlColorBtn(GsWindowMessage* msg);        // 22
    virtual int OnCtlColorStatic(GsWindowMessage* msg);     // 23
    virtual int OnCtlColorEdit(GsWindowMessage* msg);       // 24
    virtual int OnUserMessage(GsWindowMessage* msg);        // 25: WM_USER ... 0x7FFF
    virtual int OnCopyData(GsWindowMessage* msg);           // 26
    virtual int OnMessage(GsWindowMessage* msg);            // 27

    // The one dialog procedure of framework dialogs.
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND GetHandle() const { return m_hwnd; }
    HWND GetParent() const { return m_parent; }
    void Bind(HWND hwnd) { m_hwnd = hwnd; }  // by the WM_INITDIALOG handler

protected:
    HWND m_hwnd;  // bound by the dialog's WM_INITDIALOG handler
    HWND m_parent;
};

// Adds modal running.
class CGsDialogSync : public CGsDialog {
public:
    INT_PTR DoModal(HWND parent, UINT templateId) override;
};

// The process-wide list of open modal dialogs.
class CGsDialogList {
public:
    CGsDialogList();
    ~CGsDialogList();
    // The dialog's index: an existing registration keeps its cell; otherwise
    // the first empty cell or a new one; the dialog becomes the newest.
    int Add(CGsDialog* dialog);
    // Empties every cell that holds the dialog.
    void Remove(CGsDialog* dialog);
    CGsDialog* Find(HWND hwnd) const;
    CGsDialog* Newest() const;
    // Offers the message to IsDialogMessageA of every registered dialog.
    bool IsDialogMessage(MSG* msg) const;
    int CellCount() const { return static_cast<int>(m_cells.size()); }

    static CGsDialogList& Get();
    static bool Alive();

private:
    std::vector<CGsDialog*> m_cells;
    int m_newest;
};

// The scope of WM_PAINT: BeginPaint on entry, EndPaint on exit.
class CGsPaintDC : public CGsWindowBase {
public:
    explicit CGsPaintDC(HWND hwnd);
    ~CGsPaintDC() override;
    HDC GetDC() const { return m_dc; }

private:
    PAINTSTRUCT m_paint;
    HDC m_dc;
    HWND m_hwnd;
};

/*
 * Runs modal dialogs as objects by routing one shared dialog procedure to virtual message
 * handlers. DoModal registers the object in a process-wide list before the system makes the
 * window, so DialogProc can reach it by handle once bound, or as the newest registration until
 * then. A handler's nonzero return claims the message and hands back its result field.
 * Registrations end at WM_NCDESTROY, after the modal call and in the destructor, and a separate
 * flag tells whether the list exists.
 */
#include "window/dialog.h"

#include "window/app_frame.h"

namespace {
// Kept outside the list because a plain bool can be read before the list is first made and after
// static destruction has ended it.
bool g_dialogListAlive = false;
}

// --- CGsDialog ----------------------------------------------------------------

CGsDialog::CGsDialog() : m_hwnd(nullptr), m_parent(nullptr) {}
CGsDialog::~CGsDialog() {
    // Alive comes first: Get would otherwise build the list just to remove nothing, or return an
    // already destroyed one during process exit.
    if (CGsDialogList::Alive()) CGsDialogList::Get().Remove(this);
}

INT_PTR CGsDialog::DoModal(HWND, UINT) { return 0; }
int CGsDialog::Slot2() { return 1; }
int CGsDialog::OnGetMinMaxInfo(GsWindowMessage*) { return 0; }
int CGsDialog::OnInitDialog(GsWindowMessage*) { return 0; }

int CGsDialog::OnSysCommand(GsWindowMessage* msg) {
    if (msg->wParam == SC_CLOSE) {
        // OnCancel is virtual, so a derived dialog decides there what closing means and needs no
        // override of this handler.
        OnCancel();
        return 1;
    }
    return 0;
}

int CGsDialog::OnCancel() {
    // EndDialog only marks the dialog as finished; the window goes after the current handler
    // returns, and 0 becomes the value of DialogBoxParamA.
    EndDialog(m_hwnd, 0);
    return 1;
}

int CGsDialog::OnCommand(GsWindowMessage*) { return 0; }
int CGsDialog::OnActivate(GsWindowMessage*) { return 0; }
int CGsDialog::OnNcActivate(GsWindowMessage*) { return 0; }
int CGsDialog::OnActivateApp(GsWindowMessage*) { return 0; }
int CGsDialog::OnPaint(GsWindowMessage*) { return 0; }
int CGsDialog::OnSize(GsWindowMessage*) { return 0; }
int CGsDialog::OnEraseBkgnd(GsWindowMessage*) { return 0; }
int CGsDialog::OnMouseMove(GsWindowMessage*) { return 0; }
int CGsDialog::OnVScroll(GsWindowMessage*) { return 0; }
int CGsDialog::OnHScroll(GsWindowMessage*) { return 0; }
int CGsDialog::OnNotify(GsWindowMessage*) { return 0; }
int CGsDialog::OnDropFiles(GsWindowMessage*) { return 0; }
int CGsDialog::OnDestroy(GsWindowMessage*) { return 0; }

// Clearing the handle keeps Find from matching this object if the system reuses the value for
// another window. DoModal removes the dialog again later, which finds no cell and does nothing.
int CGsDialog::OnNcDestroy(GsWindowMessage*) {
    m_hwnd = nullptr;
    m_parent = nullptr;
    if (CGsDialogList::Alive()) CGsDialogList::Get().Remove(this);
    return 0;
}

int CGsDialog::OnSetCursor(GsWindowMessage*) { return 0; }
int CGsDialog::OnCtlColorBtn(GsWindowMessage*) { return 0; }
int CGsDialog::OnCtlColorStatic(GsWindowMessage*) { return 0; }
int CGsDialog::OnCtlColorEdit(GsWindowMessage*) { return 0; }
int CGsDialog::OnUserMessage(GsWindowMessage*) { return 0; }
int CGsDialog::OnCopyData(GsWindowMessage*) { return 0; }

int CGsDialog::OnMessage(GsWindowMessage* msg) {
    UINT m = msg->message;
    // Tested before the switch because a whole range, 0x400 to 0x7FFF, goes to one handler.
    if (m >= WM_USER && m <= 0x7FFF) return OnUserMessage(msg);
    switch (m) {
        case WM_DESTROY:
            return OnDestroy(msg);
        case WM_SIZE:
            return OnSize(msg);
        case WM_ACTIVATE:
            return OnActivate(msg);
        case WM_PAINT:
            return OnPaint(msg);
        case WM_ERASEBKGND:
            return OnEraseBkgnd(msg);
        case WM_ACTIVATEAPP:
            return OnActivateApp(msg);
        case WM_SETCURSOR:
            return OnSetCursor(msg);
        case WM_GETMINMAXINFO:
            return OnGetMinMaxInfo(msg);
        case WM_COPYDATA:
            return OnCopyData(msg);
        case WM_NOTIFY:
            return OnNotify(msg);
        case WM_NCDESTROY:
            return OnNcDestroy(msg);
        case WM_NCACTIVATE:
            return OnNcActivate(msg);
        case WM_INITDIALOG:
            return OnInitDialog(msg);
        case WM_COMMAND:
            return OnCommand(msg);
        case WM_SYSCOMMAND:
            return OnSysCommand(msg);
        case WM_HSCROLL:
            return OnHScroll(msg);
        case WM_VSCROLL:
            return OnVScroll(msg);
        case WM_CTLCOLOREDIT:
            return OnCtlColorEdit(msg);
        case WM_CTLCOLORBTN:
            return OnCtlColorBtn(msg);
        case WM_CTLCOLORSTATIC:
            return OnCtlColorStatic(msg);
        case WM_MOUSEMOVE:
            return OnMouseMove(msg);
        case WM_DROPFILES:
            return OnDropFiles(msg);
        default:
            msg->result = 0;
            return 0;
    }
}

INT_PTR CALLBACK CGsDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!CGsAppFrame::GetFrame() || !CGsDialogList::Alive()) return 0;
    CGsDialogList& list = CGsDialogList::Get();
    if (CGsDialog* d = list.Find(hwnd)) {
        // The record lives on this stack frame, so a handler must not keep its address. The result
        // starts at 0: a handler that claims a message without setting it still returns 0 to the
        // dialog manager.
        GsWindowMessage msg{d, hwnd, message, wParam, lParam, 0};
        if (d->OnMessage(&msg)) return msg.result;
    }
    // Messages before the dialog has bound its handle (WM_SETFONT,
    // WM_INITDIALOG) reach the dialog being opened.
    if (CGsDialog* d = list.Newest()) {
        GsWindowMessage msg{d, hwnd, message, wParam, lParam, 0};
        if (d->OnMessage(&msg)) return msg.result;
    }
    return 0;
}

// A dialog that cannot be made gives 0 (DialogBoxParamA never returns -1 here).
INT_PTR CGsDialogSync::DoModal(HWND parent, UINT templateId) {
    CGsAppFrame* frame = CGsAppFrame::GetFrame();
    if (!frame || !frame->GetInstance()) return 0;
    // Must precede DialogBoxParamA, which sends messages before it returns. On first use this also
    // creates the list, without which DialogProc would ignore them.
    CGsDialogList::Get().Add(this);
    m_parent = parent;
    INT_PTR result =
        DialogBoxParamA(frame->GetInstance(), MAKEINTRESOURCEA(templateId), parent, &CGsDialog::DialogProc, 0);
    // Covers a failed creation too, where no WM_NCDESTROY arrives to remove the dialog.
    CGsDialogList::Get().Remove(this);
    return result < 0 ? 0 : result;
}

// --- CGsDialogList ---------------------------------------------------------------

CGsDialogList::CGsDialogList() : m_newest(-1) { g_dialogListAlive = true; }
CGsDialogList::~CGsDialogList() {
    m_cells.clear();
    g_dialogListAlive = false;
}

CGsDialogList& CGsDialogList::Get() {
    static CGsDialogList list;
    return list;
}

bool CGsDialogList::Alive() { return g_dialogListAlive; }

// The search for the dialog runs over the whole list before any hole is filled, or a dialog behind
// a hole would get a second cell. With cells A, null, B, adding C returns 1 and adding D then
// returns 3; adding A again returns 0 and leaves m_newest as it was.
int CGsDialogList::Add(CGsDialog* dialog) {
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (m_cells[i] == dialog) return static_cast<int>(i);
    }
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (!m_cells[i]) {
            m_cells[i] = dialog;
            m_newest = static_cast<int>(i);
            return m_newest;
        }
    }
    m_cells.push_back(dialog);
    m_newest = static_cast<int>(m_cells.size()) - 1;
    return m_newest;
}

// Cells are emptied, not erased, so the indices of the others hold. If the newest dialog goes,
// Newest gives null until another dialog is added, even while older ones are open.
void CGsDialogList::Remove(CGsDialog* dialog) {
    for (CGsDialog*& c : m_cells) {
        if (c == dialog) c = nullptr;
    }
}

CGsDialog* CGsDialogList::Find(HWND hwnd) const {
    // Dialogs not yet bound have a null handle, so a null argument would match one of them.
    if (!hwnd) return nullptr;
    for (CGsDialog* c : m_cells) {
        if (c && c->GetHandle() == hwnd) return c;
    }
    return nullptr;
}

CGsDialog* CGsDialogList::Newest() const {
    if (m_newest < 0 || m_newest >= static_cast<int>(m_cells.size())) return nullptr;
    return m_cells[static_cast<size_t>(m_newest)];
}

// IsDialogMessageA dispatches what it takes, so after true the caller must not translate or
// dispatch the message again.
bool CGsDialogList::IsDialogMessage(MSG* msg) const {
    bool taken = false;
    // A copy: a dialog may open or close another while it handles the message.
    std::vector<CGsDialog*> cells = m_cells;
    for (CGsDialog* c : cells) {
        if (c && c->GetHandle() && IsDialogMessageA(c->GetHandle(), msg)) taken = true;
    }
    return taken;
}

// --- CGsPaintDC ------------------------------------------------------------------

CGsPaintDC::CGsPaintDC(HWND hwnd) : m_paint{}, m_dc(nullptr), m_hwnd(hwnd) { m_dc = BeginPaint(hwnd, &m_paint); }

CGsPaintDC::~CGsPaintDC() {
    // A null DC means BeginPaint failed and there is no paint to end.
    if (m_dc) EndPaint(m_hwnd, &m_paint);
}

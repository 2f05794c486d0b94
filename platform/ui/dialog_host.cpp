// The in-window dialog host: modal dialogs made from the resource module's
// templates, with handles for the dialog and each control, the dialog keys
// (Enter, Escape, Tab), the control texts, and the nested modal loop, which
// the fake's oracle or the ImGui view drives. A dialog that cannot be shown
// returns 0, never -1.
#include "ui/dialog_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/cp932.h"
#include "core/window_backend.h"
#include "gs/platform_ext.h"

namespace gs::ui {

namespace {

constexpr int kTitleBar = 28;  // game pixels above the template's client area

bool IsButton(const HostControl& c) { return c.def.kind == GS_CONTROL_BUTTON; }
bool IsEdit(const HostControl& c) { return c.def.kind == GS_CONTROL_EDIT; }
// Statics, groups and icons are passed over. A read-only edit still takes the focus, though
// SetFocusIndex leaves text input off for it.
bool TakesFocus(const HostControl& c) {
    if (c.def.flags & GS_CONTROL_NOTAB) return false;
    return IsButton(c) || IsEdit(c);
}

// The procedure runs synchronously and may end the dialog or open another one before this returns,
// so callers look at `ended` afterwards.
LRESULT Send(HostDialog& d, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!d.proc) return 0;
    return d.proc(&d.handle, message, wParam, lParam);
}

// The id travels in the low word and the notification code in the high word; the id is cut to 16
// bits, so -1 arrives as 0xFFFF.
void Command(HostDialog& d, int id, int code, HWND control) {
    Send(d, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)), reinterpret_cast<LPARAM>(control));
}

// The desktop rectangle of the owner's client area (the main window's).
RECT OwnerArea(HWND parent) {
    // This size is used when neither the parent nor the main window gives a rectangle.
    RECT area{0, 0, 1280, 720};
    HWND main = gs::win::MainWindow();
    HWND owner = gs::win::Valid(parent) ? parent : main;
    if (owner) GetWindowRect(owner, &area);
    return area;
}

// Control rectangles derive from the dialog's corner and scale, so this must run again whenever
// the dialog's rectangle changes. At scale 1.5 a control at y 10 starts (28 + 10) * 1.5 = 57
// pixels below the dialog's top.
void PlaceControls(HostDialog& d) {
    for (auto& c : d.controls) {
        c->rect.left = d.rect.left + static_cast<LONG>(c->def.x * d.scale);
        c->rect.top = d.rect.top + static_cast<LONG>((kTitleBar + c->def.y) * d.scale);
        c->rect.right = c->rect.left + static_cast<LONG>(c->def.width * d.scale);
        c->rect.bottom = c->rect.top + static_cast<LONG>(c->def.height * d.scale);
    }
}

// Keeps the dialog inside the owner's client area (it is drawn there).
void Clamp(HostDialog& d) {
    RECT area = OwnerArea(d.parent);
    LONG w = d.rect.right - d.rect.left, h = d.rect.bottom - d.rect.top;
    // The outer max wins when the dialog is larger than the area, keeping its top left corner and
    // title bar in view. In an area 1280 wide, a dialog 400 wide asked to go to 1000 lands at 880.
    LONG x = std::max(area.left, std::min(d.rect.left, area.right - w));
    LONG y = std::max(area.top, std::min(d.rect.top, area.bottom - h));
    d.rect = {x, y, x + w, y + h};
    PlaceControls(d);
}

void InitHandle(HWND__* h, HWND parent) {
    h->magic = kItemMagic;
    h->parent = parent;
    h->visible = true;
}

// Set by CloseAll and cleared in RunModal when the last open dialog has gone, so every nested loop
// sees it while unwinding.
bool g_closing = false;

}  // namespace

// The pointers refer to dialogs living on RunModal's stack. RunModal adds its own and takes it out
// before returning, so a pointer must not be kept beyond that.
std::vector<HostDialog*>& OpenDialogs() {
    static std::vector<HostDialog*> open;
    return open;
}

// Handles are compared by address and not read, so a null, foreign or outdated handle simply finds
// nothing.
HostDialog* DialogOf(HWND hwnd) {
    for (HostDialog* d : OpenDialogs()) {
        if (&d->handle == hwnd) return d;
    }
    return nullptr;
}

HostControl* ControlOf(HWND hwnd, HostDialog** owner) {
    for (HostDialog* d : OpenDialogs()) {
        for (auto& c : d->controls) {
            if (&c->handle == hwnd) {
                if (owner) *owner = d;
                return c.get();
            }
        }
    }
    return nullptr;
}

// The id -1 matches no control, since several controls may carry it. With duplicate ids the first
// control wins.
HostControl* Control(HostDialog& d, int id) {
    for (auto& c : d.controls) {
        if (c->def.id == id && id != -1) return c.get();
    }
    return nullptr;
}

HostControl* Focused(HostDialog& d) {
    if (d.focus < 0 || d.focus >= static_cast<int>(d.controls.size())) return nullptr;
    return d.controls[static_cast<size_t>(d.focus)].get();
}

// The index is not checked here: Focused turns one out of range, such as -1, into null, which
// switches text input off.
void SetFocusIndex(HostDialog& d, int index) {
    d.focus = index;
    HostControl* c = Focused(d);
    // Text input (and the input method) only while an edit has focus.
    bool typing = c && IsEdit(*c) && !(c->def.flags & GS_CONTROL_READONLY);
    gs::win::CurrentBackend()->TextInput(typing);
}

// The command goes out even when no control has this id, with a null control handle.
void Press(HostDialog& d, int id) {
    HostControl* c = Control(d, id);
    Command(d, id, BN_CLICKED, c ? &c->handle : nullptr);
}

// A focused button beats the default one; with an edit focused, the first button flagged as
// default is pressed. Without either, the procedure still gets IDOK.
void PressEnter(HostDialog& d) {
    HostControl* f = Focused(d);
    if (f && IsButton(*f)) {
        Press(d, f->def.id);
        return;
    }
    for (auto& c : d.controls) {
        if (IsButton(*c) && (c->def.flags & GS_CONTROL_DEFAULT)) {
            Press(d, c->def.id);
            return;
        }
    }
    Command(d, IDOK, BN_CLICKED, nullptr);
}

void PressEscape(HostDialog& d) { Command(d, IDCANCEL, BN_CLICKED, nullptr); }

void TitleClose(HostDialog& d) { Send(d, WM_SYSCOMMAND, SC_CLOSE, 0); }

void MoveFocus(HostDialog& d, bool backward) {
    int n = static_cast<int>(d.controls.size());
    for (int step = 1; step <= n; ++step) {
        // Without a focus, forward starts from -1 and backward from 0, so the first step reaches
        // control 0 or the last one. With 5 controls and focus 0, Shift+Tab gives -1, which wraps
        // to 4. Step n comes back to the starting control, so a lone focusable control keeps the
        // focus.
        int i = ((d.focus < 0 ? (backward ? 0 : -1) : d.focus) + (backward ? -step : step)) % n;
        if (i < 0) i += n;
        if (TakesFocus(*d.controls[static_cast<size_t>(i)])) {
            SetFocusIndex(d, i);
            return;
        }
    }
}

void UserEdit(HostDialog& d, int id, const std::string& cp932) {
    HostControl* c = Control(d, id);
    if (!c || !IsEdit(*c) || (c->def.flags & GS_CONTROL_READONLY)) return;
    // Stored before the notification, so a handler that reads the control sees the new text.
    c->text = cp932;
    Command(d, id, EN_CHANGE, &c->handle);
}

bool DialogKey(HostDialog& d, int vk, bool shift) {
    switch (vk) {
        case VK_RETURN:
            PressEnter(d);
            return true;
        case VK_ESCAPE:
            PressEscape(d);
            return true;
        case VK_TAB:
            MoveFocus(d, shift);
            return true;
        case VK_SPACE: {
            HostControl* f = Focused(d);
            // Returning false leaves the space to be typed when an edit has the focus.
            if (!f || !IsButton(*f)) return false;
            Press(d, f->def.id);
            return true;
        }
        default:
            return false;
    }
}

std::string TextsUtf8(const HostDialog& d, bool withCaption) {
    std::string out = withCaption ? gs::win::ToUtf8(d.caption.c_str()) : std::string();
    for (const auto& c : d.controls) {
        int kind = c->def.kind;
        if ((kind != GS_CONTROL_STATIC && kind != GS_CONTROL_EDIT) || c->text.empty()) continue;
        // The separator depends on earlier output, so an empty caption or control leaves no blank
        // line.
        if (!out.empty()) out += "\n";
        out += gs::win::ToUtf8(c->text.c_str());
    }
    return out;
}

void WriteToStderr(const HostDialog& d) {
    std::string text = TextsUtf8(d, true);
    std::fprintf(stderr, "%s\n", text.c_str());
}

void CloseAll() { g_closing = true; }

std::string Cp932Text(const char* utf8) {
    std::string out;
    // Text that does not convert is passed on in its UTF-8 form rather than lost.
    return GsUtf8ToCp932(utf8, &out) ? out : std::string(utf8);
}

// Checks whether the dialog can be shown, builds it on the stack, registers it, sends
// WM_INITDIALOG, lets a driver run it, then sends the destroy messages and unregisters it. Nested
// dialogs are nested calls of this function, so the handles given out are good only until it
// returns.
INT_PTR RunModal(const GsDialogResource& res, HWND parent, DLGPROC proc, LPARAM param) {
    if (!proc) return 0;
    HWND main = gs::win::MainWindow();
    bool fake = gs::win::CurrentBackend() == gs::win::FakeWindowBackend();
    // During the quit a signal asked for, a dialog is not shown: it ends as
    // its title bar's close ends it, its texts on stderr.
    const bool quitting = gs::win::QuitSignalled();
    // Left empty on purpose: during the quit neither the oracle nor the renderer decides, and the
    // dialog is built below so that its procedure still runs.
    if (quitting) {
    } else if (fake) {
        if (!FakeDialogExpected(res.id, gs::win::ToUtf8(res.caption))) return 0;
    } else if (!main || !ViewAvailable(main)) {
        // A temporary holder for the texts: it has no procedure and is not registered, so no
        // message is sent for it.
        HostDialog shown;
        shown.caption = res.caption ? res.caption : "";
        for (size_t i = 0; i < res.count; ++i) {
            auto c = std::make_unique<HostControl>();
            c->def = res.controls[i];
            c->text = c->def.text ? c->def.text : "";
            shown.controls.push_back(std::move(c));
        }
        WriteToStderr(shown);
        return 0;
    }

    HostDialog d;
    InitHandle(&d.handle, parent);
    d.templateId = res.id;
    d.caption = res.caption ? res.caption : "";
    d.width = res.width;
    d.height = res.height;
    d.proc = proc;
    d.parent = parent;
    RECT area = OwnerArea(parent);
    LONG aw = area.right - area.left, ah = area.bottom - area.top;
    // The smaller ratio makes the 1280x720 layout fit both ways: 1920x1080 gives 1.5. Below 0.5 it
    // stops shrinking, so 640x300 gives 0.5 and not 0.42.
    d.scale = std::max(0.5f, std::min(aw / 1280.0f, ah / 720.0f));
    LONG w = static_cast<LONG>(res.width * d.scale);
    LONG h = static_cast<LONG>((kTitleBar + res.height) * d.scale);
    d.rect = {area.left + (aw - w) / 2, area.top + (ah - h) / 2, 0, 0};
    d.rect.right = d.rect.left + w;
    d.rect.bottom = d.rect.top + h;
    for (size_t i = 0; i < res.count; ++i) {
        auto c = std::make_unique<HostControl>();
        c->def = res.controls[i];
        c->text = c->def.text ? c->def.text : "";
        InitHandle(&c->handle, &d.handle);
        d.controls.push_back(std::move(c));
    }
    PlaceControls(d);

    // Must come before WM_INITDIALOG: GetDlgItem, SetDlgItemTextA and EndDialog find the dialog
    // through this list and would fail inside the handler.
    OpenDialogs().push_back(&d);
    int first = -1;
    for (size_t i = 0; i < d.controls.size() && first < 0; ++i) {
        if (TakesFocus(*d.controls[i])) first = static_cast<int>(i);
    }
    SetFocusIndex(d, first);
    HWND firstHandle = first >= 0 ? &d.controls[static_cast<size_t>(first)]->handle : nullptr;
    // A non-zero answer gives the focus to the first control again, even if the handler moved it;
    // zero keeps the handler's choice.
    if (Send(d, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstHandle), param) && first >= 0) SetFocusIndex(d, first);

    if (quitting)
        WriteToStderr(d);
    else if (fake)
        FakeDriveDialog(d);  // logged even when WM_INITDIALOG ended it
    else if (!d.ended)
        ViewRun(d);
    // The procedure gets the chance to end the dialog in its own way; if it does not, the dialog
    // is ended with result 0.
    if ((g_closing || quitting) && !d.ended) {
        TitleClose(d);
        if (!d.ended) {
            d.ended = true;
            d.result = 0;
        }
    }

    // Sent while the dialog is still registered, so the handlers can still read its controls.
    Send(d, WM_DESTROY, 0, 0);
    Send(d, WM_NCDESTROY, 0, 0);
    auto& open = OpenDialogs();
    open.erase(std::remove(open.begin(), open.end(), &d), open.end());
    if (open.empty()) {
        // Cleared only when no dialog is left; clearing it earlier would keep the outer dialogs'
        // loops running during a quit.
        g_closing = false;
        gs::win::CurrentBackend()->TextInput(false);
        if (!fake && main) InvalidateRect(main, nullptr, FALSE);  // the game picture again
    } else {
        // Applies the uncovered dialog's focus again, because the closed one may have left text
        // input in another state.
        SetFocusIndex(*open.back(), open.back()->focus);
    }
    // Any negative result becomes 0, including one passed to EndDialog, so a caller cannot take it
    // for the -1 of a failed dialog.
    return d.result < 0 ? 0 : d.result;
}

bool Closing() { return g_closing; }

// --- window-core hooks --------------------------------------------------------

bool IsItem(HWND hwnd) { return DialogOf(hwnd) || ControlOf(hwnd); }

bool ItemRect(HWND hwnd, RECT* rect) {
    if (HostDialog* d = DialogOf(hwnd)) {
        *rect = d->rect;
        return true;
    }
    if (HostControl* c = ControlOf(hwnd)) {
        *rect = c->rect;
        return true;
    }
    return false;
}

// Only dialogs can be moved; a control's handle gives false. Clamp may shift the requested
// position, and it places the controls again.
bool MoveItem(HWND hwnd, int x, int y, int cx, int cy, UINT flags) {
    HostDialog* d = DialogOf(hwnd);
    if (!d) return false;
    LONG w = d->rect.right - d->rect.left, h = d->rect.bottom - d->rect.top;
    if (!(flags & SWP_NOSIZE)) {
        w = cx;
        h = cy;
    }
    LONG left = (flags & SWP_NOMOVE) ? d->rect.left : x;
    LONG top = (flags & SWP_NOMOVE) ? d->rect.top : y;
    d->rect = {left, top, left + w, top + h};
    Clamp(*d);
    return true;
}

HWND FocusItem(HWND hwnd) {
    HostDialog* d = nullptr;
    HostControl* c = ControlOf(hwnd, &d);
    if (!c) return nullptr;
    // Read before the change, as it is the return value. Unlike Tab, this accepts any control,
    // whatever TakesFocus says.
    HostControl* old = Focused(*d);
    for (size_t i = 0; i < d->controls.size(); ++i) {
        if (d->controls[i].get() == c) SetFocusIndex(*d, static_cast<int>(i));
    }
    return old ? &old->handle : nullptr;
}

}  // namespace gs::ui

using namespace gs::ui;

const GsDialogResource* GsFindDialogResource(UINT id) {
    for (size_t i = 0; i < gsDialogResourceCount; ++i) {
        if (gsDialogResources[i].id == id) return &gsDialogResources[i];
    }
    return nullptr;
}

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    // The number is carried in the pointer's value, so it is compared as an integer and not read
    // as a string.
    uintptr_t id = reinterpret_cast<uintptr_t>(templateName);
    if (id == 0 || id > 0xFFFF) return 0;  // templates are known by number only
    const GsDialogResource* res = GsFindDialogResource(static_cast<UINT>(id));
    if (!res) return 0;
    return RunModal(*res, parent, proc, param);
}

// This only marks the dialog: the driver's loop stops on the flag and RunModal does the teardown,
// so the procedure can still use its handles after this call. A second call replaces the result.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    HostDialog* d = DialogOf(dialog);
    if (!d) return FALSE;
    d->ended = true;
    d->result = result;
    return TRUE;
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
    HostDialog* d = DialogOf(dialog);
    // Keys act on the top dialog alone. A found dialog means the list is not empty, so back() is
    // valid.
    if (!d || !msg || d != OpenDialogs().back()) return FALSE;
    if (msg->message != WM_KEYDOWN) return FALSE;
    return DialogKey(*d, static_cast<int>(msg->wParam), (msg->lPrivate & 1) != 0) ? TRUE : FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
    HostDialog* d = DialogOf(dialog);
    HostControl* c = d ? Control(*d, id) : nullptr;
    return c ? &c->handle : nullptr;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HostDialog* d = DialogOf(dialog);
    HostControl* c = d ? Control(*d, id) : nullptr;
    if (!c) return FALSE;
    c->text = text ? text : "";
    // Programmatic changes notify too, read-only edits included. The handler runs inside this
    // call, so one that sets the same edit unconditionally would recurse.
    if (c->def.kind == GS_CONTROL_EDIT) Command(*d, id, EN_CHANGE, &c->handle);
    return TRUE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
    if (!text || size <= 0) return 0;
    // Set first, so the buffer holds an empty string when the dialog or control is not found.
    text[0] = '\0';
    HostDialog* d = DialogOf(dialog);
    HostControl* c = d ? Control(*d, id) : nullptr;
    if (!c) return 0;
    // At most size - 1 bytes, never half a character.
    const std::string& s = c->text;
    size_t n = 0;
    while (n < s.size()) {
        size_t len = gs::cp932::CharLength(s, n);
        // One byte is kept for the terminator. With size 5 and three double-byte characters, n
        // goes to 2 and 4; 6 would pass 4, so two characters are copied and text[4] ends them.
        if (n + len > static_cast<size_t>(size - 1)) break;
        n += len;
    }
    std::memcpy(text, s.data(), n);
    text[n] = '\0';
    return static_cast<UINT>(n);
}

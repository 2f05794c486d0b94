// The in-window dialog host's inside: open dialogs with their controls and
// handles, the operations both drivers use (press a button, close, type,
// move the focus), and the hooks of the window core. Not seen by the engine.
//
// A dialog runs in a nested modal loop driven either by the fake back end's
// oracle (tests) or by the ImGui view over the window's SDL renderer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/window_state.h"
#include "win32/dialog.h"

namespace gs::ui {

constexpr uint32_t kItemMagic = 0x44494C47;  // "DILG": dialogs and their controls

struct HostControl {
    GsDialogControl def;
    HWND__ handle;
    std::string text;  // cp932
    RECT rect{};       // desktop pixels
};

struct HostDialog {
    HWND__ handle;
    UINT templateId = 0;
    std::string caption;  // cp932
    int width = 0;        // client size in game pixels
    int height = 0;
    DLGPROC proc = nullptr;
    HWND parent = nullptr;
    std::vector<std::unique_ptr<HostControl>> controls;
    RECT rect{};      // desktop pixels
    float scale = 1;  // desktop pixels per game pixel
    int focus = -1;   // index into controls
    bool ended = false;
    INT_PTR result = 0;
};

// Open dialogs, oldest first; the last one takes the input.
std::vector<HostDialog*>& OpenDialogs();
HostDialog* DialogOf(HWND hwnd);
HostControl* ControlOf(HWND hwnd, HostDialog** owner = nullptr);
HostControl* Control(HostDialog& d, int id);
HostControl* Focused(HostDialog& d);

// The seam's own dialog texts (UTF-8 sources) in the engine's cp932.
std::string Cp932Text(const char* utf8);
// A message box's cp932 text broken into lines of at most `width` pixels of
// the dialogs' font (a double-byte character 18 pixels wide, a single-byte
// one 9): a line breaks before the character that would pass the width, a
// word of single-byte characters moves whole to the next line (unless it
// fills a line by itself), a closing mark (。、」』）！？) never starts a
// line; the text's own line breaks stay.
std::string WrapBoxText(const std::string& cp932, int width);

// Runs a dialog from a template modally; 0 when it cannot be shown.
INT_PTR RunModal(const GsDialogResource& res, HWND parent, DLGPROC proc, LPARAM param);

// What the player does.
void Press(HostDialog& d, int id);             // WM_COMMAND BN_CLICKED
void PressEnter(HostDialog& d);                // the focused button, else the default one
void PressEscape(HostDialog& d);               // WM_COMMAND IDCANCEL
void TitleClose(HostDialog& d);                // WM_SYSCOMMAND SC_CLOSE
void MoveFocus(HostDialog& d, bool backward);  // Tab, Shift+Tab
void SetFocusIndex(HostDialog& d, int index);
// The player changed an edit's text (cp932): WM_COMMAND EN_CHANGE.
void UserEdit(HostDialog& d, int id, const std::string& cp932);
// Handles a key-down of the top dialog; true when it was one of the dialog
// keys (Enter, Escape, Tab, Space on a button).
bool DialogKey(HostDialog& d, int vk, bool shift);
// The texts of the dialog's statics and edits, UTF-8, one per line (with
// the caption first when asked).
std::string TextsUtf8(const HostDialog& d, bool withCaption);
// The text of a dialog that cannot be shown goes to stderr.
void WriteToStderr(const HostDialog& d);

// Ends every open dialog with SC_CLOSE (the orderly quit).
void CloseAll();
bool Closing();

// Hooks of the window core for dialog and control handles.
bool ItemRect(HWND hwnd, RECT* rect);
bool MoveItem(HWND hwnd, int x, int y, int cx, int cy, UINT flags);
bool IsItem(HWND hwnd);
HWND FocusItem(HWND hwnd);  // the previous focus, or null
// A message sent to a host handle (the folder browser's selection).
bool ItemMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Drivers. The fake's oracle: false when the dialog was not expected (then
// it is not created and the result is 0).
bool FakeDialogExpected(UINT templateId, const std::string& utf8Caption);
void FakeDriveDialog(HostDialog& d);
void FakeReset();
// In the fake's answer-with-defaults mode: reports the text and returns true.
bool FakeAnswersDefaults(int templateId, const std::string& utf8Text);
// The ImGui view: false when the window has no renderer to draw into.
bool ViewAvailable(HWND owner);
void ViewRun(HostDialog& d);

}  // namespace gs::ui

namespace gs::win {
// A failure of the fake's oracles (through the test's failure handler).
void FakeFail(const std::string& message);
}  // namespace gs::win

// Test hooks of the dialog host: scripted answers for modal dialogs and file
// dialogs, and their logs. A dialog, save dialog or open dialog that no
// expectation covers fails the test (through the failure handler) and
// returns 0; so no test ever waits on a dialog.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "win32/types.h"

namespace gsfake {

// One thing the player does in a dialog. Texts are cp932, as the engine
// sees them.
struct DialogStep {
    // Quit: SIGTERM arrives while the dialog is open (every open dialog ends
    // with SC_CLOSE, then the main window gets the orderly quit).
    // Act: the test's own action runs while the dialog is open (the player
    // inserts a disc, say), before the steps after it.
    enum Kind { SetText, Press, TitleClose, Esc, Enter, Tab, Quit, Act };
    Kind kind = Press;
    int id = 0;
    std::string text;
    std::function<void()> action;

    static DialogStep Type(int id, std::string cp932) { return {SetText, id, std::move(cp932), {}}; }
    static DialogStep Click(int id) { return {Press, id, {}, {}}; }
    static DialogStep Close() { return {TitleClose, 0, {}, {}}; }
    static DialogStep Escape() { return {Esc, 0, {}, {}}; }
    static DialogStep Return() { return {Enter, 0, {}, {}}; }
    static DialogStep NextControl() { return {Tab, 0, {}, {}}; }
    static DialogStep Terminate() { return {Quit, 0, {}, {}}; }
    static DialogStep Do(std::function<void()> action) { return {Act, 0, {}, std::move(action)}; }
};

// Expects the next dialog to be template `templateId`; after WM_INITDIALOG
// the steps run in order until the dialog ends. A dialog still open after the
// last step fails the test and ends with 0. A nested dialog (opened by a
// step) takes the next expectation.
void ExpectDialog(int templateId, std::vector<DialogStep> steps);

struct DialogRecord {
    int templateId = 0;
    std::map<int, std::string> shown;  // control texts after WM_INITDIALOG (cp932)
    std::map<int, std::string> final;  // control texts when it ended
    int focusAtStart = 0;              // id of the control focused after WM_INITDIALOG
    RECT rect{};                       // where the dialog was shown (desktop pixels)
    long long result = 0;
    bool expected = true;
};
std::vector<DialogRecord> DialogLog();

// File dialogs: the next save (or open) dialog chooses this engine path;
// nullopt cancels it.
void ExpectSaveDialog(std::optional<std::string> enginePath);
// The next save dialog is closed by its title bar.
void ExpectSaveDialogClosed();
void ExpectOpenDialog(std::optional<std::string> enginePath);
void ExpectFolderDialog(std::optional<std::string> enginePath);
struct FileDialogRecord {
    std::string kind;           // "save", "open", "folder"
    std::string initialFolder;  // cp932, as the engine passed it
    std::string filter;         // the first pattern of the filter
    std::string defaultExt;
    std::string defaultName;  // what the path field showed first
    bool chosen = false;
};
std::vector<FileDialogRecord> FileDialogLog();

// For tools: every dialog, message box and file dialog is answered with its
// default button (file dialogs are cancelled), and its text (UTF-8: the
// texts of its statics and edits, one per line) handed to the report with
// the template id (0 for a message box). A dialog that ExpectDialog names
// next runs its steps instead, unreported.
void AnswerDialogsWithDefaults(std::function<void(int templateId, const std::string& utf8Text)> report);
// With the defaults above: every save dialog chooses this engine path
// instead of being cancelled (an empty path: cancelled again).
void AnswerSaveDialogsWith(std::string enginePath);

}  // namespace gsfake

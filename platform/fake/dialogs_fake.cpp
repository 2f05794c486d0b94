// The fake back end's dialog oracle: scripted steps for modal dialogs,
// scripted answers for file dialogs, their logs, and the answer-with-defaults
// mode of tools.
#include <deque>
#include <utility>

#include "gs/platform_ext.h"
#include "gsfake/fake_dialogs.h"
#include "ui/dialog_host.h"
#include "ui/file_dialog.h"

namespace {

// Script for one modal dialog. Template 0 stands for the path dialog, whose steps FakeFileDialog
// writes itself; the entries of ExpectDialog leave byDefault false.
struct Expected {
    int templateId;
    std::vector<gsfake::DialogStep> steps;
    bool byDefault = false;  // answered with its default button (tools)
};

struct FileAnswer {
    std::string kind;
    // No value means the dialog is cancelled.
    std::optional<std::string> path;
    bool titleClose = false;  // closed by the title bar instead
};

// An entry moves from dialogs to running when FakeDialogExpected accepts a dialog, and leaves
// running when FakeDriveDialog starts to drive it. A file answer is first turned into an entry for
// template 0 and then goes the same way.
struct Oracle {
    std::deque<Expected> dialogs;
    std::deque<FileAnswer> files;
    std::vector<gsfake::DialogRecord> log;
    std::vector<gsfake::FileDialogRecord> fileLog;
    std::function<void(int, const std::string&)> defaults;
    std::string saveAs;       // with defaults: the path every save dialog chooses
    bool answerNext = false;  // the path dialog about to run is such a save dialog
    // Steps of the dialogs being driven (a nested dialog takes its own).
    std::vector<Expected> running;
};

Oracle& Raw() {
    static Oracle oracle;
    return oracle;
}

Oracle& O() {
    gs::win::CurrentBackend();  // forgets the previous Fake's oracle
    return Raw();
}

// Keyed by control id, so controls with id -1 are left out, as they would overwrite each other.
std::map<int, std::string> Texts(const gs::ui::HostDialog& d) {
    std::map<int, std::string> out;
    for (const auto& c : d.controls) {
        if (c->def.id != -1 && c->def.kind != GS_CONTROL_ICON) out[c->def.id] = c->text;
    }
    return out;
}

// Presses only the first button flagged as default; a dialog without one gets Enter instead.
void PressDefault(gs::ui::HostDialog& d) {
    for (const auto& c : d.controls) {
        if (c->def.kind == GS_CONTROL_BUTTON && (c->def.flags & GS_CONTROL_DEFAULT)) {
            gs::ui::Press(d, c->def.id);
            return;
        }
    }
    gs::ui::PressEnter(d);
}

}  // namespace

namespace gs::ui {

// Goes through Raw(), as O() would call CurrentBackend() first.
void FakeReset() { Raw() = Oracle(); }

// Only reports the text to the defaults callback; nothing is logged and no script entry is used
// up.
bool FakeAnswersDefaults(int templateId, const std::string& utf8Text) {
    Oracle& o = O();
    if (!o.defaults) return false;
    o.defaults(templateId, utf8Text);
    return true;
}

// A matching script at the front wins even in defaults mode. With 12 at the front and defaults
// set, dialog 7 gets its default answer and 12 stays queued; without defaults, 7 is logged as
// unexpected and fails, and 12 stays queued too.
bool FakeDialogExpected(UINT templateId, const std::string& utf8Caption) {
    Oracle& o = O();
    const bool scripted = !o.dialogs.empty() && o.dialogs.front().templateId == static_cast<int>(templateId);
    if (o.defaults && !scripted) {
        o.running.push_back({static_cast<int>(templateId), {}, true});
        return true;
    }
    if (o.dialogs.empty() || o.dialogs.front().templateId != static_cast<int>(templateId)) {
        gsfake::DialogRecord r;
        r.templateId = static_cast<int>(templateId);
        r.expected = false;
        o.log.push_back(r);
        std::string wanted = o.dialogs.empty() ? std::string("none") : std::to_string(o.dialogs.front().templateId);
        gs::win::FakeFail("unexpected dialog " + std::to_string(templateId) + " (" + utf8Caption +
                          "), expected: " + wanted);
        return false;
    }
    o.running.push_back(std::move(o.dialogs.front()));
    o.dialogs.pop_front();
    return true;
}

// Must follow a FakeDialogExpected that returned true, since it takes the last entry of running.
void FakeDriveDialog(HostDialog& d) {
    Oracle& o = O();
    gsfake::DialogRecord r;
    r.templateId = static_cast<int>(d.templateId);
    r.shown = Texts(d);
    if (HostControl* f = Focused(d)) r.focusAtStart = f->def.id;
    r.rect = d.rect;
    // Kept as an index because a nested dialog appends to the log, which may move the records.
    size_t index = o.log.size();
    o.log.push_back(r);

    // Taken out before any step runs, so a dialog opened by a step finds its own entry at the
    // back.
    Expected mine = std::move(o.running.back());
    o.running.pop_back();
    if (mine.byDefault && !d.ended) {
        o.defaults(static_cast<int>(d.templateId), TextsUtf8(d, false));
        if (d.templateId == 0 && o.answerNext) {
            // Cleared before the press, so another path dialog opened by it would be cancelled
            // rather than given the same path.
            o.answerNext = false;
            UserEdit(d, kPathField, o.saveAs);
            Press(d, IDOK);
        } else if (d.templateId == 0) {
            Press(d, IDCANCEL);  // file dialogs are cancelled
        } else {
            PressDefault(d);
        }
    }
    for (const gsfake::DialogStep& step : mine.steps) {
        // Checked before each step, as the previous one may have ended the dialog; steps left over
        // are dropped without a failure.
        if (d.ended || Closing()) break;
        switch (step.kind) {
            case gsfake::DialogStep::SetText:
                UserEdit(d, step.id, step.text);
                break;
            case gsfake::DialogStep::Press:
                Press(d, step.id);
                break;
            case gsfake::DialogStep::TitleClose:
                TitleClose(d);
                break;
            case gsfake::DialogStep::Esc:
                PressEscape(d);
                break;
            case gsfake::DialogStep::Enter:
                PressEnter(d);
                break;
            case gsfake::DialogStep::Tab:
                MoveFocus(d, false);
                break;
            case gsfake::DialogStep::Quit:
                gs::win::RaiseQuitSignal();
                CloseAll();
                break;
            case gsfake::DialogStep::Act:
                if (step.action) step.action();
                break;
        }
    }
    // A script that runs out fails the test and ends the dialog by force with result 0, so it does
    // not stay open.
    if (!d.ended && !Closing()) {
        gs::win::FakeFail("dialog " + std::to_string(d.templateId) + " is still open after its last step");
        d.ended = true;
        d.result = 0;
    }
    O().log[index].final = Texts(d);
    O().log[index].result = d.result;
}

bool FakeFileDialog(const std::string& kind, const gsfake::FileDialogRecord& shown) {
    Oracle& o = O();
    gsfake::FileDialogRecord r = shown;
    r.kind = kind;
    std::optional<std::string> answer;
    bool titleClose = false;
    // Set anew on each call, so a flag left by an earlier dialog cannot carry over.
    o.answerNext = o.defaults && kind == "save" && !o.saveAs.empty();
    r.chosen = o.answerNext;
    if (!o.defaults) {
        // Answers must match in order: with "open" at the front, a "save" request is logged, fails
        // and leaves the "open" answer queued.
        if (o.files.empty() || o.files.front().kind != kind) {
            o.fileLog.push_back(r);
            gs::win::FakeFail("unexpected " + kind + " dialog");
            return false;
        }
        answer = o.files.front().path;
        titleClose = o.files.front().titleClose;
        o.files.pop_front();
        r.chosen = answer.has_value();
    }
    o.fileLog.push_back(r);
    using Step = gsfake::DialogStep;
    std::vector<Step> steps;
    if (titleClose) {
        steps.push_back(Step::Close());  // no Cancel after it: it must end the dialog itself
    } else {
        if (answer) {
            // The player types the Linux path of the engine path chosen (a
            // bare name as it is).
            std::string typed = *answer;
            // Only a name longer than two characters with a colon second is converted: "C:\a" is,
            // "a.txt" is not.
            if (typed.size() > 2 && typed[1] == ':') typed = GsShownPath(typed.c_str());
            steps.push_back(Step::Type(kPathField, typed));
            steps.push_back(Step::Click(IDOK));
        }
        // With a path, this is reached only if OK left the dialog open; without one, it is the
        // whole answer.
        steps.push_back(Step::Click(IDCANCEL));
    }
    // Put at the front because the path dialog opens before the dialogs already scripted. With
    // defaults the steps are dropped, and FakeDialogExpected makes its own entry.
    if (!o.defaults) o.dialogs.push_front({0, std::move(steps)});
    return true;
}

}  // namespace gs::ui

namespace gsfake {

void ExpectDialog(int templateId, std::vector<DialogStep> steps) {
    O().dialogs.push_back({templateId, std::move(steps)});
}

// Returns a copy, which later dialogs do not change.
std::vector<DialogRecord> DialogLog() { return O().log; }

void ExpectSaveDialog(std::optional<std::string> enginePath) { O().files.push_back({"save", std::move(enginePath)}); }
void ExpectSaveDialogClosed() { O().files.push_back({"save", std::nullopt, true}); }
void ExpectOpenDialog(std::optional<std::string> enginePath) { O().files.push_back({"open", std::move(enginePath)}); }
void ExpectFolderDialog(std::optional<std::string> enginePath) {
    O().files.push_back({"folder", std::move(enginePath)});
}

std::vector<FileDialogRecord> FileDialogLog() { return O().fileLog; }

// An empty function turns the mode off again.
void AnswerDialogsWithDefaults(std::function<void(int, const std::string&)> report) {
    O().defaults = std::move(report);
}

// Has an effect only while a defaults callback is set; with an empty path, save dialogs are
// cancelled like the other file dialogs.
void AnswerSaveDialogsWith(std::string enginePath) { O().saveAs = std::move(enginePath); }

}  // namespace gsfake

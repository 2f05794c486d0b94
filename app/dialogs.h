// The engine's dialogs: the OK/Cancel dialog (exit question, disc prompts),
// the about dialog, the player-name dialog with its confirmation, and the
// error report. Each is a local object run with DoModal over the main window.
#pragma once

#include <string>

#include "window/dialog.h"

// Control ids the templates and the code share.
constexpr int IDC_GS_OK = 1010;      // OK, retry
constexpr int IDC_GS_CANCEL = 1009;  // Cancel, stop, mute
constexpr int IDC_GS_ABOUT = 1004;   // about text
constexpr int IDC_GS_BUILD = 1006;   // about: build; name dialog: the name
constexpr int IDC_GS_SCR = 1005;
constexpr int IDC_GS_SAVE = 1017;
constexpr int IDC_GS_NAME_OK = 1008;   // name dialogs: OK / yes
constexpr int IDC_GS_NAME_ALT = 1016;  // name dialogs: default / no
constexpr int IDC_GS_QUESTION = 1013;
constexpr int IDC_GS_MESSAGE = 1043;

// Centres itself on the main window, can glide the pointer to button 1010,
// ends with 1 for button 1010 and 0 for button 1009.
class CBaseDialog : public CGsDialogSync {
public:
    int OnInitDialog(GsWindowMessage* msg) override;
    int OnCommand(GsWindowMessage* msg) override;
};

// Template 113.
class CVersionDlg : public CBaseDialog {
public:
    int OnInitDialog(GsWindowMessage* msg) override;
};

// Template 145: the player's name, stored as user name 1 and per-save
// string 1.
class CNameInputDlg : public CGsDialogSync {
public:
    int OnInitDialog(GsWindowMessage* msg) override;
    int OnCommand(GsWindowMessage* msg) override;
    // 1 when the edit holds one to four double-byte characters; the name
    // buffer then holds them (cut after 8 bytes).
    int ValidateName();

private:
    char m_name[16] = {};
    // The default of this dialog (its reset button, the replacement of a
    // refused name): the story's name in per-save string 1 when it is one
    // the dialog keeps whole, else "デフォルト１".
    std::string m_default;
};

// Template 146: "is this name right?"
class CNameQueryDlg : public CGsDialogSync {
public:
    explicit CNameQueryDlg(const std::string& name) : m_name(name) {}
    ~CNameQueryDlg() override;
    int OnInitDialog(GsWindowMessage* msg) override;
    int OnCommand(GsWindowMessage* msg) override;

private:
    std::string m_name;
};

// Template 9: the error report through which script errors are shown.
class CSsLocalError : public CGsDialogSync {
public:
    static CSsLocalError* GetInstance();
    static void DeleteInstance();
    ~CSsLocalError() override;

    // Formats the message and shows it modally over the main window: 0 when
    // closed with OK or the title bar, 1 for button 1009, 2 for id 3.
    int Show(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int ShowV(const char* format, va_list args);
    int OnInitDialog(GsWindowMessage* msg) override;
    int OnCommand(GsWindowMessage* msg) override;
    const std::string& GetMessage() const { return m_message; }

private:
    std::string m_message;
    int m_result = 0;
};

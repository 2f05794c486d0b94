// The application frame: the process-wide frame object (instance, show
// command, accelerator table, main window, program folder), the
// single-instance check and the message loop that interleaves window
// messages with game frames.
#pragma once

#include <string>

#include "window/window.h"

class CMainWindow;

class CGsAppFrame : public CGsWindowBase {
public:
    CGsAppFrame();
    ~CGsAppFrame() override;     // 0: deletes the main window
    virtual int InitInstance();  // 1
    virtual int ExitInstance();  // 2: 0, the exit code of a normal quit
    virtual int Run(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int showCmd);  // 3

    void SetupInstance(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int showCmd);

    static CGsAppFrame* GetFrame();  // the frame pointer
    HINSTANCE GetInstance() const { return m_instance; }
    int GetShowCommand() const { return m_showCmd; }
    CMainWindow* GetMainWindow() const { return m_mainWindow; }
    // Deletes the main window of a run that has ended, with what it holds
    // (the graphics module, the presenter); the next run makes a new one.
    void DeleteMainWindow();
    // The frame as the process started it: no main window, no instance
    // (script errors then go to stderr, not to a dialog), no program folder.
    // A process that runs several games or start-ups (tests) calls it
    // between them.
    void ForgetRun();
    // Full path of the program's folder, no trailing backslash.
    const char* GetProgramFolder() const { return m_programFolder.c_str(); }

protected:
    // The loop of Run: messages first (accelerators, then the open dialogs,
    // then dispatch), one game frame whenever the queue is empty; WM_QUIT
    // ends it.
    void MessageLoop();

    HINSTANCE m_instance;
    HINSTANCE m_prevInstance;
    char* m_cmdLine;
    int m_showCmd;
    HACCEL m_accel;
    CMainWindow* m_mainWindow;
    std::string m_programFolder;
};

class CMainAppFrame : public CGsAppFrame {
public:
    int InitInstance() override;
    // 0 when another instance runs or on a normal quit, -1 when start-up
    // failed, 1 when the single-instance lock cannot be made (said on stderr).
    int Run(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int showCmd) override;
};

// The holder of the single-instance mutex.
class CGsDualBoot {
public:
    CGsDualBoot() : m_mutex(nullptr) {}
    virtual ~CGsDualBoot();
    HANDLE m_mutex;
};

// The wheel message id (0 when not registered).
extern UINT g_gsWheelMessage;

int WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int showCmd);

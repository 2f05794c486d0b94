// The application frame: the process-wide frame object (instance, show
// command, accelerator table, main window, program folder) and the message
// loop that interleaves window messages with game frames. The game's own
// frame, with the single-instance check, is CMainAppFrame
// (app/app_frame.cpp).
#pragma once

#include <string>

#include "window/window.h"

class CGsGameWindow;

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
    CGsGameWindow* GetMainWindow() const { return m_mainWindow; }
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
    CGsGameWindow* m_mainWindow;
    std::string m_programFolder;
};

// The wheel message id (0 when not registered).
extern UINT g_gsWheelMessage;

// The program's folder (full path, no trailing backslash); "" without a
// frame.
std::string GsProgramFolder();

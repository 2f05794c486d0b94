// The game's application frame: the single-instance check over the save
// folder, the making of the main window and the entry function.
#pragma once

#include "window/app_frame.h"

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

int WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int showCmd);

// The game's application frame: the single-instance check over the save
// folder, the making of the main window, the static start-up and the entry
// function.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "data/config_manager.h"
#include "gs/platform_ext.h"
#include "message/font_list.h"
#include "window/dialog.h"
#include "window/frame_timer.h"
#include "win32/kernel.h"
#include "win32/resource.h"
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

namespace {

// The wheel message is registered only on a 9x system of version 4.0 and an
// NT system of version 3.0.
UINT RegisterWheelMessage() {
    DWORD version = GetVersion();
    WORD low = LOWORD(version);
    bool nine = (version & 0x80000000u) != 0;
    if ((nine && low == 4) || (!nine && low == 3)) return RegisterWindowMessageA("MSWHEEL_ROLLMSG");
    return 0;
}

// Static start-up, before the entry function, in this order: the frame, the
// exit-time deletion of the font list, the dialog list, the wheel message,
// the sine table. Exit-time destruction runs in reverse: the dialog list, the
// font list, the frame (which deletes the main window).
CMainAppFrame g_mainFrame;

struct StaticStart {
    StaticStart() {
        std::atexit([] { CSsEnumFont::DeleteInstance(); });
        CGsDialogList::Get();
        g_gsWheelMessage = RegisterWheelMessage();
        GsFillSineTable();
    }
};
StaticStart g_static;

}  // namespace

int CMainAppFrame::InitInstance() {
    m_accel = LoadAcceleratorsA(m_instance, MAKEINTRESOURCEA(104));
    DeleteMainWindow();  // a run before in this process
    CMainWindow* main = new CMainWindow();
    m_mainWindow = main;
    if (main->Initialize()) return 1;
    main->Shutdown();
    return 0;
}

int CMainAppFrame::Run(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int showCmd) {
    SetupInstance(instance, prev, cmdLine, showCmd);
    CGsDualBoot lock;
    char name[257] = {};
    LoadStringA(m_instance, IDS_GS_MUTEX_NAME, name, 256);
    // One game at a time over a save folder: the lock is the save folder's
    // own, taken before anything of the game starts (no thread yet).
    const std::string saveFolder = CSsConfigManager::FindSaveFolder();
    lock.m_mutex = GsCreateFolderMutex(name, saveFolder.c_str());
    if (!lock.m_mutex) {
        // Not "already running": say so instead of leaving silently.
        std::fprintf(stderr, "ziza: the single-instance lock cannot be made; not starting\n");
        return 1;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another instance runs over this save folder: one line on the
        // console, no window, and the other instance is left as it is.
        std::string shown;
        if (!GsEnginePathToLinux(saveFolder.c_str(), &shown)) shown = saveFolder;
        std::fprintf(stderr, "ziza: the game is already running (save folder %s); this start ends\n", shown.c_str());
        return 0;
    }
    GsStartLoadsInBackground();
    if (!InitInstance()) {
        ExitInstance();
        return -1;
    }
    MessageLoop();
    return ExitInstance();
}

CGsDualBoot::~CGsDualBoot() {
    if (m_mutex) {
        CloseHandle(m_mutex);
        m_mutex = nullptr;
    }
}

int WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int showCmd) {
    return CGsAppFrame::GetFrame()->Run(instance, prev, cmdLine, showCmd);
}

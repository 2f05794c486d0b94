#include "window/app_frame.h"

#include <cstdio>
#include <string>
#include <ctime>
#include <vector>

#include "window/dialog.h"
#include "window/frame_timer.h"
#include "app/main_window.h"
#include "data/config_manager.h"
#include "gs/platform_ext.h"
#include "message/font_list.h"
#include "win32/crt.h"
#include "win32/kernel.h"
#include "win32/resource.h"

UINT g_gsWheelMessage = 0;

namespace {

CGsAppFrame* g_frame = nullptr;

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

CGsAppFrame::CGsAppFrame()
    : m_instance(nullptr),
      m_prevInstance(nullptr),
      m_cmdLine(nullptr),
      m_showCmd(0),
      m_accel(nullptr),
      m_mainWindow(nullptr) {
    g_frame = this;
    GsSrand(static_cast<unsigned int>(static_cast<uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu));
}

CGsAppFrame::~CGsAppFrame() {
    DeleteMainWindow();
    if (g_frame == this) g_frame = nullptr;
}

void CGsAppFrame::DeleteMainWindow() {
    delete m_mainWindow;
    m_mainWindow = nullptr;
}

void CGsAppFrame::ForgetRun() {
    DeleteMainWindow();
    m_instance = nullptr;
    m_prevInstance = nullptr;
    m_cmdLine = nullptr;
    m_showCmd = 0;
    m_accel = nullptr;
    m_programFolder.clear();
}

CGsAppFrame* CGsAppFrame::GetFrame() { return g_frame; }

int CGsAppFrame::InitInstance() { return 1; }
int CGsAppFrame::ExitInstance() { return 0; }

void CGsAppFrame::SetupInstance(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int showCmd) {
    m_instance = instance;
    m_prevInstance = prev;
    m_cmdLine = cmdLine;
    m_showCmd = showCmd;
    // The whole path, however long: a cut path would name the wrong folder.
    std::vector<char> path(32768, '\0');
    DWORD n = GetModuleFileNameA(instance, path.data(), static_cast<DWORD>(path.size()));
    std::string module(path.data(), n < path.size() ? n : 0);
    size_t cut = std::string::npos;
    for (size_t i = 0; i < module.size(); ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(module[i])) && i + 1 < module.size()) {
            ++i;
            continue;
        }
        if (module[i] == '\\') cut = i;
    }
    if (cut != std::string::npos) {
        m_programFolder = module.substr(0, cut);
    } else {
        DWORD size = GetCurrentDirectoryA(static_cast<DWORD>(path.size()), path.data());
        m_programFolder.assign(path.data(), size < path.size() ? size : 0);
    }
}

int CGsAppFrame::Run(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int showCmd) {
    SetupInstance(instance, prev, cmdLine, showCmd);
    InitInstance();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return ExitInstance();
}

void CGsAppFrame::MessageLoop() {
    MSG msg;
    for (;;) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (m_mainWindow) m_mainWindow->OnIdle();
            continue;
        }
        if (m_accel && m_mainWindow && TranslateAcceleratorA(m_mainWindow->GetHandle(), m_accel, &msg)) continue;
        if (CGsDialogList::Get().IsDialogMessage(&msg)) continue;
        if (msg.message == WM_QUIT) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int CMainAppFrame::InitInstance() {
    m_accel = LoadAcceleratorsA(m_instance, MAKEINTRESOURCEA(104));
    DeleteMainWindow();  // a run before in this process
    m_mainWindow = new CMainWindow();
    if (m_mainWindow->Initialize()) return 1;
    m_mainWindow->Shutdown();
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

/*
 * Publishes one frame object for the whole process and pumps its window messages. The constructor
 * sets the shared pointer and the destructor withdraws it, so the free functions here return null
 * or an empty string while no frame exists. Run stores the start-up values and program folder
 * before InitInstance, so an override can use them, then dispatches until WM_QUIT. MessageLoop is
 * a separate pump that also gives the main window idle time.
 */
#include "window/app_frame.h"

#include <cstdio>
#include <string>
#include <ctime>
#include <vector>

#include "window/dialog.h"
#include "window/frame_timer.h"
#include "window/game_window.h"
#include "gs/platform_ext.h"
#include "win32/crt.h"
#include "win32/kernel.h"
#include "win32/resource.h"

UINT g_gsWheelMessage = 0;

namespace {

CGsAppFrame* g_frame = nullptr;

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
    // A frame constructed later may have taken over the pointer, and must keep it.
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

CGsGameWindow* GsMainWindow() { return g_frame ? g_frame->GetMainWindow() : nullptr; }

std::string GsProgramFolder() { return g_frame ? g_frame->GetProgramFolder() : ""; }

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
    // A result of 0 means failure and the full buffer size means a cut path; both leave the name
    // empty, which leads to the current directory below.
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
        // PeekMessageA, unlike GetMessageA, reports WM_QUIT as an ordinary message, so the loop
        // must test for it.
        if (msg.message == WM_QUIT) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

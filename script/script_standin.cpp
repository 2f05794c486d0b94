// Stand-in for the script host (see script_standin.h).
#include "script/script_standin.h"

#include <cstdarg>
#include <cstdio>

#include "app/app_frame.h"
#include "app/main_window.h"
#include "app/startup_standin.h"
#include "app/string_util.h"
#include "gs/platform_ext.h"
#include "layers/layer_manager_standin.h"
#include "script/script_bin.h"

// Keeps one process-wide host object with lock counters and play flags, and gives fixed answers to
// requests it does not carry out. Init, Start and Tick return what gsstandin supplies.
// OpenSystemScreen and SwitchScript act on the context selected by m_current and allow for there
// being none. RequestClose posts a message to the main window, while RequestQuit only sets a flag.
CSsScript::CSsScript() = default;

CSsScript::~CSsScript() = default;

CSsScript* CSsScript::GetInstance()
{
    static CSsScript instance;
    return &instance;
}

void CSsScript::DeleteInstance()
{
    gsstandin::Call("CSsScript::~CSsScript");
}

int CSsScript::Init()
{
    return gsstandin::Call("CSsScript::Init");
}

int CSsScript::Start()
{
    return gsstandin::Call("CSsScript::Start");
}

int CSsScript::Tick()
{
    // The frame is rendered and presented, as the real tick ends.
    CSsLayerManager::GetInstance()->RenderFrame(0);
    return gsstandin::Answer("CSsScript::Tick");
}

void CSsScript::RequestClose()
{
    gsstandin::Call("CSsScript::RequestClose");
    CGsAppFrame* frame = CGsAppFrame::GetFrame();
    if (frame && frame->GetMainWindow())
        frame->GetMainWindow()->PostMessage(WM_SS_QUIT, 0, 0);
}

void CSsScript::LockByType(int type)
{
    // Types outside 0 to 4 are ignored, which keeps the index inside hostLocks.
    if (type >= 0 && type < 5)
        ++hostLocks[type];
}

void CSsScript::UnlockByType(int type)
{
    // An unlock without a matching lock changes nothing, so a counter never goes below zero.
    if (type >= 0 && type < 5 && hostLocks[type] > 0)
        --hostLocks[type];
}

void CSsScript::Lock()
{
    ++mainLock;
}

void CSsScript::Unlock()
{
    if (mainLock > 0)
        --mainLock;
}

void CSsScript::SetSkipMode(int flags)
{
    // Any nonzero flags value sets bit 0x02 alone and the other bits survive: 0x05 becomes 0x07,
    // and a later 0 brings back 0x05.
    skipBits = (skipBits & ~0x02) | (flags ? 0x02 : 0);
}

void CSsScript::SetAutoMode(int on)
{
    autoMode = on;
}

void CSsScript::SetPlayState(int on)
{
    inPlay = on;
}

void CSsScript::ResetPlay(int)
{
    // Clears the skip bits and auto mode but leaves inPlay and the lock counters as they are.
    stateWords[0] = stateWords[1] = 0;
    skipBits = 0;
    autoMode = 0;
}

int CSsScript::SaveSlot(int, int)
{
    return 0; // no save slots yet: nothing is written, so nothing is marked
}

void CSsScript::MarkSlotPresent(int) {}

int CSsScript::LoadSlot(int)
{
    return 0;
}

int CSsScript::GetSystemValue(int code, int)
{
    ReportError(this, "GetSystemValue 不明なコード : %d", code);
    return 1;
}

int CSsScript::SetSystemValue(int code, int, int, int, int)
{
    ReportError(this, "SetSystemValue 不明なコード : %d", code);
    return 0;
}

void CSsScript::GetFontFace(int) {}

int CSsScript::OpenSystemScreen(int type)
{
    // No system screens yet: the context goes on with the next instruction.
    if (CSsScriptBin* current = GetContext(m_current))
        current->SetRunFlag(1);
    // Types 0 to 5 answer 1 and others 0, though the run flag is set either way.
    return type >= 0 && type <= 5 ? 1 : 0;
}

int CSsScript::SwitchScript(const char* file)
{
    CSsScriptBin* current = GetContext(m_current);
    return current ? current->LoadFile(file, 1) : 0;
}

int CSsScript::PollSystemScreen(int, CSsScriptBin*, SsFrameTick*)
{
    return 0;
}

void CSsScript::RequestQuit()
{
    quitRequested = 1;
}

void CSsScript::SetFullScreen(int on)
{
    fullScreen = on;
}

int CSsScript::IsCursorGliding()
{
    return 0;
}

uint32_t CSsScript::GetPointerPosition()
{
    return pointer;
}

// Stand-ins for the system-script calls, system values and system screens
// of the script host until they are built: no system screen opens, the
// close of the window quits at once, unknown system values are reported.
#include "app/app_frame.h"
#include "app/main_window.h"
#include "app/startup_standin.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "sound/sound.h"

#include <string>

// Without the exit query the close request quits at once.
int CSsScript::RequestClose()
{
    gsstandin::Call("CSsScript::RequestClose");
    CGsAppFrame* frame = CGsAppFrame::GetFrame();
    if (frame && frame->GetMainWindow())
        frame->GetMainWindow()->PostMessage(WM_SS_QUIT, 0, 0);
    return 0;
}

// The system calls are recorded ("CSsScript::CallSystem 2"); none opens a
// screen.
int CSsScript::CallSystem(int id)
{
    const std::string call = "CSsScript::CallSystem " + std::to_string(id);
    return gsstandin::Call(call.c_str());
}

int CSsScript::SysQueryQASave() { return gsstandin::Call("CSsScript::SysQueryQASave"); }

void CSsScript::AnswerQuery() {}

void CSsScript::EndSystemScreen() {}

int CSsScript::OpenSystemScreen(int type)
{
    // No system screens yet: the context goes on with the next instruction.
    if (CSsScriptBin* current = GetContext(m_current))
        current->SetRunFlag(1);
    return type >= 0 && type <= 5 ? 1 : 0;
}

int CSsScript::SwitchScript(const char* file)
{
    CSsScriptBin* current = GetContext(m_current);
    return current ? current->LoadFile(file, 1) : 0;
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

// The mode screens may open unless a movie plays or the mode word bars
// every system call.
int CSsScript::CanCallSystem(int)
{
    if (CSsSound::GetInstance()->IsMoviePlaying())
        return 0;
    return stateWords[0] == 1 ? 0 : 1;
}

// The screens and queries the interface opens: only recorded.
int CSsScript::SysSaveMode()
{
    return gsstandin::Call("CSsScript::SysSaveMode");
}

int CSsScript::SysLoadMode()
{
    return gsstandin::Call("CSsScript::SysLoadMode");
}

int CSsScript::SysConfigMode()
{
    return gsstandin::Call("CSsScript::SysConfigMode");
}

int CSsScript::SysQueryTitle()
{
    return gsstandin::Call("CSsScript::SysQueryTitle");
}

int CSsScript::SysQueryExit()
{
    return gsstandin::Call("CSsScript::SysQueryExit");
}

int CSsScript::SysQueryQSave()
{
    return gsstandin::Call("CSsScript::SysQueryQSave");
}

int CSsScript::SysQueryQLoad()
{
    return gsstandin::Call("CSsScript::SysQueryQLoad");
}

int CSsScript::SysQueryReturn()
{
    return gsstandin::Call("CSsScript::SysQueryReturn");
}

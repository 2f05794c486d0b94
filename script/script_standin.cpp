#include "script/script_standin.h"

#include "app/app_frame.h"
#include "app/main_window.h"
#include "app/startup_standin.h"

namespace {
CSsScript* g_instance = nullptr;
}

CSsScript* CSsScript::GetInstance() {
    if (!g_instance) g_instance = new CSsScript();
    return g_instance;
}
void CSsScript::DeleteInstance() {
    if (g_instance) gsstandin::Call("CSsScript::~CSsScript");
    delete g_instance;
    g_instance = nullptr;
}
int CSsScript::Init() { return gsstandin::Call("CSsScript::Init"); }
int CSsScript::Start() { return gsstandin::Call("CSsScript::Start"); }
int CSsScript::Tick() { return gsstandin::Answer("CSsScript::Tick"); }
int CSsScript::IsInPlay() { return 0; }
int CSsScript::SaveSlot(int) { return gsstandin::Call("CSsScript::SaveSlot"); }
// Without a script there is no exit query: the quit is asked for at once.
void CSsScript::RequestClose() {
    gsstandin::Call("CSsScript::RequestClose");
    CGsAppFrame* frame = CGsAppFrame::GetFrame();
    if (frame && frame->GetMainWindow()) frame->GetMainWindow()->PostMessage(WM_SS_QUIT, 0, 0);
}

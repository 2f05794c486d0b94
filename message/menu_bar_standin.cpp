#include "message/menu_bar_standin.h"

#include "app/startup_standin.h"

namespace {
CSsMenuBar* g_instance = nullptr;
}

CSsMenuBar* CSsMenuBar::GetInstance() {
    if (!g_instance) g_instance = new CSsMenuBar();
    return g_instance;
}
void CSsMenuBar::DeleteInstance() {
    if (g_instance) gsstandin::Call("CSsMenuBar::~CSsMenuBar");
    delete g_instance;
    g_instance = nullptr;
}
int CSsMenuBar::Init() { return gsstandin::Call("CSsMenuBar::Init"); }

/*
 * Forwards the menu bar's start, close and teardown to gsstandin::Call by name and draws nothing
 * itself. One instance is made on demand; after DeleteInstance the next GetInstance makes a fresh
 * one.
 */
#include "message/menu_bar_standin.h"

#include <string>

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
int CSsMenuBar::Close(int flag, int animated) {
    const std::string call = "CSsMenuBar::Close " + std::to_string(flag) + " " + std::to_string(animated);
    gsstandin::Call(call.c_str());
    return 0;
}

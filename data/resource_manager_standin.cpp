/*
 * Keeps one manager, made on first use, and reports its start-up and destruction through
 * gsstandin::Call; Init returns that call's result, while LoadImage answers 0 for every name.
 */
#include "data/resource_manager_standin.h"

#include "app/startup_standin.h"

namespace {
CSsResourceManager* g_resources = nullptr;
}

CSsResourceManager* CSsResourceManager::GetInstance() {
    if (!g_resources) g_resources = new CSsResourceManager();
    return g_resources;
}
void CSsResourceManager::DeleteInstance() {
    if (g_resources) gsstandin::Call("CSsResourceManager::~CSsResourceManager");
    delete g_resources;
    g_resources = nullptr;
}
int CSsResourceManager::Init() { return gsstandin::Call("CSsResourceManager::Init"); }
int CSsResourceManager::LoadImage(CGsSurface*, const char*, int) { return 0; }

#include "layers/layer_manager_standin.h"

#include "app/startup_standin.h"

namespace {
CSsLayerManager* g_instance = nullptr;
}

CSsLayerManager* CSsLayerManager::GetInstance() {
    if (!g_instance) g_instance = new CSsLayerManager();
    return g_instance;
}
void CSsLayerManager::DeleteInstance() {
    if (g_instance) gsstandin::Call("CSsLayerManager::~CSsLayerManager");
    delete g_instance;
    g_instance = nullptr;
}
int CSsLayerManager::InitScreen(HWND) { return gsstandin::Call("CSsLayerManager::InitScreen"); }
int CSsLayerManager::RenderFrame(int) { return 1; }

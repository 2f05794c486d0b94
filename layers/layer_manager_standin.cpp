#include "layers/layer_manager_standin.h"

#include "app/startup_standin.h"
#include "graphics/d3d9_device.h"
#include "graphics/surface.h"

namespace {
CSsLayerManager* g_instance = nullptr;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;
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
CSsLayerManager::~CSsLayerManager() {
    if (m_screen) m_screen->Release();
}
int CSsLayerManager::InitScreen(HWND) { return gsstandin::Call("CSsLayerManager::InitScreen"); }

// Clear, the screen buffer, present (nothing while no presenter runs).
int CSsLayerManager::RenderFrame(int) {
    if (!m_screen) {
        m_screen = new CGsSurface(0);
        if (!m_screen->Create(kScreenWidth, kScreenHeight, 32)) return 0;
        m_screen->Fill(0, 0, kScreenWidth, kScreenHeight, 0xFF000000u);
    }
    CGsD3D9Device* presenter = CGsD3D9Device::GetInstance();
    presenter->Clear();
    presenter->DrawSurface(m_screen);
    presenter->Present();
    return 0;
}

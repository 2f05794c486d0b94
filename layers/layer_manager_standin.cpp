/*
 * Puts a black frame on the window while holding no layers: one lazily made instance presents the
 * same screen-sized buffer each frame and keeps a bare root sprite and a table of surface
 * pointers. The buffer and the root are made on first use and go with the instance. Slot surfaces
 * are not released here, so they stay the caller's to free. After DeleteInstance, the next
 * GetInstance starts again with an empty table.
 */
#include "layers/layer_manager_standin.h"

#include "app/startup_standin.h"
#include "graphics/d3d9_device.h"
#include "graphics/surface.h"
#include "layers/layer_track.h"
#include "layers/sprite.h"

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
    delete m_root;  // its children stay alive, parentless
}
CGsSprite* CSsLayerManager::GetScreenLayer() {
    if (!m_root) {
        m_root = new CGsSprite(nullptr);
        const RECT screen{0, 0, kScreenWidth, kScreenHeight};
        m_root->SetRect(&screen);
        m_root->SetVisible(1);
    }
    return m_root;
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

CGsSurface* CSsLayerManager::GetSlotSurface(int slot) {
    return slot >= 0 && slot < kSlots ? m_slots[slot] : nullptr;
}

void CSsLayerManager::SetSlotSurface(int slot, CGsSurface* surface) {
    if (slot >= 0 && slot < kSlots) m_slots[slot] = surface;
}

int CSsLayerManager::MakeSizeTrack(int ms, SsLayerTrack* block, int fromW, int fromH, int toW, int toH) {
    block->Clear();
    // The frame count divides the distances below, so a duration of 0 is raised to 20 ms first.
    // Steps are 16.16: a width going from 100 to 400 over 60 frames gets 300 * 65536 / 60 =
    // 327680, or 5 pixels a frame.
    const int frames = SsMsToFrames(ms < 20 ? 20 : ms);
    block->Flags() = int32_t(kSsTrackEndAtTarget);
    block->At(104) = int32_t(uint32_t(toW) << 16);
    block->At(108) = int32_t(uint32_t(toH) << 16);
    block->At(120) = int32_t((int64_t(toW - fromW) << 16) / frames);
    block->At(124) = int32_t((int64_t(toH - fromH) << 16) / frames);
    return 1;
}

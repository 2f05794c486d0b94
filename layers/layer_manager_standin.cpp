#include "layers/layer_manager_standin.h"

#include "app/startup_standin.h"
#include "layers/layer_track.h"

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

CGsSurface* CSsLayerManager::GetSlotSurface(int slot) {
    return slot >= 0 && slot < kSlots ? m_slots[slot] : nullptr;
}

void CSsLayerManager::SetSlotSurface(int slot, CGsSurface* surface) {
    if (slot >= 0 && slot < kSlots) m_slots[slot] = surface;
}

int CSsLayerManager::MakeSizeTrack(int ms, SsLayerTrack* block, int fromW, int fromH, int toW, int toH) {
    block->Clear();
    const int frames = SsMsToFrames(ms < 20 ? 20 : ms);
    block->Flags() = int32_t(kSsTrackEndAtTarget);
    block->At(104) = int32_t(uint32_t(toW) << 16);
    block->At(108) = int32_t(uint32_t(toH) << 16);
    block->At(120) = int32_t((int64_t(toW - fromW) << 16) / frames);
    block->At(124) = int32_t((int64_t(toH - fromH) << 16) / frames);
    return 1;
}

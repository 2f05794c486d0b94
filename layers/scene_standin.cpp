// Stand-in for the scene-change operations of the layer manager: captures
// of marked layers compose nothing, a scene change ends at once (its system
// layers hidden, pending layers shown) and the saved layer state is empty.
#include <cstring>

#include "layers/base_layer.h"
#include "layers/layer_manager.h"

int CSsLayerManager::PrepareTransition() { return 0; }

int CSsLayerManager::CaptureMarkedLayers(uint32_t) { return 0; }

int CSsLayerManager::CaptureOverlayLayers(uint32_t) { return 1; }

int CSsLayerManager::CaptureMarkedOverlayLayers(uint32_t) { return 1; }

int CSsLayerManager::StopBankTracks(uint32_t bankFlags) {
    for (CSsBaseLayer* layer : BankLayers(bankFlags)) layer->StopTrack(-1);
    return 1;
}

void CSsLayerManager::EndSceneTransition(uint32_t bankFlags) {
    const bool bank1 = (bankFlags & kSsBank1Flag) != 0;
    for (int i : {bank1 ? kLayerOldScene1 : kLayerOldScene0, bank1 ? kLayerNewScene1 : kLayerNewScene0})
        if (CSsBaseLayer* layer = FindLayer(i)) layer->SetVisible(0);
    ApplyPendingVisibility(bankFlags);
}

void CSsLayerManager::ApplyPendingVisibility(uint32_t bankFlags) {
    for (CSsBaseLayer* layer : BankLayers(bankFlags)) {
        uint32_t state = layer->GetStateFlags();
        if (state & kSsLayerPendingShow) {
            state &= ~kSsLayerPendingShow;
            layer->SetVisible(1);
        }
        layer->SetStateFlags(state);
    }
}

int CSsLayerManager::SaveState(void* block, int size) {
    if (size != kStateBlockSize || !block) return 0;
    std::memset(block, 0, size_t(size));
    return 1;
}

int CSsLayerManager::LoadState(const void* block, int size) {
    return size == kStateBlockSize && block ? 1 : 0;
}

// The front layer of a scene change: its transition's end is the end of its
// bank's scene change.
#include "layers/struct_layer.h"

#include "layers/layer_manager.h"

CSsStructLayer::CSsStructLayer(CGsSurface* surface, CGsSprite* parent, uint32_t bankFlag)
    : CSsBaseLayer(surface, parent), m_bankFlag(bankFlag) {}

CSsStructLayer::~CSsStructLayer() = default;

int CSsStructLayer::LoadTransitionTrack(const SsLayerTrack* block, int ignored, int run) {
    const int result = CSsBaseLayer::LoadTransitionTrack(block, ignored, run);
    if (result == 0) CSsLayerManager::GetInstance()->EndSceneTransition(m_bankFlag);
    return result;
}

int CSsStructLayer::StartTransition(int type, int ms, uint32_t startFlags, int run, CGsSurface* image) {
    // The base start runs a run-to-end loop through StepTransition, which
    // ends the scene change there.
    const int result = CSsBaseLayer::StartTransition(type, ms, startFlags, run, image);
    if (result == 0) CSsLayerManager::GetInstance()->EndSceneTransition(m_bankFlag);
    return result;
}

int CSsStructLayer::StepTransition(SsFrameTick* tick) {
    if (CSsBaseLayer::StepTransition(tick) != 1) return 0;
    CSsLayerManager::GetInstance()->EndSceneTransition(m_bankFlag);
    return 1;
}

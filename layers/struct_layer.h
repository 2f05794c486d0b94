// CSsStructLayer: the front layer of a scene change (layer 1023 for bank 0,
// 1455 for bank 1). It shows the capture of the new scene and runs the
// transition over the capture of the old one; when the transition ends (or
// has nothing to run) it ends its bank's scene change by itself: both
// capture layers are hidden and the layers of the new scene are shown.
#pragma once

#include <cstdint>

#include "layers/base_layer.h"

class CSsStructLayer : public CSsBaseLayer {
public:
    // bankFlag: 0 for bank 0, kSsBank1Flag for bank 1.
    CSsStructLayer(CGsSurface* surface, CGsSprite* parent, uint32_t bankFlag);
    ~CSsStructLayer() override;

    /* 18 */ int LoadTransitionTrack(const SsLayerTrack* block, int ignored, int run) override;
    /* 19 */ int StartTransition(int type, int ms, uint32_t startFlags, int run, CGsSurface* image) override;
    /* 44 */ int StepTransition(SsFrameTick* tick) override;

    uint32_t GetBankFlag() const { return m_bankFlag; }

private:
    uint32_t m_bankFlag;
};

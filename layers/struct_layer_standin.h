// Stand-in for the front layer of a scene change (layers 1023 and 1455): a
// plain script layer that knows its bank. Its transition does not yet end
// the scene change by itself.
#pragma once

#include <cstdint>

#include "layers/base_layer.h"

class CSsStructLayer : public CSsBaseLayer {
public:
    CSsStructLayer(CGsSurface* surface, CGsSprite* parent, uint32_t bankFlag)
        : CSsBaseLayer(surface, parent), m_bankFlag(bankFlag) {}
    uint32_t GetBankFlag() const { return m_bankFlag; }

private:
    uint32_t m_bankFlag;
};

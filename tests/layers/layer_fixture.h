// A small scene for the script-layer tests: a buffer root over a few pixels,
// a background layer and the layer under test, with the plain pixel loops
// and a fixed effect speed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "data/config_manager.h"
#include "graphics/blit_tables.h"
#include "graphics/pixel_env.h"
#include "graphics/surface.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "layers/tracking_sprite.h"
#include "script/host.h"

namespace layertest {

constexpr int kWidth = 8;
constexpr int kHeight = 4;
constexpr uint32_t kBackground = 0xFF2060A0;

inline std::unique_ptr<CGsSurface> Picture(int w, int h, uint32_t seed) {
    auto s = std::make_unique<CGsSurface>(0);
    EXPECT_EQ(s->Create(w, h, 32), 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = (uint32_t(x) * 0x9E3779B1u) ^ (uint32_t(y) * 0x85EBCA77u) ^ (seed * 0xC2B2AE3Du);
            s->SetPixel(x, y, 0xFF000000u | ((v ^ (v >> 13)) & 0x00FFFFFF));
        }
    return s;
}

inline SsFrameTick Tick() {
    SsFrameTick tick;
    tick.onTime = 1;
    return tick;
}

// One frame channel of the normal blend: base + floor((target - base) * w / 256).
inline int Lerp(int base, int target, int w) {
    const int d = (target - base) * w;
    return base + (d >= 0 ? d / 256 : -((-d + 255) / 256));
}

// The normal blend of `over` onto `under` at an opacity word (clamped to
// 0..255; w = 0 for 0, else opacity + 1); the destination's alpha stays.
inline uint32_t Blend(uint32_t under, uint32_t over, int opacity) {
    if (opacity > 255) opacity = 255;
    if (opacity <= 0) return under;
    const int w = opacity + 1;
    uint32_t out = under & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(Lerp(int((under >> shift) & 0xFF), int((over >> shift) & 0xFF), w)) << shift;
    return out;
}

class LayerScene : public ::testing::Test {
protected:
    void SetUp() override {
        GsBuildTables();
        CGsPixelEnv::GetInstance()->useMmx = 0;
        CSsConfigManager::GetInstance()->GetSettings().EffectSpeed = 2;
        m_backgroundPicture = std::make_unique<CGsSurface>(0);
        ASSERT_EQ(m_backgroundPicture->Create(kWidth, kHeight, 32), 1);
        m_backgroundPicture->FillRect(nullptr, kBackground);
        m_picture = Picture(kWidth, kHeight, 7);
        ASSERT_EQ(m_root.Attach(nullptr, &m_buffer, kWidth, kHeight), 1);
        m_root.SetVisible(1);
        m_background = std::make_unique<CSsBaseLayer>(m_backgroundPicture.get(), &m_root);
        m_background->SetPriority(10);
        m_background->SetVisible(1);
        m_layer = std::make_unique<CSsBaseLayer>(m_picture.get(), &m_root);
        m_layer->SetVisible(1);
    }

    void TearDown() override {
        m_layer.reset();
        m_background.reset();
        CSsConfigManager::GetInstance()->GetSettings().EffectSpeed = 2;
    }

    // Composes the scene into the buffer.
    void Render() {
        GsRedrawTarget record;
        m_root.Redraw(kWidth, kHeight, record, 1);
    }
    uint32_t Buffer(int x, int y) { return m_buffer.GetPixel(x, y, 1); }
    uint32_t Source(int x, int y) { return m_picture->GetPixel(x, y, 1); }

    // Steps the layer's transition n times with on-time ticks; -> the step
    // that ended it (1-based), or 0.
    int Steps(int n) {
        for (int i = 1; i <= n; ++i) {
            SsFrameTick tick = Tick();
            if (m_layer->StepTransition(&tick)) return i;
        }
        return 0;
    }

    CGsSurface m_buffer{0};
    CGsBufferSprite m_root;
    std::unique_ptr<CGsSurface> m_backgroundPicture;
    std::unique_ptr<CGsSurface> m_picture;
    std::unique_ptr<CSsBaseLayer> m_background;
    std::unique_ptr<CSsBaseLayer> m_layer;
};

}  // namespace layertest

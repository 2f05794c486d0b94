// Pictures, a recording collector and a recording root for the sprite tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/surface.h"
#include "layers/sprite.h"
#include "layers/tracking_sprite.h"

namespace spritetest {

// A w x h 32-bit picture whose every pixel differs from its neighbours and
// whose alpha runs through transparent, partial and opaque values.
inline std::unique_ptr<CGsSurface> Picture(int w, int h, uint32_t seed) {
    auto s = std::make_unique<CGsSurface>(0);
    EXPECT_EQ(s->Create(w, h, 32), 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = (uint32_t(x) * 0x9E3779B1u) ^ (uint32_t(y) * 0x85EBCA77u) ^ (seed * 0xC2B2AE3Du);
            v ^= v >> 15;
            uint32_t alpha = (v >> 24) & 3;
            alpha = alpha == 0 ? 0 : alpha == 1 ? 0x80 : alpha == 2 ? 0x3F : 0xFF;
            s->SetPixel(x, y, (alpha << 24) | (v & 0x00FFFFFF));
        }
    return s;
}

inline std::unique_ptr<CGsSurface> Solid(int w, int h, uint32_t colour) {
    auto s = std::make_unique<CGsSurface>(0);
    EXPECT_EQ(s->Create(w, h, 32), 1);
    s->FillRect(nullptr, colour);
    return s;
}

inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether every pixel of the rectangle equals the colour.
inline bool AllPixels(CGsSurface& s, const RECT& r, uint32_t colour) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (s.GetPixel(x, y, 1) != colour) return false;
    return true;
}

// The first pixel where two equally sized surfaces differ, or (-1, -1).
inline POINT FirstDifference(CGsSurface& a, CGsSurface& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBitCount() != 32 ||
        b.GetBitCount() != 32)
        return POINT{0, 0};
    for (int y = 0; y < a.GetHeight(); ++y) {
        const uint8_t* ra = a.GetBits() + size_t(y) * a.GetPitch();
        const uint8_t* rb = b.GetBits() + size_t(y) * b.GetPitch();
        if (std::memcmp(ra, rb, size_t(a.GetWidth()) * 4) == 0) continue;
        for (int x = 0; x < a.GetWidth(); ++x)
            if (a.GetPixel(x, y, 1) != b.GetPixel(x, y, 1)) return POINT{x, y};
    }
    return POINT{-1, -1};
}

class RecordingCollector : public IGsDirtyCollector {
public:
    void AddRect(const RECT* rect) override { rects.push_back(*rect); }
    std::vector<RECT> rects;
};

// A tracking root that records what it is asked to draw.
class RecordingRoot : public CGsTrackingSprite {
public:
    void DrawRect(const RECT* rect, const GsRedrawTarget&) override { drawn.push_back(*rect); }
    int BeginRedraw(const GsRedrawTarget&) override {
        ++begins;
        return 1;
    }
    std::vector<RECT> drawn;
    int begins = 0;
};

}  // namespace spritetest

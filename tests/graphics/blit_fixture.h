// Small surfaces and helpers for the blit engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "graphics/blit_engine.h"
#include "graphics/blit_param.h"
#include "graphics/blit_tables.h"
#include "graphics/surface.h"

namespace blittest {

// Writes every pixel itself, so the contents never depend on what Create leaves behind. A failed
// Create is reported but does not stop the test.
inline std::unique_ptr<CGsSurface> MakeSurface(int w, int h, int bpp, uint32_t fill = 0) {
    auto s = std::make_unique<CGsSurface>(0);
    EXPECT_EQ(s->Create(w, h, bpp), 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s->SetPixel(x, y, fill);
    return s;
}

// A 32-bit surface of one row holding the given pixels.
inline std::unique_ptr<CGsSurface> Row(const std::vector<uint32_t>& pixels, int bpp = 32) {
    auto s = MakeSurface(int(pixels.size()), 1, bpp);
    for (size_t x = 0; x < pixels.size(); ++x) s->SetPixel(int(x), 0, pixels[x]);
    return s;
}

inline uint32_t Px(CGsSurface& s, int x, int y = 0) { return s.GetPixel(x, y, 1); }

// Row by row from the top, left to right, the order in which the expected vectors are written.
inline std::vector<uint32_t> Pixels(CGsSurface& s) {
    std::vector<uint32_t> out;
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x) out.push_back(Px(s, x, y));
    return out;
}

// Flag words may use bit 31, hence the cast to the signed field. Fields not set here keep the
// defaults of GsBlitParam.
inline GsBlitParam Param(uint32_t flags, int opacity = 255) {
    GsBlitParam p;
    p.flags = int32_t(flags);
    p.opacity = opacity;
    return p;
}

// base + floor((target - base) * w / 256) on one channel.
inline int LerpChannel(int base, int target, int w) {
    // C++ division drops toward zero, so a negative difference is rounded away from it by hand.
    // From 17 to 0 at 128, d is -2176 and the step -9, giving 8; plain division would give 9.
    const int d = (target - base) * w;
    return base + (d >= 0 ? d / 256 : -((-d + 255) / 256));
}

inline int Channel(uint32_t p, int i) { return int((p >> (8 * i)) & 0xFF); }

// LerpChannel on all four channels.
inline uint32_t Lerp4Channels(uint32_t a, uint32_t b, int w) {
    uint32_t r = 0;
    for (int i = 0; i < 4; ++i) r |= uint32_t(LerpChannel(Channel(a, i), Channel(b, i), w)) << (8 * i);
    return r;
}

// A 32-bit surface of random pixels (alpha included).
inline std::unique_ptr<CGsSurface> RandomSurface(int w, int h, uint32_t seed) {
    auto s = MakeSurface(w, h, 32);
    // The generator's sequence is fixed by the standard, so a seed names the same picture
    // everywhere.
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s->SetPixel(x, y, uint32_t(rng()));
    return s;
}

class BlitTest : public ::testing::Test {
protected:
    // Runs once per test suite, before its first test, so tests can draw without building the
    // tables themselves.
    static void SetUpTestSuite() { GsBuildTables(); }
};

}  // namespace blittest

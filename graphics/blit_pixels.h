// Per-pixel arithmetic of the plain blit loops: scaled channels, saturating
// add and subtract, the blend modes, the alpha-over composite.  Each function
// works on whole 32-bit pixels (blue and red as one masked value, green
// alone) and is inlined into the operation's row loop.  Internal to graphics/.
#pragma once

#include <cstdint>

#include "graphics/blit_param.h"
#include "graphics/blit_tables.h"

namespace gsblit {

constexpr uint32_t kAlpha = 0xFF000000u;
constexpr uint32_t kColour = 0x00FFFFFFu;

// floor(s * w / 256) on blue, green and red (w <= 256).
inline uint32_t ScaleColour(uint32_t s, uint32_t w) {
    return (((s & 0x00FF00FFu) * w >> 8) & 0x00FF00FFu) | (((s & 0x0000FF00u) * w >> 8) & 0x0000FF00u);
}

// min(255, d + s) per colour channel; s already scaled.  Alpha byte 0.
inline uint32_t AddSaturate(uint32_t d, uint32_t s) {
    uint32_t rb = (d & 0x00FF00FFu) + (s & 0x00FF00FFu);
    uint32_t g = (d & 0x0000FF00u) + (s & 0x0000FF00u);
    rb = (rb | (((rb & 0x01000100u) >> 8) * 0xFFu)) & 0x00FF00FFu;
    g = (g | (((g & 0x00010000u) >> 8) * 0xFFu)) & 0x0000FF00u;
    return rb | g;
}

// max(0, d - s) per colour channel; s already scaled.  Alpha byte 0.
inline uint32_t SubtractSaturate(uint32_t d, uint32_t s) {
    uint32_t rb = ((d & 0x00FF00FFu) | 0x01000100u) - (s & 0x00FF00FFu);
    uint32_t g = ((d & 0x0000FF00u) | 0x00010000u) - (s & 0x0000FF00u);
    rb &= ((rb & 0x01000100u) >> 8) * 0xFFu;
    g &= ((g & 0x00010000u) >> 16) * 0xFF00u;
    return (rb & 0x00FF00FFu) | (g & 0x0000FF00u);
}

inline uint32_t MultiplyColours(uint32_t s, uint32_t d) {
    return uint32_t(GsMultiplyTable[s & 0xFF][d & 0xFF]) |
           (uint32_t(GsMultiplyTable[(s >> 8) & 0xFF][(d >> 8) & 0xFF]) << 8) |
           (uint32_t(GsMultiplyTable[(s >> 16) & 0xFF][(d >> 16) & 0xFF]) << 16);
}

inline uint32_t ScreenColours(uint32_t s, uint32_t d) { return kColour & ~MultiplyColours(~s, ~d); }

// The colour (alpha byte 0) of blend mode Mode of source s onto destination
// d with weight w (0..256).  Modes 0, 1 and 8..15 are normal.
template <int Mode>
inline uint32_t BlendColour(uint32_t d, uint32_t s, uint32_t w) {
    if constexpr (Mode == kGsModeAdd)
        return AddSaturate(d, ScaleColour(s, w));
    else if constexpr (Mode == kGsModeSubtract)
        return SubtractSaturate(d, ScaleColour(s, w));
    else if constexpr (Mode == kGsModeMultiply)
        return GsLerpWeight(d, MultiplyColours(s, d), w);
    else if constexpr (Mode == kGsModeScreen)
        return GsLerpWeight(d, ScreenColours(s, d), w);
    else if constexpr (Mode == kGsModeLighten)
        return GsLerpWeight(d, GsMaxChannels(d, s), w);
    else if constexpr (Mode == kGsModeDarken)
        return GsLerpWeight(d, GsMinChannels(d, s), w);
    else
        return GsLerpWeight(d, s, w);
}

// The blended pixel: the mode's colour with the destination's alpha byte.
template <int Mode>
inline uint32_t BlendPixel(uint32_t d, uint32_t s, uint32_t w) {
    return BlendColour<Mode>(d, s, w) | (d & kAlpha);
}

// GsOpacityFactors[GsMultiplyTable[opacity][alpha]][0] in arithmetic, so
// that loops over it need no table: x / 255 = (x + 1 + (x >> 8)) >> 8 for
// every x the multiply table divides.
inline uint32_t AlphaWeight(uint32_t opacity, uint32_t alpha) {
    const uint32_t x = opacity * alpha + 127;
    const uint32_t a = (x + 1 + (x >> 8)) >> 8;
    return a + ((a + 255) >> 8);
}

// Additive blend with alpha accumulation for a source weight a (0..255).
inline uint32_t AddAccumulatePixel(uint32_t d, uint32_t s, uint32_t a) {
    const uint32_t n = GsAddTable[a][d >> 24];
    const uint32_t mixed = (n << 24) | AddSaturate(d, ScaleColour(s, GsOpacityFactors[a][0]));
    return n == 255 ? 0xFFFFFFFFu : mixed;
}

// Alpha-over composite of colour s at alpha a (0..255) onto d, which has
// its own alpha.
inline uint32_t CompositePixel(uint32_t d, uint32_t s, uint32_t a) {
    const uint32_t da = d >> 24;
    const uint32_t w = GsOpacityFactors[GsOverWeightTable[da][a]][0];
    return GsLerpWeight(d, s, w) | (uint32_t(GsOverAlphaTable[da][a]) << 24);
}

// The weight and the new alpha of that composite in one word (the
// per-pixel words of the vector forms' composite).
inline uint32_t CompositeWord(uint32_t da, uint32_t a) { return GsCompositeWordTable[da][a]; }

// CompositeWord for every destination alpha at one source alpha a.
inline void CompositeWords(uint32_t a, uint32_t out[256]) {
    for (uint32_t da = 0; da < 256; ++da) out[da] = CompositeWord(da, a);
}

// a + floor((b - a) * w / 256) on all four channels (w 0..255).
inline uint32_t Lerp4(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t arb = a & 0x00FF00FFu, aag = (a >> 8) & 0x00FF00FFu;
    const uint32_t rb = ((((b & 0x00FF00FFu) - arb) * w >> 8) + arb) & 0x00FF00FFu;
    const uint32_t ag = (((((b >> 8) & 0x00FF00FFu) - aag) * w >> 8) + aag) & 0x00FF00FFu;
    return rb | (ag << 8);
}

// Bilinear sample of the 2x2 block at p with weights wx, wy (0..255).  A
// transparent pixel first takes its partner's colour (the left one tested
// first), and a transparent pair the other pair's colours, so that no colour
// of an invisible pixel bleeds into the result.
inline uint32_t BilinearSample(const uint8_t* p, int pitch, uint32_t wx, uint32_t wy) {
    const uint32_t* top = reinterpret_cast<const uint32_t*>(p);
    const uint32_t* bottom = reinterpret_cast<const uint32_t*>(p + pitch);
    uint32_t p00 = top[0], p01 = top[1], p10 = bottom[0], p11 = bottom[1];
    if ((p00 >> 24) == 0)
        p00 = p01 & kColour;
    else if ((p01 >> 24) == 0)
        p01 = p00 & kColour;
    if ((p10 >> 24) == 0)
        p10 = p11 & kColour;
    else if ((p11 >> 24) == 0)
        p11 = p10 & kColour;
    if (((p00 | p01) >> 24) == 0) {
        p00 = p10 & kColour;
        p01 = p11 & kColour;
    } else if (((p10 | p11) >> 24) == 0) {
        p10 = p00 & kColour;
        p11 = p01 & kColour;
    }
    return Lerp4(Lerp4(p00, p01, wx), Lerp4(p10, p11, wx), wy);
}

// Calls f.template operator()<Mode>() for the run-time mode 0..15, so that
// a row loop is compiled once per mode and the mode test stays out of it.
template <class F>
inline auto WithMode(int mode, F&& f) {
    switch (mode) {
        case kGsModeAdd:
            return f.template operator()<kGsModeAdd>();
        case kGsModeSubtract:
            return f.template operator()<kGsModeSubtract>();
        case kGsModeMultiply:
            return f.template operator()<kGsModeMultiply>();
        case kGsModeScreen:
            return f.template operator()<kGsModeScreen>();
        case kGsModeLighten:
            return f.template operator()<kGsModeLighten>();
        case kGsModeDarken:
            return f.template operator()<kGsModeDarken>();
        default:
            return f.template operator()<kGsModeNormal>();
    }
}

}  // namespace gsblit

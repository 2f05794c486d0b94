// Lookup tables and per-pixel operators of the blit engine.
//
// Every table is global, filled once by GsBuildTables (called by the first
// CGsGraphics::Init before any drawing) and read-only afterwards.  Pixels are
// 0xAARRGGBB, stored in memory as blue, green, red, alpha.
#pragma once

#include <cstdint>

// Saturation ramp: element v + 768 holds clamp(v, 0, 255) for v in -768..1023.
extern uint8_t GsClampTable[1792];
// [a][b] = min(255, a + b).
extern uint8_t GsAddTable[256][256];
// [a][b] = (a * b + 127) / 255.
extern uint8_t GsMultiplyTable[256][256];
// [a][b] = min(255, a + b * (255 - a) / 255): alpha b laid over alpha a.
extern uint8_t GsOverAlphaTable[256][256];
// [d][s]: the source colour's share (0..255) in an alpha-over composite of a
// source of alpha s onto a destination of alpha d.
extern uint8_t GsOverWeightTable[256][256];
// [d][s]: the two above in one word for the vector forms' composite: the
// GsOpacityFactors word of GsOverWeightTable[d][s] in the low 16 bits,
// GsOverAlphaTable[d][s] in the top byte.
extern uint32_t GsCompositeWordTable[256][256];
// [opacity] = blue, green, red, alpha multipliers: 0 for opacity 0, else
// opacity + 1 for the colours and 0 for alpha.
extern uint16_t GsOpacityFactors[256][4];
// 16.16 sines, 512 steps per turn; the cosine of step i is entry i + 128.
extern int32_t GsSineTable512[640];
// 16.16 sine and cosine, 1024 steps per turn.
extern int32_t GsSineTable1024[1024];
extern int32_t GsCosineTable1024[1024];
// 16.16 sine, 4096 steps per turn (the half-sine easing curve).
extern int32_t GsSineTable4096[4096];

// Fills every table above.
void GsBuildTables();

// The clamp ramp read through its base at element 768.
constexpr int kGsClampBias = 768;
inline const uint8_t* GsClampBase() { return GsClampTable + kGsClampBias; }
inline uint8_t GsClamp(int v) { return GsClampTable[kGsClampBias + v]; }

// base + floor((target - base) * w / 256) on blue, green and red, with w the
// first word of GsOpacityFactors[index]; the alpha byte of the result is 0.
// Blue and red travel together as one value masked with 0x00FF00FF.
inline uint32_t GsLerpWeight(uint32_t base, uint32_t target, uint32_t w) {
    const uint32_t brb = base & 0x00FF00FFu;
    const uint32_t bg = base & 0x0000FF00u;
    const uint32_t rb = ((((target & 0x00FF00FFu) - brb) * w >> 8) + brb) & 0x00FF00FFu;
    const uint32_t g = ((((target & 0x0000FF00u) - bg) * w >> 8) + bg) & 0x0000FF00u;
    return rb | g;
}

inline uint32_t GsLerpPixel(uint32_t base, uint32_t target, int index) {
    return GsLerpWeight(base, target, GsOpacityFactors[index][0]);
}

// Screen: 255 - M[255 - s][255 - d] per colour channel, then toward it.
inline uint32_t GsScreenPixel(int index, uint32_t source, uint32_t destination) {
    const uint32_t t =
        (uint32_t(255 - GsMultiplyTable[255 - (source & 0xFF)][255 - (destination & 0xFF)])) |
        (uint32_t(255 - GsMultiplyTable[255 - ((source >> 8) & 0xFF)][255 - ((destination >> 8) & 0xFF)]) << 8) |
        (uint32_t(255 - GsMultiplyTable[255 - ((source >> 16) & 0xFF)][255 - ((destination >> 16) & 0xFF)]) << 16);
    return GsLerpPixel(destination, t, index);
}

// Multiply: M[s][d] per colour channel, then toward it.
inline uint32_t GsMultiplyPixel(int index, uint32_t destination, uint32_t source) {
    const uint32_t t = uint32_t(GsMultiplyTable[source & 0xFF][destination & 0xFF]) |
                       (uint32_t(GsMultiplyTable[(source >> 8) & 0xFF][(destination >> 8) & 0xFF]) << 8) |
                       (uint32_t(GsMultiplyTable[(source >> 16) & 0xFF][(destination >> 16) & 0xFF]) << 16);
    return GsLerpPixel(destination, t, index);
}

// Per-channel maximum (lighten) and minimum (darken) of the colours.
inline uint32_t GsMaxChannels(uint32_t a, uint32_t b) {
    uint32_t r = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        const uint32_t x = (a >> sh) & 0xFF, y = (b >> sh) & 0xFF;
        r |= (x > y ? x : y) << sh;
    }
    return r;
}

inline uint32_t GsMinChannels(uint32_t a, uint32_t b) {
    uint32_t r = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        const uint32_t x = (a >> sh) & 0xFF, y = (b >> sh) & 0xFF;
        r |= (x < y ? x : y) << sh;
    }
    return r;
}

inline uint32_t GsLightenPixel(uint32_t destination, uint32_t source, int index) {
    return GsLerpPixel(destination, GsMaxChannels(destination, source), index);
}

inline uint32_t GsDarkenPixel(uint32_t destination, uint32_t source, int index) {
    return GsLerpPixel(destination, GsMinChannels(destination, source), index);
}

// Cross-fade of source s and second image e onto destination d; opacityRow
// is GsMultiplyTable[v], complementRow GsMultiplyTable[255 - v].  The result
// carries 0 in its alpha byte (the caller puts the destination's back).
inline uint32_t GsCrossFadePixel(uint32_t d, uint32_t s, uint32_t e, const uint8_t* opacityRow,
                                 const uint8_t* complementRow) {
    const uint32_t f = opacityRow[s >> 24];
    const uint32_t g = complementRow[e >> 24];
    const uint32_t c = GsAddTable[f][g];
    if (c == 0) return d & 0x00FFFFFFu;
    if (s == e) return GsLerpPixel(d, s, int(c));
    if (f == 0) return GsLerpPixel(d, e, int(c));
    if (g == 0) return GsLerpPixel(d, s, int(c));
    if (c == 255) {
        uint32_t r = 0;
        for (int sh = 0; sh < 24; sh += 8) r |= (((g * ((e >> sh) & 0xFF) + f * ((s >> sh) & 0xFF)) >> 8) & 0xFF) << sh;
        return r;
    }
    return GsLerpPixel(d, GsLerpPixel(s, e, int(g)), int(c));
}

// 4:1 reduction of an oversampled text mask, in place: output row r (width
// bytes) is written over the start of input row r and sums input rows
// 4r..4r+3, four bytes each; the output byte is s | ((s >> 3) & 7).
void GsShrinkTextMask(uint8_t* mask, int pitch, int width, int rows);

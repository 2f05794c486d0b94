/*
 * Fills the lookup tables that spare the blit loops divisions and trigonometry, and shrinks text
 * masks fourfold in both directions. GsBuildTables must run before any table is read, because the
 * arrays start zeroed. Its composite words are packed from three other tables, so that loop has to
 * come after theirs. The mask shrink uses none of the tables.
 */
#include "graphics/blit_tables.h"

#include <cmath>

alignas(64) uint8_t GsClampTable[1792];
alignas(64) uint8_t GsAddTable[256][256];
alignas(64) uint8_t GsMultiplyTable[256][256];
alignas(64) uint8_t GsOverAlphaTable[256][256];
alignas(64) uint8_t GsOverWeightTable[256][256];
alignas(64) uint16_t GsOpacityFactors[256][4];
alignas(64) uint32_t GsCompositeWordTable[256][256];
alignas(64) int32_t GsSineTable512[640];
alignas(64) int32_t GsSineTable1024[1024];
alignas(64) int32_t GsCosineTable1024[1024];
alignas(64) int32_t GsSineTable4096[4096];

void GsBuildTables() {
    // Saturation ramp.
    for (int i = 0; i < 1792; ++i) {
        // Readers add kGsClampBias to a signed value to get its index.
        const int v = i - kGsClampBias;
        GsClampTable[i] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
    }

    // Source share of the alpha-over composite, in double precision.
    for (int s = 0; s < 256; ++s) GsOverWeightTable[0][s] = 255;
    // Row 0 is filled separately because q divides by d; a transparent destination takes the
    // source colour entirely.
    for (int d = 1; d < 256; ++d) {
        for (int s = 0; s < 256; ++s) {
            const double sa = double(s) / 255.0;
            const double q = sa / (double(d) / 255.0);
            // For d = s = 128, q is 1 and v is about 170.2, stored as 170.
            const double v = q / ((1.0 - sa) + q) * 255.0;
            const int iv = int(v);
            GsOverWeightTable[d][s] = uint8_t(iv > 255 ? 255 : iv);
        }
    }

    // Multiply: a running value from 127 growing by a per column, over 255.
    for (int a = 0; a < 256; ++a) {
        // Starting at 127 rounds to nearest: 150 * 100 gives 15127 / 255 = 59, where truncation
        // would give 58. AlphaWeight repeats this formula and must stay in step.
        int run = 127;
        for (int b = 0; b < 256; ++b) {
            GsMultiplyTable[a][b] = uint8_t(run / 255);
            run += a;
        }
    }

    // Alpha over: a + running value (growing by 255 - a) over 255, capped.
    for (int a = 0; a < 256; ++a) {
        int run = 0;
        for (int b = 0; b < 256; ++b) {
            const int v = a + run / 255;
            GsOverAlphaTable[a][b] = uint8_t(v > 255 ? 255 : v);
            run += 255 - a;
        }
    }

    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) GsAddTable[a][b] = uint8_t(a + b > 255 ? 255 : a + b);

    for (int i = 0; i < 256; ++i) {
        // Adding one maps 255 to 256, so a shift by 8 yields the full value, while 0 stays 0.
        const uint16_t w = uint16_t(i == 0 ? 0 : i + 1);
        GsOpacityFactors[i][0] = w;
        GsOpacityFactors[i][1] = w;
        GsOpacityFactors[i][2] = w;
        GsOpacityFactors[i][3] = 0;
    }

    for (int d = 0; d < 256; ++d)
        for (int s = 0; s < 256; ++s)
            GsCompositeWordTable[d][s] =
                uint32_t(GsOpacityFactors[GsOverWeightTable[d][s]][0]) | (uint32_t(GsOverAlphaTable[d][s]) << 24);

    // One turn is 512 entries; the extra 128 let index i + 128 serve as the cosine. Values are
    // scaled by 65536.
    for (int i = 0; i < 640; ++i)
        GsSineTable512[i] = int32_t(std::sin(double(i) * 6.283185307179586 * 0.001953125) * 65536.0);
    for (int i = 0; i < 1024; ++i) {
        const double a = double(i) * 6.283185307179586 * 0.0009765625;
        GsSineTable1024[i] = int32_t(std::sin(a) * 65536.0);
        GsCosineTable1024[i] = int32_t(std::cos(a) * 65536.0);
    }
    for (int i = 0; i < 4096; ++i)
        GsSineTable4096[i] = int32_t(std::sin(double(i) * 6.283185307179586 / 4096.0) * 65536.0);
}

void GsShrinkTextMask(uint8_t* mask, int pitch, int width, int rows) {
    for (int r = 0; r < rows; ++r) {
        // Shrinking in place works because each output byte is written after its 4x4 block is read
        // and never lies ahead of unread input.
        const uint8_t* in = mask + size_t(4 * r) * size_t(pitch);
        uint8_t* out = mask + size_t(r) * size_t(pitch);
        for (int x = 0; x < width; ++x) {
            uint8_t s = 0;
            for (int y = 0; y < 4; ++y) {
                const uint8_t* p = in + size_t(y) * size_t(pitch) + size_t(4 * x);
                // The sum is kept in a byte, so a block's 16 samples must total at most 255.
                s = uint8_t(s + p[0] + p[1] + p[2] + p[3]);
            }
            // Copies bits 3..5 into the low three bits, so 248 becomes 255 and 0 stays 0.
            out[x] = uint8_t(s | ((s >> 3) & 7));
        }
    }
}

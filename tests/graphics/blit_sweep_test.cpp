// Every operation over odd and large widths, clipped on each side: pixels
// outside the clipped area stay as they were, and operations that work pixel
// by pixel give the same pixel as a one-pixel draw.  Sources, second images
// and rule images are exactly as large as the area read, so the address
// sanitizer of the test build sees any read or write past them.
#include <algorithm>

#include "blit_fixture.h"

using namespace blittest;

namespace {

class BlitSweep : public BlitTest {};

// The result depends on the arguments alone, so a picture comes out the same on every run and a
// failure repeats. Multiplication binds before XOR, and unsigned overflow simply wraps. The salt
// gives source, second image, rule and destination unrelated patterns, so reading from the wrong
// one is likely to show.
uint32_t Hash(int x, int y, uint32_t salt) {
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u ^ salt;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Rows of kCases fill these fields by position, so a case that changes a late field must spell out
// all the earlier ones, defaults included.
struct OpCase {
    const char* name;
    uint32_t flags;
    int opacity = 128;
    int radius = 0;
    int progress = 0;
    // 0 means the operation takes no source: Sweep then passes a null surface to Blt.
    int srcBpp = 32;
    int dstBpp = 32;
    // When false, Sweep checks only that pixels outside the drawn area are unchanged. Cases with a
    // rule image need false, because the one-pixel draw would still point at the whole rule image
    // with nothing to tell it which rule pixel belongs to the position.
    bool pointwise = true;  // a pixel depends only on its own source and destination
    bool image = false;     // second image in word 13
    bool rule = false;      // 8-bit rule image in word 10
    // No case overrides this, so all of them run with an alpha byte of 0x80, neither clear nor
    // opaque.
    uint32_t colour = 0x80C08040;
};

const OpCase kCases[] = {
    {"copy", 0x100},
    {"copy mirrored", 0x200, 128, 0, 0, 32, 32, false},
    {"copy mirrored both", 0x600, 128, 0, 0, 32, 32, false},
    {"copy from 8-bit", 0x100, 128, 0, 0, 8},
    {"copy 8-bit", 0x100, 128, 0, 0, 8, 8},
    {"copy 8-bit mirrored", 0x200, 128, 0, 0, 8, 8, false},
    {"normal", 0x101},
    {"add", 0x102},
    {"subtract", 0x103},
    {"multiply", 0x104},
    {"screen", 0x105},
    {"lighten", 0x106},
    {"darken", 0x107},
    {"alpha normal", 0x121},
    {"alpha add", 0x122},
    {"alpha subtract", 0x123},
    {"alpha multiply", 0x124},
    {"alpha screen", 0x125},
    {"alpha lighten", 0x126},
    {"alpha darken", 0x127},
    {"alpha accumulate", 0x128},
    {"composite", 0x110},
    {"alpha composite", 0x130},
    {"composite mirrored", 0x310, 128, 0, 0, 32, 32, false},
    {"tint white", 0x1000000},
    {"tint black", 0x2000000},
    {"tint negative", 0x4100},
    {"cross-fade", 0x4000000, 100, 0, 0, 32, 32, true, true},
    {"mask merge", 0x8000},
    {"rule", 0x10000, 128, 40, 200, 32, 32, false, false, true},
    {"rule without image", 0x10100, 200, 40, 300},
    {"rule mode add", 0x40002, 128, 40, 200, 32, 32, false, false, true},
    {"rule limit", 0x80104, 128, 40, 200, 32, 32, false, false, true},
    {"blur", 0x1000, 128, 3, 0, 32, 32, false},
    {"blur blended", 0x1101, 128, 5, 0, 32, 32, false},
    {"blur alpha", 0x1020, 128, 2, 0, 32, 32, false},
    {"mosaic", 0x2000, 128, 4, 0, 32, 32, false},
    {"mosaic subtract", 0x2003, 128, 3, 0, 32, 32, false},
    {"fill colour", 0xC1, 128, 0, 0, 0},
    {"fill colour add", 0xC2, 128, 0, 0, 0},
    {"fill colour screen", 0xC5, 128, 0, 0, 0},
    {"fill composite", 0xD0, 128, 0, 0, 0},
    {"masked fill", 0x80C0, 128, 0, 0, 0},
    {"colour mask", 0xE1, 128, 0, 0, 8},
    {"colour mask multiply", 0xE4, 128, 0, 0, 8},
    {"colour mask composite", 0xF1, 128, 0, 0, 8},
    {"blurred mask", 0x11C0, 200, 3, 0, 8, 32, false},
};

struct Placement {
    const char* name;
    int x, y;
};

// The destination's clip is (2, 2) to (w + 6, 5); each placement cuts a side.
const Placement kPlacements[] = {
    {"inside", 3, 2}, {"left", 0, 2}, {"right", 8, 2}, {"top", 3, 0}, {"bottom", 3, 4},
};

// A pixel depends on its position and the salt but not on the picture's size, so pictures of
// different widths share their common part. The caller owns the surface and must keep it alive
// while a GsBlitParam points to it.
std::unique_ptr<CGsSurface> Pattern(int w, int h, int bpp, uint32_t salt) {
    auto s = MakeSurface(w, h, bpp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s->SetPixel(x, y, Hash(x, y, salt));
    return s;
}

// Draws one operation at each placement into a fresh patterned destination, then walks the whole
// destination. Pixels outside the drawn area must equal the snapshot; for pointwise cases, pixels
// inside must equal the same operation repeated on 1 x 1 surfaces holding that position's old
// pixel, source and second image.
void Sweep(const OpCase& c, int w) {
    const int srcH = 3;
    auto src = c.srcBpp ? Pattern(w, srcH, c.srcBpp, 1) : nullptr;
    auto image = Pattern(w, srcH, 32, 2);
    auto rule = Pattern(w, srcH, 8, 3);
    GsBlitParam p = Param(c.flags, c.opacity);
    p.radius = c.radius;
    p.progress = c.progress;
    p.limit = 150;
    p.colour = c.colour;
    p.mask = 0x00FF00FF;
    p.image = c.image ? image.get() : nullptr;
    p.secondSurface = c.rule ? rule.get() : nullptr;

    // One-pixel surfaces for the reference of pixel-by-pixel operations.
    auto d1 = MakeSurface(1, 1, c.dstBpp);
    // The depth follows the real source, so an 8-bit value is read as 8-bit in the reference too.
    // The 32 for cases without a source only makes the surface valid; it is not passed to Blt
    // then.
    auto s1 = MakeSurface(1, 1, c.srcBpp ? c.srcBpp : 32);
    auto e1 = MakeSurface(1, 1, 32);
    // Opacity, flags, colour and the other parameters must match the large draw. Only the second
    // image is exchanged, for a 1 x 1 surface refilled at each position.
    GsBlitParam p1 = p;
    p1.image = c.image ? e1.get() : nullptr;

    for (const Placement& pl : kPlacements) {
        auto dst = Pattern(w + 8, 7, c.dstBpp, 4);
        const RECT clip{2, 2, w + 6, 5};
        dst->SetClipRect(&clip);
        // Taken before the draw, since it serves twice: as the expected value outside the drawn
        // area and as the destination input of the one-pixel reference. Rows are w + 8 pixels
        // apart.
        const auto before = Pixels(*dst);
        const RECT d{pl.x, pl.y, pl.x + w, pl.y + srcH};
        ASSERT_EQ(dst->Blt(&d, src.get(), nullptr, &p), 1) << c.name << " w " << w << " " << pl.name;
        // Can be empty: at width 1 the "right" placement spans x 8 to 9 while the clip ends at 7.
        // No pixel counts as inside then, Blt must still return 1, and the whole destination must
        // be unchanged.
        const RECT drawn{std::max(d.left, clip.left), std::max(d.top, clip.top), std::min(d.right, clip.right),
                         std::min(d.bottom, clip.bottom)};
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < w + 8; ++x) {
                const uint32_t old = before[size_t(y * (w + 8) + x)];
                const bool inside = x >= drawn.left && x < drawn.right && y >= drawn.top && y < drawn.bottom;
                if (!inside) {
                    ASSERT_EQ(Px(*dst, x, y), old)
                        << c.name << " w " << w << " " << pl.name << " outside " << x << "," << y;
                    continue;
                }
                // Wider rows: the reference at both ends and a spread of columns.
                const int edge = w > 67 ? 40 : 8;
                // Only the reference comparison is thinned out; the outside check above has
                // already seen each pixel. Up to width 16 nothing is skipped. At width 1280 placed
                // "inside", the area covers x 3 to 1282: columns 3 to 42 and 1243 to 1282 are
                // compared, and between them those divisible by 29.
                if (!c.pointwise ||
                    (w > 16 && x - drawn.left >= edge && drawn.right - x > edge && x % (w > 67 ? 29 : 5) != 0))
                    continue;
                // Measured from the unclipped rectangle, because clipping must not shift the
                // picture: in the "left" placement the first visible column is x = 2 and shows
                // source column 2, not 0.
                const int sx = x - d.left, sy = y - d.top;
                // Needed for each pixel, as the previous reference draw has overwritten d1.
                d1->SetPixel(0, 0, old);
                CGsSurface* from = nullptr;
                if (src) {
                    s1->SetPixel(0, 0, Px(*src, sx, sy));
                    from = s1.get();
                }
                e1->SetPixel(0, 0, Px(*image, sx, sy));
                ASSERT_EQ(d1->Blt(nullptr, from, nullptr, &p1), 1);
                ASSERT_EQ(Px(*dst, x, y), Px(*d1, 0))
                    << c.name << " w " << w << " " << pl.name << " at " << x << "," << y;
            }
        }
    }
}

// Widths 1 to 67 leave every possible remainder for loops that step by up to 32 pixels, both with
// and without full steps before it. The two long rows add an odd and an even width.
std::vector<int> Widths() {
    std::vector<int> widths;
    for (int w = 1; w <= 67; ++w) widths.push_back(w);
    widths.push_back(1279);
    widths.push_back(1280);
    return widths;
}

TEST_F(BlitSweep, EveryOperationAtEveryWidthAndClip) {
    for (const OpCase& c : kCases)
        for (int w : Widths()) Sweep(c, w);
}

// Stretches up and down, point-sampled and bilinear, clipped on each side.
TEST_F(BlitSweep, StretchesStayInsideTheirSurfaces) {
    // Checks only the return value and the pixels outside the clipped rectangle; the stretched
    // pixels themselves are not compared here.
    const uint32_t flags[] = {0x100, 0x800, 0x101, 0x122, 0x128, 0xA00};
    for (uint32_t f : flags) {
        for (int bpp : {32, 8}) {
            // The mask covers the mode bits and 0x20, so 0x101, 0x122 and 0x128 are skipped for
            // 8-bit sources, while 0x100, 0x800 and 0xA00 run.
            if (bpp == 8 && (f & 0x2F) != 0) continue;  // blends need 32-bit sources
            for (int w : Widths()) {
                for (int scale = 0; scale < 2; ++scale) {
                    // Up: w x 3 -> (2w + 1) x 7; down: (2w + 1) x 7 -> w x 3.
                    const int sw = scale ? 2 * w + 1 : w, sh = scale ? 7 : 3;
                    const int dw = scale ? w : 2 * w + 1, dh = scale ? 3 : 7;
                    auto src = Pattern(sw, sh, bpp, 5);
                    for (const Placement& pl : kPlacements) {
                        auto dst = Pattern(dw + 8, dh + 4, 32, 6);
                        const RECT clip{2, 2, dw + 6, dh + 2};
                        dst->SetClipRect(&clip);
                        const auto before = Pixels(*dst);
                        // The clip spans rows 2 to dh + 2, so "top" and "bottom" each lose two
                        // rows: one is left of three, five of seven. The destination has dh + 4
                        // rows, so the rectangle stays on the surface and the clip alone does the
                        // cutting.
                        const RECT d{pl.x, pl.y == 2 ? 2 : (pl.y == 0 ? 0 : 4), pl.x + dw,
                                     (pl.y == 2 ? 2 : (pl.y == 0 ? 0 : 4)) + dh};
                        GsBlitParam p = Param(f, 128);
                        ASSERT_EQ(dst->Blt(&d, src.get(), nullptr, &p), 1) << f << " " << w;
                        const auto after = Pixels(*dst);
                        for (int y = 0; y < dh + 4; ++y) {
                            for (int x = 0; x < dw + 8; ++x) {
                                const bool inside =
                                    x >= std::max(d.left, clip.left) && x < std::min(d.right, clip.right) &&
                                    y >= std::max(d.top, clip.top) && y < std::min(d.bottom, clip.bottom);
                                if (!inside) {
                                    ASSERT_EQ(after[size_t(y * (dw + 8) + x)], before[size_t(y * (dw + 8) + x)])
                                        << f << " w " << w << " " << pl.name << " " << x << "," << y;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace

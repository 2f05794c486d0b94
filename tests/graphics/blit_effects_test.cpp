/*
 * Checks the blit engine's box blur, mosaic, colour fills, 8-bit masks and bit-mask merges pixel
 * by pixel. Each test builds small surfaces, describes the drawing in a GsBlitParam, runs Blt and
 * compares the destination with literal words, with a sum worked out in the test, or with a second
 * drawing. Expected values are exact, rounding included, so a change of a channel by one fails.
 * The tests share no surfaces; they rely only on the tables that the fixture builds before the
 * first of them runs.
 */
#include <algorithm>

#include "blit_fixture.h"

using namespace blittest;

namespace {

class BlitEffects : public BlitTest {};

// At radius 1 a result is the mean of three neighbours in the row, so one white pixel gives 255 /
// 3 = 85 (0x55) and two give 170 (0xAA). With flag 0x1000 alone the blurred word replaces the
// destination, and the opacity of 0 in those rows has no effect.
TEST_F(BlitEffects, BoxBlurOfABrightColumn) {
    struct Case {
        const char* name;
        std::vector<uint32_t> src;
        uint32_t flags;
        int opacity;
        RECT part;  // source and destination rectangle
        std::vector<uint32_t> expected;
    };
    const uint32_t k = 0xFF000000, w = 0xFFFFFFFF, third = 0xFF555555, twoThirds = 0xFFAAAAAA;
    // In the blended row a channel starts at 0x11 = 17. Halfway toward black it loses 8.5 and
    // rounds down to 8; halfway toward 0x55 = 85 it gains 34 and becomes 51, or 0x33. The alpha
    // byte stays 0x11 because a mode is set.
    const Case cases[] = {
        {"middle column", {k, k, w, k, k}, 0x1000, 0, {0, 0, 5, 1}, {k, third, third, third, k}},
        // The missing left neighbour counts as the edge pixel.
        {"left edge", {w, k, k, k, k}, 0x1000, 0, {0, 0, 5, 1}, {twoThirds, third, k, k, k}},
        {"right edge", {k, k, k, k, w}, 0x1000, 0, {0, 0, 5, 1}, {k, k, k, third, twoThirds}},
        // Pixels outside the drawn part but inside the source are used.
        {"part", {w, k, k, k, w}, 0x1000, 0, {1, 0, 4, 1}, {0x11111111, third, k, third, 0x11111111}},
        // Mode 1 below 255 blends toward the blurred pixel, alpha kept.
        {"blended",
         {k, k, w, k, k},
         0x1101,
         128,
         {0, 0, 5, 1},
         {0x11080808, 0x11333333, 0x11333333, 0x11333333, 0x11080808}},
    };
    for (const Case& c : cases) {
        auto src = Row(c.src);
        // The odd fill value tells untouched pixels from black ones, which the part row needs for
        // its columns 0 and 4.
        auto dst = MakeSurface(5, 1, 32, 0x11111111);
        GsBlitParam p = Param(c.flags, c.opacity);
        p.radius = 1;
        EXPECT_EQ(dst->Blt(&c.part, src.get(), &c.part, &p), 1) << c.name;
        EXPECT_EQ(Pixels(*dst), c.expected) << c.name;
    }
}

// Recomputes the blur with a plain loop and compares it at the columns where the window touches an
// edge, just clears it, or lies wholly inside.
TEST_F(BlitEffects, BoxBlurRadiiAndSelf) {
    auto src = MakeSurface(300, 2, 32);
    for (int x = 0; x < 300; ++x) {
        // The two rows differ in colour and alpha, and the expected sums stay within one row, so
        // any mixing between rows would show.
        src->SetPixel(x, 0, 0xFF000000u | uint32_t((x * 7) & 0xFF) << 8 | uint32_t(x & 0xFF));
        src->SetPixel(x, 1, 0x80000000u | uint32_t((x * 3) & 0xFF) << 16);
    }
    for (int radius : {2, 16, 128, 1000}) {
        // Radii above 128 count as 128, so 1000 must give the same picture as 128.
        const int r = radius > 128 ? 128 : radius;
        auto dst = MakeSurface(300, 2, 32);
        GsBlitParam p = Param(0x1000);
        p.radius = radius;
        EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
        // The division by the window width is a 16.16 reciprocal, truncated here and rounded after
        // the multiplication. For radius 2 it is 65536 / 5 = 13107. A true division could differ
        // in the last bit, so the test must keep this form.
        const uint32_t m = 0x10000 / uint32_t(2 * r + 1);
        for (int y = 0; y < 2; ++y) {
            // At x = r the window starts exactly at column 0, the first position that needs no
            // repeated left edge pixel. Column 150 has its whole window inside the row even at
            // radius 128, from 22 to 278.
            for (int x : {0, 1, r, 150, 298, 299}) {
                uint32_t expected = 0;
                for (int ch = 0; ch < 4; ++ch) {
                    uint32_t sum = 0;
                    // Positions beyond either end read the nearest edge pixel, so the divisor
                    // stays 2r + 1 there too.
                    for (int i = x - r; i <= x + r; ++i)
                        sum += uint32_t(Channel(Px(*src, i < 0 ? 0 : (i > 299 ? 299 : i), y), ch));
                    expected |= ((m * sum + 0x8000) >> 16) << (8 * ch);
                }
                ASSERT_EQ(Px(*dst, x, y), expected) << radius << " " << x << "," << y;
            }
        }
        // Blurring a surface onto itself gives the same picture.
        auto self = MakeSurface(300, 2, 32);
        // The picture is copied first and then drawn with no source, which makes the surface its
        // own source. Pixels already written must not feed the sums of later ones.
        EXPECT_EQ(self->Blt(nullptr, src.get(), nullptr, nullptr), 1);
        EXPECT_EQ(self->Blt(nullptr, nullptr, nullptr, &p), 1);
        EXPECT_EQ(Pixels(*self), Pixels(*dst)) << radius;
    }
}

// Each source pixel carries its own row in green and its column in blue, so a destination word
// tells which source pixel was sampled. Block rows are counted from source row 0, while block
// columns start at the left edge of the source rectangle.
TEST_F(BlitEffects, MosaicFollowsTheSourceGrid) {
    auto src = MakeSurface(12, 24, 32);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 12; ++x) src->SetPixel(x, y, 0xFF000000u | uint32_t(y << 8 | x));
    struct Case {
        const char* name;
        RECT dst, src;
        RECT clip;     // destination clip
        int firstRow;  // destination row that shows source row 13
    };
    // All three cases show source row 13 first, reached in different ways: directly, by losing
    // three rows above the surface (10 + 3), and by losing three rows to the clip rectangle. The
    // block pattern must not depend on which one cut the top.
    const Case cases[] = {
        {"source top 13", {0, 0, 10, 9}, {1, 13, 11, 22}, {0, 0, 12, 24}, 0},
        {"clipped top", {0, -3, 10, 9}, {1, 10, 11, 22}, {0, 0, 12, 24}, 0},
        {"clip rect top", {0, 0, 10, 12}, {1, 10, 11, 22}, {0, 3, 12, 24}, 3},
    };
    for (const Case& c : cases) {
        auto dst = MakeSurface(12, 24, 32, 0x12345678);
        dst->SetClipRect(&c.clip);
        GsBlitParam p = Param(0x2000);
        p.radius = 8;
        EXPECT_EQ(dst->Blt(&c.dst, src.get(), &c.src, &p), 1) << c.name;
        // Source top 13 lands at destination row 0: rows 0-2 (source 13-15)
        // sample source row 8, rows 3-8 (source 16-21) row 16; columns 0-7
        // sample source column 1, 8-9 column 9.
        for (int y = 0; y < c.firstRow; ++y) EXPECT_EQ(Px(*dst, 0, y), 0x12345678u) << c.name;
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 10; ++x) {
                // Row 13 lies in the block of rows 8 to 15, so it samples row 8, although that is
                // above the source rectangle. Columns start at 1 and step by 8, giving 1 and 9.
                const uint32_t sy = y < 3 ? 8 : 16, sx = x < 8 ? 1 : 9;
                ASSERT_EQ(Px(*dst, x, c.firstRow + y), 0xFF000000u | sy << 8 | sx) << c.name << " " << x << "," << y;
            }
        }
        // The first column and the first row past the rectangle keep the fill value.
        EXPECT_EQ(Px(*dst, 10, c.firstRow), 0x12345678u);
        EXPECT_EQ(Px(*dst, 0, c.firstRow + 9), 0x12345678u);
    }
    // With a mode the block colour is blended at the opacity.
    auto dst = MakeSurface(2, 2, 32, 0x40000000);
    auto white = MakeSurface(2, 2, 32, 0xFFFFFFFF);
    // The hole at the far corner must vanish when the block of two samples (0, 0), and reappear in
    // the plain copy below.
    white->SetPixel(1, 1, 0);
    GsBlitParam p = Param(0x2001, 128);
    p.radius = 2;
    EXPECT_EQ(dst->Blt(nullptr, white.get(), nullptr, &p), 1);
    // Opacity 128 weighs 129 / 256 here: 255 * 129 / 256 rounds down to 128, or 0x80, where 128 /
    // 256 would give 127. Alpha 0x40 is kept.
    EXPECT_EQ(Pixels(*dst), std::vector<uint32_t>(4, 0x40808080));
    // Size below 1 is a plain copy.
    p = Param(0x2000);
    EXPECT_EQ(dst->Blt(nullptr, white.get(), nullptr, &p), 1);
    EXPECT_EQ(Px(*dst, 1, 1), 0u);
}

// Runs one colour operation per row over three equal pixels. The strength comes from the colour's
// alpha and the mask value; the opacity counts only in the rows with 0x100, which is why the
// others can leave it at 0.
TEST_F(BlitEffects, MasksAndColourOperations) {
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t colour, mask;
        int opacity, radius;
        uint32_t dst;
        int maskValue;  // -1: no 8-bit mask (the destination is the source)
        uint32_t expected;
    };
    // Fill add and subtract clamp per channel: 0xC0 + 0x80 stops at 0xFF and 0x10 - 0x80 at 0. A
    // masked fill takes the bits set in the mask from the colour and the rest from the
    // destination, so 0x00FF00FF over 0x123456 keeps green 0x34. Modes may differ between fills
    // and masks: lighten takes the larger channel in a fill but acts as normal through a mask.
    const Case cases[] = {
        {"fill red 128", 0xC1, 0x80FF0000, 0, 0, 0, 0x33000000, -1, 0x33800000},
        {"fill red 255 is solid", 0xC1, 0xFFFF0000, 0, 0, 0, 0x00000000, -1, 0xFFFF0000},
        {"fill mode 0 keeps alpha", 0xC0, 0xFFFF0000, 0, 0, 0, 0x00000000, -1, 0x00FF0000},
        {"fill alpha 0", 0xC1, 0x00FF0000, 0, 0, 0, 0x33123456, -1, 0x33123456},
        {"fill add", 0xC2, 0xFF808080, 0, 0, 0, 0x33C01020, -1, 0x33FF90A0},
        {"fill subtract", 0xC3, 0xFF808080, 0, 0, 0, 0x33C01020, -1, 0x33400000},
        {"fill multiply", 0xC4, 0xFF808080, 0, 0, 0, 0x33808080, -1, 0x33404040},
        {"fill screen", 0xC5, 0xFF808080, 0, 0, 0, 0x33808080, -1, 0x33C0C0C0},
        {"fill lighten", 0xC6, 0xFF808080, 0, 0, 0, 0x33C01020, -1, 0x33C08080},
        {"fill darken", 0xC7, 0xFF808080, 0, 0, 0, 0x33C01020, -1, 0x33801020},
        {"fill mode 8 is normal", 0xCA, 0xFF808080, 0, 0, 0, 0x33C01020, -1, 0x33808080},
        {"masked fill", 0x80C0, 0xFFFFFFFF, 0x00FFFFFF, 0, 0, 0x33000000, -1, 0x33FFFFFF},
        {"masked fill partial", 0x80C0, 0xFFABCDEF, 0x00FF00FF, 0, 0, 0x33123456, -1, 0x33AB34EF},
        {"masked fill full mask", 0x80C0, 0x80ABCDEF, 0xFFFFFFFF, 0, 0, 0x33123456, -1, 0x80ABCDEF},
        {"fill composite onto 0", 0xD0, 0x64112233, 0, 0, 0, 0x00FFFFFF, -1, 0x64112233},
        {"fill composite onto 255", 0xD0, 0x80FFFFFF, 0, 0, 0, 0xFF000000, -1, 0xFF808080},
        {"mask 255", 0xE1, 0xFFFF0000, 0, 0, 0, 0x33000000, 255, 0x33FF0000},
        {"mask 128", 0xE1, 0xFFFF0000, 0, 0, 0, 0x33000000, 128, 0x33800000},
        {"mask 0", 0xE1, 0xFFFF0000, 0, 0, 0, 0x33000000, 0, 0x33000000},
        {"mask with colour alpha", 0xE1, 0x80FF0000, 0, 0, 0, 0x33000000, 255, 0x33800000},
        {"mask add", 0xE2, 0xFF808080, 0, 0, 0, 0x33C01020, 255, 0x33FF90A0},
        {"mask screen", 0xE5, 0xFF808080, 0, 0, 0, 0x33808080, 255, 0x33C0C0C0},
        {"mask lighten is normal", 0xE6, 0xFF808080, 0, 0, 0, 0x33C01020, 255, 0x33808080},
        {"mask composite onto 0", 0xF1, 0xFF112233, 0, 0, 0, 0x00FFFFFF, 255, 0xFF112233},
        {"mask composite half", 0xF1, 0xFF112233, 0, 0, 0, 0x00FFFFFF, 128, 0x80112233},
        {"mask composite none", 0xF1, 0xFF112233, 0, 0, 0, 0x80FFFFFF, 0, 0x80FFFFFF},
        {"blurred mask radius 0", 0x10E1, 0xFFFF0000, 0, 0, 0, 0x33000000, 128, 0x33800000},
        {"blurred mask flat", 0x10C0, 0xFFFF0000, 0, 0, 1, 0x33000000, 255, 0x33FF0000},
        {"blurred mask opacity", 0x11C0, 0xFFFF0000, 0, 128, 1, 0x33000000, 255, 0x33800000},
        {"blurred mask opacity 0", 0x11C0, 0xFFFF0000, 0, 0, 1, 0x33000000, 255, 0x33000000},
    };
    for (const Case& c : cases) {
        auto dst = Row({c.dst, c.dst, c.dst});
        std::unique_ptr<CGsSurface> mask;
        // Without a mask the pointer stays null, and Blt then treats the destination as its own
        // source.
        if (c.maskValue >= 0) {
            mask = MakeSurface(3, 1, 8, uint32_t(c.maskValue));
        }
        GsBlitParam p = Param(c.flags, c.opacity);
        p.colour = c.colour;
        p.mask = c.mask;
        p.radius = c.radius;
        EXPECT_EQ(dst->Blt(nullptr, mask.get(), nullptr, &p), 1) << c.name;
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Px(*dst, x), c.expected) << c.name << " " << x << std::hex << " got " << Px(*dst, x);
    }
    // Bit-mask merge of two pictures.
    auto src = Row({0xAABBCCDD});
    auto dst = Row({0x11223344});
    GsBlitParam p = Param(0x8000);
    // Alpha and green come from the source, red and blue from the destination.
    p.mask = 0xFF00FF00;
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
    EXPECT_EQ(Px(*dst, 0), 0xAA22CC44u);
    // A blurred bright mask column spreads at a third.
    auto column = Row({0, 255, 0}, 8);
    auto wash = Row({0xFF000000, 0xFF000000, 0xFF000000});
    p = Param(0x10C0);
    p.colour = 0xFFFFFFFF;
    p.radius = 1;
    EXPECT_EQ(wash->Blt(nullptr, column.get(), nullptr, &p), 1);
    // Edge pixels repeat, so each of the three windows holds the 255 exactly once and averages 85.
    // The end pixels see 0, 0, 255.
    EXPECT_EQ(Pixels(*wash), std::vector<uint32_t>(3, 0xFF555555));
    // Solid fills of 8-bit surfaces write the low byte.
    auto eight = MakeSurface(3, 1, 8);
    EXPECT_EQ(eight->FillRect(nullptr, 0x123456AB), 1);
    EXPECT_EQ(Pixels(*eight), std::vector<uint32_t>(3, 0xAB));
}

// A glyph's mask (a narrow one, mostly empty) composited in the colours of
// the text passes gives what one wide mask gives: over every destination
// alpha, the empty mask pixels too.
TEST_F(BlitEffects, NarrowMaskCompositesMatchWideOnes) {
    // The destination's alpha is its column number, so 256 columns are needed to cover 0 to 255.
    const int w = 256, h = 4, piece = 19;
    for (const uint32_t colour : {0x60000000u, 0xFFFAFFFAu, 0xFF112233u, 0x01FFFFFFu}) {
        auto mask = MakeSurface(w, h, 8);
        auto wide = MakeSurface(w, h, 32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Unsigned multiplication wraps, which scatters the bits the same way on every
                // run. Both tests below use the top bits, so a destination pixel forced to 0 also
                // has an empty mask.
                const uint32_t k = uint32_t(x * 7 + y * 13) * 0x9E3779B1u;
                // Half the mask empty, the rest every level; the destination
                // every alpha, some pixels wholly 0.
                mask->SetPixel(x, y, (k >> 28) < 8 ? 0 : (k >> 8) & 0xFF);
                wide->SetPixel(x, y, (k >> 29) == 0 ? 0 : (uint32_t(x) << 24) | ((k >> 4) & 0xFFFFFF));
            }
        auto narrow = MakeSurface(w, h, 32);
        const RECT all{0, 0, w, h};
        const GsBlitParam copy = Param(0x100);
        // The copy must come before the first composite, since both surfaces have to start from
        // the same pixels, alpha included.
        ASSERT_EQ(narrow->Blt(&all, wide.get(), &all, &copy), 1);
        GsBlitParam p = Param(0xF1);
        p.colour = colour;
        ASSERT_EQ(wide->Blt(&all, mask.get(), &all, &p), 1);
        // Pieces of 19 begin at every remainder of 4 (0, 19, 38, 57), and the last one, from 247,
        // is only 9 wide.
        for (int x = 0; x < w; x += piece) {
            const RECT r{x, 0, std::min(x + piece, w), h};
            ASSERT_EQ(narrow->Blt(&r, mask.get(), &r, &p), 1);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(Px(*narrow, x, y), Px(*wide, x, y))
                    << std::hex << colour << std::dec << " at " << x << "," << y;
    }
}

}  // namespace

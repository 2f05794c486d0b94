/*
 * Checks how a flag word is turned into an operation, which combinations Blt refuses, and how
 * rectangles, mirroring and the origin are resolved before drawing. The first test asks
 * GsSelectBlitOp directly; the drawing tests go through Blt or BltAt and look at the return value,
 * the pixels or both. A return of 1 means the call was accepted and 0 that it was refused, in
 * which case the destination must be unchanged. The parameter block's conversion to and from plain
 * words is tested here as well.
 */
#include "blit_fixture.h"

using namespace blittest;

namespace {

class BlitSelect : public BlitTest {};

// Many words set several bits at once, so the table fixes the order in which the bits are looked
// at as well as their meaning. Moving a check in the selector shows up in the combined rows.
TEST_F(BlitSelect, FlagWordsChooseOperations) {
    struct Case {
        uint32_t flags;
        int op;
    };
    // Colour operations need both 0x40 and 0x80; either alone gives 0. Among them 0x10C0 is 29 but
    // 0x10F0 is 27, so the 0x30 pair is looked at before 0x1000. Among the high bits 0x01000000
    // wins over 0x02000000, and both win over 0x10000. Bit 0x04000000 is weak: it gives 5 alone
    // but yields to a mode, to 0x20 and to 0x10000.
    const Case cases[] = {
        {0x00000001, 4},
        {0x00000002, 4},
        {0x00000008, 4},
        {0x0000000F, 4},
        {0x00000100, 0},
        {0x00000101, 4},
        {0x00000200, 0},
        {0x00000800, 0},
        {0x00000010, 7},
        {0x00000011, 7},
        {0x00000020, 6},
        {0x00000028, 6},
        {0x00000030, 8},
        {0x00000031, 8},
        // Colour operations first.
        {0x000000C0, 24},
        {0x000000C1, 24},
        {0x000000E1, 25},
        {0x000000D1, 26},
        {0x000000F1, 27},
        {0x000080C0, 28},
        {0x000010C0, 29},
        {0x000010F0, 27},
        {0x000090C0, 29},
        {0x000080D0, 26},
        {0x00000040, 0},
        {0x00000080, 0},
        // Special bits before the alpha and composite bits and the mode.
        {0x00001030, 13},
        {0x00001001, 13},
        {0x00002030, 19},
        {0x00004030, 8},
        {0x00004020, 20},
        {0x00004001, 20},
        {0x00008001, 12},
        {0x00008010, 7},
        {0x00010000, 9},
        {0x00010020, 9},
        {0x00040000, 10},
        {0x00080000, 11},
        {0x00050000, 9},
        {0x000C0000, 10},
        {0x00020000, 18},
        {0x00020030, 18},
        {0x00100000, 14},
        {0x00400000, 21},
        {0x00800000, 17},
        {0x00820000, 17},
        {0x01000000, 2},
        {0x02000000, 3},
        {0x03000000, 2},
        {0x01010000, 2},
        {0x02010000, 3},
        {0x04000000, 5},
        {0x04000001, 4},
        {0x04000020, 6},
        {0x04010000, 9},
        {0x010000C0, 24},
        // Bits that select nothing.
        {0x00200000, 0},
        {0x08000000, 0},
        {0x80000000u, 0},
        {0x00000000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GsSelectBlitOp(c.flags), c.op) << std::hex << c.flags;
}

// Combinations the operations refuse return 0 and leave the destination.
TEST_F(BlitSelect, RefusedCombinationsDrawNothing) {
    // Each row breaks one condition: a pixel depth, a size that must match, a mirrored source, or
    // a second picture that is not supplied.
    struct Case {
        const char* name;
        uint32_t flags;
        int dstBpp, srcBpp;
        RECT dst, src;  // src (0,0,0,0): the source's whole rectangle
        int expected;
    };
    const RECT whole{0, 0, 4, 2}, none{0, 0, 0, 0};
    // In the size rows the source is the whole 4 by 2 surface while the destination rectangle is
    // smaller, so 3 by 2 or 4 by 1 no longer matches. The last three rows return 1 because
    // mirroring changes only the direction, not the absolute size.
    const Case cases[] = {
        {"unsupported", 0x800000, 32, 32, whole, none, 0},
        {"refraction without its height map", 0x100000, 32, 32, whole, none, 0},
        {"displacement without its offset map", 0x400000, 32, 32, whole, none, 0},
        {"blend onto 8-bit", 0x1, 8, 8, whole, none, 0},
        {"blend from 8-bit", 0x1, 32, 8, whole, none, 0},
        {"alpha blend from 8-bit", 0x20, 32, 8, whole, none, 0},
        {"composite from 8-bit", 0x10, 32, 8, whole, none, 0},
        {"alpha composite onto 8-bit", 0x30, 8, 32, whole, none, 0},
        {"tint from 8-bit", 0x1000000, 32, 8, whole, none, 0},
        {"rule onto 8-bit", 0x10000, 8, 32, whole, none, 0},
        {"blur from 8-bit", 0x1000, 32, 8, whole, none, 0},
        {"mosaic onto 8-bit", 0x2000, 8, 32, whole, none, 0},
        {"mask merge from 8-bit", 0x8000, 32, 8, whole, none, 0},
        {"invert onto 24-bit", 0x4000, 24, 32, whole, none, 0},
        {"copy from 24-bit", 0x100, 32, 24, whole, none, 0},
        {"copy 32-bit onto 8-bit", 0x100, 8, 32, whole, none, 0},
        {"colour fill with 8-bit source", 0xC1, 32, 8, whole, none, 0},
        {"colour fill onto 8-bit", 0xC2, 8, 32, whole, none, 0},
        {"colour mask with 32-bit mask", 0xE1, 32, 32, whole, none, 0},
        {"composited mask with 32-bit mask", 0xF1, 32, 32, whole, none, 0},
        {"blurred mask with 32-bit mask", 0x10C0, 32, 32, whole, none, 0},
        {"tint of a mirrored source", 0x1000200, 32, 32, whole, none, 0},
        {"tint of another size", 0x2000000, 32, 32, {0, 0, 3, 2}, none, 0},
        {"invert of a mirrored source", 0x4400, 32, 32, whole, none, 0},
        {"rule of another size", 0x10000, 32, 32, {0, 0, 4, 1}, none, 0},
        {"blur of another size", 0x1000, 32, 32, {0, 0, 2, 2}, none, 0},
        {"mosaic of another size", 0x2000, 32, 32, {0, 0, 4, 1}, none, 0},
        {"composite of another size", 0x10, 32, 32, {0, 0, 3, 2}, none, 0},
        {"mask merge of another size", 0x8000, 32, 32, {0, 0, 4, 1}, none, 0},
        {"composited mask mirrored", 0x2F1, 32, 8, whole, none, 0},
        {"cross-fade without its image", 0x4000000, 32, 32, whole, none, 0},
        // Accepted: mirrored sources where only the absolute size counts.
        {"composite mirrored", 0x210, 32, 32, whole, none, 1},
        {"alpha composite mirrored", 0x630, 32, 32, whole, none, 1},
        {"mask merge mirrored", 0x8200, 32, 32, whole, none, 1},
    };
    for (const Case& c : cases) {
        auto dst = MakeSurface(4, 2, c.dstBpp, 0x11);
        auto src = MakeSurface(4, 2, c.srcBpp, 0x22);
        // These settings are shared by all rows. No second surface or image is set, which the rows
        // about a missing map or image depend on.
        GsBlitParam p = Param(c.flags, 128);
        p.colour = 0x80FF0000;
        p.radius = 1;
        p.progress = 100;
        // Taken by reading the surface back rather than assuming the fill value, because 8-bit and
        // 24-bit destinations hold it differently from 32-bit ones.
        const auto before = Pixels(*dst);
        // A null rectangle stands for the whole source, so the all-zero one in the table is
        // translated here and never reaches Blt.
        const RECT* srcRect = (c.src.right == 0 && c.src.bottom == 0) ? nullptr : &c.src;
        EXPECT_EQ(dst->Blt(&c.dst, src.get(), srcRect, &p), c.expected) << c.name;
        if (c.expected == 0) {
            EXPECT_EQ(Pixels(*dst), before) << c.name;
        }
    }
}

// Each pixel of the source has its own number in the low byte, so the order of the results shows
// directly whether the row was mirrored.
TEST_F(BlitSelect, BltResolvesRectanglesAndMirrors) {
    auto src = Row({0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
    // No parameter block: a plain copy at the source's size.
    {
        auto dst = MakeSurface(4, 1, 32);
        EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, nullptr), 1);
        EXPECT_EQ(Pixels(*dst), Pixels(*src));
    }
    // 0x200 mirrors; a reversed rectangle with 0x200 cancels out.
    {
        auto dst = MakeSurface(4, 1, 32);
        const GsBlitParam p = Param(0x200);
        EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
        EXPECT_EQ(Pixels(*dst), (std::vector<uint32_t>{0xFF000004, 0xFF000003, 0xFF000002, 0xFF000001}));
        // Left is greater than right, which is a mirror by itself. Together with 0x200 the two
        // reversals give the original order.
        const RECT reversed{4, 0, 0, 1};
        EXPECT_EQ(dst->Blt(nullptr, src.get(), &reversed, &p), 1);
        EXPECT_EQ(Pixels(*dst), Pixels(*src));
        EXPECT_EQ(dst->Blt(nullptr, src.get(), &reversed, nullptr), 1);  // no block: reversed rect mirrors
        EXPECT_EQ(Px(*dst, 0), 0xFF000004u);
    }
    // Mode 0 with 0x100 is a plain copy whatever the opacity; 0x101 at 255
    // reaches the copy through the blend, alpha byte included.
    {
        auto dst = MakeSurface(4, 1, 32, 0xFF000000);
        auto half = Row({0x12808080, 0x12808080, 0x12808080, 0x12808080});
        // Without a mode the opacity of 10 is ignored and the word is copied whole, so alpha 0x12
        // replaces 0xFF.
        GsBlitParam p = Param(0x100, 10);
        EXPECT_EQ(dst->Blt(nullptr, half.get(), nullptr, &p), 1);
        EXPECT_EQ(Px(*dst, 0), 0x12808080u);
        // Pixel 0 already holds the value expected next. Without this reset the second check would
        // pass even if the call drew nothing.
        dst->SetPixel(0, 0, 0xFF000000);
        p = Param(0x101, 255);
        EXPECT_EQ(dst->Blt(nullptr, half.get(), nullptr, &p), 1);
        EXPECT_EQ(Px(*dst, 0), 0x12808080u);
    }
    // BltAt places the source's absolute size; no source and no rectangle is 0.
    {
        auto dst = MakeSurface(6, 1, 32);
        // From 4 down to 2 is two pixels wide, covering source columns 2 and 3. They land mirrored
        // at destination columns 1 and 2, as 4 and then 3.
        const RECT reversed{4, 0, 2, 1};
        EXPECT_EQ(dst->BltAt(1, 0, src.get(), &reversed, nullptr), 1);
        EXPECT_EQ(Pixels(*dst), (std::vector<uint32_t>{0, 0xFF000004, 0xFF000003, 0, 0, 0}));
        EXPECT_EQ(dst->BltAt(0, 0, nullptr, nullptr, nullptr), 0);
    }
    // Without a source the surface draws onto itself: a colour wash.
    {
        auto dst = MakeSurface(2, 1, 32, 0xFF000000);
        GsBlitParam p = Param(0xC1);
        p.colour = 0x80FF0000;
        // Both rectangles and the source are null, so the whole surface is washed. Red at alpha
        // 0x80 gives 255 * 129 / 256 = 128, and the opaque alpha stays.
        EXPECT_EQ(dst->Blt(nullptr, nullptr, nullptr, &p), 1);
        EXPECT_EQ(Px(*dst, 0), 0xFF800000u);
        EXPECT_EQ(Px(*dst, 1), 0xFF800000u);
    }
}

// The word form has 14 words of 4 bytes, 56 in total, whatever the size of a pointer. Converting
// back must leave the pointers null, since words cannot carry an address.
TEST_F(BlitSelect, BlockWordsKeepTheirOrderWithoutAddresses) {
    static_assert(sizeof(int32_t) * kGsBlitParamWords == 56);
    GsBlitParam p;
    p.flags = 0x10001;
    p.reserved1 = 7;
    p.opacity = 128;
    p.progress = 300;
    p.radius = 64;
    p.limit = 200;
    p.colour = 0x80FF0000u;
    p.mask = 0xFFFF0000u;
    p.ruleX = -3;
    p.ruleY = 4;
    // Only its address matters: the pointers must not be null, or the zeros expected in their
    // words would prove nothing.
    CGsSurface rule(0);
    p.secondSurface = &rule;
    p.reserved11 = 9;
    p.image = &rule;
    int32_t words[kGsBlitParamWords];
    GsBlitParamToWords(p, words);
    // Words 10, 12 and 13 belong to the three pointers and are zero although two of them are set.
    // The casts keep the bit patterns of the colour and mask, which do not fit a positive int32_t.
    const int32_t expected[kGsBlitParamWords] = {
        0x10001, 7, 128, 300, 64, 200, int32_t(0x80FF0000u), int32_t(0xFFFF0000u), -3, 4, 0, 9, 0, 0};
    for (int i = 0; i < kGsBlitParamWords; ++i) EXPECT_EQ(words[i], expected[i]) << i;
    GsBlitParam back;
    // Set beforehand so that the conversion has to clear the pointer, not merely leave it alone.
    back.image = &rule;
    GsBlitParamFromWords(words, &back);
    EXPECT_EQ(back.colour, p.colour);
    EXPECT_EQ(back.ruleX, -3);
    EXPECT_EQ(back.secondSurface, nullptr);
    EXPECT_EQ(back.mapper, nullptr);
    EXPECT_EQ(back.image, nullptr);
}

}  // namespace

namespace {

// Rectangles and words at the ends of the 32-bit range draw safely.
TEST_F(BlitSelect, ExtremeRectanglesAndWords) {
    // The width here is 4294967295, which does not fit a signed 32-bit integer, so widths and
    // offsets cannot be worked out in int32_t.
    const RECT huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    const RECT reversed{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    const uint32_t flags[] = {0x100,  0x101,  0x800, 0x21, 0x110, 0x1000000, 0x10000, 0x1000, 0x2000,
                              0x4000, 0x8000, 0xC1,  0xE1, 0xF1,  0x10C0,    0x200,   0x600};
    for (uint32_t f : flags) {
        auto dst = MakeSurface(4, 4, 32, 0x11);
        // The three mask operations refuse a 32-bit mask. With the wrong depth they would return
        // early and never reach the rectangle arithmetic.
        auto src = MakeSurface(4, 4, (f == 0xE1 || f == 0xF1 || f == 0x10C0) ? 8 : 32, 0x22);
        // The fields sit at the ends of their range, where adding 1 to the opacity or doubling the
        // radius in 32 bits would overflow.
        GsBlitParam p = Param(f, INT32_MAX);
        p.radius = INT32_MAX;
        p.progress = INT32_MIN;
        p.limit = INT32_MAX;
        p.ruleX = INT32_MAX;
        p.ruleY = INT32_MIN;
        p.colour = 0x80FFFFFF;
        // Nine pairs of rectangles, null included. The cast gives the list a single element type.
        // The results are dropped because acceptance may differ by operation; what counts is that
        // each call returns.
        for (const RECT* d : {&huge, &reversed, static_cast<const RECT*>(nullptr)})
            for (const RECT* s : {&huge, &reversed, static_cast<const RECT*>(nullptr)})
                (void)dst->Blt(d, src.get(), s, &p);
        (void)dst->BltAt(INT32_MAX, INT32_MAX, src.get(), &reversed, &p);
        (void)dst->BltAt(INT32_MIN, INT32_MIN, src.get(), &huge, &p);
        // A block far larger than the picture is one block.
        p.progress = 100;
        // With null rectangles the sizes match, so every flag word in the list must be accepted
        // even with the radius still at INT32_MAX. Progress was moved back inside the range first.
        EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1) << std::hex << f;
    }
}

}  // namespace

namespace {

// The destination's origin moves every kind of drawing before it is clipped.
TEST_F(BlitSelect, OriginMovesTheDestination) {
    // The rectangle starts at 0 and the origin at 1, so drawing has to begin in column 1. Column 0
    // stays 0 in every row, which shows that the shift was applied.
    auto src = Row({0xFF000001, 0xFF000002});
    struct Case {
        const char* name;
        uint32_t flags;
        int width;  // destination width: 2 same size, 4 stretched
        std::vector<uint32_t> expected;
    };
    // The blend row adds 1 and 2 to a zero destination and keeps its alpha of 0, unlike the copy.
    // The stretch row doubles each source pixel and, once moved, just reaches the last column, 4.
    const Case cases[] = {
        {"copy", 0x100, 2, {0, 0xFF000001, 0xFF000002, 0, 0}},
        {"blend keeps the alpha", 0x102, 2, {0, 0x00000001, 0x00000002, 0, 0}},
        {"stretch", 0x100, 4, {0, 0xFF000001, 0xFF000001, 0xFF000002, 0xFF000002}},
        {"solid fill", 0xC1, 2, {0, 0xFFFF0000, 0xFFFF0000, 0, 0}},
    };
    for (const Case& c : cases) {
        auto dst = MakeSurface(5, 1, 32, 0);
        dst->SetOrigin(1, 0);
        GsBlitParam p = Param(c.flags, 255);
        p.colour = 0xFFFF0000;
        const RECT d{0, 0, c.width, 1};
        // The fill has both 0x40 and 0x80 set and takes no source, so it is drawn with a null one
        // and the surface serves as its own.
        EXPECT_EQ(dst->Blt(&d, (c.flags & 0xC0) ? nullptr : src.get(), nullptr, &p), 1) << c.name;
        EXPECT_EQ(Pixels(*dst), c.expected) << c.name;
    }
}

}  // namespace

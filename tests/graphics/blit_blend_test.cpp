/*
 * Draws one-pixel rows onto one another through Blt and compares the whole resulting pixel, alpha
 * included, with a value from a table; pixels are written 0xAARRGGBB. Four of the tests hand their
 * table to RunPixelCases, which makes new surfaces for every entry, so no case builds on pixels
 * left by another. The cross-fade runs its own loop, because it needs a second image and looks at
 * two columns.
 */
#include "blit_fixture.h"

using namespace blittest;

namespace {

class BlitBlend : public BlitTest {};

struct PixelCase {
    const char* name;
    // The low four bits pick the blend mode, 0x10 composites onto the destination's own alpha, and
    // 0x20 brings in the source's alpha. With 0x20 the opacity counts only when 0x100 is set as
    // well.
    uint32_t flags;
    int opacity;
    uint32_t src, dst, expected;
};

// Blt has to return 1 even for an entry that draws nothing, such as opacity 0. The checks are
// EXPECTs, so one failing entry does not hide the ones after it.
void RunPixelCases(const PixelCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const PixelCase& c = cases[i];
        auto src = Row({c.src});
        auto dst = Row({c.dst});
        const GsBlitParam p = Param(c.flags, c.opacity);
        EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1) << c.name;
        EXPECT_EQ(Px(*dst, 0), c.expected) << c.name << std::hex << " got " << Px(*dst, 0);
    }
}

// The weight is opacity + 1 out of 256: normal at 1 gives 255 * 2 / 256 = 1. Lighten at 128 takes
// the larger channel first, 255 over 0, and then goes part of the way there: 255 * 129 / 256 =
// 128, or 0x80. Normal at 255 is the one entry whose alpha changes; at 254 the destination's 0xFF
// already stays.
TEST_F(BlitBlend, ConstantOpacityModes) {
    const PixelCase cases[] = {
        // Normal: d + floor((s - d) * 129 / 256); negative differences floor.
        {"normal 128", 0x1, 128, 0xFFFF8040, 0xFF000000, 0xFF804020},
        {"normal floors down", 0x1, 128, 0x00000000, 0x80FFFFFF, 0x807E7E7E},
        {"normal 1", 0x1, 1, 0xFFFFFFFF, 0xFF000000, 0xFF010101},
        {"normal 255 copies alpha", 0x1, 255, 0x12345678, 0xFF000000, 0x12345678},
        {"normal 254 keeps alpha", 0x1, 254, 0x12FF8000, 0xFF000000, 0xFFFE7F00},
        {"opacity 0 draws nothing", 0x1, 0, 0xFFFFFFFF, 0xFF102030, 0xFF102030},
        {"negative opacity draws nothing", 0x101, -5, 0xFFFFFFFF, 0xFF102030, 0xFF102030},
        {"opacity above 255 is 255", 0x2, 300, 0xFFC8C8C8, 0xFF646464, 0xFFFFFFFF},
        {"add saturates", 0x2, 255, 0xFFC8C8C8, 0xFF646464, 0xFFFFFFFF},
        {"add 128", 0x2, 128, 0x00C8C8C8, 0x40646464, 0x40C8C8C8},
        {"add per channel", 0x2, 255, 0x00FF0001, 0x00010203, 0x00FF0204},
        {"subtract floors at 0", 0x3, 255, 0xFFC8C8C8, 0xFF646464, 0xFF000000},
        {"subtract 128", 0x3, 128, 0x00646464, 0x7FC8C8C8, 0x7F969696},
        {"subtract per channel", 0x3, 255, 0x00010203, 0x00FF0504, 0x00FE0301},
        {"multiply", 0x4, 255, 0x00808080, 0xAA808080, 0xAA404040},
        {"multiply by white", 0x4, 255, 0x00FFFFFF, 0xAA123456, 0xAA123456},
        {"screen", 0x5, 255, 0x00808080, 0xAA808080, 0xAAC0C0C0},
        {"screen with black", 0x5, 255, 0x00000000, 0xAA123456, 0xAA123456},
        {"lighten", 0x6, 255, 0x00209050, 0x33404040, 0x33409050},
        {"darken", 0x7, 255, 0x00209050, 0x33404040, 0x33204040},
        {"lighten half", 0x6, 128, 0x00FF0000, 0x33000000, 0x33800000},
        {"mode 8 in the constant blend is normal", 0x8, 128, 0xFFFFFFFF, 0xFF000000, 0xFF808080},
        {"mode 15 is normal", 0xF, 128, 0xFFFFFFFF, 0xFF000000, 0xFF808080},
    };
    RunPixelCases(cases, std::size(cases));
}

// The source's alpha takes the place of the constant opacity, and 0x100 multiplies the two. In
// "accumulate" the alphas add up, 0x40 + 0x20 = 0x60, while red moves by 0x10 * 65 / 256 = 4. In
// "accumulate to white" 200 + 100 passes 255, so the pixel turns white whatever its colours were.
TEST_F(BlitBlend, PerPixelAlphaModes) {
    const PixelCase cases[] = {
        {"alpha 0 leaves the colour", 0x21, 255, 0x00FFFFFF, 0xFF102030, 0xFF102030},
        {"alpha 128", 0x21, 255, 0x80FFFFFF, 0xFF000000, 0xFF808080},
        {"alpha times opacity", 0x121, 128, 0xFFFFFFFF, 0x00000000, 0x00808080},
        {"alpha 255, opacity invalid", 0x21, 3, 0xFF123456, 0x00000000, 0x00123456},
        {"opacity 0 with 0x100", 0x121, 0, 0xFFFFFFFF, 0xFF000000, 0xFF000000},
        {"opacity 256 with 0x100 is 255", 0x121, 256, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF},
        {"mode 0 is normal", 0x20, 255, 0x80FFFFFF, 0xFF000000, 0xFF808080},
        {"add", 0x22, 255, 0x80C8C8C8, 0xFF646464, 0xFFC8C8C8},
        {"subtract", 0x23, 255, 0xFFC8C8C8, 0xFF646464, 0xFF000000},
        {"multiply", 0x24, 255, 0xFF808080, 0x11808080, 0x11404040},
        {"screen", 0x25, 255, 0xFF808080, 0x11808080, 0x11C0C0C0},
        {"lighten", 0x26, 255, 0xFF209050, 0x33404040, 0x33409050},
        {"darken", 0x27, 255, 0xFF209050, 0x33404040, 0x33204040},
        // Mode 8 accumulates alpha; a full sum becomes opaque white.
        {"accumulate to white", 0x28, 255, 0xC8102030, 0x64000000, 0xFFFFFFFF},
        {"accumulate", 0x28, 255, 0x40102030, 0x20000000, 0x6004080C},
        {"accumulate transparent onto opaque", 0x28, 255, 0x00000000, 0xFF000000, 0xFFFFFFFF},
    };
    RunPixelCases(cases, std::size(cases));
}

// Here the destination's alpha changes too. Two alphas of 128 cover 128 + 128 - 128 * 128 / 255,
// which is 191 (0xBF) in whole numbers, and white holds 128 / 191 of that: 255 * 128 / 191 = 170,
// or 0xAA.
TEST_F(BlitBlend, CompositesOntoOwnAlpha) {
    const PixelCase cases[] = {
        {"onto alpha 0", 0x110, 100, 0xFF112233, 0x00AABBCC, 0x64112233},
        {"onto alpha 255", 0x110, 128, 0x00FFFFFF, 0xFF000000, 0xFF808080},
        {"source alpha ignored", 0x10, 255, 0x00112233, 0x00AABBCC, 0xFF112233},
        {"opacity 0", 0x110, 0, 0xFF112233, 0x00AABBCC, 0x00AABBCC},
        {"alpha composite onto 0", 0x30, 255, 0x80112233, 0x00AABBCC, 0x80112233},
        {"alpha composite onto 128", 0x30, 255, 0x80FFFFFF, 0x80000000, 0xBFAAAAAA},
        {"alpha composite clear source", 0x30, 255, 0x00FFFFFF, 0x80000000, 0x80000000},
    };
    RunPixelCases(cases, std::size(cases));
}

// The result comes from the source alone, with its alpha of 0x40, so the destination's 0x999999
// must not show. Negative at 128 takes a channel of 255 down to 126 (0x7E) and one of 0 up to 128
// (0x80). Once a blend mode is added, as in the last entry, opacity 0 leaves the destination as it
// was.
TEST_F(BlitBlend, TintsReplaceTheDestination) {
    const PixelCase cases[] = {
        {"white at 0 copies", 0x1000000, 0, 0x40102030, 0xFF999999, 0x40102030},
        {"white at 255", 0x1000000, 255, 0x40102030, 0xFF999999, 0x40FFFFFF},
        {"white at 128", 0x1000000, 128, 0x40000000, 0xFF999999, 0x40808080},
        {"white clamps opacity", 0x1000000, 999, 0x40102030, 0xFF999999, 0x40FFFFFF},
        {"black at 255", 0x2000000, 255, 0x40102030, 0xFF999999, 0x40000000},
        {"black at 128", 0x2000000, 128, 0x40FFFFFF, 0xFF999999, 0x407E7E7E},
        {"black clamps negative", 0x2000000, -1, 0x40102030, 0xFF999999, 0x40102030},
        {"negative at 255", 0x4000, 3, 0x40FF4000, 0xFF999999, 0x4000BFFF},
        {"negative at 128", 0x4100, 128, 0x40FF0000, 0xFF999999, 0x407E8080},
        {"negative at 0 copies", 0x4100, 0, 0x40FF4000, 0xFF999999, 0x40FF4000},
        {"negative at 0 blends in a mode", 0x4101, 0, 0x40FF4000, 0xFF999999, 0xFF999999},
    };
    RunPixelCases(cases, std::size(cases));
}

TEST_F(BlitBlend, CrossFade) {
    auto second = Row({0xFF0000FF, 0x00000000, 0xFF0000FF});
    struct Case {
        const char* name;
        uint32_t flags;
        int opacity;
        uint32_t expected0, expected1;
    };
    // Column 0 meets an opaque pixel of the second image and column 1 a clear one, so at opacity 0
    // column 1 keeps the black underneath. The destination's alpha of 0xAA stays throughout.
    const Case cases[] = {
        {"half", 0x4000000, 128, 0xAA7F007E, 0xAA800000},
        {"0 draws the second image", 0x4000000, 0, 0xAA0000FF, 0xAA000000},
        {"0 with 0x100 draws nothing", 0x4000100, 0, 0xAA000000, 0xAA000000},
        {"255 draws the source", 0x4000000, 255, 0xAAFF0000, 0xAAFF0000},
    };
    for (const Case& c : cases) {
        auto src = Row({0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
        auto dst = Row({0xAA000000, 0xAA000000, 0xAA000000});
        GsBlitParam p = Param(c.flags, c.opacity);
        p.image = second.get();
        EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1) << c.name;
        EXPECT_EQ(Px(*dst, 0), c.expected0) << c.name << std::hex << " " << Px(*dst, 0);
        EXPECT_EQ(Px(*dst, 1), c.expected1) << c.name << std::hex << " " << Px(*dst, 1);
    }
    // The second image must be 32-bit and cover the drawn source area.
    auto src = Row({0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
    // The source is now four pixels wide and the second image three, so the full draw must fail;
    // limited to the first three columns it succeeds.
    auto dst = MakeSurface(4, 1, 32);
    GsBlitParam p = Param(0x4000000, 128);
    p.image = second.get();
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 0);
    const RECT part{0, 0, 3, 1};
    EXPECT_EQ(dst->Blt(&part, src.get(), &part, &p), 1);
    // Wide enough for the whole source, so only its depth can make this draw fail.
    auto grey = MakeSurface(4, 1, 8);
    p.image = grey.get();
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 0);
}

}  // namespace

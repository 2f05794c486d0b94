#include <functional>

#include "blit_fixture.h"

using namespace blittest;

namespace {

class BlitRule : public BlitTest {};

// The ramp the transition should have used, read back from a white source
// drawn over black through a rule image holding 0..255.
std::vector<int> DrawnWeights(uint32_t flags, int progress, int vague, int limit = 0, int opacity = 255) {
    auto rule = MakeSurface(256, 1, 8);
    for (int v = 0; v < 256; ++v) rule->SetPixel(v, 0, uint32_t(v));
    auto src = MakeSurface(256, 1, 32, 0xFFFFFFFF);
    auto dst = MakeSurface(256, 1, 32, 0xFF000000);
    GsBlitParam p = Param(flags, opacity);
    p.progress = progress;
    p.radius = vague;
    p.limit = limit;
    p.secondSurface = rule.get();
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
    std::vector<int> out;
    for (int v = 0; v < 256; ++v) out.push_back(int(Px(*dst, v) & 0xFF));
    return out;
}

// Destination channel for a ramp entry a: floor(255 * F[a] / 256).
int Shown(int a) { return LerpChannel(0, 255, a == 0 ? 0 : a + 1); }

TEST_F(BlitRule, RampCases) {
    struct Case {
        const char* name;
        uint32_t flags;
        int progress, vague, limit, opacity;
        std::function<int(int)> ramp;
    };
    const Case cases[] = {
        {"progress 128, vague 0", 0x10000, 128, 0, 0, 255, [](int v) { return v <= 126 ? 255 : 0; }},
        {"progress 128, vague 64", 0x10000, 128, 64, 0, 255,
         [](int v) { return v <= 126 ? 255 : (v <= 190 ? 255 - 255 * (v - 127) / 64 : 0); }},
        {"progress 384, vague 0", 0x10000, 384, 0, 0, 255, [](int v) { return v <= 126 ? 0 : 255; }},
        {"progress 384, vague 64", 0x10000, 384, 64, 0, 255,
         [](int v) { return v <= 126 ? 0 : (v <= 190 ? 255 * (v - 127) / 64 : 255); }},
        {"progress 1", 0x10000, 1, 0, 0, 255, [](int) { return 0; }},
        {"progress 511", 0x10000, 511, 0, 0, 255, [](int v) { return v <= 253 ? 0 : 255; }},
        {"vague beyond the ramp", 0x10000, 200, 511, 0, 255,
         [](int v) { return v <= 198 ? 255 : 255 - 255 * (v - 199) / 511; }},
        {"opacity 128", 0x10100, 128, 0, 0, 128, [](int v) { return v <= 126 ? 128 : 0; }},
        {"opacity ignored without 0x100", 0x10000, 128, 0, 0, 7, [](int v) { return v <= 126 ? 255 : 0; }},
        {"limit 200", 0x80000, 100, 255, 200, 255,
         [](int v) { return v <= 98 ? 255 : (v <= 199 ? 255 - (v - 99) : 0); }},
        {"limit clamped to 256", 0x80000, 100, 255, 100000, 255, [](int v) { return v <= 98 ? 255 : 255 - (v - 99); }},
        {"limit negative", 0x80000, 100, 255, -5, 255, [](int v) { return v <= 98 ? 255 : 0; }},
        {"limit at 256, vague 0", 0x80000, 256, 0, 256, 255, [](int v) { return v <= 254 ? 255 : 0; }},
        {"mode transition normal", 0x40001, 128, 0, 0, 255, [](int v) { return v <= 126 ? 255 : 0; }},
    };
    for (const Case& c : cases) {
        const auto drawn = DrawnWeights(c.flags, c.progress, c.vague, c.limit, c.opacity);
        for (int v = 0; v < 256; ++v) ASSERT_EQ(drawn[size_t(v)], Shown(c.ramp(v))) << c.name << " rule value " << v;
    }
}

TEST_F(BlitRule, EndsAndShortcuts) {
    for (int progress : {0, 512, -10, 900}) {
        const auto drawn = DrawnWeights(0x10000, progress, 10);
        EXPECT_EQ(drawn, std::vector<int>(256, 0)) << progress;
    }
    // Progress 256 with 0x20 gives the per-pixel alpha blend's picture.
    auto src = Row({0x80FFFFFF, 0x00FFFFFF, 0xFF102030});
    auto a = Row({0xFF000000, 0xFF000000, 0xFF000000});
    auto b = Row({0xFF000000, 0xFF000000, 0xFF000000});
    GsBlitParam p = Param(0x10021, 255);
    p.progress = 256;
    EXPECT_EQ(a->Blt(nullptr, src.get(), nullptr, &p), 1);
    const GsBlitParam alpha = Param(0x21, 255);
    EXPECT_EQ(b->Blt(nullptr, src.get(), nullptr, &alpha), 1);
    EXPECT_EQ(Pixels(*a), Pixels(*b));
    // A mode above 4 draws nothing; mode 2 adds by the ramp's weight.
    auto dst = Row({0xFF404040});
    auto white = Row({0xFFFFFFFF});
    p = Param(0x40005);
    p.progress = 128;
    EXPECT_EQ(dst->Blt(nullptr, white.get(), nullptr, &p), 1);
    EXPECT_EQ(Px(*dst, 0), 0xFF404040u);
    p = Param(0x40002);
    p.progress = 128;
    auto grey = Row({0x80808080});  // no rule image: alpha 0x80 is the rule value
    EXPECT_EQ(dst->Blt(nullptr, grey.get(), nullptr, &p), 1);
    EXPECT_EQ(Px(*dst, 0), 0xFF404040u);  // 0x80 > 126: weight 0
    grey->SetPixel(0, 0, 0x10808080);
    EXPECT_EQ(dst->Blt(nullptr, grey.get(), nullptr, &p), 1);
    EXPECT_EQ(Px(*dst, 0), 0xFFC0C0C0u);  // full weight: 0x40 + 0x80
}

TEST_F(BlitRule, RuleImageIsCheckedAgainstTheDrawnArea) {
    auto rule = Row({0, 0, 255, 255}, 8);
    auto src = MakeSurface(8, 1, 32, 0xFFFFFFFF);
    struct Case {
        int ruleX;
        const char* shown;  // '1' where the source is drawn
    };
    // Outside the rule image the nearest edge pixel counts.
    const Case cases[] = {{0, "11000000"}, {-2, "11110000"}, {2, "00000000"}, {-9, "11111111"}};
    for (const Case& c : cases) {
        auto dst = MakeSurface(8, 1, 32, 0xFF000000);
        GsBlitParam p = Param(0x10000);
        p.progress = 128;
        p.ruleX = c.ruleX;
        p.ruleY = 5;  // below the image: its last row
        p.secondSurface = rule.get();
        EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Px(*dst, x), c.shown[x] == '1' ? 0xFFFFFFFFu : 0xFF000000u) << c.ruleX << " " << x;
    }
    // A rule image that is not 8-bit is refused.
    auto rule32 = MakeSurface(8, 1, 32);
    auto dst = MakeSurface(8, 1, 32, 0xFF000000);
    GsBlitParam p = Param(0x10000);
    p.progress = 128;
    p.secondSurface = rule32.get();
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 0);
    EXPECT_EQ(Px(*dst, 0), 0xFF000000u);
    // An empty rule surface falls back to the source's alpha.
    CGsSurface empty(0);
    p.secondSurface = &empty;
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
    EXPECT_EQ(Px(*dst, 0), 0xFF000000u);  // alpha 255 is past the step
}

}  // namespace

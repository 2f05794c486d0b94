// Rule-image transitions: operations 9, 10 and 11.
#include <algorithm>
#include <vector>

#include "graphics/blit_common.h"
#include "graphics/blit_pixels.h"
#include "graphics/blit_vector.h"

using namespace gsblit;

namespace {

enum class RuleKind { Plain, Mode, Limit };

// ramp[v]: the source's weight (0..255) at rule value v for progress P
// (1..511), vague width V (0..511), opacity row M and last sloped entry E.
void BuildRamp(int progress, int vague, const uint8_t* m, int last, uint8_t ramp[256]) {
    const bool lowFirst = progress <= 256;
    const int k = lowFirst ? progress : progress - 256;
    const int slopeEnd = std::min(k - 1 + vague, last);
    const uint8_t before = lowFirst ? m[255] : m[0];
    const uint8_t after = lowFirst ? m[0] : m[255];
    for (int i = 0; i < 256; ++i) {
        if (i <= k - 2) {
            ramp[i] = before;
        } else if (i < slopeEnd) {
            const int v = 255 * (i - (k - 1)) / vague;
            ramp[i] = lowFirst ? m[255 - v] : m[v];
        } else {
            ramp[i] = after;
        }
    }
}

// The rule values under one clipped row: a pointer into the rule image, or
// into `scratch` filled with the nearest edge pixels where the row leaves it.
const uint8_t* RuleRow(CGsSurface* rule, int64_t x0, int64_t y, int width, std::vector<uint8_t>& scratch) {
    const int rw = rule->GetWidth(), rh = rule->GetHeight();
    const int64_t row = std::clamp<int64_t>(y, 0, rh - 1);
    const uint8_t* p = rule->GetBits() + row * rule->GetPitch();
    if (x0 >= 0 && x0 + width <= rw) return p + x0;
    for (int x = 0; x < width; ++x) scratch[size_t(x)] = p[std::clamp<int64_t>(x0 + x, 0, rw - 1)];
    return scratch.data();
}

int RuleOperation(CGsBlitEngine* engine, RuleKind kind, CGsSurface* dst, const RECT* dstRect, CGsSurface* src,
                  const RECT* srcRect, const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    if (kind != RuleKind::Limit && p.progress == 256)
        return (p.flags & kGsBlitSourceAlpha) ? engine->AlphaBlend(dst, dstRect, src, srcRect, param)
                                              : engine->Blend(dst, dstRect, src, srcRect, param);
    if (!dst || !src) return 0;
    {
        const RECT d = dstRect ? *dstRect : WholeRect(dst);
        const RECT s = srcRect ? *srcRect : WholeRect(src);
        if (Width(d) != Width(s) || Height(d) != Height(s)) return 0;
    }
    if (!Is32(dst) || !Is32(src)) return 0;
    const int progress = std::clamp(p.progress, 0, 512);
    const int vague = std::clamp(p.radius, 0, 511);
    if (progress == 0 || progress == 512) return 1;
    const int opacity = (p.flags & kGsBlitOpacityValid) ? Clamp255(p.opacity) : 255;
    if (opacity == 0) return 1;
    int mode = kGsModeNormal;
    if (kind != RuleKind::Plain) {
        mode = ModeOf(p);
        if (mode > kGsModeMultiply) return 1;
        if (mode < kGsModeAdd) mode = kGsModeNormal;
    }
    CGsSurface* rule = p.secondSurface;
    const bool haveRule = rule && rule->GetBits() != nullptr;
    if (haveRule && rule->GetBitCount() != 8) return 0;

    Region r;
    if (ClipSame(dst, dstRect, src, srcRect, SizeRule::Same, Bounds::Whole, &r) != kDraw) return 1;

    // A limit beyond the ramp's 256 entries would write past it.
    const int last = kind == RuleKind::Limit ? std::clamp(p.limit, 0, 256) : 256;
    uint8_t ramp[256];
    BuildRamp(progress, vague, GsMultiplyTable[opacity], last, ramp);
    uint16_t weightOf[256];
    for (int i = 0; i < 256; ++i) weightOf[i] = GsOpacityFactors[ramp[i]][0];

    const int64_t ruleX = int64_t(p.ruleX) + r.src.left;
    const int64_t ruleY = int64_t(p.ruleY) + r.src.top;
    std::vector<uint8_t> scratch(haveRule ? size_t(r.width) : 0);
    if (const VectorForm* form = ChosenForm(); form && mode == kGsModeNormal) {
        // The weights by rule value, and the ends of the runs of equal
        // weights at both ends of the ramp: a vector whose values all lie
        // in one takes its weight without looking each value up.
        RuleWords table;
        for (int i = 0; i < 256; ++i) table.words[i] = uint32_t(weightOf[i]) * 0x10001u;
        table.low = 0;
        while (table.low < 256 && table.words[table.low] == table.words[0]) ++table.low;
        table.high = 256;
        while (table.high > 0 && table.words[table.high - 1] == table.words[255]) --table.high;
        int y = 0;
        ForRows32(dst, src, r, [&](uint32_t* d, const uint32_t* s, int n) {
            form->rule(d, s, haveRule ? RuleRow(rule, ruleX, ruleY + y, n, scratch) : nullptr, table, n);
            ++y;
        });
        return 1;
    }
    WithMode(mode, [&]<int M>() {
        int y = 0;
        ForRows32(dst, src, r, [&](uint32_t* d, const uint32_t* s, int n) {
            if (haveRule) {
                const uint8_t* v = RuleRow(rule, ruleX, ruleY + y, n, scratch);
                for (int x = 0; x < n; ++x) d[x] = BlendPixel<M>(d[x], s[x], weightOf[v[x]]);
            } else {
                // Without a rule image each source pixel's alpha is its rule value.
                for (int x = 0; x < n; ++x) d[x] = BlendPixel<M>(d[x], s[x], weightOf[s[x] >> 24]);
            }
            ++y;
        });
    });
    return 1;
}

}  // namespace

int CGsBlitEngine::RuleTransition(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                  const GsBlitParam* param) {
    return RuleOperation(this, RuleKind::Plain, dst, dstRect, src, srcRect, param);
}

int CGsBlitEngine::RuleTransitionMode(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                      const GsBlitParam* param) {
    return RuleOperation(this, RuleKind::Mode, dst, dstRect, src, srcRect, param);
}

int CGsBlitEngine::RuleTransitionLimit(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                       const GsBlitParam* param) {
    return RuleOperation(this, RuleKind::Limit, dst, dstRect, src, srcRect, param);
}

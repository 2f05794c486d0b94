// Blends, composites, cross-fade and tints: operations 2-8 and 20.
#include <cstring>
#include <vector>

#include "graphics/blit_common.h"
#include "graphics/blit_pixels.h"
#include "graphics/blit_vector.h"

using namespace gsblit;

namespace {

// Draws a source onto a destination as a tint, a blend, a cross-fade of two images or an alpha
// composite; the loops here work on 32-bit pixels. Each operation settles its opacity, clips, then
// walks the rows with the vector form ChosenForm gives or, without one, a scalar loop.
// SameSignedSize picks the one-to-one path or the stretch for Blend and AlphaBlend: a null
// rectangle stands for the whole surface, and sizes that differ only in sign go to the stretch. A
// result of 0 is a refusal, while 1 also covers calls with nothing to draw.
bool SameSignedSize(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect) {
    const RECT d = dstRect ? *dstRect : WholeRect(dst);
    const RECT s = srcRect ? *srcRect : WholeRect(src);
    return Width(d) == Width(s) && Height(d) == Height(s);
}

// Tints of the source (toward white, black or its negative), replacing the
// destination; the alpha byte is the source's.  Target: 0 black, 1 white,
// 2 the negative.
template <int Target>
int Tint(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect, int opacity) {
    if (!Is32(dst) || !Is32(src)) return 0;
    Region r;
    const int c = ClipSame(dst, dstRect, src, srcRect, SizeRule::Same, Bounds::Clip, &r);
    // Only kRefuse is reported as 0; another result that is not kDraw counts as success with
    // nothing drawn.
    if (c != kDraw) return c == kRefuse ? 0 : 1;
    // The opacity indexes the table, so callers must bring it into 0 to 255 first: Lighten and
    // Darken clamp it, BlendInverted passes 1 to 255.
    const uint32_t w = GsOpacityFactors[opacity][0];
    if (const VectorForm* form = ChosenForm()) {
        // The source copied, then blended toward its target.
        std::vector<uint32_t> target(size_t(r.width), Target == 0 ? 0u : kColour);
        // For black and white the target row is filled once and serves every row; only the
        // negative is rebuilt per row. It is taken from s before the memmove, because the copy may
        // overwrite s when both surfaces share pixels. After the copy d holds the source, alpha
        // included, so a normal blend toward the target gives the tint.
        ForRows32(dst, src, r, [&](uint32_t* d, const uint32_t* s, int n) {
            if (Target == 2)
                for (int x = 0; x < n; ++x) target[size_t(x)] = ~s[x];
            std::memmove(d, s, size_t(n) * 4);
            form->blend[kGsModeNormal](d, target.data(), n, w);
        });
        return 1;
    }
    ForRows32(dst, src, r, [w](uint32_t* d, const uint32_t* s, int n) {
        for (int x = 0; x < n; ++x) {
            const uint32_t p = s[x];
            const uint32_t target = Target == 0 ? 0u : (Target == 1 ? kColour : ~p);
            // The lerp supplies the colour and the source's alpha is put back over it, whatever
            // the destination held.
            d[x] = GsLerpWeight(p, target, w) | (p & kAlpha);
        }
    });
    return 1;
}

}  // namespace

int CGsBlitEngine::Lighten(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                           const GsBlitParam* param) {
    return Tint<1>(dst, dstRect, src, srcRect, Clamp255(ParamOf(param).opacity));
}

int CGsBlitEngine::Darken(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                          const GsBlitParam* param) {
    return Tint<0>(dst, dstRect, src, srcRect, Clamp255(ParamOf(param).opacity));
}

// Without the valid flag, or with an opacity above 255, the negative is drawn at full opacity; the
// caller's number counts only from 1 to 255.
int CGsBlitEngine::BlendInverted(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                 const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    int opacity = 255;
    if ((p.flags & kGsBlitOpacityValid) && p.opacity <= 255) {
        // A valid opacity of 0 or less drops the inversion. With one of the low three flag bits
        // set, Blend gets the same parameters and returns 1 at its own opacity test, leaving the
        // destination alone; with none set, the source is copied as it is.
        if (p.opacity <= 0)
            return (p.flags & 7) ? Blend(dst, dstRect, src, srcRect, param) : Copy(dst, dstRect, src, srcRect, param);
        opacity = p.opacity;
    }
    return Tint<2>(dst, dstRect, src, srcRect, opacity);
}

int CGsBlitEngine::Blend(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                         const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    // This comes before the surface checks, so a call with zero opacity succeeds even with null
    // surfaces.
    if (p.opacity <= 0) return 1;
    const int opacity = p.opacity > 255 ? 255 : p.opacity;
    const int mode = ModeOf(p);
    // A normal blend at full opacity replaces the pixels, so Copy takes it over along with its own
    // checks. An opacity of 300 was cut to 255 above and lands here too.
    if (opacity == 255 && mode == kGsModeNormal) return Copy(dst, dstRect, src, srcRect, param);
    if (!dst || !src || !Is32(dst) || !Is32(src)) return 0;
    const uint32_t w = GsOpacityFactors[opacity][0];

    if (SameSignedSize(dst, dstRect, src, srcRect)) {
        Region r;
        // Unlike in Tint, a refusal by the clip is also reported as 1 here.
        if (ClipSame(dst, dstRect, src, srcRect, SizeRule::Same, Bounds::Whole, &r) != kDraw) return 1;
        // The vector table is indexed by mode, and kGsModeDarken is the last mode looked up in it;
        // later modes fall through to the scalar code even when a vector form exists.
        if (const VectorForm* form = ChosenForm(); form && mode <= kGsModeDarken) {
            ForRows32(dst, src, r, [&](uint32_t* d, const uint32_t* s, int n) { form->blend[mode](d, s, n, w); });
            return 1;
        }
        if (w == 256 && (mode == kGsModeAdd || mode == kGsModeSubtract)) {
            // Full weight: the source channels need no scaling.
            if (mode == kGsModeAdd)
                ForRows32(dst, src, r, [](uint32_t* d, const uint32_t* s, int n) {
                    // The destination keeps its own alpha: it is put back after the saturating
                    // sum, as in the subtraction below.
                    for (int x = 0; x < n; ++x) d[x] = AddSaturate(d[x], s[x]) | (d[x] & kAlpha);
                });
            else
                ForRows32(dst, src, r, [](uint32_t* d, const uint32_t* s, int n) {
                    for (int x = 0; x < n; ++x) d[x] = SubtractSaturate(d[x], s[x]) | (d[x] & kAlpha);
                });
            return 1;
        }
        // WithMode turns the run-time mode into the template argument M, so the mode is chosen
        // once per call and not for each pixel.
        WithMode(mode, [&]<int M>() {
            ForRows32(dst, src, r, [w](uint32_t* d, const uint32_t* s, int n) {
                for (int x = 0; x < n; ++x) d[x] = BlendPixel<M>(d[x], s[x], w);
            });
        });
        return 1;
    }
    // Point-sampled stretch: add, subtract, multiply and screen keep their
    // mode, every other mode draws as normal.
    Stretch st;
    if (ClipStretch(dst, dstRect, src, srcRect, 0, &st) != kDraw) return 1;
    // The range test relies on add, subtract, multiply and screen lying next to each other in the
    // mode numbering.
    const int stretchMode = (mode >= kGsModeAdd && mode <= kGsModeScreen) ? mode : kGsModeNormal;
    if (const VectorForm* form = ChosenForm()) {
        // One row of scratch, reused for every row: the vector blend needs its source pixels side
        // by side, so GatherColumns first collects the sampled columns.
        std::vector<uint32_t> samples(size_t(st.width));
        ForStretchRows32(dst, src, st, [&](uint32_t* d, const uint32_t* s, const int32_t* cols, int n) {
            GatherColumns(samples.data(), s, cols, n);
            form->blend[stretchMode](d, samples.data(), n, w);
        });
        return 1;
    }
    WithMode(stretchMode, [&]<int M>() {
        ForStretchRows32(dst, src, st, [w](uint32_t* d, const uint32_t* s, const int32_t* cols, int n) {
            // cols gives for each destination pixel the source column to sample, so a column may
            // be used several times or skipped.
            for (int x = 0; x < n; ++x) d[x] = BlendPixel<M>(d[x], s[cols[x]], w);
        });
    });
    return 1;
}

namespace {

// Per-pixel alpha blend of one mode: the weight of a source pixel is
// M[opacity][its alpha].
template <int Mode>
struct AlphaBlendPixel {
    const uint8_t* alphaOf;  // GsMultiplyTable[opacity]
    uint32_t opacity;
    uint32_t operator()(uint32_t d, uint32_t s) const {
        if constexpr (Mode == kGsModeAddAccumulate)
            return AddAccumulatePixel(d, s, alphaOf[s >> 24]);
        else
            return BlendPixel<Mode>(d, s, AlphaWeight(opacity, s >> 24));
    }
};

// Adds the accumulating add in front of the modes WithMode handles, since AlphaBlendPixel has a
// separate formula for it.
template <class F>
auto WithAlphaMode(int mode, F&& f) {
    if (mode == kGsModeAddAccumulate) return f.template operator()<kGsModeAddAccumulate>();
    return WithMode(mode, f);
}

}  // namespace

int CGsBlitEngine::AlphaBlend(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                              const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    const int opacity = OpacityRuleB(p);
    // A negative result of the opacity rule means there is nothing to draw; any other is used as a
    // row number of GsMultiplyTable.
    if (opacity < 0) return 1;
    if (!dst || !src || !Is32(dst) || !Is32(src)) return 0;
    const uint8_t* alphaOf = GsMultiplyTable[opacity];
    const int mode = ModeOf(p);

    if (SameSignedSize(dst, dstRect, src, srcRect)) {
        Region r;
        if (ClipSame(dst, dstRect, src, srcRect, SizeRule::Same, Bounds::Whole, &r) != kDraw) return 1;
        // The same limit as in Blend: accumulating add and other modes past kGsModeDarken need the
        // scalar path.
        if (const VectorForm* form = ChosenForm(); form && mode <= kGsModeDarken) {
            ForRows32(dst, src, r,
                      [&](uint32_t* d, const uint32_t* s, int n) { form->alpha[mode](d, s, n, uint32_t(opacity)); });
            return 1;
        }
        WithAlphaMode(mode, [&]<int M>() {
            const AlphaBlendPixel<M> op{alphaOf, uint32_t(opacity)};
            ForRows32(dst, src, r, [op](uint32_t* d, const uint32_t* s, int n) {
                for (int x = 0; x < n; ++x) d[x] = op(d[x], s[x]);
            });
        });
        return 1;
    }
    Stretch st;
    if (ClipStretch(dst, dstRect, src, srcRect, 0, &st) != kDraw) return 1;
    // When stretching, only modes up to normal have a vector path. The others keep their mode in
    // the scalar loop below, where Blend would have fallen back to normal for some of them.
    if (const VectorForm* form = ChosenForm(); form && mode <= kGsModeNormal) {
        std::vector<uint32_t> samples(size_t(st.width));
        ForStretchRows32(dst, src, st, [&](uint32_t* d, const uint32_t* s, const int32_t* cols, int n) {
            GatherColumns(samples.data(), s, cols, n);
            form->alphaNormal(d, samples.data(), n, uint32_t(opacity));
        });
        return 1;
    }
    WithAlphaMode(mode, [&]<int M>() {
        const AlphaBlendPixel<M> op{alphaOf, uint32_t(opacity)};
        ForStretchRows32(dst, src, st, [op](uint32_t* d, const uint32_t* s, const int32_t* cols, int n) {
            for (int x = 0; x < n; ++x) d[x] = op(d[x], s[cols[x]]);
        });
    });
    return 1;
}

int CGsBlitEngine::CrossFade(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                             const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    CGsSurface* second = p.image;
    // At the low end only the second image is drawn, at the high end only the source, so the
    // second image is required in the first case and not looked at in the other. AlphaBlend
    // receives the same parameters and applies its own opacity rule to them.
    if (p.opacity <= 0) return second ? AlphaBlend(dst, dstRect, second, srcRect, param) : 0;
    if (p.opacity >= 255) return AlphaBlend(dst, dstRect, src, srcRect, param);
    if (!dst || !src || !Is32(dst) || !Is32(src) || !Is32(second)) return 0;
    Region r;
    const int c = ClipSame(dst, dstRect, src, srcRect, SizeRule::Same, Bounds::Whole, &r);
    if (c != kDraw) return c == kRefuse ? 0 : 1;
    // The second image is read at the source's positions with its own pitch
    // and must cover the clipped source area.
    if (r.src.right > second->GetWidth() || r.src.bottom > second->GetHeight()) return 0;
    // The two weights add up to 255: an opacity of 100 takes rows 100 and 155 of the table.
    const uint8_t* m1 = GsMultiplyTable[p.opacity];
    const uint8_t* m2 = GsMultiplyTable[255 - p.opacity];
    const uint8_t* e = At(second, r.src.left, r.src.top, 4);
    const int64_t ep = second->GetPitch();
    // Counts the rows of the second image, which ForRows32 knows nothing about. Each call of the
    // row function must advance it exactly once, and the rows must come in order from the top, or
    // the images drift apart.
    int y = 0;
    if (const VectorForm* form = ChosenForm()) {
        ForRows32(dst, src, r, [&](uint32_t* d, const uint32_t* s, int n) {
            form->crossFade(d, s, reinterpret_cast<const uint32_t*>(e + ep * y++), n, uint32_t(p.opacity));
        });
        return 1;
    }
    ForRows32(dst, src, r, [&](uint32_t* d, const uint32_t* s, int n) {
        const uint32_t* er = reinterpret_cast<const uint32_t*>(e + ep * y++);
        // Only the colour is faded; the destination's alpha stays.
        for (int x = 0; x < n; ++x) d[x] = GsCrossFadePixel(d[x], s[x], er[x], m1, m2) | (d[x] & kAlpha);
    });
    return 1;
}

namespace {

// Alpha-over composite onto a destination with its own alpha; PerPixel
// weights by the source's alpha as well.
template <bool PerPixel>
int CompositeOp(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect, const GsBlitParam& p) {
    const int opacity = OpacityRuleB(p);
    if (opacity < 0) return 1;
    if (!dst || !src || !Is32(dst) || !Is32(src)) return 0;
    Region r;
    const int c = ClipSame(dst, dstRect, src, srcRect, SizeRule::AbsSame, Bounds::Whole, &r);
    if (c != kDraw) return c == kRefuse ? 0 : 1;
    const uint8_t* weightOf = GsMultiplyTable[opacity];
    const uint32_t constant = uint32_t(opacity);
    if (const VectorForm* form = ChosenForm()) {
        // The weights and alphas looked up per pixel, the blend by vectors.
        uint32_t byAlpha[256];
        // With a constant weight the word depends on the destination's alpha alone, so 256 words
        // are worked out once. The per-pixel form leaves this table unfilled and does not read it.
        if (!PerPixel) CompositeWords(constant, byAlpha);
        std::vector<uint32_t> words(size_t(r.width));
        ForRows32(dst, src, r, [&](uint32_t* d, const uint32_t* s, int n) {
            // The words must be ready before the composite call, which overwrites the destination
            // alphas they are made from.
            for (int x = 0; x < n; ++x)
                words[size_t(x)] = PerPixel ? CompositeWord(d[x] >> 24, weightOf[s[x] >> 24]) : byAlpha[d[x] >> 24];
            form->composite(d, s, words.data(), n);
        });
        return 1;
    }
    ForRows32(dst, src, r, [=](uint32_t* d, const uint32_t* s, int n) {
        for (int x = 0; x < n; ++x) {
            // Per pixel, the source's alpha picks its weight from the row of the opacity;
            // otherwise the opacity itself is the weight and the source's alpha plays no part in
            // it.
            const uint32_t a = PerPixel ? weightOf[s[x] >> 24] : constant;
            d[x] = CompositePixel(d[x], s[x], a);
        }
    });
    return 1;
}

}  // namespace

int CGsBlitEngine::Composite(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                             const GsBlitParam* param) {
    return CompositeOp<false>(dst, dstRect, src, srcRect, ParamOf(param));
}

int CGsBlitEngine::AlphaComposite(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                  const GsBlitParam* param) {
    return CompositeOp<true>(dst, dstRect, src, srcRect, ParamOf(param));
}

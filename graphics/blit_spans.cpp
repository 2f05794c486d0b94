// Textured spans: operation 18 draws the spans of a CGsQuadMapper (rotated
// and scaled pictures), one destination row per span.
#include "graphics/blit_spans.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/blit_common.h"
#include "graphics/blit_pixels.h"
#include "graphics/blit_vector.h"
#include "graphics/quad_mapper.h"

using namespace gsblit;

namespace {

// The arithmetic shift drops the 16 fraction bits, and the 64-bit product lets large or negative
// pitches work.
inline const uint32_t* SourceRow(const SpanSource& s, int32_t y) {
    return reinterpret_cast<const uint32_t*>(s.bits + int64_t(y >> 16) * s.pitch);
}

// Kind of the pixel step: a copy, a blend of constant weight, or a per-pixel
// alpha blend whose weight comes from the sample's alpha and the opacity.
enum class Kind { Copy, Blend, Alpha };

// Here w means two things: Blend uses it as a ready weight of 0..256, while Alpha treats it as an
// opacity and derives the weight for each pixel from the sample's own alpha.
template <Kind K, int Mode>
inline uint32_t SpanPixel(uint32_t d, uint32_t s, uint32_t w) {
    if constexpr (K == Kind::Copy)
        return s;
    else if constexpr (K == Kind::Blend)
        return BlendPixel<Mode>(d, s, w);
    else
        return BlendPixel<Mode>(d, s, AlphaWeight(w, s >> 24));
}

// The source row is looked up once from sy and the vertical step is ignored, so this form fits
// only spans whose stepY is 0.
template <Kind K, int Mode>
void RowSpan(uint32_t* d, int n, const SpanSource& s, int32_t sx, int32_t sy, int32_t stepX, int32_t, uint32_t w) {
    const uint32_t* row = SourceRow(s, sy);
    for (int i = 0; i < n; ++i, sx += stepX) d[i] = SpanPixel<K, Mode>(d[i], row[sx >> 16], w);
}

// Both coordinates move with each pixel, so the row address is recomputed every time. Nothing is
// bounds-checked: the caller must have established that the first and last samples lie inside the
// source.
template <Kind K, int Mode>
void AffineSpan(uint32_t* d, int n, const SpanSource& s, int32_t sx, int32_t sy, int32_t stepX, int32_t stepY,
                uint32_t w) {
    for (int i = 0; i < n; ++i, sx += stepX, sy += stepY)
        d[i] = SpanPixel<K, Mode>(d[i], SourceRow(s, sy)[sx >> 16], w);
}

// A span that leaves the source: every sample's column and row clamped to
// the source rectangle (64-bit positions, so no step overflows).
template <Kind K, int Mode>
void ClampedSpan(uint32_t* d, int n, const SpanSource& s, const RECT& r, int64_t sx, int64_t sy, int64_t stepX,
                 int64_t stepY, uint32_t w) {
    for (int i = 0; i < n; ++i, sx += stepX, sy += stepY) {
        // right and bottom are exclusive, hence the - 1. The rectangle must not be empty, since
        // std::clamp needs its lower bound not to exceed the upper one; TexturedSpans returns
        // early in that case.
        const int64_t x = std::clamp<int64_t>(sx >> 16, r.left, r.right - 1);
        const int64_t y = std::clamp<int64_t>(sy >> 16, r.top, r.bottom - 1);
        const uint32_t p = *reinterpret_cast<const uint32_t*>(s.bits + y * s.pitch + x * 4);
        d[i] = SpanPixel<K, Mode>(d[i], p, w);
    }
}

// Calls fn.template operator()<Mode>() for the handler mode 0..3.
template <class F>
void WithSpanMode(int f, F&& fn) {
    // The numbers are the handler indices computed in TexturedSpans, not the kGsMode values, and
    // they must match the column order of SpanHandlers.
    switch (f) {
        case 1:
            fn.template operator()<kGsModeAdd>();
            break;
        case 2:
            fn.template operator()<kGsModeSubtract>();
            break;
        case 3:
            fn.template operator()<kGsModeMultiply>();
            break;
        default:
            fn.template operator()<kGsModeNormal>();
            break;
    }
}

bool Inside(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v < hi; }

}  // namespace

namespace gsblit {

// Each group of four is indexed by handler mode: normal, add, subtract, multiply. The copies pass
// 0 as Mode only to fill the parameter, because SpanPixel never looks at it for Kind::Copy.
const SpanHandlers kPlainSpanHandlers = {
    {RowSpan<Kind::Blend, kGsModeNormal>, RowSpan<Kind::Blend, kGsModeAdd>, RowSpan<Kind::Blend, kGsModeSubtract>,
     RowSpan<Kind::Blend, kGsModeMultiply>},
    {AffineSpan<Kind::Blend, kGsModeNormal>, AffineSpan<Kind::Blend, kGsModeAdd>,
     AffineSpan<Kind::Blend, kGsModeSubtract>, AffineSpan<Kind::Blend, kGsModeMultiply>},
    {RowSpan<Kind::Alpha, kGsModeNormal>, RowSpan<Kind::Alpha, kGsModeAdd>, RowSpan<Kind::Alpha, kGsModeSubtract>,
     RowSpan<Kind::Alpha, kGsModeMultiply>},
    {AffineSpan<Kind::Alpha, kGsModeNormal>, AffineSpan<Kind::Alpha, kGsModeAdd>,
     AffineSpan<Kind::Alpha, kGsModeSubtract>, AffineSpan<Kind::Alpha, kGsModeMultiply>},
    RowSpan<Kind::Copy, 0>,
    AffineSpan<Kind::Copy, 0>,
};

}  // namespace gsblit

namespace {

// The vector forms of the span handlers: the samples of a run of pixels
// gathered into a buffer by the form's gather, then blended by its row
// kernel: the row handlers in normal, the affine ones in normal, add and
// subtract, and the copies (gathered straight into the destination).  The
// other blends (multiply, the row add and subtract) have no vector form.
constexpr int kRun = 256;

// The affine gather addresses the source by 32-bit byte offsets: true when
// every sample of the n-pixel span lies within them.
bool NearOffsets(const SpanSource& s, int32_t sx, int32_t sy, int32_t stepX, int32_t stepY, int n) {
    // Positions change linearly, so the largest row and column magnitudes occur at one of the two
    // ends. The bound also makes the later cast of the pitch to int32_t lossless. For example,
    // with a pitch of 65536 and row 32767, the row offset is 2147418112, leaving room for column
    // 16382 but not 16383.
    const int64_t lastY = int64_t(sy) + int64_t(stepY) * (n - 1), lastX = int64_t(sx) + int64_t(stepX) * (n - 1);
    const int64_t rows = std::max(std::abs(int64_t(sy) >> 16), std::abs(lastY >> 16));
    const int64_t columns = std::max(std::abs(int64_t(sx) >> 16), std::abs(lastX >> 16));
    const int64_t pitch = std::abs(s.pitch);
    return pitch < (int64_t(1) << 31) && rows * pitch + columns * 4 < (int64_t(1) << 31) - 4;
}

// Writes n source pixels to out without blending. The row form ignores near and the vertical step.
template <const VectorForm* Form, bool Affine>
void Gather(uint32_t* out, int n, const SpanSource& s, int32_t sx, int32_t sy, int32_t stepX, int32_t stepY,
            bool near) {
    if (!Affine) {
        Form->gatherRow(out, SourceRow(s, sy), sx, stepX, n);
    } else if (near) {
        Form->gatherAffine(out, s.bits, int32_t(s.pitch), sx, sy, stepX, stepY, n);
    } else {
        // Offsets too large for the vector gather are handled pixel by pixel through SourceRow,
        // whose addressing is 64-bit.
        for (int i = 0; i < n; ++i, sx += stepX, sy += stepY) out[i] = SourceRow(s, sy)[sx >> 16];
    }
}

// Gathers and blends in runs of at most kRun pixels so the sample buffer can stay on the stack; a
// span of 600 pixels goes as 256, 256 and 88.
template <const VectorForm* Form, bool Affine, bool Alpha, int Mode>
void VectorSpan(uint32_t* d, int n, const SpanSource& s, int32_t sx, int32_t sy, int32_t stepX, int32_t stepY,
                uint32_t w) {
    uint32_t samples[kRun];
    // Tested once for the whole span, which covers every run, as each run is part of it.
    const bool near = !Affine || NearOffsets(s, sx, sy, stepX, stepY, n);
    while (n > 0) {
        const int m = n < kRun ? n : kRun;
        Gather<Form, Affine>(samples, m, s, sx, sy, stepX, stepY, near);
        // After the final run the position may lie beyond the int32_t range. Unsigned arithmetic
        // makes that wrap harmlessly instead of being signed overflow, and the value is then not
        // used again.
        sx = int32_t(uint32_t(sx) + uint32_t(stepX) * uint32_t(m));
        if (Affine) sy = int32_t(uint32_t(sy) + uint32_t(stepY) * uint32_t(m));
        // The form's kernel arrays are indexed by the kGsMode constant, unlike the 0..3 index of
        // the handler table. Normal alpha blending has a kernel of its own.
        if constexpr (Alpha && Mode == kGsModeNormal)
            Form->alphaNormal(d, samples, m, w);
        else if constexpr (Alpha)
            Form->alpha[Mode](d, samples, m, w);
        else
            Form->blend[Mode](d, samples, m, w);
        d += m;
        n -= m;
    }
}

// A copy needs no blending step, so the whole span is gathered in one call without the
// intermediate buffer.
template <const VectorForm* Form, bool Affine>
void VectorCopy(uint32_t* d, int n, const SpanSource& s, int32_t sx, int32_t sy, int32_t stepX, int32_t stepY,
                uint32_t) {
    Gather<Form, Affine>(d, n, s, sx, sy, stepX, stepY, !Affine || NearOffsets(s, sx, sy, stepX, stepY, n));
}

template <const VectorForm* Form>
constexpr SpanHandlers VectorSpanHandlers() {
    // Starting from the plain table keeps every slot callable; only the slots assigned below
    // change, so multiply and the row forms of add and subtract remain plain.
    SpanHandlers h = kPlainSpanHandlers;
    h.rowBlend[0] = VectorSpan<Form, false, false, kGsModeNormal>;
    h.affineBlend[0] = VectorSpan<Form, true, false, kGsModeNormal>;
    h.affineBlend[1] = VectorSpan<Form, true, false, kGsModeAdd>;
    h.affineBlend[2] = VectorSpan<Form, true, false, kGsModeSubtract>;
    h.rowAlpha[0] = VectorSpan<Form, false, true, kGsModeNormal>;
    h.affineAlpha[0] = VectorSpan<Form, true, true, kGsModeNormal>;
    h.affineAlpha[1] = VectorSpan<Form, true, true, kGsModeAdd>;
    h.affineAlpha[2] = VectorSpan<Form, true, true, kGsModeSubtract>;
    h.scaledRowCopy = VectorCopy<Form, false>;
    h.affineCopy = VectorCopy<Form, true>;
    return h;
}

const SpanHandlers kSse2SpanHandlers = VectorSpanHandlers<&kSse2Form>();
const SpanHandlers kAvx2SpanHandlers = VectorSpanHandlers<&kAvx2Form>();

// Any form other than these two, including a null one, falls back to the plain handlers.
const SpanHandlers& ChosenSpanHandlers() {
    const VectorForm* form = ChosenForm();
    if (form == &kAvx2Form) return kAvx2SpanHandlers;
    if (form == &kSse2Form) return kSse2SpanHandlers;
    return kPlainSpanHandlers;
}

}  // namespace

// Clips the destination, limits the source rectangle, then draws one mapper span per row. Spans
// with both ends inside the source use the fast handlers; the others are clamped sample by sample.
// The result is 0 only for surfaces that are not 32-bit; having nothing to draw returns 1.
int CGsBlitEngine::TexturedSpans(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                 const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    const CGsQuadMapper* mapper = p.mapper;
    if (!mapper || !mapper->Spans()) return 1;
    if (!Is32(dst) || !Is32(src)) return 0;
    const RECT caller = dstRect ? *dstRect : WholeRect(dst);
    RECT d = caller;
    if (!dst->ClipDrawRect(&d)) return 1;
    // The samples stay inside the caller's source rectangle, itself inside
    // the source surface.
    RECT sr = srcRect ? *srcRect : WholeRect(src);
    // A reversed rectangle is only reordered, not mirrored: direction comes from the spans' steps,
    // and this rectangle merely bounds the samples.
    if (sr.left > sr.right) std::swap(sr.left, sr.right);
    if (sr.top > sr.bottom) std::swap(sr.top, sr.bottom);
    sr.left = std::max<LONG>(sr.left, 0);
    sr.top = std::max<LONG>(sr.top, 0);
    sr.right = std::min<LONG>(sr.right, src->GetWidth());
    sr.bottom = std::min<LONG>(sr.bottom, src->GetHeight());
    if (sr.left >= sr.right || sr.top >= sr.bottom) return 1;

    const int64_t first = std::max<int64_t>(d.top, mapper->FirstRow());
    if (first > caller.bottom) return 1;
    // last is inclusive, which is why the exclusive bottom and the span count are both reduced by
    // one. Spans are indexed by destination row, so the count also guards the array access.
    const int64_t last = std::min(
        {int64_t(mapper->LastRow()), first + Height(d), int64_t(d.bottom) - 1, int64_t(mapper->SpanCount()) - 1});
    // Without source alpha the opacity field always applies; with it, the field counts only when
    // flagged valid, and otherwise the opacity is 255.
    const int o = (!(p.flags & kGsBlitSourceAlpha) || (p.flags & kGsBlitOpacityValid)) ? Clamp255(p.opacity) : 255;
    const int mode = ModeOf(p);
    // Modes 0 and 1 both give index 0, modes 2, 3 and 4 give 1, 2 and 3, and anything higher also
    // gives 3. Modes 0 and 1 still differ below: without source alpha, mode 0 copies and ignores
    // the opacity, while mode 1 blends with it.
    const int f = mode == 0 ? 0 : (mode > 4 ? 3 : mode - 1);
    const bool alpha = (p.flags & kGsBlitSourceAlpha) != 0;
    // The alpha handlers need the raw opacity, to be multiplied by each sample's alpha; the blend
    // handlers take the finished weight, so opacity 128 becomes 129.
    const uint32_t w = alpha ? uint32_t(o) : uint32_t(GsOpacityFactors[o][0]);
    const SpanHandlers& h = ChosenSpanHandlers();
    const SpanSource source{src->GetBits(), src->GetPitch()};
    const int64_t L = d.left, R = d.right;

    for (int64_t y = first; y <= last; ++y) {
        const GsSpan& s = mapper->Spans()[y];
        const int64_t x0 = std::max<int64_t>(s.first, L);
        // s.end is the last pixel of the span, so one is added to make x1 exclusive.
        const int64_t x1 = std::min({int64_t(s.end) + 1, x0 + (R - L), R});
        const int64_t n = x1 - x0;
        if (n <= 0) continue;
        // Pixels cut off at the left still advance the source. A span from 10 to 19 clipped at 12
        // gives k = 2 and n = 8, starting two steps into the texture.
        const int64_t k = x0 - s.first;
        const int64_t sx = s.sourceX + int64_t(s.stepX) * k, sy = s.sourceY + int64_t(s.stepY) * k;
        // The last sample's position. With constant steps, both ends being inside the rectangle
        // proves that every sample between them is too.
        const int64_t ex = sx + int64_t(s.stepX) * (n - 1), ey = sy + int64_t(s.stepY) * (n - 1);
        uint32_t* out = Row32(dst, int(x0), int(y));
        const bool affine = s.stepY != 0;
        if (!Inside(sx >> 16, sr.left, sr.right) || !Inside(ex >> 16, sr.left, sr.right) ||
            !Inside(sy >> 16, sr.top, sr.bottom) || !Inside(ey >> 16, sr.top, sr.bottom)) {
            const auto clamped = [&]<Kind K>() {
                WithSpanMode(f,
                             [&]<int M>() { ClampedSpan<K, M>(out, int(n), source, sr, sx, sy, s.stepX, s.stepY, w); });
            };
            if (alpha)
                clamped.template operator()<Kind::Alpha>();
            else if (mode)
                clamped.template operator()<Kind::Blend>();
            else
                clamped.template operator()<Kind::Copy>();
            continue;
        }
        const int32_t isx = int32_t(sx), isy = int32_t(sy);
        // Chosen in the same order as the clamped path: alpha, then blend, then copy. An unblended
        // row with stepX 0x10000, exactly one source pixel per destination pixel, reads
        // consecutive pixels whatever the fraction of isx, so memcpy can do it.
        if (alpha)
            (affine ? h.affineAlpha : h.rowAlpha)[f](out, int(n), source, isx, isy, s.stepX, s.stepY, w);
        else if (mode)
            (affine ? h.affineBlend : h.rowBlend)[f](out, int(n), source, isx, isy, s.stepX, s.stepY, w);
        else if (affine)
            h.affineCopy(out, int(n), source, isx, isy, s.stepX, s.stepY, w);
        else if (s.stepX != 0x10000)
            h.scaledRowCopy(out, int(n), source, isx, isy, s.stepX, s.stepY, w);
        else
            std::memcpy(out, SourceRow(source, isy) + (isx >> 16), size_t(n) * 4);
    }
    return 1;
}

// Solid fills and colour operations: operations 22-29.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "graphics/blit_common.h"
#include "graphics/blit_pixels.h"
#include "graphics/blit_vector.h"

using namespace gsblit;

namespace {

// Here y counts from the top of the clipped rectangle, not of the surface. Neither coordinate is
// checked, so r has to come from ClipFill.
inline uint32_t* FillRow(CGsSurface* dst, const RECT& r, int y) { return Row32(dst, r.left, r.top + y); }

// Calls row(d, n) for every row of a clipped fill rectangle.
template <class F>
inline void ForFillRows(CGsSurface* dst, const RECT& r, F&& row) {
    for (int y = 0; y < Height(r); ++y) row(FillRow(dst, r, y), Width(r));
}

// Calls row(d, mask, n) for every row of a clipped 32-bit destination and
// 8-bit mask pair.
template <class F>
inline void ForMaskRows(CGsSurface* dst, CGsSurface* mask, const Region& r, F&& row) {
    for (int y = 0; y < r.height; ++y)
        row(Row32(dst, r.dst.left, r.dst.top + y), At(mask, r.src.left, r.src.top + y, 1), r.width);
}

inline int ColourAlpha(const GsBlitParam& p) { return int(p.colour >> 24); }

}  // namespace

// Writes the colour word unblended, its alpha byte included. An 8-bit destination goes to
// FillSolid8; other depths except 32 bits return 0. The 32-bit fill takes the first form that
// applies: SSE rows, the chosen vector form, or plain code.
int CGsBlitEngine::FillSolid(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                             const GsBlitParam* param) {
    if (!dst) return 0;
    if (dst->GetBitCount() == 8) return FillSolid8(dst, dstRect, src, srcRect, param);
    if (!Is32(dst)) return 0;
    RECT r;
    // An empty clip result counts as success: there was nothing to draw, and 0 is kept for
    // surfaces the operation cannot handle.
    if (ClipFill(dst, dstRect, &r) != kDraw) return 1;
    const uint32_t colour = ParamOf(param).colour;
    const int width = int(Width(r));
    if (UseSse()) {
        for (int y = 0; y < Height(r); ++y) SseFillRow(FillRow(dst, r, y), width, colour);
        SseDone();
        return 1;
    }
    if (const VectorForm* form = ChosenForm()) {
        // When the pitch equals the row's bytes there is no gap between rows, so they can be
        // filled as one run: 640 x 480 pixels with a pitch of 2560 become one call for 307200
        // pixels. The product is taken in 64 bits first because the fill count is an int. A
        // negative or padded pitch fails the test and is filled row by row.
        if (dst->GetPitch() == width * 4 && int64_t(width) * Height(r) <= INT32_MAX) {
            form->fill(FillRow(dst, r, 0), width * int(Height(r)), colour);  // whole rows: one block
            return 1;
        }
        for (int y = 0; y < Height(r); ++y) form->fill(FillRow(dst, r, y), width, colour);
        return 1;
    }
    // The first row is filled, the others copied from it (the block copy is
    // the fastest store loop the C library has).
    uint32_t* first = FillRow(dst, r, 0);
    const int n = Width(r);
    std::fill_n(first, n, colour);
    // Starts at row 1, as row 0 is the source of the copies and is already filled.
    for (int y = 1; y < Height(r); ++y) std::memcpy(FillRow(dst, r, y), first, size_t(n) * 4);
    return 1;
}

int CGsBlitEngine::FillSolid8(CGsSurface* dst, const RECT* dstRect, CGsSurface*, const RECT*,
                              const GsBlitParam* param) {
    if (!dst || !Is8(dst)) return 0;
    RECT r;
    if (ClipFill(dst, dstRect, &r) != kDraw) return 1;
    // Only the low byte of the colour reaches an 8-bit surface: 0x00FF0012 stores 0x12 in each
    // pixel.
    const int value = int(ParamOf(param).colour & 0xFF);
    for (int y = r.top; y < r.bottom; ++y) std::memset(At(dst, r.left, y, 1), value, size_t(Width(r)));
    return 1;
}

// Blends one colour over the rectangle, with the colour's top byte as its opacity. The order of
// the tests decides the result: a fully transparent colour returns 1 before any surface is looked
// at, and an opaque normal fill goes to FillSolid before the 8-bit source is refused, so it also
// works on 8-bit destinations.
int CGsBlitEngine::FillColour(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT*,
                              const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    const int a = ColourAlpha(p);
    if (a == 0) return 1;
    const int mode = ModeOf(p);
    if (a == 255 && mode == kGsModeNormal) return FillSolid(dst, dstRect, nullptr, nullptr, param);
    if (src && src->GetBitCount() == 8) return 0;
    if (!dst || !Is32(dst)) return 0;
    RECT r;
    if (ClipFill(dst, dstRect, &r) != kDraw) return 1;
    // The alpha is constant over the whole fill, so its blend weight is looked up once for all
    // pixels.
    const uint32_t colour = p.colour, w = GsOpacityFactors[a][0];
    if (const VectorForm* form = ChosenForm()) {
        // The colour as a source row; modes 0 and 8-15 blend as normal.
        const std::vector<uint32_t> source(size_t(Width(r)), colour);
        // Bit 3 marks the modes 8 to 15, so mode 10 becomes normal while 1 to 7 pass unchanged.
        // This also keeps the index into form->blend within 0 to 7.
        const int m = (mode & 8) ? kGsModeNormal : mode;
        ForFillRows(dst, r, [&](uint32_t* d, int n) { form->blend[m](d, source.data(), n, w); });
        return 1;
    }
    // The mode becomes a template argument here, so it is chosen once per call and not tested for
    // each pixel.
    WithMode((mode & 8) ? kGsModeNormal : mode, [&]<int M>() {
        ForFillRows(dst, r, [colour, w](uint32_t* d, int n) {
            for (int x = 0; x < n; ++x) d[x] = BlendPixel<M>(d[x], colour, w);
        });
    });
    return 1;
}

// Blends the colour through an 8-bit mask: each pixel's weight comes from the colour's alpha
// multiplied by the mask value. ColourBlurredMask also ends here when it has no radius and its
// source alpha flag is set.
int CGsBlitEngine::ColourMask(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                              const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    if (!dst || !src || !Is8(src) || !Is32(dst)) return 0;
    Region r;
    {
        const RECT d = dstRect ? *dstRect : WholeRect(dst);
        const RECT s = srcRect ? *srcRect : WholeRect(src);
        // The sizes are compared before the alpha test, so a mismatch returns 0 even for a fully
        // transparent colour. Absolute source sizes are used, so a reversed source rectangle of
        // the right size is accepted.
        if (Width(d) != std::abs(Width(s)) || Height(d) != std::abs(Height(s))) return 0;
    }
    const int a = ColourAlpha(p);
    if (a == 0) return 1;
    if (ClipSame(dst, dstRect, src, srcRect, SizeRule::AbsSame, Bounds::Whole, &r) != kDraw) return 1;
    uint16_t weightOf[256];
    // Tabulating the weight of all 256 mask values leaves one lookup per pixel in the plain loop.
    for (int v = 0; v < 256; ++v) weightOf[v] = GsOpacityFactors[GsMultiplyTable[a][v]][0];
    const int mode = ModeOf(p);
    const uint32_t colour = p.colour;
    if (const VectorForm* form = ChosenForm()) {
        // The colour with each mask value as its alpha: the per-pixel alpha
        // kernels weigh it by M[colour alpha][mask] as the plain loop does.
        std::vector<uint32_t> source(size_t(r.width));
        ForMaskRows(dst, src, r, [&](uint32_t* d, const uint8_t* m, int n) {
            for (int x = 0; x < n; ++x) source[size_t(x)] = (colour & kColour) | uint32_t(m[x]) << 24;
            // Only the modes from add to screen index form->alpha; the rest take the normal
            // kernel, matching the choice made for the plain loop below.
            if (mode >= kGsModeAdd && mode <= kGsModeScreen)
                form->alpha[mode](d, source.data(), n, uint32_t(a));
            else
                form->alphaNormal(d, source.data(), n, uint32_t(a));
        });
        return 1;
    }
    WithMode((mode >= kGsModeAdd && mode <= kGsModeScreen) ? mode : kGsModeNormal, [&]<int M>() {
        ForMaskRows(dst, src, r, [&](uint32_t* d, const uint8_t* m, int n) {
            for (int x = 0; x < n; ++x) d[x] = BlendPixel<M>(d[x], colour, weightOf[m[x]]);
        });
    });
    return 1;
}

// Composites one colour over the rectangle, taking the destination's own alpha into account,
// unlike FillColour, whose weight depends on the colour alone. The blend mode is not read.
int CGsBlitEngine::FillColourComposite(CGsSurface* dst, const RECT* dstRect, CGsSurface*, const RECT*,
                                       const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    const uint32_t a = uint32_t(ColourAlpha(p));
    if (a == 0) return 1;
    if (!dst || !Is32(dst)) return 0;
    RECT r;
    if (ClipFill(dst, dstRect, &r) != kDraw) return 1;
    const uint32_t colour = p.colour;
    if (const VectorForm* form = ChosenForm()) {
        uint32_t byAlpha[256];
        // With the colour's alpha fixed, the word depends only on the destination alpha, so 256
        // entries cover every pixel.
        CompositeWords(a, byAlpha);
        const std::vector<uint32_t> source(size_t(Width(r)), colour);
        std::vector<uint32_t> words(source.size());
        ForFillRows(dst, r, [&](uint32_t* d, int n) {
            // The words must be gathered before the composite call on the same row, since that
            // call overwrites the alphas they are chosen by.
            for (int x = 0; x < n; ++x) words[size_t(x)] = byAlpha[d[x] >> 24];
            form->composite(d, source.data(), words.data(), n);
        });
        return 1;
    }
    ForFillRows(dst, r, [colour, a](uint32_t* d, int n) {
        for (int x = 0; x < n; ++x) d[x] = CompositePixel(d[x], colour, a);
    });
    return 1;
}

// The masked counterpart of FillColourComposite: the mask value scales the colour's alpha pixel by
// pixel, so the word depends on two alphas and is worked out for each pixel instead of taken from
// a table.
int CGsBlitEngine::ColourMaskComposite(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                       const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    if (!dst || !src || !Is8(src) || !Is32(dst)) return 0;
    Region r;
    const int c = ClipSame(dst, dstRect, src, srcRect, SizeRule::Same, Bounds::Whole, &r);
    // A size mismatch is reported before the alpha is tested, so it returns 0 whatever the colour;
    // an empty clip or a transparent colour returns 1.
    if (c == kRefuse) return 0;
    const int a = ColourAlpha(p);
    if (a == 0 || c == kEmpty) return 1;
    const uint8_t* alphaOf = GsMultiplyTable[a];
    const uint32_t colour = p.colour;
    if (const VectorForm* form = ChosenForm()) {
        // The rows' words live on from call to call.
        thread_local std::vector<uint32_t> source, words;
        // The buffers only grow and may be longer than this row, so r.width is the length to use,
        // not size(). Both are resized together, which lets one test serve for the two.
        if (words.size() < size_t(r.width)) {
            source.resize(size_t(r.width));
            words.resize(size_t(r.width));
        }
        // The colour is written afresh on each call because the buffer still holds that of an
        // earlier one.
        std::fill_n(source.begin(), r.width, colour);
        uint32_t* const w = words.data();
        ForMaskRows(dst, src, r, [&](uint32_t* d, const uint8_t* m, int n) {
            for (int x = 0; x < n; ++x) w[x] = CompositeWord(d[x] >> 24, alphaOf[m[x]]);
            form->composite(d, source.data(), w, n);
        });
        return 1;
    }
    ForMaskRows(dst, src, r, [colour, alphaOf](uint32_t* d, const uint8_t* m, int n) {
        for (int x = 0; x < n; ++x) d[x] = CompositePixel(d[x], colour, alphaOf[m[x]]);
    });
    return 1;
}

// Replaces only the bits set in the mask. A full mask is a solid fill and is passed on, which is
// also the one case where an 8-bit destination is accepted.
int CGsBlitEngine::MaskedFill(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                              const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    if (p.mask == 0xFFFFFFFFu) return FillSolid(dst, dstRect, src, srcRect, param);
    if (!dst || !Is32(dst)) return 0;
    RECT r;
    if (ClipFill(dst, dstRect, &r) != kDraw) return 1;
    // Colour 0x11223344 with mask 0x00FFFF00 gives bits 0x00223300 and keep 0xFF0000FF, so a pixel
    // 0xAABBCCDD becomes 0xAA2233DD.
    const uint32_t bits = p.colour & p.mask, keep = ~p.mask;
    if (const VectorForm* form = ChosenForm()) {
        ForFillRows(dst, r, [&](uint32_t* d, int n) { form->mergeColour(d, n, p.colour, p.mask); });
        return 1;
    }
    ForFillRows(dst, r, [bits, keep](uint32_t* d, int n) {
        for (int x = 0; x < n; ++x) d[x] = bits | (d[x] & keep);
    });
    return 1;
}

// Blends the colour through the mask after a horizontal box blur of 2 * radius + 1 pixels; rows
// are not mixed with each other. A running sum makes the cost per pixel independent of the radius.
int CGsBlitEngine::ColourBlurredMask(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                     const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    if (p.radius <= 0)
        return (p.flags & kGsBlitSourceAlpha) ? ColourMask(dst, dstRect, src, srcRect, param)
                                              : FillColour(dst, dstRect, src, srcRect, param);
    if (!dst || !src || !Is8(src) || !Is32(dst)) return 0;
    Region r;
    const int c = ClipSame(dst, dstRect, src, srcRect, SizeRule::Same, Bounds::Whole, &r);
    if (c == kRefuse) return 0;
    const int opacity = (p.flags & kGsBlitOpacityValid) ? Clamp255(p.opacity) : 255;
    const int a = ColourAlpha(p);
    if (opacity == 0 || a == 0 || c == kEmpty) return 1;

    // The colour's weight at blurred mask value v: M[M[A][opacity]][v].
    const int radius = std::min(p.radius, 128);
    // The reciprocal in 16.16 form replaces a division per pixel. For radius 2 it is 65536 / 5 =
    // 13107; a window full of 255 sums to 1275, and (13107 * 1275 + 0x8000) >> 16 is 255. Rounding
    // the reciprocal down keeps the result from passing 255, the last index of weightOf.
    const uint32_t m = 0x10000u / uint32_t(2 * radius + 1);
    uint16_t weightOf[256];
    const uint8_t* row = GsMultiplyTable[GsMultiplyTable[a][opacity]];
    for (int v = 0; v < 256; ++v) weightOf[v] = GsOpacityFactors[row[v]][0];
    const int sw = src->GetWidth();
    const int span = r.width + 2 * radius;
    // The extra byte is for the last slide of the window, which reads one past the span: with
    // width 4 and radius 1 the span is 6 and x = 3 reads e[6]. The sum it enters is not used
    // again.
    std::vector<uint8_t> ext(size_t(span) + 1, 0);
    const uint32_t colour = p.colour;
    for (int y = 0; y < r.height; ++y) {
        const uint8_t* srow = At(src, 0, r.src.top + y, 1);
        // The window is taken from the whole surface row, so mask pixels outside the clipped
        // rectangle still count and clipping does not alter the blur. Past the surface's edges the
        // edge pixel is repeated.
        FillWindow(ext.data(), srow, r.src.left - radius, span, sw);
        uint32_t sum = 0;
        for (int i = 0; i < 2 * radius + 1; ++i) sum += ext[size_t(i)];
        uint32_t* d = Row32(dst, r.dst.left, r.dst.top + y);
        const uint8_t* e = ext.data();
        for (int x = 0; x < r.width; ++x) {
            const uint32_t v = (m * sum + 0x8000) >> 16;
            d[x] = BlendPixel<kGsModeNormal>(d[x], colour, weightOf[v]);
            // Adds the pixel entering the window and drops the one leaving it. The difference may
            // wrap below zero in unsigned arithmetic, but the sum comes out right: 300 + 10 - 60
            // is 250.
            sum += uint32_t(e[x + 2 * radius + 1]) - e[x];
        }
    }
    return 1;
}

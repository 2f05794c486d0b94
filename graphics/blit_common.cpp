/*
 * Turns the callers' rectangles into clipped ones that the pixel loops can walk without further
 * tests. Each clipping function works on local copies, lets the destination surface clip them,
 * checks the outcome against the buffers and fills its result for kDraw. For stretches,
 * GsClipStretchSetup first settles whether bilinear sampling is possible, and ClipStretch then
 * tabulates a source column and weight for each destination column. Callers must use the result
 * only after kDraw, as it may be partly written otherwise.
 */
#include "graphics/blit_common.h"
#include "graphics/blit_pixels.h"

#include <cstdlib>

namespace gsblit {

const GsBlitParam kNoParam{};

namespace {

// Right and bottom are exclusive, so a rectangle may end exactly at the surface size. Empty and
// reversed rectangles fail.
bool Inside(const RECT& r, CGsSurface* s) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= s->GetWidth() &&
           r.bottom <= s->GetHeight();
}

}  // namespace

int ClipSame(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect, SizeRule rule, Bounds bounds,
             Region* out) {
    RECT d = dstRect ? *dstRect : WholeRect(dst);
    RECT s = srcRect ? *srcRect : WholeRect(src);
    // The direction has to be noted before clipping, because the clipped source comes back
    // ordered.
    out->mirrorX = s.right < s.left;
    out->mirrorY = s.bottom < s.top;
    const int64_t sw = Width(s), sh = Height(s);
    if (rule == SizeRule::Same) {
        // The signed sizes are compared: a source running from 10 to 0 has width -10 and is
        // refused against a destination of width 10, while the other rule accepts it.
        if (Width(d) != sw || Height(d) != sh) return kRefuse;
    } else if (Width(d) != std::abs(sw) || Height(d) != std::abs(sh)) {
        return kRefuse;
    }
    const RECT b = bounds == Bounds::Whole ? WholeRect(src) : ClipRectOf(src);
    if (!dst->ClipBlt(&d, &s, &b)) return kEmpty;
    out->width = int(Width(d));
    out->height = int(Height(d));
    // The clipping keeps both rectangles inside their buffers and equally
    // sized; anything else is not drawn.
    if (!Inside(d, dst) || !Inside(s, src) || Width(s) != out->width || Height(s) != out->height) return kEmpty;
    out->dst = d;
    out->src = s;
    return kDraw;
}

int ClipFill(CGsSurface* dst, const RECT* dstRect, RECT* out) {
    RECT d = dstRect ? *dstRect : WholeRect(dst);
    if (!dst->ClipDrawRect(&d) || !Inside(d, dst)) return kEmpty;
    *out = d;
    return kDraw;
}

int ClipStretch(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect, int bilinear,
                Stretch* out) {
    RECT d = dstRect ? *dstRect : WholeRect(dst);
    RECT s = srcRect ? *srcRect : WholeRect(src);
    out->bilinear = bilinear;
    if (!GsClipStretchSetup(src, &s, &d, dst, &out->step, &out->bilinear)) return kEmpty;
    // Only the source's starting corner is tested; the columns are limited below and the rows by
    // StretchRows.
    if (!Inside(d, dst) || s.left < 0 || s.top < 0 || s.left >= src->GetWidth() || s.top >= src->GetHeight())
        return kEmpty;
    out->dst = d;
    out->src = s;
    out->width = int(Width(d));
    out->height = int(Height(d));
    // Samples (and the right neighbours of bilinear samples) stay inside the
    // source whatever the rounding of the steps.
    const int64_t lastColumn = int64_t(src->GetWidth()) - 1 - (out->bilinear ? 1 : 0) - s.left;
    out->columns.resize(size_t(out->width));
    out->xWeights.resize(size_t(out->width));
    // The position is 32.32 fixed point. With a step of one half and no starting fraction, the
    // columns run 0, 0, 1, 1 and the weights 0, 128, 0, 128.
    uint64_t pos = out->step.xFraction;
    for (int i = 0; i < out->width; ++i) {
        const int64_t c = int64_t(pos >> 32);
        out->columns[size_t(i)] = int32_t(c > lastColumn ? (lastColumn < 0 ? 0 : lastColumn) : c);
        out->xWeights[size_t(i)] = uint8_t(pos >> 24);
        pos += out->step.xStep;
    }
    return kDraw;
}

void PaletteWords(CGsSurface* s, uint32_t out[256]) {
    const RGBQUAD* pal = s->GetPalette();
    for (int i = 0; i < 256; ++i) {
        out[i] = pal ? uint32_t(pal[i].rgbBlue) | uint32_t(pal[i].rgbGreen) << 8 | uint32_t(pal[i].rgbRed) << 16 |
                           uint32_t(pal[i].rgbReserved) << 24
                     : uint32_t(i) * 0x010101u;
    }
}

}  // namespace gsblit

using namespace gsblit;

int GsClipStretchSetup(CGsSurface* src, RECT* srcRect, RECT* dstRect, CGsSurface* dst, GsStretchStep* step,
                       int* bilinear) {
    RECT bounds = WholeRect(src);
    if (*bilinear) {
        // Unsigned subtraction turns a reversed source into a huge size, which then fails the
        // ratio test below.
        const uint32_t sw = uint32_t(srcRect->right) - uint32_t(srcRect->left);
        const uint32_t sh = uint32_t(srcRect->bottom) - uint32_t(srcRect->top);
        const int64_t dw = Width(*dstRect), dh = Height(*dstRect);
        // Bilinear needs two source pixels each way and a destination larger than half the source:
        // 100 pixels shrunk to 51 keep it, to 50 lose it.
        if (!(sw > 1 && sh > 1 && dw > 0 && dh > 0 && uint64_t(dw) > sw / 2 && uint64_t(dh) > sh / 2)) *bilinear = 0;
    }
    if (*bilinear) {
        // Giving up the last column and row leaves each sample a right and a lower neighbour.
        --srcRect->right;
        --srcRect->bottom;
        --bounds.right;
        --bounds.bottom;
    }
    return dst->ClipStretchBlt(dstRect, srcRect, &bounds, step);
}

uint32_t GsBilinearPixel(const uint8_t* p, int pitch, uint32_t xFraction, uint32_t yFraction) {
    return BilinearSample(p, pitch, xFraction >> 24, yFraction >> 24);
}

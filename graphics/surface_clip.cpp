// Clipping: the contract between a surface and every pixel operation. An
// operation draws only what these return and nothing when they return 0.
// The arithmetic runs in 64 bits (128 for the 32.32 products), so no
// coordinate pair can overflow.
#include <algorithm>
#include <climits>
#include <utility>

#include "graphics/surface.h"

namespace {

// Cuts rectangles to the surface's clip, and source rectangles to their bounds, before pixels are
// touched. ClipRect handles a destination alone, ClipBlt an equal-sized pair and ClipStretchBlt a
// scaled pair, the last two through helpers that work on one axis. The origin is added to the
// destination, so results are buffer coordinates written over the caller's rectangles. Rows go
// first, and an empty row range returns before the columns are converted. OnAreaDrawn is called
// only when something remains, and not by ClipRect itself.
typedef unsigned __int128 u128;

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
LONG ToLong(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// One axis of a pair of equally sized rectangles. d0/d1: destination edges
// (origin added), s0/s1: source edges, c0/c1: clip, b0/b1: source bounds.
// Returns with the source ordered.
void ClipAxis(int64_t& d0, int64_t& d1, int64_t& s0, int64_t& s1, int64_t c0, int64_t c1, int64_t b0, int64_t b1) {
    if (s0 <= s1) {
        // Cutting one rectangle moves the other by the same amount: with s0 = -2, b0 = 0 and d0 =
        // 10, the result is s0 = 0 and d0 = 12.
        if (s0 < b0) {
            d0 += b0 - s0;
            s0 = b0;
        }
        // Runs after the source cut because that may already have moved d0 into the clip.
        if (d0 < c0) {
            s0 += c0 - d0;
            d0 = c0;
        }
        if (s1 > b1) {
            d1 -= s1 - b1;
            s1 = b1;
        }
        if (d1 > c1) {
            s1 -= d1 - c1;
            d1 = c1;
        }
    } else {
        // Mirrored: the destination's first edge pairs with the larger source edge.
        if (s0 > b1) {
            d0 += s0 - b1;
            s0 = b1;
        }
        if (d0 < c0) {
            // Skipping destination pixels walks down the source here: s0 = 10 with three pixels
            // clipped becomes 7.
            s0 -= c0 - d0;
            d0 = c0;
        }
        if (s1 < b0) {
            d1 -= b0 - s1;
            s1 = b0;
        }
        if (d1 > c1) {
            s1 += d1 - c1;
            d1 = c1;
        }
        // The swap loses the mirroring, so a caller that needs it must compare the source edges
        // before clipping.
        std::swap(s0, s1);
    }
}

// One axis of a stretched pair. dn: destination size (> 0), sn: |source size|
// (> 0), step: 32.32 source pixels per destination pixel.
void StretchAxis(int64_t& d0, int64_t& d1, int64_t& s0, int64_t& s1, int64_t c0, int64_t c1, int64_t b0, int64_t b1,
                 int64_t dn, int64_t sn, uint64_t step, uint32_t& fraction) {
    // Turns a source distance into destination pixels, rounded down; advance goes the other way
    // and gives a 32.32 source distance.
    auto scaled = [&](int64_t n) { return static_cast<int64_t>(u128(n) * u128(dn) / u128(sn)); };
    auto advance = [&](int64_t n) { return u128(n) * step; };
    fraction = 0;
    if (s0 <= s1) {
        if (s0 < b0) {
            d0 += scaled(b0 - s0);
            s0 = b0;
        }
        if (d0 < c0) {
            // The whole part moves the source edge and the rest becomes the starting fraction. At
            // a step of 1.5, three clipped pixels give 4.5: s0 moves by 4 and fraction is
            // 0x80000000.
            u128 p = advance(c0 - d0);
            s0 += static_cast<int64_t>(p >> 32);
            fraction = static_cast<uint32_t>(p);
            d0 = c0;
        }
        if (s1 > b1) {
            // The extra pixel makes up for rounding down. With 3 source pixels on 4 destination
            // pixels and 1 beyond the bounds, 1.33 rounds to 1 and 2 are dropped.
            d1 -= scaled(s1 - b1) + 1;
            s1 = b1;
        }
        if (d1 > c1) {
            // Rounding down keeps a source pixel that is still partly used.
            s1 -= static_cast<int64_t>(advance(d1 - c1) >> 32);
            d1 = c1;
        }
    } else {
        if (s0 > b1) {
            d0 += scaled(s0 - b1);
            s0 = b1;
        }
        if (d0 < c0) {
            u128 p = advance(c0 - d0);
            s0 -= static_cast<int64_t>(p >> 32);
            fraction = static_cast<uint32_t>(p);
            d0 = c0;
        }
        if (s1 < b0) {
            d1 -= scaled(b0 - s1) + 1;
            s1 = b0;
        }
        if (d1 > c1) {
            s1 += static_cast<int64_t>(advance(d1 - c1) >> 32);
            d1 = c1;
        }
        std::swap(s0, s1);
    }
}

// One source pixel over two destination pixels gives 0x80000000, a half. Both sizes must be
// positive; ClipStretchBlt checks this before calling.
uint64_t StepOf(int64_t sn, int64_t dn) {
    u128 q = (u128(sn) << 32) / u128(dn);
    return q > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(q);
}

}  // namespace

int CGsSurface::ClipRect(RECT* rect) {
    int64_t top = std::max<int64_t>(int64_t(rect->top) + m_originY, m_clip.top);
    int64_t bottom = std::min<int64_t>(int64_t(rect->bottom) + m_originY, m_clip.bottom);
    rect->top = ToLong(top);
    rect->bottom = ToLong(bottom);
    // On this return left and right still hold the caller's values, without the origin.
    if (top >= bottom) return 0;
    int64_t left = std::max<int64_t>(int64_t(rect->left) + m_originX, m_clip.left);
    int64_t right = std::min<int64_t>(int64_t(rect->right) + m_originX, m_clip.right);
    rect->left = ToLong(left);
    rect->right = ToLong(right);
    return left < right ? 1 : 0;
}

int CGsSurface::ClipDrawRect(RECT* rect) {
    if (!ClipRect(rect)) return 0;
    OnAreaDrawn(rect);
    return 1;
}

int CGsSurface::ClipBlt(RECT* dst, RECT* src, const RECT* bounds) {
    if (!dst || !src || !bounds) return 0;
    int64_t dl = int64_t(dst->left) + m_originX, dr = int64_t(dst->right) + m_originX;
    int64_t dt = int64_t(dst->top) + m_originY, db = int64_t(dst->bottom) + m_originY;
    int64_t sl = src->left, sr = src->right, st = src->top, sb = src->bottom;

    ClipAxis(dt, db, st, sb, m_clip.top, m_clip.bottom, bounds->top, bounds->bottom);
    dst->top = ToLong(dt);
    dst->bottom = ToLong(db);
    src->top = ToLong(st);
    src->bottom = ToLong(sb);
    if (dt >= db) return 0;

    ClipAxis(dl, dr, sl, sr, m_clip.left, m_clip.right, bounds->left, bounds->right);
    dst->left = ToLong(dl);
    dst->right = ToLong(dr);
    src->left = ToLong(sl);
    src->right = ToLong(sr);
    if (dl >= dr) return 0;

    OnAreaDrawn(dst);
    return 1;
}

int CGsSurface::ClipStretchBlt(RECT* dst, RECT* src, const RECT* bounds, GsStretchStep* step) {
    if (!dst || !src || !bounds || !step) return 0;
    *step = GsStretchStep{0, 0, 0, 0};
    int64_t dw = int64_t(dst->right) - dst->left;
    int64_t dh = int64_t(dst->bottom) - dst->top;
    int64_t sw = int64_t(src->right) - src->left;
    int64_t sh = int64_t(src->bottom) - src->top;
    // Only the size loses its sign; the order of the source edges still tells StretchAxis that the
    // picture is mirrored.
    if (sw < 0) sw = -sw;
    if (sh < 0) sh = -sh;
    int64_t dl = int64_t(dst->left) + m_originX, dr = int64_t(dst->right) + m_originX;
    int64_t dt = int64_t(dst->top) + m_originY, db = int64_t(dst->bottom) + m_originY;
    // A destination of no or negative size has nothing to draw (and would
    // move the edges the wrong way).
    if (dw <= 0 || dh <= 0 || sw == 0 || sh == 0) return 0;
    int64_t sl = src->left, sr = src->right, st = src->top, sb = src->bottom;

    // Taken from the sizes before clipping, so a partly hidden picture keeps its scale.
    step->yStep = StepOf(sh, dh);
    StretchAxis(dt, db, st, sb, m_clip.top, m_clip.bottom, bounds->top, bounds->bottom, dh, sh, step->yStep,
                step->yFraction);
    dst->top = ToLong(dt);
    dst->bottom = ToLong(db);
    src->top = ToLong(st);
    src->bottom = ToLong(sb);
    // xStep and xFraction are still 0 on this return.
    if (dt >= db) return 0;

    step->xStep = StepOf(sw, dw);
    StretchAxis(dl, dr, sl, sr, m_clip.left, m_clip.right, bounds->left, bounds->right, dw, sw, step->xStep,
                step->xFraction);
    dst->left = ToLong(dl);
    dst->right = ToLong(dr);
    src->left = ToLong(sl);
    src->right = ToLong(sr);
    if (dl >= dr) return 0;

    // Called after both axes, so the hook receives the final destination.
    OnAreaDrawn(dst);
    return 1;
}

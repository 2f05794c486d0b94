// Shared set-up of the blit operations: depth tests, the clipping of equally
// sized and stretched rectangles, pixel addressing.  Internal to graphics/.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/blit_engine.h"
#include "graphics/blit_param.h"
#include "graphics/blit_tables.h"
#include "graphics/surface.h"

namespace gsblit {

// A parameter block of zeros for operations called without one.
extern const GsBlitParam kNoParam;

inline const GsBlitParam& ParamOf(const GsBlitParam* p) { return p ? *p : kNoParam; }
inline int ModeOf(const GsBlitParam& p) { return p.flags & 0x0F; }

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Opacity rule B: -1 when nothing is to be drawn, else 1..255.
inline int OpacityRuleB(const GsBlitParam& p) {
    if ((p.flags & kGsBlitOpacityValid) && p.opacity < 256) return p.opacity <= 0 ? -1 : p.opacity;
    return 255;
}

inline bool HasPixels(CGsSurface* s) { return s && s->GetBits() != nullptr; }
inline bool Is32(CGsSurface* s) { return HasPixels(s) && s->GetBitCount() == 32; }
inline bool Is8(CGsSurface* s) { return HasPixels(s) && s->GetBitCount() == 8; }

inline RECT WholeRect(CGsSurface* s) {
    RECT r{0, 0, 0, 0};
    s->GetRect(&r);
    return r;
}

inline RECT ClipRectOf(CGsSurface* s) {
    RECT r{0, 0, 0, 0};
    s->GetClipRect(&r);
    return r;
}

// Sizes in 64 bits: rectangles from callers may span the whole 32-bit range.
inline int64_t Width(const RECT& r) { return int64_t(r.right) - r.left; }
inline int64_t Height(const RECT& r) { return int64_t(r.bottom) - r.top; }

// The clipped pair of an operation on equally sized rectangles.
struct Region {
    RECT dst;      // clipped, in destination pixels
    RECT src;      // clipped and ordered, in source pixels
    bool mirrorX;  // the caller's source rectangle was reversed
    bool mirrorY;
    int width, height;
};

enum class SizeRule { Same, AbsSame };
enum class Bounds { Whole, Clip };

// Result of ClipSame: kRefuse (the sizes do not fit: the operation returns
// 0), kEmpty (nothing left: returns 1) or kDraw.
enum { kRefuse = -1, kEmpty = 0, kDraw = 1 };

int ClipSame(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect, SizeRule rule, Bounds bounds,
             Region* out);

// The destination rectangle of a fill, clipped: kEmpty or kDraw.
int ClipFill(CGsSurface* dst, const RECT* dstRect, RECT* out);

inline uint8_t* At(CGsSurface* s, int x, int y, int bytes) {
    return s->GetBits() + int64_t(y) * s->GetPitch() + int64_t(x) * bytes;
}

inline uint32_t* Row32(CGsSurface* s, int x, int y) { return reinterpret_cast<uint32_t*>(At(s, x, y, 4)); }

// The clipped stretch: per destination column the source column offset
// (from the clipped source left) and the bilinear weight; the rows advance
// by the 32.32 y step.
struct Stretch {
    RECT dst;
    RECT src;
    GsStretchStep step;
    int bilinear;
    int width, height;
    std::vector<int32_t> columns;   // source column relative to src.left
    std::vector<uint8_t> xWeights;  // top 8 bits of the x fraction (bilinear)
};

// Runs GsClipStretchSetup and fills the column tables: kEmpty or kDraw.
int ClipStretch(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect, int bilinear, Stretch* out);

// Walks the source rows of a stretch: Row() is the current source row index,
// Weight() the top 8 bits of its fraction, Next() steps one destination row.
class StretchRows {
public:
    StretchRows(const Stretch& s, int lastRow)
        : m_row(s.src.top),
          m_fraction(s.step.yFraction),
          m_stepLow(uint32_t(s.step.yStep)),
          m_stepHigh(int64_t(s.step.yStep >> 32)),
          m_last(lastRow) {}
    int Row() const { return int(m_row > m_last ? m_last : m_row); }
    int Weight() const { return int(m_fraction >> 24); }
    void Next() {
        const uint32_t f = m_fraction + m_stepLow;
        m_row += m_stepHigh + (f < m_fraction ? 1 : 0);
        m_fraction = f;
    }

private:
    int64_t m_row;
    uint32_t m_fraction;
    uint32_t m_stepLow;
    int64_t m_stepHigh;
    int64_t m_last;
};

// 32-bit palette of an 8-bit surface (entries as 0xAARRGGBB with the
// entry's own fourth byte as alpha); the grey ramp when it has none.
void PaletteWords(CGsSurface* s, uint32_t out[256]);

}  // namespace gsblit

namespace gsblit {

// out[i] = row[clamp(x0 + i, 0, width - 1)] for i in 0..n-1.
template <class T>
inline void FillWindow(T* out, const T* row, int x0, int n, int width) {
    int i = 0;
    for (; i < n && x0 + i < 0; ++i) out[i] = row[0];
    const int inside = std::min(n, width - x0) - i;
    if (inside > 0) {
        std::memcpy(out + i, row + x0 + i, size_t(inside) * sizeof(T));
        i += inside;
    }
    for (; i < n; ++i) out[i] = row[width - 1];
}

// Calls row(d, s, width) for every row of a clipped 32-bit pair, top-down.
template <class F>
inline void ForRows32(CGsSurface* dst, CGsSurface* src, const Region& r, F&& row) {
    uint8_t* d = At(dst, r.dst.left, r.dst.top, 4);
    const uint8_t* s = At(src, r.src.left, r.src.top, 4);
    const int64_t dp = dst->GetPitch(), sp = src->GetPitch();
    for (int y = 0; y < r.height; ++y, d += dp, s += sp)
        row(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(s), r.width);
}

// out[i] = row[columns[i]]: the samples of a stretched row, for the loops
// that blend whole rows.
inline void GatherColumns(uint32_t* out, const uint32_t* row, const int32_t* columns, int n) {
    for (int i = 0; i < n; ++i) out[i] = row[columns[i]];
}

// Calls row(d, sourceRow, columns, width) for every row of a stretch of a
// 32-bit source; sourceRow points at the clipped source left of the row.
template <class F>
inline void ForStretchRows32(CGsSurface* dst, CGsSurface* src, const Stretch& st, F&& row) {
    StretchRows rows(st, src->GetHeight() - 1);
    uint8_t* d = At(dst, st.dst.left, st.dst.top, 4);
    const int64_t dp = dst->GetPitch();
    const int32_t* cols = st.columns.data();
    for (int y = 0; y < st.height; ++y, d += dp, rows.Next())
        row(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(At(src, st.src.left, rows.Row(), 4)),
            cols, st.width);
}

}  // namespace gsblit

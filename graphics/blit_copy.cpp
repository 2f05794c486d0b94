// Copy and stretch: operations 0 (32-bit destinations) and 1 (8-bit).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/blit_common.h"
#include "graphics/blit_pixels.h"
#include "graphics/blit_vector.h"

using namespace gsblit;

namespace {

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A block of n bytes copied between buffers that do not overlap.  Where the
// processor's string move runs at memory speed (has-fast-string-move) it
// takes a whole block: it writes whole cache lines without reading them
// first, and on a whole frame it is ahead of the C library's vector loop
// both in the cache and out of it.  Elsewhere the string move is microcode
// some three times slower than the C library's copy, which then copies (it
// picks its loop by the processor).
// Below 64 KiB the C library's copy is the string move itself where that
// is fast, or a short vector loop that starts quicker.
inline void BlockCopy(void* d, const void* s, size_t n) {
    if (n < (size_t(64) << 10) || !FastStringMove()) {
        std::memcpy(d, s, n);
        return;
    }
    __asm__ volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
}

// A row copied in cache lines while the row after it (`next`, as long) is
// fetched: rows of a picture wider than the copy lie apart in memory, and
// the processor does not fetch a row ahead of its first read.
void CopyRowFetchingNext(uint8_t* d, const uint8_t* s, size_t n, const uint8_t* next) {
    size_t at = 0;
    for (; at + 64 <= n; at += 64) {
        if (next) __builtin_prefetch(next + at);
        std::memcpy(d + at, s + at, 64);
    }
    if (at < n) std::memcpy(d + at, s + at, n - at);
}

// Same-size 32-bit copy, mirrored on the axes the caller's rectangle
// reverses.  A copy within one surface whose rectangles overlap reads the
// source as it was before the copy.
void CopyRows32(CGsSurface* dst, CGsSurface* src, const Region& r) {
    const int w = r.width, h = r.height;
    const size_t rowBytes = size_t(w) * 4;
    const bool sameBuffer = dst->GetBits() == src->GetBits();
    if (!r.mirrorX && !r.mirrorY) {
        uint8_t* d = At(dst, r.dst.left, r.dst.top, 4);
        const uint8_t* s = At(src, r.src.left, r.src.top, 4);
        const int64_t dp = dst->GetPitch(), sp = src->GetPitch();
        if (!sameBuffer && UseSse()) {
            for (int y = 0; y < h; ++y, d += dp, s += sp)
                SseCopyRow(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(s), w);
            SseDone();
            return;
        }
        if (!sameBuffer) {
            // Whole rows of both buffers are one block.
            if (dp == int64_t(rowBytes) && sp == int64_t(rowBytes)) {
                BlockCopy(d, s, rowBytes * size_t(h));
                return;
            }
            // Row by row the C library's copy is ahead of the string move
            // on every processor measured (it is the string move itself
            // where that is fast, after aligning the destination).
            for (int y = 0; y < h; ++y, d += dp, s += sp) std::memcpy(d, s, rowBytes);
            return;
        }
        if (sameBuffer && r.dst.top > r.src.top) {
            // Bottom-up so that no source row is overwritten before it is read.
            d += dp * (h - 1);
            s += sp * (h - 1);
            for (int y = 0; y < h; ++y, d -= dp, s -= sp) std::memmove(d, s, rowBytes);
        } else {
            for (int y = 0; y < h; ++y, d += dp, s += sp) std::memmove(d, s, rowBytes);
        }
        return;
    }
    // Mirrored: rows read from the source's last row upwards and/or pixels
    // from the right edge leftwards.
    std::vector<uint32_t> snapshot;
    const uint8_t* sBase = At(src, r.src.left, r.src.top, 4);
    int64_t sp = src->GetPitch();
    if (sameBuffer && Overlap(r.dst, r.src)) {
        snapshot.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) std::memcpy(&snapshot[size_t(y) * size_t(w)], sBase + sp * y, rowBytes);
        sBase = reinterpret_cast<const uint8_t*>(snapshot.data());
        sp = int64_t(rowBytes);
    }
    uint8_t* d = At(dst, r.dst.left, r.dst.top, 4);
    const int64_t dp = dst->GetPitch();
    for (int y = 0; y < h; ++y, d += dp) {
        const uint32_t* s = reinterpret_cast<const uint32_t*>(sBase + sp * (r.mirrorY ? h - 1 - y : y));
        uint32_t* dr = reinterpret_cast<uint32_t*>(d);
        if (r.mirrorX) {
            for (int x = 0; x < w; ++x) dr[x] = s[w - 1 - x];
        } else {
            std::memcpy(dr, s, rowBytes);
        }
    }
}

// Same-size expansion of an 8-bit source through its palette.
void CopyRowsPalette(CGsSurface* dst, CGsSurface* src, const Region& r) {
    uint32_t pal[256];
    PaletteWords(src, pal);
    const int w = r.width, h = r.height;
    uint8_t* d = At(dst, r.dst.left, r.dst.top, 4);
    const uint8_t* sBase = At(src, r.src.left, r.src.top, 1);
    const int64_t dp = dst->GetPitch(), sp = src->GetPitch();
    for (int y = 0; y < h; ++y, d += dp) {
        const uint8_t* s = sBase + sp * (r.mirrorY ? h - 1 - y : y);
        uint32_t* dr = reinterpret_cast<uint32_t*>(d);
        if (r.mirrorX) {
            for (int x = 0; x < w; ++x) dr[x] = pal[s[w - 1 - x]];
        } else {
            for (int x = 0; x < w; ++x) dr[x] = pal[s[x]];
        }
    }
}

// Same-size 8-bit copy, mirrored like CopyRows32.
void CopyRows8(CGsSurface* dst, CGsSurface* src, const Region& r) {
    const int w = r.width, h = r.height;
    const bool sameBuffer = dst->GetBits() == src->GetBits();
    std::vector<uint8_t> snapshot;
    const uint8_t* sBase = At(src, r.src.left, r.src.top, 1);
    int64_t sp = src->GetPitch();
    if (sameBuffer && Overlap(r.dst, r.src)) {
        snapshot.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) std::memcpy(&snapshot[size_t(y) * size_t(w)], sBase + sp * y, size_t(w));
        sBase = snapshot.data();
        sp = w;
    }
    uint8_t* d = At(dst, r.dst.left, r.dst.top, 1);
    const int64_t dp = dst->GetPitch();
    for (int y = 0; y < h; ++y, d += dp) {
        const uint8_t* s = sBase + sp * (r.mirrorY ? h - 1 - y : y);
        if (r.mirrorX) {
            for (int x = 0; x < w; ++x) d[x] = s[w - 1 - x];
        } else {
            std::memcpy(d, s, size_t(w));
        }
    }
}

// The bilinear stretch of the vector form: the four neighbours as they are
// (no transparent-neighbour rule).  Each source row is interpolated across
// once into a row buffer and kept while the next destination row needs it;
// each destination row interpolates between two such rows.
void BilinearRows(CGsSurface* dst, CGsSurface* src, const Stretch& st, const VectorForm& form) {
    const int n = st.width;
    const size_t count = static_cast<size_t>(n);
    std::vector<uint32_t> weights(count);
    std::vector<uint32_t> across[2] = {std::vector<uint32_t>(count), std::vector<uint32_t>(count)};
    for (int x = 0; x < n; ++x) weights[size_t(x)] = uint32_t(st.xWeights[size_t(x)]) * 0x01010101u;
    const int32_t* cols = st.columns.data();
    int held[2] = {-1, -1};  // source row held by across[0] and across[1]
    const auto interpolate = [&](int row, std::vector<uint32_t>& out) {
        form.lerpAcross(out.data(), Row32(src, st.src.left, row), cols, weights.data(), n);
    };
    // The source rows are read across, not in one stream: the next two are
    // fetched into the cache ahead of their turn.
    const int lastRow = src->GetHeight() - 1;
    const size_t rowBytes = (size_t(cols[n - 1]) + 2) * 4;
    int fetched = -1;
    const auto prefetch = [&](int upTo) {
        for (upTo = std::min(upTo, lastRow); fetched < upTo; ++fetched) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(Row32(src, st.src.left, fetched + 1));
            for (size_t at = 0; at < rowBytes; at += 64) __builtin_prefetch(p + at);
        }
    };
    StretchRows rows(st, src->GetHeight() - 2);
    uint8_t* d = At(dst, st.dst.left, st.dst.top, 4);
    for (int y = 0; y < st.height; ++y, d += dst->GetPitch(), rows.Next()) {
        const int row = rows.Row();
        fetched = std::max(fetched, row + 1);
        prefetch(row + 3);
        if (held[0] != row) {
            if (held[1] == row) {
                std::swap(across[0], across[1]);
                std::swap(held[0], held[1]);
            } else {
                interpolate(row, across[0]);
                held[0] = row;
            }
        }
        if (held[1] != row + 1) {
            interpolate(row + 1, across[1]);
            held[1] = row + 1;
        }
        form.lerpConstant(reinterpret_cast<uint32_t*>(d), across[0].data(), across[1].data(), n,
                          uint32_t(rows.Weight()));
    }
}

bool SameAbsoluteSize(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect) {
    const RECT d = dstRect ? *dstRect : WholeRect(dst);
    const RECT s = srcRect ? *srcRect : WholeRect(src);
    return Width(d) == std::abs(Width(s)) && Height(d) == std::abs(Height(s));
}

}  // namespace

int CGsBlitEngine::Copy(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                        const GsBlitParam* param) {
    if (!dst || !src) return 0;
    if (dst->GetBitCount() == 8) return Copy8(dst, dstRect, src, srcRect, param);
    const bool source8 = Is8(src);
    if (!Is32(dst) || !(Is32(src) || source8)) return 0;

    if (SameAbsoluteSize(dst, dstRect, src, srcRect)) {
        Region r;
        if (ClipSame(dst, dstRect, src, srcRect, SizeRule::AbsSame, Bounds::Whole, &r) != kDraw) return 1;
        if (source8)
            CopyRowsPalette(dst, src, r);
        else
            CopyRows32(dst, src, r);
        return 1;
    }

    Stretch st;
    if (ClipStretch(dst, dstRect, src, srcRect, ParamOf(param).flags & kGsBlitBilinear, &st) != kDraw) return 1;
    if (source8) {
        uint32_t pal[256];
        PaletteWords(src, pal);
        StretchRows rows(st, src->GetHeight() - 1);
        uint8_t* d = At(dst, st.dst.left, st.dst.top, 4);
        const int32_t* cols = st.columns.data();
        for (int y = 0; y < st.height; ++y, d += dst->GetPitch(), rows.Next()) {
            const uint8_t* s = At(src, st.src.left, rows.Row(), 1);
            uint32_t* dr = reinterpret_cast<uint32_t*>(d);
            for (int x = 0; x < st.width; ++x) dr[x] = pal[s[cols[x]]];
        }
    } else if (st.bilinear && ChosenForm()) {
        BilinearRows(dst, src, st, *ChosenForm());
    } else if (st.bilinear) {
        StretchRows rows(st, src->GetHeight() - 2);
        uint8_t* d = At(dst, st.dst.left, st.dst.top, 4);
        const int32_t* cols = st.columns.data();
        const uint8_t* wx = st.xWeights.data();
        const int pitch = src->GetPitch();
        for (int y = 0; y < st.height; ++y, d += dst->GetPitch(), rows.Next()) {
            const uint8_t* s = At(src, st.src.left, rows.Row(), 4);
            const uint32_t wy = uint32_t(rows.Weight());
            uint32_t* dr = reinterpret_cast<uint32_t*>(d);
            for (int x = 0; x < st.width; ++x) dr[x] = BilinearSample(s + size_t(cols[x]) * 4, pitch, wx[x], wy);
        }
    } else {
        ForStretchRows32(dst, src, st, [](uint32_t* d, const uint32_t* s, const int32_t* cols, int n) {
            for (int x = 0; x < n; ++x) d[x] = s[cols[x]];
        });
    }
    return 1;
}

int CGsBlitEngine::CopyRows(CGsSurface* dst, const int32_t* x, int top, CGsSurface* src, const RECT* srcRect,
                            const GsBlitParam* param) {
    if (!dst || !src || !srcRect) return 0;
    const int64_t w = Width(*srcRect), rows = Height(*srcRect);
    const auto edge = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    // What one Copy per row would do, row by row, unless every row is a plain
    // copy of 32-bit pixels between two buffers.
    const bool plain = w >= 0 && Is32(dst) && Is32(src) && dst->GetBits() != src->GetBits() && !UseSse();
    for (int64_t i = 0; i < rows; ++i) {
        const LONG row = edge(int64_t(srcRect->top) + i), y = edge(int64_t(top) + i);
        const RECT s{srcRect->left, row, srcRect->right, edge(int64_t(row) + 1)};
        const RECT d{x[i], y, edge(int64_t(x[i]) + (w < 0 ? -w : w)), edge(int64_t(y) + 1)};
        if (!plain) {
            Copy(dst, &d, src, &s, param);
            continue;
        }
        Region r;
        if (ClipSame(dst, &d, src, &s, SizeRule::AbsSame, Bounds::Whole, &r) != kDraw) continue;
        const uint8_t* next = nullptr;
        if (i + 1 < rows && r.src.top + 1 < src->GetHeight()) next = At(src, r.src.left, r.src.top + 1, 4);
        CopyRowFetchingNext(At(dst, r.dst.left, r.dst.top, 4), At(src, r.src.left, r.src.top, 4), size_t(r.width) * 4,
                            next);
    }
    return 1;
}

int CGsBlitEngine::Copy8(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                         const GsBlitParam* param) {
    if (!dst || !src || !Is8(src) || !Is8(dst)) return 0;
    if (SameAbsoluteSize(dst, dstRect, src, srcRect)) {
        Region r;
        if (ClipSame(dst, dstRect, src, srcRect, SizeRule::AbsSame, Bounds::Whole, &r) == kDraw) CopyRows8(dst, src, r);
        return 1;
    }
    Stretch st;
    if (ClipStretch(dst, dstRect, src, srcRect, ParamOf(param).flags & kGsBlitBilinear, &st) != kDraw) return 1;
    StretchRows rows(st, src->GetHeight() - 1 - (st.bilinear ? 1 : 0));
    uint8_t* d = At(dst, st.dst.left, st.dst.top, 1);
    const int32_t* cols = st.columns.data();
    const uint8_t* wx = st.xWeights.data();
    const int64_t pitch = src->GetPitch();
    for (int y = 0; y < st.height; ++y, d += dst->GetPitch(), rows.Next()) {
        const uint8_t* s = At(src, st.src.left, rows.Row(), 1);
        if (st.bilinear) {
            const int wy = rows.Weight();
            for (int x = 0; x < st.width; ++x) {
                const uint8_t* p = s + cols[x];
                const int w = wx[x];
                const int top = p[0] + ((p[1] - p[0]) * w >> 8);
                const int bottom = p[pitch] + ((p[pitch + 1] - p[pitch]) * w >> 8);
                d[x] = uint8_t(top + ((bottom - top) * wy >> 8));
            }
        } else {
            for (int x = 0; x < st.width; ++x) d[x] = s[cols[x]];
        }
    }
    return 1;
}

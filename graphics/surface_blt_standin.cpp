// Stand-in for CGsSurface::Blt and CGsSurface::BltAt until the blit engine
// lands: a plain same-size copy (32 -> 32, 8 -> 8, 8 -> 32 through the
// source's colour table); every parameter block is taken as flags 0.
#include <cstring>

#include "graphics/surface.h"

// Copies a rectangle of pixels from one surface to another, row by row. BltAt turns a point and
// the source size into a destination rectangle and hands over to Blt, which lets ClipBlt cut both
// rectangles and then copies by depth pair. Missing pixels or an unsupported pair of depths return
// 0, while a fully clipped copy returns 1.
int CGsSurface::Blt(const RECT* dstRect, CGsSurface* src, const RECT* srcRect, const GsBlitParam*) {
    if (!src || !GetBits() || !src->GetBits()) return 0;
    RECT bounds;
    src->GetRect(&bounds);
    RECT s = srcRect ? *srcRect : bounds;
    RECT d = dstRect ? *dstRect : RECT{0, 0, s.right - s.left, s.bottom - s.top};
    // Afterwards d includes the origin and both rectangles lie within their limits, so the loop
    // checks no coordinates.
    if (!ClipBlt(&d, &s, &bounds)) return 1;
    int sd = src->GetBitCount(), dd = GetBitCount();
    const RGBQUAD* pal = src->GetPalette();
    for (LONG y = 0; y < d.bottom - d.top; ++y) {
        uint8_t* drow = GetBits() + int64_t(d.top + y) * GetPitch();
        const uint8_t* srow = src->GetBits() + int64_t(s.top + y) * src->GetPitch();
        int n = d.right - d.left;
        if (sd == 32 && dd == 32) {
            std::memcpy(drow + d.left * 4, srow + s.left * 4, size_t(n) * 4);
        } else if (sd == 8 && dd == 8) {
            std::memcpy(drow + d.left, srow + s.left, size_t(n));
        } else if (sd == 8 && dd == 32 && pal) {
            for (int x = 0; x < n; ++x) {
                const RGBQUAD& q = pal[srow[s.left + x]];
                // The alpha byte is set to opaque: red 0x10, green 0x20, blue 0x30 give
                // 0xFF102030.
                uint32_t v = 0xFF000000u | uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 |
                             q.rgbBlue;
                std::memcpy(drow + (d.left + x) * 4, &v, 4);
            }
        } else {
            return 0;
        }
    }
    return 1;
}

int CGsSurface::BltAt(int x, int y, CGsSurface* src, const RECT* srcRect, const GsBlitParam* param) {
    RECT s;
    if (srcRect) {
        s = *srcRect;
    } else {
        if (!src) return 0;
        src->GetRect(&s);
    }
    LONG w = s.right - s.left, h = s.bottom - s.top;
    // A mirrored source has right below left; 10..4 still needs a destination 6 wide.
    RECT d{x, y, x + (w < 0 ? -w : w), y + (h < 0 ? -h : h)};
    return Blt(&d, src, &s, param);
}

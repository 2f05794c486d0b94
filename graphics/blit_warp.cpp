// Refraction (ops 14-16) and displacement (op 21): every destination pixel
// samples the source at a position shifted by a height map's gradient or by
// an offset map.  The maps come from the caller (GsBlitParam word 13); an
// operation refuses a map that does not have the source's size.
#include <algorithm>

#include "graphics/blit_common.h"
#include "graphics/blit_pixels.h"

using namespace gsblit;

namespace {

inline uint32_t PixelAt(CGsSurface* s, int64_t x, int64_t y) {
    return *reinterpret_cast<const uint32_t*>(s->GetBits() + y * s->GetPitch() + x * 4);
}

bool SameSize(CGsSurface* a, CGsSurface* b) {
    return a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight();
}

// The gradient step of one neighbour: (neighbour - here) / 512, truncated,
// at most 10 pixels either way.
inline int64_t Shift(int32_t neighbour, int32_t here) {
    return std::clamp<int64_t>((int64_t(neighbour) - here) / 512, -10, 10);
}

// Calls pixel(d, j) for every destination pixel whose refracted source index
// j lies inside the map; the source position's right and lower neighbours
// outside the map count as equal in height.
template <class F>
void ForRefracted(CGsSurface* dst, const Region& r, const GsHeightMap& map, F&& pixel) {
    const int64_t W = map.width, H = map.height, count = W * H;
    const int32_t* h = map.heights;
    for (int row = 0; row < r.height; ++row) {
        const int64_t y = r.src.top + row;
        uint32_t* d = Row32(dst, r.dst.left, r.dst.top + row);
        for (int col = 0; col < r.width; ++col) {
            const int64_t x = r.src.left + col, i = y * W + x;
            const int64_t dx = x + 1 < W ? Shift(h[i + 1], h[i]) : 0;
            const int64_t dy = y + 1 < H ? Shift(h[i + W], h[i]) : 0;
            const int64_t j = i + dx + dy * W;
            if (j >= 0 && j < count) d[col] = pixel(d[col], j);
        }
    }
}

constexpr int kClipped = kDraw + 1;

// The clipped region of a refraction, kClipped; else the operation's result
// (0 for a missing or mis-sized map, 1 when nothing is left).
int ClipRefraction(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect, const GsBlitParam& p,
                   Region* r) {
    if (!Is32(dst) || !Is32(src)) return 0;
    const GsHeightMap* map = p.heightMap;
    if (!map || !map->heights || map->width != src->GetWidth() || map->height != src->GetHeight()) return 0;
    const int c = ClipSame(dst, dstRect, src, srcRect, SizeRule::Same, Bounds::Clip, r);
    return c == kRefuse ? 0 : (c == kEmpty ? 1 : kClipped);
}

inline uint32_t AtIndex(CGsSurface* s, int64_t j, int64_t width) { return PixelAt(s, j % width, j / width); }

}  // namespace

int CGsBlitEngine::Refract(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                           const GsBlitParam* param) {
    if (ParamOf(param).secondSurface) return RefractBlend(dst, dstRect, src, srcRect, param);
    return RefractCopy(dst, dstRect, src, srcRect, param);
}

int CGsBlitEngine::RefractCopy(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                               const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    const int o = OpacityRuleB(p);
    if (o < 0) return 1;
    Region r;
    const int c = ClipRefraction(dst, dstRect, src, srcRect, p, &r);
    if (c != kClipped) return c;
    const int64_t W = p.heightMap->width;
    if (o == 255)
        ForRefracted(dst, r, *p.heightMap, [&](uint32_t, int64_t j) { return AtIndex(src, j, W); });
    else
        ForRefracted(dst, r, *p.heightMap,
                     [&](uint32_t d, int64_t j) { return GsLerpPixel(d, AtIndex(src, j, W), o) | (d & kAlpha); });
    return 1;
}

int CGsBlitEngine::RefractBlend(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    const int o = ((p.flags & kGsBlitOpacityValid) && p.opacity <= 255) ? std::max(p.opacity, 0) : 255;
    Region r;
    const int c = ClipRefraction(dst, dstRect, src, srcRect, p, &r);
    if (c != kClipped) return c;
    CGsSurface* second = p.secondSurface;
    if (!Is32(second) || !SameSize(second, src)) return 0;
    const int64_t W = p.heightMap->width;
    ForRefracted(dst, r, *p.heightMap, [&](uint32_t, int64_t j) {
        if (o == 255) return AtIndex(src, j, W);
        if (o == 0) return AtIndex(second, j, W);
        return GsLerpPixel(AtIndex(second, j, W), AtIndex(src, j, W), o);
    });
    return 1;
}

namespace {

// A coordinate mirrored once at each edge of 0..size-1, then held inside.
inline int64_t Mirror(int64_t v, int64_t size) {
    if (v < 0)
        v = -v;
    else if (v >= size)
        v = 2 * size - v - 1;
    return std::clamp<int64_t>(v, 0, size - 1);
}

// a + ((b - a) * o) >> 8 on blue, green and red; alpha 0.
inline uint32_t Mix(uint32_t a, uint32_t b, int o) {
    uint32_t r = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        const int ca = int((a >> sh) & 0xFF), cb = int((b >> sh) & 0xFF);
        r |= uint32_t((ca + (((cb - ca) * o) >> 8)) & 0xFF) << sh;
    }
    return r;
}

}  // namespace

int CGsBlitEngine::Displace(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                            const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    if (!Is32(dst) || !Is32(src)) return 0;
    const GsOffsetMap* map = p.offsetMap;
    CGsSurface* second = p.secondSurface;
    if (!map || !map->indexes || !map->offsets || map->width != src->GetWidth() || map->height != src->GetHeight() ||
        !Is32(second) || !SameSize(second, src))
        return 0;
    const int o = ((p.flags & kGsBlitOpacityValid) && p.opacity <= 255) ? std::max(p.opacity, 0) : 255;
    Region r;
    const int c = ClipSame(dst, dstRect, src, srcRect, SizeRule::Same, Bounds::Clip, &r);
    if (c != kDraw) return c == kRefuse ? 0 : 1;
    const int64_t W = map->width, H = map->height, cx = map->centreX, cy = map->centreY;
    const int64_t band = map->bandHeight;
    for (int row = 0; row < r.height; ++row) {
        const int64_t y = r.src.top + row;
        if (!(y < band || y >= H - band)) continue;
        // Rows below the centre read the quadrant mirrored.
        int64_t mapRow = cy - y - 1;
        if (mapRow < 0) mapRow = -mapRow - 1;
        const uint16_t* indexes = map->indexes + mapRow * map->stride;
        uint32_t* d = Row32(dst, r.dst.left, r.dst.top + row);
        for (int col = 0; col < r.width; ++col) {
            const int64_t x = r.src.left + col;
            if (x >= cx) break;
            const uint16_t v = map->offsets[indexes[cx - 1 - x]];
            const int64_t ox = int8_t(v >> 8), oy = int8_t(v & 0xFF);
            const int64_t X = Mirror(x + ox, W);
            const int64_t Y = Mirror(y < cy ? y + oy : y - oy, H);
            d[col] = Mix(PixelAt(src, X, Y), PixelAt(second, X, Y), o);
        }
    }
    return 1;
}

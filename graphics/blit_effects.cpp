// Bit-mask merge, box blur and mosaic: operations 12, 13 and 19.
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/blit_common.h"
#include "graphics/blit_pixels.h"
#include "graphics/blit_vector.h"

using namespace gsblit;

// Draws three effects on 32-bit surfaces: a merge of chosen bits, a blur along each row, and
// blocks filled from one sampled pixel. Each method clips both rectangles to one region and walks
// its rows; a refusal returns 0, an empty region 1. Below radius 1, blur and mosaic hand over to
// the plain copy or blend operations. Otherwise both buffer source pixels before writing, so a
// surface can be its own source.
int CGsBlitEngine::MaskMerge(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                             const GsBlitParam* param) {
    if (!dst || !src || !Is32(dst) || !Is32(src)) return 0;
    Region r;
    const int c = ClipSame(dst, dstRect, src, srcRect, SizeRule::AbsSame, Bounds::Whole, &r);
    if (c != kDraw) return c == kRefuse ? 0 : 1;
    const uint32_t mask = ParamOf(param).mask;
    if (const VectorForm* form = ChosenForm()) {
        ForRows32(dst, src, r, [&](uint32_t* d, const uint32_t* s, int n) { form->merge(d, s, n, mask); });
        return 1;
    }
    ForRows32(dst, src, r, [mask](uint32_t* d, const uint32_t* s, int n) {
        // A set mask bit takes the source's bit, a clear one keeps the destination's: 0x00FFFFFF
        // replaces the colour and leaves the alpha.
        for (int x = 0; x < n; ++x) d[x] = (s[x] & mask) | (d[x] & ~mask);
    });
    return 1;
}

namespace {

// 2 * 128 + 1 = 257 pixels of 255 sum to 65535, the most a 16-bit lane holds; a larger radius
// would carry into the next channel.
constexpr int kMaxBlurRadius = 128;

// How a blurred pixel reaches the destination.
enum class BlurOut { Replace, Blend, AlphaBlend };

// (m * sum + 0x8000) >> 16 for the two 16-bit sums held in one word.
inline uint32_t Average2(uint32_t sums, uint32_t m) {
    // With radius 1, m is 21845, and a lane sum of 600 gives (600 * 21845 + 32768) >> 16 = 200.
    return ((m * (sums & 0xFFFF) + 0x8000) >> 16) | (((m * (sums >> 16) + 0x8000) >> 16) << 16);
}

}  // namespace

int CGsBlitEngine::BoxBlur(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                           const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    if (p.radius < 1) {
        if (p.flags & kGsBlitSourceAlpha) return AlphaBlend(dst, dstRect, src, srcRect, param);
        return (p.flags & 7) ? Blend(dst, dstRect, src, srcRect, param) : Copy(dst, dstRect, src, srcRect, param);
    }
    const int opacity = Clamp255(p.opacity);
    // A blend at zero opacity changes nothing, so it succeeds before the surfaces are even
    // checked.
    if ((p.flags & 7) && opacity == 0) return 1;
    if (!dst || !src || !Is32(dst) || !Is32(src)) return 0;
    Region r;
    const int c = ClipSame(dst, dstRect, src, srcRect, SizeRule::Same, Bounds::Whole, &r);
    if (c != kDraw) return c == kRefuse ? 0 : 1;

    // The sums are 16 bits per channel, which holds windows up to 257 pixels.
    const int radius = std::min(p.radius, kMaxBlurRadius);
    // Reciprocal of the window length in 16.16 fixed point, rounded down so that a window of 255s
    // cannot average above 255.
    const uint32_t m = 0x10000u / uint32_t(2 * radius + 1);
    const BlurOut out = (p.flags & kGsBlitSourceAlpha)      ? BlurOut::AlphaBlend
                        : (opacity != 255 && (p.flags & 1)) ? BlurOut::Blend
                                                            : BlurOut::Replace;
    const uint8_t* weightOf = GsMultiplyTable[opacity];
    const uint32_t w = GsOpacityFactors[opacity][0];
    const int sw = src->GetWidth();
    // A width of 100 with radius 2 needs 104 inputs. The buffer's extra entry is there because the
    // slide after the last pixel still reads e[104], though no pixel uses that sum.
    const int span = r.width + 2 * radius;
    // The window's pixels of one row, the source's edge pixels standing for
    // those beyond its bounds; read whole before the row is written, so a
    // surface can be blurred onto itself.
    std::vector<uint32_t> ext(size_t(span) + 1, 0);

    auto blur = [&]<BlurOut Out>() {
        int y = 0;
        ForRows32(dst, src, r, [&](uint32_t* d, const uint32_t*, int n) {
            // The row counter relies on one call per row, from the top down. The pointer starts at
            // column 0 because the window's first column is absolute and may be negative.
            const uint32_t* row = Row32(src, 0, r.src.top + y++);
            FillWindow(ext.data(), row, r.src.left - radius, span, sw);
            uint32_t rb = 0, ag = 0;
            for (int i = 0; i < 2 * radius + 1; ++i) {
                rb += ext[size_t(i)] & 0x00FF00FFu;
                ag += (ext[size_t(i)] >> 8) & 0x00FF00FFu;
            }
            const uint32_t* e = ext.data();
            for (int x = 0; x < n; ++x) {
                const uint32_t blurred = Average2(rb, m) | (Average2(ag, m) << 8);
                if constexpr (Out == BlurOut::Replace)
                    d[x] = blurred;
                else if constexpr (Out == BlurOut::Blend)
                    d[x] = GsLerpWeight(d[x], blurred, w) | (d[x] & kAlpha);
                else
                    d[x] = GsLerpWeight(d[x], blurred, GsOpacityFactors[weightOf[blurred >> 24]][0]) | (d[x] & kAlpha);
                const uint32_t in = e[x + 2 * radius + 1], leave = e[x];
                // The difference may borrow across lanes or wrap, but adding it to the running sum
                // cancels that, as each lane's true total stays within 0 to 65535.
                rb += (in & 0x00FF00FFu) - (leave & 0x00FF00FFu);
                ag += ((in >> 8) & 0x00FF00FFu) - ((leave >> 8) & 0x00FF00FFu);
            }
        });
    };
    if (out == BlurOut::Replace)
        blur.template operator()<BlurOut::Replace>();
    else if (out == BlurOut::Blend)
        blur.template operator()<BlurOut::Blend>();
    else
        blur.template operator()<BlurOut::AlphaBlend>();
    return 1;
}

int CGsBlitEngine::Mosaic(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                          const GsBlitParam* param) {
    const GsBlitParam& p = ParamOf(param);
    if (p.radius < 1)
        return (p.flags & 7) ? Blend(dst, dstRect, src, srcRect, param) : Copy(dst, dstRect, src, srcRect, param);
    const int opacity = Clamp255(p.opacity);
    if ((p.flags & 7) && opacity == 0) return 1;
    if (!dst || !src || !Is32(dst) || !Is32(src)) return 0;
    Region r;
    const int c = ClipSame(dst, dstRect, src, srcRect, SizeRule::Same, Bounds::Clip, &r);
    if (c != kDraw) return c == kRefuse ? 0 : 1;

    const int size = p.radius;
    // Rounds up so that a partial last block gets a sample: width 10 and size 4 give 3. The 64-bit
    // sum avoids overflow with huge sizes.
    const int blocks = int((int64_t(r.width) + size - 1) / size);
    std::vector<uint32_t> samples(static_cast<size_t>(blocks));
    const uint32_t w = GsOpacityFactors[opacity][0];
    // Block rows follow the source's row grid; the first may be cut short.
    const int offset = r.src.top % size;
    const int mode = (p.flags & 7) == 0 ? -1 : ModeOf(p);

    auto draw = [&]<int M>() {
        // With source top 10 and size 4 the offset is 2: the first block row is 2 rows high and
        // samples row 8, above the rectangle; the next ones sample rows 12, 16 and so on.
        int64_t blockHeight = size - offset;
        for (int64_t by = 0; by < r.height; by += blockHeight, blockHeight = size) {
            // The first block row samples the top of its grid cell, later
            // ones their own first row.
            const int sampleRow = int(by == 0 ? r.src.top - offset : r.src.top + by);
            // Samples first, so that a surface can be drawn onto itself.
            const uint32_t* srow = Row32(src, r.src.left, sampleRow);
            for (int k = 0; k < blocks; ++k) samples[size_t(k)] = srow[int64_t(k) * size];
            const int rows = int(std::min<int64_t>(blockHeight, r.height - by));
            for (int y = 0; y < rows; ++y) {
                uint32_t* d = Row32(dst, r.dst.left, int(r.dst.top + by + y));
                for (int k = 0; k < blocks; ++k) {
                    const uint32_t sample = samples[size_t(k)];
                    const int x0 = k * size, x1 = int(std::min<int64_t>(int64_t(x0) + size, r.width));
                    for (int x = x0; x < x1; ++x) {
                        if constexpr (M < 0)
                            d[x] = sample;
                        else
                            d[x] = BlendPixel<M>(d[x], sample, w);
                    }
                }
            }
        }
    };
    if (mode < 0) {
        draw.template operator()<-1>();
    } else {
        // Modes outside Add to Multiply are drawn as Normal. The mode becomes a template argument,
        // so the pixel loop does not test it.
        const int m = (mode >= kGsModeAdd && mode <= kGsModeMultiply) ? mode : kGsModeNormal;
        WithMode(m, [&]<int M>() { draw.template operator()<M>(); });
    }
    return 1;
}

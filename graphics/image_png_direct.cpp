// The direct PNG decoder: a whole PNG file held in memory, of the kinds the
// game's pictures are (8 bits per sample, not interlaced: RGBA, RGB, palette,
// grey, grey with alpha), decoded without libpng's row pipeline: the image
// data inflated whole (libdeflate) into the picture's own store, then each
// row unfiltered into a row of scratch that stays in the processor's cache
// and turned from there into the buffer's row. It gives exactly the pixels, palette and anchors that
// the libpng reader (image_png.cpp) gives for such a file.
//
// It decodes only what it is sure of. Any other kind (16 bits, fewer than 8,
// interlace, grey or RGB transparency) and anything doubtful (a bad CRC, a
// chunk out of order or unknown and critical, an image data stream that is
// short, long or damaged, a bad filter byte) is left to the libpng reader,
// which decides: the pack and file readers run it whenever this decoder
// declines.
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/byte_order.h"
#include "graphics/image_io.h"
#include "graphics/pixel_env.h"
#include "gs/platform_ext.h"

namespace {

// Largest chunk the decoder takes (libpng refuses larger non-image chunks).
constexpr uint32_t kMaxChunkBytes = 8000000;
// More chunks than this are left to libpng (it keeps a bounded number).
constexpr int kMaxChunks = 500;
// Bytes to spare past the filtered image data and past each scratch row.
constexpr size_t kSlack = 16;

constexpr int kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6;

using ssbytes::GetBe32;

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct Span {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// What the chunks say, once every one of them has been checked.
struct Layout {
    uint32_t width = 0, height = 0;
    int colorType = 0;
    Span palette, transparency, anchor;
    bool hasAnchor = false;
    std::vector<Span> imageData;
};

bool Named(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Walks the chunks from the signature to IEND; false at the first doubt.
bool ReadLayout(const uint8_t* data, size_t size, int depth, Layout* out) {
    if (size < 8 || std::memcmp(data, kGsPngSignature, 8) != 0) return false;
    size_t at = 8;
    int chunks = 0;
    bool seenHeader = false, seenPalette = false, seenTransparency = false;
    bool inImage = false, afterImage = false;
    for (;;) {
        if (++chunks > kMaxChunks || size - at < 12) return false;
        const uint32_t length = GetBe32(data + at);
        const uint8_t* type = data + at + 4;
        if (length > kMaxChunkBytes || size - at - 12 < length) return false;
        for (int i = 0; i < 4; ++i)
            if (!IsLetter(type[i])) return false;
        const uint8_t* body = type + 4;
        const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), type, length + 4));
        if (crc != GetBe32(body + length)) return false;
        at += 12 + size_t(length);

        if (!seenHeader) {
            if (!Named(type, "IHDR") || length != 13) return false;
            seenHeader = true;
            out->width = GetBe32(body);
            out->height = GetBe32(body + 4);
            out->colorType = body[9];
            if (out->width == 0 || out->height == 0 || out->width > uint32_t(kGsPngMaxSide) ||
                out->height > uint32_t(kGsPngMaxSide))
                return false;
            // 8 bits per sample; compression, filter method and interlace 0.
            if (body[8] != 8 || body[10] != 0 || body[11] != 0 || body[12] != 0) return false;
            const int t = out->colorType;
            if (t != kGrey && t != kRgb && t != kPalette && t != kGreyAlpha && t != kRgba) return false;
            if (depth == 8 && t != kPalette) return false;
            continue;
        }
        if (Named(type, "IDAT")) {
            if (afterImage) return false;
            if (out->colorType == kPalette && !seenPalette) return false;
            inImage = true;
            if (length) out->imageData.push_back({body, length});
            continue;
        }
        if (inImage) {
            inImage = false;
            afterImage = true;
        }
        if (Named(type, "IEND")) {
            if (!afterImage || length != 0) return false;
            return !out->imageData.empty();
        }
        const bool critical = !(type[0] & 0x20);
        if (afterImage) {
            if (critical) return false;
            continue;  // ancillary chunks after the image change no pixel
        }
        if (Named(type, "PLTE")) {
            if (seenPalette || seenTransparency || length == 0 || length % 3 || length > 768) return false;
            if (out->colorType == kGrey || out->colorType == kGreyAlpha) return false;
            seenPalette = true;
            out->palette = {body, length};
        } else if (Named(type, "tRNS")) {
            // Only palette transparency is decoded here, and only whole.
            if (out->colorType != kPalette || !seenPalette || seenTransparency) return false;
            if (length == 0 || length > out->palette.size / 3) return false;
            seenTransparency = true;
            out->transparency = {body, length};
        } else if (critical) {
            return false;  // IHDR again, or a critical chunk nobody knows
        } else if (Named(type, "agLx") && !out->hasAnchor) {
            out->hasAnchor = true;
            out->anchor = {body, length};
        }
    }
}

// The image data's zlib stream inflated whole at out, exactly outBytes long
// (libdeflate, which checks the trailer's Adler-32). The two-byte header is
// checked here as zlib checks it (deflate, a window of at most 32 KiB, the
// check bits, no preset dictionary); bytes after the trailer are let be, as
// libpng lets them be. The chunks' bodies are joined first when there are
// several.
bool Inflate(const std::vector<Span>& parts, uint8_t* out, size_t outBytes) {
    const uint8_t* in = parts[0].data;
    size_t inBytes = parts[0].size;
    std::unique_ptr<uint8_t[]> joined;
    if (parts.size() > 1) {
        inBytes = 0;
        for (const Span& s : parts) inBytes += s.size;
        joined.reset(new (std::nothrow) uint8_t[inBytes]);
        if (!joined) return false;
        size_t at = 0;
        for (const Span& s : parts) {
            std::memcpy(joined.get() + at, s.data, s.size);
            at += s.size;
        }
        in = joined.get();
    }
    if (inBytes < 2) return false;
    const unsigned method = in[0] & 0x0F, window = in[0] >> 4;
    if ((unsigned(in[0]) << 8 | in[1]) % 31 || method != 8 || window > 7 || (in[1] & 0x20)) return false;
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (!d) return false;
    size_t used = 0;
    // No count of bytes made is asked for: fewer than outBytes is a failure.
    const libdeflate_result r = libdeflate_zlib_decompress_ex(d, in, inBytes, out, outBytes, &used, nullptr);
    libdeflate_free_decompressor(d);
    return r == LIBDEFLATE_SUCCESS;
}

// The Paeth predictor, without branches (the choice between a, b and c is
// as random as the picture is): p = a + b - c, so p - a = b - c,
// p - b = a - c and p - c is their sum.
inline int PaethPredict(int a, int b, int c) {
    const int ba = b - c, ab = a - c;
    const int pa = ba < 0 ? -ba : ba, pb = ab < 0 ? -ab : ab, pc = ba + ab < 0 ? -(ba + ab) : ba + ab;
    const int bOrC = pb <= pc ? b : c;
    return ((pa <= pb) & (pa <= pc)) ? a : bOrC;
}

// Sub, average and Paeth of 3- and 4-byte pixels, one pixel at a time (each
// depends on the one to its left), all bytes of the pixel at once, from the
// filtered row src into out. The same sums as the byte loops of Unfilter.
// A pixel is loaded and stored as a whole word: with 3-byte pixels the
// fourth byte read is the next pixel's (or past the row) and the fourth
// written is overwritten by the next pixel (or lands past the row), so src,
// prior and out need a byte to spare past their ends.
template <int Type, size_t Bpp>
void UnfilterPixels(const uint8_t* src, const uint8_t* prior, uint8_t* out, size_t bytes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    auto load = [](const uint8_t* p) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    };
    __m128i a = zero, c = zero;  // the left and upper-left pixels, unfiltered
    for (size_t i = 0; i < bytes; i += Bpp) {
        const __m128i x = load(src + i);
        if (Type == 1) {
            a = _mm_add_epi8(x, a);
        } else if (Type == 3) {
            const __m128i b = load(prior + i);
            // (a + b) >> 1: the rounded-up average less the odd bit.
            const __m128i floor = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
            a = _mm_add_epi8(x, floor);
        } else {
            const __m128i b = load(prior + i);
            const __m128i a16 = _mm_unpacklo_epi8(a, zero), b16 = _mm_unpacklo_epi8(b, zero),
                          c16 = _mm_unpacklo_epi8(c, zero);
            // p = a + b - c: p - a = b - c, p - b = a - c, p - c = the sum of both.
            __m128i pa = _mm_sub_epi16(b16, c16), pb = _mm_sub_epi16(a16, c16);
            __m128i pc = _mm_add_epi16(pa, pb);
            pa = _mm_max_epi16(pa, _mm_sub_epi16(zero, pa));
            pb = _mm_max_epi16(pb, _mm_sub_epi16(zero, pb));
            pc = _mm_max_epi16(pc, _mm_sub_epi16(zero, pc));
            // a where pa <= pb and pa <= pc; else b where pb <= pc; else c.
            const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
            const __m128i takeC = _mm_cmpgt_epi16(pb, pc);
            const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(takeC, b16), _mm_and_si128(takeC, c16));
            const __m128i nearest = _mm_or_si128(_mm_andnot_si128(notA, a16), _mm_and_si128(notA, bOrC));
            a = _mm_add_epi8(x, _mm_packus_epi16(nearest, nearest));
            c = b;
        }
        const int32_t w = _mm_cvtsi128_si32(a);
        std::memcpy(out + i, &w, 4);
    }
}

template <int Type>
void UnfilterPixels(const uint8_t* src, const uint8_t* prior, uint8_t* out, size_t bytes, size_t bpp) {
    if (bpp == 4)
        UnfilterPixels<Type, 4>(src, prior, out, bytes);
    else
        UnfilterPixels<Type, 3>(src, prior, out, bytes);
}

// Undoes one row's filter from src into out; prior is the unfiltered row
// above (zeros for the first row). False for an unknown filter type.
bool Unfilter(int type, const uint8_t* src, const uint8_t* prior, uint8_t* out, size_t bytes, size_t bpp) {
    switch (type) {
        case 0:
            std::memcpy(out, src, bytes);
            return true;
        case 1:
            if (bpp >= 3) return UnfilterPixels<1>(src, prior, out, bytes, bpp), true;
            for (size_t i = 0; i < bpp; ++i) out[i] = src[i];
            for (size_t i = bpp; i < bytes; ++i) out[i] = uint8_t(src[i] + out[i - bpp]);
            return true;
        case 2: {
            size_t i = 0;
            for (; i + 16 <= bytes; i += 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi8(x, b));
            }
            for (; i < bytes; ++i) out[i] = uint8_t(src[i] + prior[i]);
            return true;
        }
        case 3:
            if (bpp >= 3) return UnfilterPixels<3>(src, prior, out, bytes, bpp), true;
            for (size_t i = 0; i < bpp; ++i) out[i] = uint8_t(src[i] + (prior[i] >> 1));
            for (size_t i = bpp; i < bytes; ++i) out[i] = uint8_t(src[i] + ((unsigned(out[i - bpp]) + prior[i]) >> 1));
            return true;
        case 4:
            if (bpp >= 3) return UnfilterPixels<4>(src, prior, out, bytes, bpp), true;
            for (size_t i = 0; i < bpp; ++i) out[i] = uint8_t(src[i] + prior[i]);
            for (size_t i = bpp; i < bytes; ++i)
                out[i] = uint8_t(src[i] + PaethPredict(out[i - bpp], prior[i], prior[i - bpp]));
            return true;
        default:
            return false;
    }
}

// The 32-bit words of the palette's entries (0xAARRGGBB), alpha from the
// transparency chunk or opaque; indexes past the palette are opaque black,
// as libpng expands them.
void PaletteWords(const Layout& layout, uint32_t words[256]) {
    for (int i = 0; i < 256; ++i) words[i] = 0xFF000000u;
    const uint8_t* p = layout.palette.data;
    const size_t count = layout.palette.size / 3;
    for (size_t i = 0; i < count; ++i, p += 3) {
        const uint32_t alpha = i < layout.transparency.size ? layout.transparency.data[i] : 0xFFu;
        words[i] = alpha << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
}

// RGB samples to opaque 0xAARRGGBB words; the tail one word (of R G B and
// the next byte) at each pixel.
void RgbTail(const uint8_t* in, uint32_t* out, uint32_t from, uint32_t width) {
    in += size_t(from) * 3;
    for (uint32_t x = from; x < width; ++x, in += 3) {
        uint32_t v;
        std::memcpy(&v, in, 4);
        out[x] = 0xFF000000u | (v & 0xFFu) << 16 | (v & 0xFF00u) | (v >> 16 & 0xFFu);
    }
}

// Four pixels of 12 bytes at a time, through the byte shuffle of SSSE3.
__attribute__((target("ssse3"))) void RgbRowShuffled(const uint8_t* in, uint32_t* out, uint32_t width) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    uint32_t x = 0;
    // 16 bytes read for 12: four pixels more must follow.
    for (; x + 6 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(x) * 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_shuffle_epi8(v, order), opaque));
    }
    RgbTail(in, out, x, width);
}

// Eight pixels of 24 bytes at a time: the second four read from 12 bytes
// on, into the upper half.
__attribute__((target("avx2"))) void RgbRowAvx2(const uint8_t* in, uint32_t* out, uint32_t width) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0, -1, 5, 4, 3,
                                           -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    uint32_t x = 0;
    // 16 bytes read for the last 12: ten pixels must follow.
    for (; x + 10 <= width; x += 8) {
        const uint8_t* p = in + size_t(x) * 3;
        const __m256i v =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_or_si256(_mm256_shuffle_epi8(v, order), opaque));
    }
    RgbTail(in, out, x, width);
}

const bool kHasShuffle = __builtin_cpu_supports("ssse3");
void RgbRow(const uint8_t* in, uint32_t* out, uint32_t width, bool avx2) {
    if (avx2)
        RgbRowAvx2(in, out, width);
    else if (kHasShuffle)
        RgbRowShuffled(in, out, width);
    else
        RgbTail(in, out, 0, width);
}

// One unfiltered row into the buffer's row. An RGB row is read a word at a
// time: one byte past its end must be readable.
void ConvertRow(int colorType, int depth, const uint8_t* in, uint8_t* outBytes, uint32_t width,
                const uint32_t palette[256], bool avx2) {
    if (depth == 8) {
        std::memcpy(outBytes, in, width);
        return;
    }
    uint32_t* out = reinterpret_cast<uint32_t*>(outBytes);
    switch (colorType) {
        case kRgba: {
            // Read as little-endian words, R G B A is 0xAABBGGRR: red and blue
            // trade places, four pixels at a time.
            const __m128i greenAlpha = _mm_set1_epi32(int(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
            uint32_t x = 0;
            for (; x + 4 <= width; x += 4, in += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
                const __m128i blue = _mm_and_si128(_mm_srli_epi32(v, 16), low);
                const __m128i red = _mm_slli_epi32(_mm_and_si128(v, low), 16);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                                 _mm_or_si128(_mm_and_si128(v, greenAlpha), _mm_or_si128(red, blue)));
            }
            for (; x < width; ++x, in += 4)
                out[x] = uint32_t(in[3]) << 24 | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
            break;
        }
        case kRgb:
            RgbRow(in, out, width, avx2);
            break;
        case kPalette:
            for (uint32_t x = 0; x < width; ++x) out[x] = palette[in[x]];
            break;
        case kGrey:
            for (uint32_t x = 0; x < width; ++x) out[x] = 0xFF000000u | uint32_t(in[x]) * 0x010101u;
            break;
        case kGreyAlpha:
            for (uint32_t x = 0; x < width; ++x, in += 2) out[x] = uint32_t(in[1]) << 24 | uint32_t(in[0]) * 0x010101u;
            break;
    }
}

size_t Channels(int colorType) {
    switch (colorType) {
        case kRgba:
            return 4;
        case kRgb:
            return 3;
        case kGreyAlpha:
            return 2;
        default:
            return 1;
    }
}

}  // namespace

void GsTakeAnchorChunk(const uint8_t* data, size_t size, CGsPixelBuffer* buffer) {
    GsImageHeader& h = buffer->header;
    if (size != size_t(kGsAnchorChunkSize) || !data) return;
    auto le32 = [](const uint8_t* p) { return static_cast<int32_t>(ssbytes::Get32(p)); };
    const uint32_t flags = static_cast<uint32_t>(le32(data));
    if (flags & 3) {
        h.anchorFlags = 3;
        h.anchor1X = le32(data + 4);
        h.anchor1Y = le32(data + 8);
    }
    if (flags & 0x30) {
        h.anchorFlags |= 0x30;
        h.anchor2X = le32(data + 12);
        h.anchor2Y = le32(data + 16);
    }
}

int GsDecodePngDirect(CGsPixelBuffer* buffer, const uint8_t* data, size_t size, int depth) {
    if (!buffer || !data || (depth != 8 && depth != 32)) return 0;
    Layout layout;
    if (!ReadLayout(data, size, depth, &layout)) return 0;
    const uint32_t width = layout.width;
    const size_t bpp = Channels(layout.colorType);
    const size_t rowBytes = size_t(layout.width) * bpp;
    const size_t stride = rowBytes + 1;  // the filter byte leads each row

    const bool avx2 = GsCanUseAvx2();
    uint32_t palette[256] = {};
    if (layout.colorType == kPalette) PaletteWords(layout, palette);

    // The image data is inflated whole into the picture's own store, at its
    // end (past it by the spare bytes where the filtered rows are the longer:
    // RGBA, and palette indexes at 8 bits), and the rows are then unfiltered
    // one at a time into a row of scratch and turned into the buffer's rows
    // from the top: a row written ends before the next filtered row starts,
    // so no copy of the image data is made beside the picture. Row y of the
    // filtered data starts at `at` + y x stride, row y of the picture at
    // y x pitch; with pitch >= stride, at = height x (pitch - stride), and
    // (y + 1) x pitch <= at + (y + 1) x stride; with pitch < stride, at = 0.
    const size_t pitch = size_t(width) * (depth / 8);
    const size_t pixelBytes = pitch * layout.height;
    const size_t filteredBytes = stride * layout.height;
    const size_t spare = (filteredBytes > pixelBytes ? filteredBytes - pixelBytes : 0) + kSlack;
    if (!GsFitBuffer(buffer, int(layout.width), int(layout.height), depth, spare)) return 0;
    const size_t at = pixelBytes > filteredBytes ? pixelBytes - filteredBytes : 0;
    uint8_t* filtered = buffer->bits + at;
    if (!Inflate(layout.imageData, filtered, filteredBytes)) return 0;
    if (at) GsTakePages(buffer->bits, at);  // the rows above, written next

    // Two rows of scratch, the one above and the one being unfiltered, each
    // with a word to spare past its end (the pixel loops' whole-word loads
    // and stores, an RGB row's word reads); the row above the first is zeros.
    const size_t rowSpace = rowBytes + kSlack;
    std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[2 * rowSpace]());
    if (!rows) return 0;
    uint8_t* prior = rows.get();
    uint8_t* row = prior + rowSpace;
    for (uint32_t y = 0; y < layout.height; ++y) {
        const uint8_t* in = filtered + size_t(y) * stride;
        if (!Unfilter(in[0], in + 1, prior, row, rowBytes, bpp)) return 0;
        ConvertRow(layout.colorType, depth, row, buffer->bits + size_t(y) * pitch, layout.width, palette, avx2);
        std::swap(prior, row);
    }

    if (depth == 8) {
        if (RGBQUAD* table = GsGetPalette(buffer)) {
            const uint8_t* p = layout.palette.data;
            for (size_t i = 0; i < layout.palette.size / 3; ++i, p += 3) table[i] = RGBQUAD{p[2], p[1], p[0], 0};
        }
    }
    GsImageHeader& h = buffer->header;
    h.anchorFlags = 0;
    h.anchor1X = h.anchor1Y = h.anchor2X = h.anchor2Y = 0;
    if (layout.hasAnchor) GsTakeAnchorChunk(layout.anchor.data, layout.anchor.size, buffer);
    return 1;
}

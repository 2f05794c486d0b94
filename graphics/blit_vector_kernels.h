// The vector forms of the pixel loops, written once over a register type V
// (V128: SSE2, four pixels; V256: AVX2, eight pixels) and instantiated by
// blit_vector_sse2.cpp and blit_vector_avx2.cpp, each compiled for its own
// instruction set.  Only those two files include this header: everything
// here has internal linkage, so no code built for AVX2 leaks into the rest.
//
// Arithmetic follows the loops' MMX semantics: pixels unpacked to four
// 16-bit lanes (blue, green, red, alpha), blends as d + (((t - d) * w) >> 8)
// on wrapping 16-bit lanes (equal to d + floor((t - d) * w / 256)), weights
// with a zero alpha lane so that the destination's alpha stays.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "graphics/blit_vector.h"

namespace {

struct V128 {
    using T = __m128i;
    static constexpr int kPixels = 4;
    static T Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, T v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static T Zero() { return _mm_setzero_si128(); }
    static T Set16(int v) { return _mm_set1_epi16(short(v)); }
    static T Set32(uint32_t v) { return _mm_set1_epi32(int(v)); }
    static T Set64(uint64_t v) { return _mm_set1_epi64x(int64_t(v)); }
    static T Lo(T v) { return _mm_unpacklo_epi8(v, Zero()); }
    static T Hi(T v) { return _mm_unpackhi_epi8(v, Zero()); }
    static T Pack(T lo, T hi) { return _mm_packus_epi16(lo, hi); }
    static T Add(T a, T b) { return _mm_add_epi16(a, b); }
    static T Sub(T a, T b) { return _mm_sub_epi16(a, b); }
    static T Mul(T a, T b) { return _mm_mullo_epi16(a, b); }
    template <int N>
    static T Srl(T a) {
        return _mm_srli_epi16(a, N);
    }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    static T Max(T a, T b) { return _mm_max_epi16(a, b); }
    static T Min(T a, T b) { return _mm_min_epi16(a, b); }
    static T AddsU8(T a, T b) { return _mm_adds_epu8(a, b); }
    static T SubsU8(T a, T b) { return _mm_subs_epu8(a, b); }
    // The alpha lane of each pixel in all four of its lanes.
    template <int N>
    static T Srl32(T a) {
        return _mm_srli_epi32(a, N);
    }
    template <int N>
    static T Sll32(T a) {
        return _mm_slli_epi32(a, N);
    }
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    // ~a & b.
    static T AndNot(T a, T b) { return _mm_andnot_si128(a, b); }
    // All ones in the 32-bit lanes where a equals b, where a > b (signed).
    static T CmpEq32(T a, T b) { return _mm_cmpeq_epi32(a, b); }
    static T CmpGt32(T a, T b) { return _mm_cmpgt_epi32(a, b); }
    // Every bit of m set.
    static bool AllSet(T m) { return _mm_movemask_epi8(m) == 0xFFFF; }
    // kPixels bytes from p, one per 32-bit lane.
    static T Widen8(const uint8_t* p) {
        int v;
        __builtin_memcpy(&v, p, 4);
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), Zero()), Zero());
    }
    // Lanes f(0) .. f(kPixels - 1), built in registers.
    template <class F>
    static T Build(F&& f) {
        return _mm_setr_epi32(int(f(0)), int(f(1)), int(f(2)), int(f(3)));
    }
    static T Lo32(T v) { return _mm_unpacklo_epi32(v, v); }
    static T Hi32(T v) { return _mm_unpackhi_epi32(v, v); }
    static void StoreAligned(void* p, T v) { _mm_store_si128(static_cast<__m128i*>(p), v); }
    // The first count (0 to kPixels) pixels at p, the rest of the vector 0;
    // and the first count lanes of v stored at p.
    static T LoadPart(const uint32_t* p, int count) {
        alignas(16) uint32_t t[4] = {};
        for (int i = 0; i < count; ++i) t[i] = p[i];
        return _mm_load_si128(reinterpret_cast<const __m128i*>(t));
    }
    static void StorePart(uint32_t* p, T v, int count) {
        alignas(16) uint32_t t[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(t), v);
        for (int i = 0; i < count; ++i) p[i] = t[i];
    }
    static bool AllEqual(T a, T b) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF; }
    // Pixels row[c] and row[c + 1] of the columns c of kPixels pixels: the
    // left and right neighbours in pixel order.
    static void Neighbours(const uint32_t* row, const int32_t* c, T* left, T* right) {
        const __m128 p = _mm_castsi128_ps(_mm_set_epi64x(Pair(row + c[1]), Pair(row + c[0])));
        const __m128 q = _mm_castsi128_ps(_mm_set_epi64x(Pair(row + c[3]), Pair(row + c[2])));
        *left = _mm_castps_si128(_mm_shuffle_ps(p, q, _MM_SHUFFLE(2, 0, 2, 0)));
        *right = _mm_castps_si128(_mm_shuffle_ps(p, q, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    static long long Pair(const uint32_t* p) {
        long long v;
        __builtin_memcpy(&v, p, 8);
        return v;
    }
};

#ifdef GS_BLIT_AVX2
struct V256 {
    using T = __m256i;
    static constexpr int kPixels = 8;
    static T Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void Store(void* p, T v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    static T Zero() { return _mm256_setzero_si256(); }
    static T Set16(int v) { return _mm256_set1_epi16(short(v)); }
    static T Set32(uint32_t v) { return _mm256_set1_epi32(int(v)); }
    static T Set64(uint64_t v) { return _mm256_set1_epi64x(int64_t(v)); }
    // Within each 128-bit half, as the pack below undoes it.
    static T Lo(T v) { return _mm256_unpacklo_epi8(v, Zero()); }
    static T Hi(T v) { return _mm256_unpackhi_epi8(v, Zero()); }
    static T Pack(T lo, T hi) { return _mm256_packus_epi16(lo, hi); }
    static T Add(T a, T b) { return _mm256_add_epi16(a, b); }
    static T Sub(T a, T b) { return _mm256_sub_epi16(a, b); }
    static T Mul(T a, T b) { return _mm256_mullo_epi16(a, b); }
    template <int N>
    static T Srl(T a) {
        return _mm256_srli_epi16(a, N);
    }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T Max(T a, T b) { return _mm256_max_epi16(a, b); }
    static T Min(T a, T b) { return _mm256_min_epi16(a, b); }
    static T AddsU8(T a, T b) { return _mm256_adds_epu8(a, b); }
    static T SubsU8(T a, T b) { return _mm256_subs_epu8(a, b); }
    template <int N>
    static T Srl32(T a) {
        return _mm256_srli_epi32(a, N);
    }
    template <int N>
    static T Sll32(T a) {
        return _mm256_slli_epi32(a, N);
    }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }
    static T CmpEq32(T a, T b) { return _mm256_cmpeq_epi32(a, b); }
    static T CmpGt32(T a, T b) { return _mm256_cmpgt_epi32(a, b); }
    static bool AllSet(T m) { return _mm256_movemask_epi8(m) == -1; }
    static T Widen8(const uint8_t* p) {
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    template <class F>
    static T Build(F&& f) {
        return _mm256_setr_epi32(int(f(0)), int(f(1)), int(f(2)), int(f(3)), int(f(4)), int(f(5)), int(f(6)),
                                 int(f(7)));
    }
    static T Lo32(T v) { return _mm256_unpacklo_epi32(v, v); }
    static T Hi32(T v) { return _mm256_unpackhi_epi32(v, v); }
    static void StoreAligned(void* p, T v) { _mm256_store_si256(static_cast<__m256i*>(p), v); }
    // The masked loads and stores touch only the first count pixels.
    static T PartMask(int count) {
        alignas(32) static const int32_t lanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 8 - count));
    }
    static T LoadPart(const uint32_t* p, int count) {
        return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), PartMask(count));
    }
    static void StorePart(uint32_t* p, T v, int count) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), PartMask(count), v);
    }
    static bool AllEqual(T a, T b) { return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1; }
    static void Neighbours(const uint32_t* row, const int32_t* c, T* left, T* right) {
        const __m256 p = _mm256_castsi256_ps(
            _mm256_set_epi64x(Pair(row + c[3]), Pair(row + c[2]), Pair(row + c[1]), Pair(row + c[0])));
        const __m256 q = _mm256_castsi256_ps(
            _mm256_set_epi64x(Pair(row + c[7]), Pair(row + c[6]), Pair(row + c[5]), Pair(row + c[4])));
        // In-lane shuffles give pixels 0 1 4 5 | 2 3 6 7; the permute puts
        // them in order.
        *left = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(p, q, 0x88)), 0xD8);
        *right = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(p, q, 0xDD)), 0xD8);
    }
    static long long Pair(const uint32_t* p) {
        long long v;
        __builtin_memcpy(&v, p, 8);
        return v;
    }
};
#endif

// Lanes (0xFFFF, 0xFFFF, 0xFFFF, 0) of every pixel: the colour lanes.
template <class V>
typename V::T ColourLanes() {
    return V::Set64(0x0000FFFFFFFFFFFFull);
}

// d + (((t - d) * w) >> 8) on 16-bit lanes, low byte.
template <class V>
typename V::T Lerp(typename V::T d, typename V::T t, typename V::T w) {
    const typename V::T step = V::template Srl<8>(V::Mul(V::Sub(t, d), w));
    return V::And(V::Add(d, step), V::Set16(0xFF));
}

// The per-pixel-alpha normal blend of the two-pixel step: the destination
// lane joins the product before the shift.
template <class V>
typename V::T LerpCarry(typename V::T d, typename V::T t, typename V::T w) {
    const typename V::T step = V::template Srl<8>(V::Add(V::Mul(V::Sub(t, d), w), d));
    return V::And(V::Add(d, step), V::Set16(0xFF));
}

// The channel product x + floor(x / 128), x = floor(a * b / 256).
template <class V>
typename V::T Product(typename V::T a, typename V::T b) {
    const typename V::T x = V::template Srl<8>(V::Mul(a, b));
    return V::Add(x, V::template Srl<7>(x));
}

// Blend targets by mode (kMode*: the loops' modes 1-7) on unpacked lanes.
template <class V, int Mode>
typename V::T BlendLanes(typename V::T d, typename V::T s, typename V::T w) {
    using T = typename V::T;
    if constexpr (Mode == 4) {
        return Lerp<V>(d, Product<V>(s, d), w);
    } else if constexpr (Mode == 5) {
        const T full = V::Set16(0xFF);
        return Lerp<V>(d, V::Sub(full, Product<V>(V::Sub(full, s), V::Sub(full, d))), w);
    } else if constexpr (Mode == 6) {
        return Lerp<V>(d, V::Max(d, s), w);
    } else if constexpr (Mode == 7) {
        return Lerp<V>(d, V::Min(d, s), w);
    } else {
        return Lerp<V>(d, s, w);
    }
}

// GsMultiplyTable[a][b] = (a * b + 127) / 255 of values 0..255 in the low
// halves of 32-bit lanes (the high halves 0).
template <class V>
typename V::T MultiplyLanes(typename V::T a, typename V::T b) {
    const typename V::T x = V::Add(V::Mul(a, b), V::Set32(127));
    return V::template Srl<8>(V::Add(V::Add(x, V::Set32(1)), V::template Srl<8>(x)));
}

// GsOpacityFactors[i][0] of the same lanes: 0 for 0, else i + 1.
template <class V>
typename V::T FactorLanes(typename V::T i) {
    return V::Add(i, V::template Srl<8>(V::Add(i, V::Set32(255))));
}

// A value per pixel (the low half of its 32-bit lane, the high half 0) in
// all four 16-bit lanes of the pixel's unpacked form: lo for the pixels
// V::Lo unpacks, hi for those of V::Hi.
template <class V>
void SpreadLanes(typename V::T v, typename V::T* lo, typename V::T* hi) {
    const typename V::T both = V::Or(v, V::template Sll32<16>(v));
    *lo = V::Lo32(both);
    *hi = V::Hi32(both);
}

// The weight lanes of a vector of per-pixel-alpha pixels:
// GsOpacityFactors[GsMultiplyTable[opacity][alpha]], one per pixel in the
// low half of its 32-bit lane (the high halves stay 0), then spread over the
// pixel's colour lanes.  At opacity 255 (Full) the table gives the alpha
// itself.
template <class V, bool Full>
void PixelWeights(typename V::T sv, typename V::T opacity, typename V::T* wl, typename V::T* wh) {
    using T = typename V::T;
    T a = V::template Srl32<24>(sv);
    if constexpr (!Full) a = MultiplyLanes<V>(a, opacity);
    SpreadLanes<V>(FactorLanes<V>(a), wl, wh);
    *wl = V::And(*wl, ColourLanes<V>());
    *wh = V::And(*wh, ColourLanes<V>());
}

// One vector of pixels of a blend with the given weight lanes of its low and
// high pixels.
template <class V, int Mode, bool Carry>
typename V::T BlendWeighted(typename V::T dv, typename V::T sv, typename V::T wl, typename V::T wh) {
    using T = typename V::T;
    const T dl = V::Lo(dv), dh = V::Hi(dv), sl = V::Lo(sv), sh = V::Hi(sv);
    if constexpr (Mode == 2 || Mode == 3) {
        const T scaled = V::Pack(V::template Srl<8>(V::Mul(sl, wl)), V::template Srl<8>(V::Mul(sh, wh)));
        return Mode == 2 ? V::AddsU8(dv, scaled) : V::SubsU8(dv, scaled);
    } else if constexpr (Carry) {
        return V::Pack(LerpCarry<V>(dl, sl, wl), LerpCarry<V>(dh, sh, wh));
    } else {
        return V::Pack(BlendLanes<V, Mode>(dl, sl, wl), BlendLanes<V, Mode>(dh, sh, wh));
    }
}

// One vector of pixels of a blend: constant weight lanes w (colour lanes
// only) or, for per-pixel alpha, w from each source pixel's alpha.
template <class V, int Mode, bool PerPixel, bool Carry, bool Full = false>
typename V::T BlendVector(typename V::T dv, typename V::T sv, typename V::T w, typename V::T opacity) {
    typename V::T wl = w, wh = w;
    if constexpr (PerPixel) PixelWeights<V, Full>(sv, opacity, &wl, &wh);
    return BlendWeighted<V, Mode, Carry>(dv, sv, wl, wh);
}

// Both rows fetched 2 KiB ahead: the loops stream from memory, faster than
// the processor's own prefetch alone brings the lines.
inline void Prefetch(const uint32_t* d, const uint32_t* s) {
    _mm_prefetch(reinterpret_cast<const char*>(s) + 2048, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(d) + 2048, _MM_HINT_T0);
}

// The pixels before the first whole vector that starts on a vector boundary
// of d (a vector that straddles two cache lines is loaded and stored at
// about half speed): 0 when d is not pixel-aligned, when the row is no
// longer, or (Even) when the count would be odd.
template <class V, bool Even = false>
int HeadPixels(const uint32_t* d, int n) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(d);
    const int head = (at & 3) ? 0 : int((-(at >> 2)) & (V::kPixels - 1));
    return (head >= n || (Even && (head & 1))) ? 0 : head;
}

// Add and subtract at full weight: the source colour as it is.
template <class V, int Mode>
void SaturatePixels(uint32_t* d, const uint32_t* s, int n) {
    for (int x = 0; x < n; ++x) {
        uint32_t r = d[x] & 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8) {
            const int a = int((d[x] >> sh) & 0xFF), b = int((s[x] >> sh) & 0xFF);
            const int v = Mode == 2 ? (a + b > 255 ? 255 : a + b) : (a - b < 0 ? 0 : a - b);
            r |= uint32_t(v) << sh;
        }
        d[x] = r;
    }
}

template <class V, int Mode>
void SaturateRow(uint32_t* d, const uint32_t* s, int n) {
    const typename V::T colour = V::Set32(0x00FFFFFFu);
    const int head = HeadPixels<V>(d, n);
    SaturatePixels<V, Mode>(d, s, head);
    d += head;
    s += head;
    n -= head;
    int x = 0;
    // No fetching ahead: the processor's own prefetch keeps up with two
    // rows read at one instruction per vector, and the fetches ahead slowed
    // the rows read from memory (0.77 to 0.93 of pixman's add against 0.92
    // to 1.21 without them).
    for (; x + 2 * V::kPixels <= n; x += 2 * V::kPixels) {
        const typename V::T s0 = V::And(V::Load(s + x), colour), d0 = V::Load(d + x);
        const typename V::T s1 = V::And(V::Load(s + x + V::kPixels), colour), d1 = V::Load(d + x + V::kPixels);
        V::Store(d + x, Mode == 2 ? V::AddsU8(d0, s0) : V::SubsU8(d0, s0));
        V::Store(d + x + V::kPixels, Mode == 2 ? V::AddsU8(d1, s1) : V::SubsU8(d1, s1));
    }
    for (; x + V::kPixels <= n; x += V::kPixels) {
        const typename V::T sv = V::And(V::Load(s + x), colour), dv = V::Load(d + x);
        V::Store(d + x, Mode == 2 ? V::AddsU8(dv, sv) : V::SubsU8(dv, sv));
    }
    SaturatePixels<V, Mode>(d + x, s + x, n - x);
}

// The whole vectors of a row.  Per-pixel alpha: a vector of transparent
// source pixels leaves the destination as it is (weight 0 in every mode),
// and in the normal blend at opacity 255 a vector of opaque ones gives the
// source colours (weight 256).
template <class V, int Mode, bool PerPixel, bool Carry, bool Full>
int BlendVectors(uint32_t* d, const uint32_t* s, int n, typename V::T w, typename V::T opacity) {
    using T = typename V::T;
    const T alpha = V::Set32(0xFF000000u), colour = V::Set32(0x00FFFFFFu);
    // The weights of a vector of opaque source pixels, the same for all.
    T opaqueLow = w, opaqueHigh = w;
    if constexpr (PerPixel) PixelWeights<V, Full>(alpha, opacity, &opaqueLow, &opaqueHigh);
    int x = 0;
    for (; x + V::kPixels <= n; x += V::kPixels) {
        Prefetch(d + x, s + x);
        const T sv = V::Load(s + x);
        if constexpr (PerPixel) {
            const T sa = V::And(sv, alpha);
            if (V::AllEqual(sa, V::Zero())) continue;
            if (V::AllEqual(sa, alpha)) {
                if constexpr (Full && Mode <= 1)
                    V::Store(d + x, V::Or(V::And(sv, colour), V::And(V::Load(d + x), alpha)));
                else
                    V::Store(d + x, BlendWeighted<V, Mode, Carry>(V::Load(d + x), sv, opaqueLow, opaqueHigh));
                continue;
            }
        }
        V::Store(d + x, BlendVector<V, Mode, PerPixel, Carry, Full>(V::Load(d + x), sv, w, opacity));
    }
    return x;
}

// Fewer than a vector of pixels through a padded vector; the carry rounding
// of the per-pixel normal blend covers whole pixel pairs only, and an odd
// last pixel (the end of a row) takes the plain rounding.
template <class V, int Mode, bool PerPixel, bool Carry>
void BlendPart(uint32_t* d, const uint32_t* s, int rest, typename V::T w, typename V::T opacity) {
    if (rest <= 0) return;
    const typename V::T sv = V::LoadPart(s, rest);
    // Transparent source pixels leave the destination as it is.
    if (PerPixel && V::AllEqual(V::And(sv, V::Set32(0xFF000000u)), V::Zero())) return;
    const typename V::T dv = V::LoadPart(d, rest);
    const int pairs = Carry ? (rest & ~1) : rest;
    V::StorePart(d, BlendVector<V, Mode, PerPixel, Carry>(dv, sv, w, opacity), pairs);
    if (Carry && pairs < rest) {
        alignas(32) uint32_t out[V::kPixels];
        V::Store(out, BlendVector<V, Mode, PerPixel, false>(dv, sv, w, opacity));
        d[rest - 1] = out[rest - 1];
    }
}

// A row: the pixels up to a vector boundary of d (an even count where the
// carry rounding pairs them from the row's start), whole vectors, the rest.
template <class V, int Mode, bool PerPixel, bool Carry>
void BlendRow(uint32_t* d, const uint32_t* s, int n, uint32_t wOrOpacity) {
    using T = typename V::T;
    if constexpr ((Mode == 2 || Mode == 3) && !PerPixel) {
        if (wOrOpacity == 256) {
            SaturateRow<V, Mode>(d, s, n);
            return;
        }
    }
    const T w = PerPixel ? V::Zero() : V::And(V::Set16(int(wOrOpacity)), ColourLanes<V>());
    const T opacity = V::Set16(int(wOrOpacity));
    const int head = HeadPixels<V, Carry>(d, n);
    BlendPart<V, Mode, PerPixel, Carry>(d, s, head, w, opacity);
    d += head;
    s += head;
    n -= head;
    const int x = PerPixel && wOrOpacity == 255 ? BlendVectors<V, Mode, PerPixel, Carry, true>(d, s, n, w, opacity)
                                                : BlendVectors<V, Mode, PerPixel, Carry, false>(d, s, n, w, opacity);
    BlendPart<V, Mode, PerPixel, Carry>(d + x, s + x, n - x, w, opacity);
}

// Normal blend with a weight per pixel: weights[x] holds the pixel's
// GsOpacityFactors word in both 16-bit halves.
template <class V>
typename V::T WeightedVector(typename V::T dv, typename V::T sv, typename V::T both) {
    const typename V::T wl = V::And(V::Lo32(both), ColourLanes<V>()), wh = V::And(V::Hi32(both), ColourLanes<V>());
    return V::Pack(Lerp<V>(V::Lo(dv), V::Lo(sv), wl), Lerp<V>(V::Hi(dv), V::Hi(sv), wh));
}

// The pixels at x of a row: a whole vector (kPixels at x), or part of one
// (count pixels, the rest of the vector 0, and only count stored).
template <class V>
struct WholeVector {
    static constexpr bool kWhole = true;
    int x;
    typename V::T operator()(const uint32_t* row) const { return V::Load(row + x); }
    void Store(uint32_t* row, typename V::T v) const { V::Store(row + x, v); }
};

template <class V>
struct PartVector {
    static constexpr bool kWhole = false;
    int x, count;
    typename V::T operator()(const uint32_t* row) const { return V::LoadPart(row + x, count); }
    void Store(uint32_t* row, typename V::T v) const { V::StorePart(row + x, v, count); }
};

// A row of n pixels, vector by vector: vector(at) with at the WholeVector or
// PartVector that reads and writes the rows there.  Whole vectors from a
// vector boundary of d; the pixels before it and the last ones through
// padded vectors.  d and s: the rows fetched ahead.
template <class V, class F>
void VectorRow(uint32_t* d, const uint32_t* s, int n, F&& vector) {
    int x = HeadPixels<V>(d, n);
    if (x > 0) vector(PartVector<V>{0, x});
    for (; x + V::kPixels <= n; x += V::kPixels) {
        Prefetch(d + x, s + x);
        vector(WholeVector<V>{x});
    }
    if (x < n) vector(PartVector<V>{x, n - x});
}

// vector(d, s, words) over the row's d, s and per-pixel words.
template <class V, class F>
void ThreeRows(uint32_t* d, const uint32_t* s, const uint32_t* words, int n, F&& vector) {
    VectorRow<V>(d, s, n, [&](const auto& at) { at.Store(d, vector(at(d), at(s), at(words))); });
}

// The rule blend of the vector at: d toward s by the weight words wv (each
// pixel's GsOpacityFactors word in both 16-bit halves).  Weight 0 leaves d
// as it is (not read, not written), and the full weight 256 gives the
// source's colours under the destination's alpha, as the blend would.
template <class V, class At>
void RuleVector(const At& at, uint32_t* d, const uint32_t* s, typename V::T wv) {
    using T = typename V::T;
    if (V::AllEqual(wv, V::Zero())) return;
    const T dv = at(d), sv = at(s);
    if (V::AllEqual(wv, V::Set32(256u * 0x10001u))) {
        const T alpha = V::Set32(0xFF000000u);
        at.Store(d, V::Or(V::AndNot(alpha, sv), V::And(dv, alpha)));
    } else {
        at.Store(d, WeightedVector<V>(dv, sv, wv));
    }
}

// The weight words of a vector of rule values (one per 32-bit lane): one
// word for all where every value lies below the table's low or from its high
// on, else each value's own, value(i) the one of pixel i.
template <class V, class F>
typename V::T RuleWeights(typename V::T values, const gsblit::RuleWords& table, F&& value) {
    if (V::AllSet(V::CmpGt32(V::Set32(uint32_t(table.low)), values))) return V::Set32(table.words[0]);
    if (V::AllSet(V::CmpGt32(values, V::Set32(uint32_t(table.high - 1))))) return V::Set32(table.words[255]);
    return V::Build([&](int i) { return table.words[value(i)]; });
}

// A row of the rule blend.
template <class V>
void RuleBlendRow(uint32_t* d, const uint32_t* s, const uint8_t* values, const gsblit::RuleWords& table, int n) {
    VectorRow<V>(d, s, n, [&](const auto& at) {
        const auto value = [&](int i) { return values ? uint32_t(values[at.x + i]) : s[at.x + i] >> 24; };
        if constexpr (std::remove_cvref_t<decltype(at)>::kWhole) {
            const typename V::T v = values ? V::Widen8(values + at.x) : V::template Srl32<24>(at(s));
            RuleVector<V>(at, d, s, RuleWeights<V>(v, table, value));
        } else {
            RuleVector<V>(at, d, s, V::Build([&](int i) { return i < at.count ? table.words[value(i)] : 0u; }));
        }
    });
}

// One pixel of the lerps below: a + (((b - a) * w) >> 8) per byte.
inline uint32_t Lerp4(uint32_t p, uint32_t q, uint32_t w) {
    uint32_t r = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const uint32_t pa = (p >> sh) & 0xFF, qa = (q >> sh) & 0xFF;
        r |= ((pa + (((qa - pa) * w) >> 8)) & 0xFF) << sh;
    }
    return r;
}

// a + (((b - a) * w) >> 8) on all four lanes: constant w, or per pixel from
// weights holding each pixel's w in all four bytes.
template <class V>
void LerpRowConstant(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t w) {
    using T = typename V::T;
    const T wv = V::Set16(int(w));
    int x = 0;
    for (; x + V::kPixels <= n; x += V::kPixels) {
        const T av = V::Load(a + x), bv = V::Load(b + x);
        V::Store(out + x, V::Pack(Lerp<V>(V::Lo(av), V::Lo(bv), wv), Lerp<V>(V::Hi(av), V::Hi(bv), wv)));
    }
    for (; x < n; ++x) out[x] = Lerp4(a[x], b[x], w);
}

template <class V>
void LerpRowWeights(uint32_t* out, const uint32_t* a, const uint32_t* b, const uint32_t* weights, int n) {
    using T = typename V::T;
    int x = 0;
    for (; x + V::kPixels <= n; x += V::kPixels) {
        const T av = V::Load(a + x), bv = V::Load(b + x), wv = V::Load(weights + x);
        V::Store(out + x, V::Pack(Lerp<V>(V::Lo(av), V::Lo(bv), V::Lo(wv)), Lerp<V>(V::Hi(av), V::Hi(bv), V::Hi(wv))));
    }
    for (; x < n; ++x) out[x] = Lerp4(a[x], b[x], weights[x] & 0xFF);
}

// out[x] = the lerp of row[columns[x]] and row[columns[x] + 1] by
// weights[x]: a source row interpolated across for a bilinear stretch.
template <class V>
void LerpAcross(uint32_t* out, const uint32_t* row, const int32_t* columns, const uint32_t* weights, int n) {
    using T = typename V::T;
    int x = 0;
    for (; x + V::kPixels <= n; x += V::kPixels) {
        T a, b;
        V::Neighbours(row, columns + x, &a, &b);
        const T wv = V::Load(weights + x);
        V::Store(out + x, V::Pack(Lerp<V>(V::Lo(a), V::Lo(b), V::Lo(wv)), Lerp<V>(V::Hi(a), V::Hi(b), V::Hi(wv))));
    }
    if (x < n) {
        uint32_t left[V::kPixels], right[V::kPixels];
        for (int i = x; i < n; ++i) {
            left[i - x] = row[columns[i]];
            right[i - x] = row[columns[i] + 1];
        }
        LerpRowWeights<V>(out + x, left, right, weights + x, n - x);
    }
}

// The cross-fade of source s and second image e onto d at opacity o
// (1..254), as GsCrossFadePixel gives it with the destination's alpha kept:
// f = M[o][alpha of s], g = M[255 - o][alpha of e], c = min(f + g, 255);
// where s != e, f and g are not 0 and c is 255 each colour is
// (g * e + f * s) >> 8, elsewhere d toward t by GsOpacityFactors[c] with t
// s toward e by 256 where f is 0 (e itself), by GsOpacityFactors[g] else
// (s itself where g is 0 or s equals e).
template <class V>
typename V::T CrossFadeVector(typename V::T dv, typename V::T sv, typename V::T ev, typename V::T opacity,
                              typename V::T complement) {
    using T = typename V::T;
    const T zero = V::Zero(), full = V::Set32(255);
    const T f = MultiplyLanes<V>(V::template Srl32<24>(sv), opacity);
    const T g = MultiplyLanes<V>(V::template Srl32<24>(ev), complement);
    const T c = V::Min(V::Add(f, g), full);
    const T fZero = V::CmpEq32(f, zero);
    const T toward = V::Or(V::And(fZero, V::Set32(256)), V::AndNot(fZero, FactorLanes<V>(g)));
    const T sums = V::AndNot(V::Or(V::Or(V::CmpEq32(sv, ev), fZero), V::CmpEq32(g, zero)), V::CmpEq32(c, full));
    T wl, wh, tl, th, fl, fh, gl, gh;
    SpreadLanes<V>(FactorLanes<V>(c), &wl, &wh);
    SpreadLanes<V>(toward, &tl, &th);
    SpreadLanes<V>(f, &fl, &fh);
    SpreadLanes<V>(g, &gl, &gh);
    const T dl = V::Lo(dv), dh = V::Hi(dv), sl = V::Lo(sv), sh = V::Hi(sv), el = V::Lo(ev), eh = V::Hi(ev);
    const T lerped = V::Pack(Lerp<V>(dl, Lerp<V>(sl, el, tl), wl), Lerp<V>(dh, Lerp<V>(sh, eh, th), wh));
    const T summed = V::Pack(V::template Srl<8>(V::Add(V::Mul(gl, el), V::Mul(fl, sl))),
                             V::template Srl<8>(V::Add(V::Mul(gh, eh), V::Mul(fh, sh))));
    const T out = V::Or(V::And(sums, summed), V::AndNot(sums, lerped));
    const T alpha = V::Set32(0xFF000000u);
    return V::Or(V::AndNot(alpha, out), V::And(dv, alpha));
}

// The cross-fade of opaque s and e: f = o, g = 255 - o and c = 255, so
// (g * e + f * s) >> 8 per colour where s != e, s where they are equal.
template <class V>
typename V::T CrossFadeOpaque(typename V::T dv, typename V::T sv, typename V::T ev, typename V::T f, typename V::T g) {
    using T = typename V::T;
    const T summed = V::Pack(V::template Srl<8>(V::Add(V::Mul(g, V::Lo(ev)), V::Mul(f, V::Lo(sv)))),
                             V::template Srl<8>(V::Add(V::Mul(g, V::Hi(ev)), V::Mul(f, V::Hi(sv)))));
    const T same = V::CmpEq32(sv, ev);
    const T out = V::Or(V::And(same, sv), V::AndNot(same, summed));
    const T alpha = V::Set32(0xFF000000u);
    return V::Or(V::AndNot(alpha, out), V::And(dv, alpha));
}

template <class V>
void CrossFadeRow(uint32_t* d, const uint32_t* s, const uint32_t* e, int n, uint32_t opacity) {
    using T = typename V::T;
    const T o = V::Set32(opacity), complement = V::Set32(255 - opacity);
    const T f = V::Set16(int(opacity)), g = V::Set16(int(255 - opacity)), alpha = V::Set32(0xFF000000u);
    VectorRow<V>(d, s, n, [&](const auto& at) {
        if constexpr (std::remove_cvref_t<decltype(at)>::kWhole)
            _mm_prefetch(reinterpret_cast<const char*>(e + at.x) + 2048, _MM_HINT_T0);
        const T sv = at(s), ev = at(e);
        if (V::AllEqual(V::And(V::Or(sv, ev), alpha), V::Zero())) return;  // both transparent: c is 0, d stays
        if (V::AllEqual(V::And(V::And(sv, ev), alpha), alpha))
            at.Store(d, CrossFadeOpaque<V>(at(d), sv, ev, f, g));
        else
            at.Store(d, CrossFadeVector<V>(at(d), sv, ev, o, complement));
    });
}

// The fill: after the pixels up to a vector boundary, aligned vector
// stores, four per step; a row of fewer than eight vectors unaligned ones.
// The processor's string store was slower or level at every width
// measured (short rows: its start costs more than the row; rows of a
// whole frame: 0.6 to 0.86 of the vector stores, in the cache or not).
template <class V>
void FillRow(uint32_t* d, int n, uint32_t colour) {
    size_t count = size_t(n > 0 ? n : 0);
    const typename V::T v = V::Set32(colour);
    size_t x = 0;
    if (count >= size_t(8 * V::kPixels)) {
        while (reinterpret_cast<uintptr_t>(d) & (sizeof(typename V::T) - 1)) {
            if (reinterpret_cast<uintptr_t>(d) & 3) break;  // not pixel-aligned: unaligned stores
            *d++ = colour;
            --count;
        }
        if ((reinterpret_cast<uintptr_t>(d) & (sizeof(typename V::T) - 1)) == 0) {
            for (; x + 4 * V::kPixels <= count; x += 4 * V::kPixels) {
                V::StoreAligned(d + x, v);
                V::StoreAligned(d + x + V::kPixels, v);
                V::StoreAligned(d + x + 2 * V::kPixels, v);
                V::StoreAligned(d + x + 3 * V::kPixels, v);
            }
        }
    }
    for (; x + V::kPixels <= count; x += V::kPixels) V::Store(d + x, v);
    for (; x < count; ++x) d[x] = colour;
}

template <class V>
void CompositeRow(uint32_t* d, const uint32_t* s, const uint32_t* words, int n) {
    using T = typename V::T;
    const T low = V::Set32(0xFFFFu), colour = V::Set32(0x00FFFFFFu), alpha = V::Set32(0xFF000000u);
    ThreeRows<V>(d, s, words, n, [&](T dv, T sv, T wv) {
        const T w = V::And(wv, low);
        const T blended = WeightedVector<V>(dv, sv, V::Or(w, V::template Sll32<16>(w)));
        return V::Or(V::And(blended, colour), V::And(wv, alpha));
    });
}

template <class V>
void MergeRow(uint32_t* d, const uint32_t* s, int n, uint32_t mask) {
    using T = typename V::T;
    const T m = V::Set32(mask), keep = V::Set32(~mask);
    ThreeRows<V>(d, s, s, n, [&](T dv, T sv, T) { return V::Or(V::And(sv, m), V::And(dv, keep)); });
}

template <class V>
void MergeColourRow(uint32_t* d, int n, uint32_t colour, uint32_t mask) {
    using T = typename V::T;
    const T bits = V::Set32(colour & mask), keep = V::Set32(~mask);
    int x = 0;
    for (; x + 2 * V::kPixels <= n; x += 2 * V::kPixels) {
        Prefetch(d + x, d + x);
        V::Store(d + x, V::Or(bits, V::And(V::Load(d + x), keep)));
        V::Store(d + x + V::kPixels, V::Or(bits, V::And(V::Load(d + x + V::kPixels), keep)));
    }
    for (; x < n; ++x) d[x] = (colour & mask) | (d[x] & ~mask);
}

// The span samples: eight per step with the processor's gather (AVX2), two
// per step with scalar loads (SSE2, which has no gather).
template <class V>
void GatherRow(uint32_t* d, const uint32_t* row, int32_t sx, int32_t stepX, int n) {
    int i = 0;
#ifdef GS_BLIT_AVX2
    if constexpr (V::kPixels == 8) {
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        __m256i x = _mm256_add_epi32(_mm256_set1_epi32(sx), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(stepX)));
        const __m256i step = _mm256_set1_epi32(int32_t(uint32_t(stepX) * 8u));
        for (; i + 8 <= n; i += 8) {
            V::Store(d + i, _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), _mm256_srai_epi32(x, 16), 4));
            x = _mm256_add_epi32(x, step);
        }
        sx = int32_t(uint32_t(sx) + uint32_t(stepX) * uint32_t(i));
    }
#endif
    uint32_t at = uint32_t(sx);
    for (; i + 2 <= n; i += 2) {
        const uint32_t next = at + uint32_t(stepX);
        d[i] = row[int32_t(at) >> 16];
        d[i + 1] = row[int32_t(next) >> 16];
        at = next + uint32_t(stepX);
    }
    if (i < n) d[i] = row[int32_t(at) >> 16];
}

template <class V>
void GatherAffine(uint32_t* d, const uint8_t* bits, int32_t pitch, int32_t sx, int32_t sy, int32_t stepX, int32_t stepY,
                  int n) {
    int i = 0;
#ifdef GS_BLIT_AVX2
    if constexpr (V::kPixels == 8) {
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        __m256i x = _mm256_add_epi32(_mm256_set1_epi32(sx), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(stepX)));
        __m256i y = _mm256_add_epi32(_mm256_set1_epi32(sy), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(stepY)));
        const __m256i sX = _mm256_set1_epi32(int32_t(uint32_t(stepX) * 8u));
        const __m256i sY = _mm256_set1_epi32(int32_t(uint32_t(stepY) * 8u));
        const __m256i p = _mm256_set1_epi32(pitch);
        for (; i + 8 <= n; i += 8) {
            const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(y, 16), p),
                                                    _mm256_slli_epi32(_mm256_srai_epi32(x, 16), 2));
            V::Store(d + i, _mm256_i32gather_epi32(reinterpret_cast<const int*>(bits), offset, 1));
            x = _mm256_add_epi32(x, sX);
            y = _mm256_add_epi32(y, sY);
        }
        sx = int32_t(uint32_t(sx) + uint32_t(stepX) * uint32_t(i));
        sy = int32_t(uint32_t(sy) + uint32_t(stepY) * uint32_t(i));
    }
#endif
    const auto at = [&](uint32_t x, uint32_t y) {
        uint32_t v;
        __builtin_memcpy(&v, bits + int64_t(int32_t(y) >> 16) * pitch + int64_t(int32_t(x) >> 16) * 4, 4);
        return v;
    };
    uint32_t x = uint32_t(sx), y = uint32_t(sy);
    for (; i + 2 <= n; i += 2) {
        const uint32_t x1 = x + uint32_t(stepX), y1 = y + uint32_t(stepY);
        d[i] = at(x, y);
        d[i + 1] = at(x1, y1);
        x = x1 + uint32_t(stepX);
        y = y1 + uint32_t(stepY);
    }
    if (i < n) d[i] = at(x, y);
}

template <class V>
constexpr gsblit::VectorForm MakeForm() {
    gsblit::VectorForm f{};
    f.blend[0] = f.blend[1] = BlendRow<V, 1, false, false>;
    f.blend[2] = BlendRow<V, 2, false, false>;
    f.blend[3] = BlendRow<V, 3, false, false>;
    f.blend[4] = BlendRow<V, 4, false, false>;
    f.blend[5] = BlendRow<V, 5, false, false>;
    f.blend[6] = BlendRow<V, 6, false, false>;
    f.blend[7] = BlendRow<V, 7, false, false>;
    f.alpha[0] = f.alpha[1] = BlendRow<V, 1, true, true>;
    f.alpha[2] = BlendRow<V, 2, true, false>;
    f.alpha[3] = BlendRow<V, 3, true, false>;
    f.alpha[4] = BlendRow<V, 4, true, false>;
    f.alpha[5] = BlendRow<V, 5, true, false>;
    f.alpha[6] = BlendRow<V, 6, true, false>;
    f.alpha[7] = BlendRow<V, 7, true, false>;
    f.alphaNormal = BlendRow<V, 1, true, false>;
    f.rule = RuleBlendRow<V>;
    f.lerpConstant = LerpRowConstant<V>;
    f.lerpWeights = LerpRowWeights<V>;
    f.lerpAcross = LerpAcross<V>;
    f.fill = FillRow<V>;
    f.composite = CompositeRow<V>;
    f.crossFade = CrossFadeRow<V>;
    f.merge = MergeRow<V>;
    f.mergeColour = MergeColourRow<V>;
    f.gatherRow = GatherRow<V>;
    f.gatherAffine = GatherAffine<V>;
    return f;
}

}  // namespace

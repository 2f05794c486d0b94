// The Adler-32 checksum: s1 = 1 + the sum of the bytes and s2 = the sum of
// the successive s1, both modulo 65521, the checksum s2 << 16 | s1.
//
// The sums are reduced once a block of at most 5552 bytes (the most that
// keeps s2 within 32 bits from any start). The vector forms take 32 bytes a
// step: s1 gains their sum, s2 gains 32 times the s1 before the step (kept
// as a running sum of s1 and multiplied at the block's end) and each byte
// weighted by 32 down to 1 for its place; the bytes past the last whole
// step go through the plain loop.
#include "graphics/adler32.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>

#include "app/cpu_info.h"
#include "graphics/pixel_env.h"

namespace {

constexpr uint32_t kBase = 65521;
constexpr size_t kBlock = 5552;
constexpr size_t kStep = 32;
// The largest block of whole steps.
constexpr size_t kVectorBlock = kBlock / kStep * kStep;

// The bytes of one block at most, added to the sums (not reduced).
inline void AddBytes(uint32_t& s1, uint32_t& s2, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        s1 += p[i];
        s2 += s1;
    }
}

uint32_t Plain(uint32_t adler, const uint8_t* p, size_t size) {
    uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    while (size) {
        const size_t n = std::min(size, kBlock);
        AddBytes(s1, s2, p, n);
        s1 %= kBase;
        s2 %= kBase;
        p += n;
        size -= n;
    }
    return s2 << 16 | s1;
}

uint32_t SumLanes(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(_mm_cvtsi128_si32(v));
}

// Whole steps of one block (n a multiple of 32, at most kVectorBlock) added
// to the sums, which come reduced and go out unreduced.
void Sse2Steps(uint32_t& s1, uint32_t& s2, const uint8_t* p, size_t n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i w0 = _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25);
    const __m128i w1 = _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i w2 = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i w3 = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    __m128i sum = zero, before = zero, weighted = zero;
    for (size_t i = 0; i < n; i += kStep) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
        before = _mm_add_epi32(before, sum);
        sum = _mm_add_epi32(sum, _mm_add_epi32(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)));
        const __m128i wa = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(a, zero), w0),
                                         _mm_madd_epi16(_mm_unpackhi_epi8(a, zero), w1));
        const __m128i wb = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(b, zero), w2),
                                         _mm_madd_epi16(_mm_unpackhi_epi8(b, zero), w3));
        weighted = _mm_add_epi32(weighted, _mm_add_epi32(wa, wb));
    }
    weighted = _mm_add_epi32(weighted, _mm_slli_epi32(before, 5));
    s2 += uint32_t(n) * s1 + SumLanes(weighted);
    s1 += SumLanes(sum);
}

__attribute__((target("avx2"))) void Avx2Steps(uint32_t& s1, uint32_t& s2, const uint8_t* p, size_t n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                                             16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    __m256i sum = zero, before = zero, weighted = zero;
    for (size_t i = 0; i < n; i += kStep) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        before = _mm256_add_epi32(before, sum);
        sum = _mm256_add_epi32(sum, _mm256_sad_epu8(v, zero));
        // Pairs of byte products, at most 2 * 255 * 32: no saturation.
        weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones));
    }
    weighted = _mm256_add_epi32(weighted, _mm256_slli_epi32(before, 5));
    const __m128i w = _mm_add_epi32(_mm256_castsi256_si128(weighted), _mm256_extracti128_si256(weighted, 1));
    const __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    s2 += uint32_t(n) * s1 + SumLanes(w);
    s1 += SumLanes(s);
}

template <void (*Steps)(uint32_t&, uint32_t&, const uint8_t*, size_t)>
uint32_t Vector(uint32_t adler, const uint8_t* p, size_t size) {
    uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    while (size) {
        const size_t n = std::min(size, kVectorBlock);
        const size_t whole = n / kStep * kStep;
        if (whole) Steps(s1, s2, p, whole);
        AddBytes(s1, s2, p + whole, n - whole);
        s1 %= kBase;
        s2 %= kBase;
        p += n;
        size -= n;
    }
    return s2 << 16 | s1;
}

}  // namespace

bool GsAdler32FormUsable(GsAdler32Form form) {
    return form != GsAdler32Form::kAvx2 || GsProcessorCanAvx2();
}

uint32_t GsAdler32In(GsAdler32Form form, uint32_t adler, const uint8_t* data, size_t size) {
    switch (form) {
    case GsAdler32Form::kAvx2:
        return Vector<Avx2Steps>(adler, data, size);
    case GsAdler32Form::kSse2:
        return Vector<Sse2Steps>(adler, data, size);
    default:
        return Plain(adler, data, size);
    }
}

uint32_t GsAdler32(uint32_t adler, const uint8_t* data, size_t size) {
    return GsAdler32In(GsCanUseAvx2() ? GsAdler32Form::kAvx2 : GsAdler32Form::kSse2, adler, data, size);
}

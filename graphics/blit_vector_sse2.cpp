// The SSE2 form of the vector loops, and the SSE copy and fill.
#include "graphics/blit_vector_kernels.h"

#include <cstring>

namespace gsblit {

const VectorForm kSse2Form = MakeForm<V128>();

// One pixel when the width is odd, one pixel pair when half of it is, then
// 16 bytes per step; the wider moves with non-temporal 8-byte stores, the
// source prefetched 2,048 bytes ahead.
void SseCopyRow(uint32_t* d, const uint32_t* s, int n) {
    int x = 0;
    if (n & 1) {
        d[0] = s[0];
        x = 1;
    }
    const auto pair = [&](int at) {
        long long v;
        std::memcpy(&v, s + at, 8);
        _mm_stream_si64(reinterpret_cast<long long*>(d + at), v);
    };
    if ((n >> 1) & 1) {
        pair(x);
        x += 2;
    }
    for (; x < n; x += 4) {
        _mm_prefetch(reinterpret_cast<const char*>(s + x) + 2048, _MM_HINT_NTA);
        pair(x);
        pair(x + 2);
    }
}

// One pixel when the row is not 8-byte aligned, then 32 and 8 pixels per
// step with non-temporal 8-byte stores, the rest with 4-byte stores.
void SseFillRow(uint32_t* d, int n, uint32_t colour) {
    int x = 0;
    if ((reinterpret_cast<uintptr_t>(d) & 7) && n > 0) {
        d[0] = colour;
        x = 1;
    }
    const long long pair = static_cast<long long>((uint64_t(colour) << 32) | colour);
    for (; x + 32 <= n; x += 32)
        for (int i = 0; i < 32; i += 2) _mm_stream_si64(reinterpret_cast<long long*>(d + x + i), pair);
    for (; x + 8 <= n; x += 8)
        for (int i = 0; i < 8; i += 2) _mm_stream_si64(reinterpret_cast<long long*>(d + x + i), pair);
    for (; x < n; ++x) d[x] = colour;
}

void SseDone() { _mm_sfence(); }

}  // namespace gsblit

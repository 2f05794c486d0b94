#include "data/lzss.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>

namespace {
constexpr int N = CGsLZSS::kRingSize;
constexpr int F = CGsLZSS::kMaxMatch;
constexpr int NIL = CGsLZSS::kNil;

// Eight bytes as one number whose order is theirs compared byte by byte.
inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}
}  // namespace

// Bytes 1 to 17 of two strings compared as unsigned bytes, eight at a time:
// returns the length of their common prefix counting byte 0 (18 when all
// agree) and sets *cmp to the sign of the first difference (0 when none).
static inline int CommonTail(const uint8_t* a, const uint8_t* b, int* cmp) {
    for (int at = 1; at < F - 1; at += 8) {
        const uint64_t x = LoadBigEndian64(a + at), y = LoadBigEndian64(b + at);
        if (x != y) {
            *cmp = x < y ? -1 : 1;
            return at + (__builtin_clzll(x ^ y) >> 3);
        }
    }
    *cmp = static_cast<int>(a[F - 1]) - static_cast<int>(b[F - 1]);
    return *cmp != 0 ? F - 1 : F;
}

void CGsLZSS::InitTree() {
    for (int i = N + 1; i <= N + 256; ++i) m_right[i] = NIL;
    for (int i = 0; i < N; ++i) m_parent[i] = NIL;
}

// Inserts the string at ring position r into the tree and finds the longest
// match on the way (the first of equally long matches met on the path wins).
void CGsLZSS::InsertNode(int r) {
    const uint8_t* key = &m_ring[r];
    int cmp = 1;
    int p = N + 1 + key[0];
    m_right[r] = m_left[r] = NIL;
    // The match is kept in locals while the tree is walked (the links'
    // stores could otherwise be its stores).
    int matchLength = 0;
    int matchPosition = m_matchPosition;
    for (;;) {
        int* child = cmp >= 0 ? &m_right[p] : &m_left[p];
        if (*child == NIL) {
            *child = r;
            m_parent[r] = p;
            m_matchLength = matchLength;
            m_matchPosition = matchPosition;
            return;
        }
        p = *child;
        const int i = CommonTail(key, &m_ring[p], &cmp);
        if (i > matchLength) {
            matchPosition = p;
            matchLength = i;
            if (i >= F) break;
        }
    }
    m_matchLength = matchLength;
    m_matchPosition = matchPosition;
    // A full match: the new string takes the visited node's place.
    m_parent[r] = m_parent[p];
    m_left[r] = m_left[p];
    m_right[r] = m_right[p];
    m_parent[m_left[p]] = r;
    m_parent[m_right[p]] = r;
    if (m_right[m_parent[p]] == p)
        m_right[m_parent[p]] = r;
    else
        m_left[m_parent[p]] = r;
    m_parent[p] = NIL;
}

void CGsLZSS::DeleteNode(int p) {
    if (m_parent[p] == NIL) return;
    int q;
    if (m_right[p] == NIL) {
        q = m_left[p];
    } else if (m_left[p] == NIL) {
        q = m_right[p];
    } else {
        q = m_left[p];
        if (m_right[q] != NIL) {
            do {
                q = m_right[q];
            } while (m_right[q] != NIL);
            m_right[m_parent[q]] = m_left[q];
            m_parent[m_left[q]] = m_parent[q];
            m_left[q] = m_left[p];
            m_parent[m_left[p]] = q;
        }
        m_right[q] = m_right[p];
        m_parent[m_right[p]] = q;
    }
    m_parent[q] = m_parent[p];
    if (m_right[m_parent[p]] == p)
        m_right[m_parent[p]] = q;
    else
        m_left[m_parent[p]] = q;
    m_parent[p] = NIL;
}

int CGsLZSS::Encode(const void* source, void* destination, int sourceLength, int destinationCapacity) {
    const uint8_t* src = static_cast<const uint8_t*>(source);
    const uint8_t* srcEnd = src + (sourceLength > 0 ? sourceLength : 0);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    const int cap = destinationCapacity > 0 ? destinationCapacity : 0;

    InitTree();
    // The whole ring and its mirror start zeroed, so no comparison ever reads
    // an unset byte, whatever the source length.
    std::memset(m_ring, 0, sizeof m_ring);
    m_packedTotal = 0;
    m_matchLength = 0;
    m_matchPosition = 0;

    uint8_t group[17];
    group[0] = 0;
    int groupLength = 1;
    uint8_t mask = 1;
    int s = 0;
    int r = kStart;

    int len = 0;
    while (len < F && src < srcEnd) m_ring[r + len++] = *src++;
    if (len == 0) return 0;
    for (int i = 1; i <= F; ++i) InsertNode(r - i);
    InsertNode(r);

    do {
        if (m_matchLength > len) m_matchLength = len;
        if (m_matchLength <= kThreshold) {
            m_matchLength = 1;
            group[0] |= mask;
            group[groupLength++] = m_ring[r];
        } else {
            group[groupLength++] = static_cast<uint8_t>(m_matchPosition);
            group[groupLength++] =
                static_cast<uint8_t>(((m_matchPosition >> 4) & 0xF0) | (m_matchLength - (kThreshold + 1)));
        }
        mask = static_cast<uint8_t>(mask << 1);
        if (mask == 0) {
            if (groupLength > cap - m_packedTotal) return -1;
            std::memcpy(dst + m_packedTotal, group, static_cast<size_t>(groupLength));
            m_packedTotal += groupLength;
            group[0] = 0;
            groupLength = 1;
            mask = 1;
        }
        const int lastMatchLength = m_matchLength;
        int i = 0;
        for (; i < lastMatchLength && src < srcEnd; ++i) {
            DeleteNode(s);
            const uint8_t c = *src++;
            m_ring[s] = c;
            if (s < F - 1) m_ring[s + N] = c;
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            InsertNode(r);
        }
        while (i++ < lastMatchLength) {
            DeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len) InsertNode(r);
        }
    } while (len > 0);

    if (groupLength > 1) {
        if (groupLength > cap - m_packedTotal) return -1;
        std::memcpy(dst + m_packedTotal, group, static_cast<size_t>(groupLength));
        m_packedTotal += groupLength;
    }
    return m_packedTotal;
}

int CGsLZSS::Decode(const void* source, void* destination, int sourceLength, int destinationCapacity, int* produced) {
    const uint8_t* src = static_cast<const uint8_t*>(source);
    const uint8_t* const srcEnd = src + (sourceLength > 0 ? sourceLength : 0);
    uint8_t* const dstBegin = static_cast<uint8_t*>(destination);
    uint8_t* dst = dstBegin;
    uint8_t* const dstEnd = dstBegin + (destinationCapacity > 0 ? destinationCapacity : 0);

    // The whole ring starts zeroed: a damaged stream that refers to the
    // positions 4,078-4,095 before they were written reads zeros.
    std::memset(m_ring, 0, sizeof m_ring);
    unsigned r = kStart;
    unsigned flags = 0;
    int fitted = 1;

    for (;;) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (src >= srcEnd) break;
            flags = *src++ | 0xFF00u;
        }
        if (flags & 1) {
            if (src >= srcEnd) break;
            if (dst >= dstEnd) {
                fitted = 0;
                break;
            }
            const uint8_t c = *src++;
            *dst++ = c;
            m_ring[r] = c;
            r = (r + 1) & (N - 1);
        } else {
            if (srcEnd - src < 2) break;
            unsigned pos = src[0] | ((src[1] & 0xF0u) << 4);
            int count = (src[1] & 0x0F) + kThreshold + 1;
            src += 2;
            if (dstEnd - dst < count) {
                // Produce what fits, then report the overflow.
                count = static_cast<int>(dstEnd - dst);
                fitted = 0;
            }
            for (int k = 0; k < count; ++k) {
                const uint8_t c = m_ring[(pos + k) & (N - 1)];
                *dst++ = c;
                m_ring[r] = c;
                r = (r + 1) & (N - 1);
            }
            if (!fitted) break;
        }
    }
    if (produced) *produced = static_cast<int>(dst - dstBegin);
    return fitted;
}

namespace {

// Copies the 3 to 18 bytes of a reference that starts `back` bytes (1 to
// 4,096) before dst, in whole words: writes 24 bytes from dst (18 when back
// is 16 or more), reading only bytes before dst or written by the copy.
inline void CopyWide(uint8_t* dst, const uint8_t* from, size_t back) {
    if (back >= 16) {
        std::memcpy(dst, from, 16);
        dst[16] = from[16];
        dst[17] = from[17];
    } else if (back >= 8) {
        std::memcpy(dst, from, 8);
        std::memcpy(dst + 8, from + 8, 8);
        std::memcpy(dst + 16, from + 16, 8);
    } else if (back == 1) {
        // A run of one byte.
        const uint64_t run = 0x0101010101010101ull * from[0];
        std::memcpy(dst, &run, 8);
        std::memcpy(dst + 8, &run, 8);
        std::memcpy(dst + 16, &run, 8);
    } else {
        // A short period: its bytes repeated, each read from before the
        // copy, so no byte waits for the one stored before it.
        uint8_t period[24];
        for (int k = 0, j = 0; k < 24; ++k) {
            period[k] = from[j];
            j = j + 1 == static_cast<int>(back) ? 0 : j + 1;
        }
        std::memcpy(dst, period, 24);
    }
}

// The decode of a stream that must fill its destination exactly: the same
// bytes as CGsLZSS::Decode, read from the output itself instead of the
// ring, and copied in whole words where at least 32 bytes of room are left,
// so a copy may write a few bytes past its own end (the next items write
// them again; a stream that stops short is refused anyway). The ring is the
// last 4,096 bytes written: ring position pos is the byte written
// d = (r - pos) mod 4,096 bytes back (4,096 at r itself), r being where the
// next byte goes; before the output's start it holds zeros.
int DecodeFilling(const uint8_t* src, const uint8_t* const srcEnd, uint8_t* const dstBegin, uint8_t* const dstEnd) {
    uint8_t* dst = dstBegin;
    unsigned flags = 0;
    for (;;) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (src >= srcEnd) break;
            flags = *src++ | 0xFF00u;
            if (flags == 0xFFFFu && srcEnd - src >= 8 && dstEnd - dst >= 8) {
                // Eight literals.
                std::memcpy(dst, src, 8);
                dst += 8;
                src += 8;
                flags = 0x80u;  // the group is used up
                continue;
            }
        }
        if (flags & 1) {
            if (src >= srcEnd) break;
            if (dst >= dstEnd) return 0;
            *dst++ = *src++;
            continue;
        }
        if (srcEnd - src < 2) break;
        const unsigned pos = src[0] | ((src[1] & 0xF0u) << 4);
        const int count = (src[1] & 0x0F) + CGsLZSS::kThreshold + 1;
        src += 2;
        if (dstEnd - dst < count) return 0;
        const size_t written = static_cast<size_t>(dst - dstBegin);
        size_t back = (CGsLZSS::kStart + written - pos) & (N - 1);
        if (back == 0) back = N;
        if (back <= written && dstEnd - dst >= 32) {
            CopyWide(dst, dst - back, back);
        } else {
            for (int k = 0; k < count; ++k) {
                const size_t at = written + static_cast<size_t>(k);
                dst[k] = back > at ? 0 : dstBegin[at - back];
            }
        }
        dst += count;
    }
    return static_cast<size_t>(dst - dstBegin) == static_cast<size_t>(dstEnd - dstBegin) ? 1 : 0;
}

// A wide copy writes at most this many bytes from the item's start.
constexpr size_t kOverrun = 24;

}  // namespace

int CGsLZSS::DecodeExact(const void* source, size_t sourceLength, void* destination, size_t rawSize) {
    if (sourceLength > static_cast<size_t>(INT_MAX) || rawSize > static_cast<size_t>(INT_MAX)) return 0;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    return DecodeFilling(src, src + sourceLength, dst, dst + rawSize);
}

// DecodeFilling's items and checks, with `room` for what the destination's
// end was, into a window: the last 4,096 bytes unpacked (the ring's zeros
// before the output's start) followed by the piece being unpacked, with room
// for a wide copy past the piece, so every copy takes the wide way. When a
// piece is handed on and the window has less than a piece's room left, the
// last 4,096 bytes move to the window's start.
int CGsLZSS::DecodeExactInPieces(const void* source, size_t sourceLength, size_t rawSize, Sink sink, void* context,
                                 size_t pieceSize) {
    if (sourceLength > static_cast<size_t>(INT_MAX) || rawSize > static_cast<size_t>(INT_MAX)) return 0;
    if (pieceSize < 1) pieceSize = 1;
    if (pieceSize > kPieceMax) pieceSize = kPieceMax;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    const uint8_t* const srcEnd = src + sourceLength;

    alignas(16) uint8_t window[N + kPieceMax + kOverrun];
    std::memset(window, 0, N);
    uint8_t* const areaEnd = window + N + kPieceMax;
    uint8_t* piece = window + N;
    uint8_t* dst = piece;
    size_t room = rawSize;
    unsigned r = kStart;
    unsigned flags = 0;
    for (;;) {
        if (static_cast<size_t>(dst - piece) >= pieceSize) {
            sink(context, piece, static_cast<size_t>(dst - piece));
            if (areaEnd - dst < static_cast<ptrdiff_t>(pieceSize)) {
                std::memmove(window, dst - N, N);
                dst = window + N;
            }
            piece = dst;
        }
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (src >= srcEnd) break;
            flags = *src++ | 0xFF00u;
            if (flags == 0xFFFFu && srcEnd - src >= 8 && room >= 8) {
                // Eight literals.
                std::memcpy(dst, src, 8);
                dst += 8;
                src += 8;
                room -= 8;
                r = (r + 8) & (N - 1);
                flags = 0x80u;  // the group is used up
                continue;
            }
        }
        if (flags & 1) {
            if (src >= srcEnd) break;
            if (room == 0) return 0;
            *dst++ = *src++;
            --room;
            r = (r + 1) & (N - 1);
            continue;
        }
        if (srcEnd - src < 2) break;
        const unsigned pos = src[0] | ((src[1] & 0xF0u) << 4);
        const unsigned count = (src[1] & 0x0Fu) + kThreshold + 1;
        src += 2;
        if (room < count) return 0;
        size_t back = (r - pos) & (N - 1);
        if (back == 0) back = N;
        CopyWide(dst, dst - back, back);
        dst += count;
        room -= count;
        r = (r + count) & (N - 1);
    }
    if (dst > piece) sink(context, piece, static_cast<size_t>(dst - piece));
    return room == 0 ? 1 : 0;
}

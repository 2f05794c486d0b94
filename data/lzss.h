// The engine's one compressor: LZSS with a 4,096-byte ring (zero-filled at
// the start, first write position 4,078), matches of 3 to 18 bytes and a
// binary-search-tree match finder. One flag byte announces the next eight
// items, bit 0 first; a set bit is a literal byte, a clear bit a two-byte
// reference (12-bit ring position, 4-bit length - 3). The packed stream has
// no header and no end marker: each file format stores the lengths.
//
// The encoder is deterministic: the same input always packs to the same
// bytes. The codec holds its whole work space (about 54 KB) and allocates
// nothing; build it as a local object. The static decodes allocate nothing
// either (the decode in pieces keeps its 20 KB window on the stack).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/interface.h"

class IGsCompress : public IGsInterface {
public:
    int AddRef() override { return 0; }
    int Release() override {
        delete this;
        return 0;
    }
    virtual int Encode(const void* source, void* destination, int sourceLength, int destinationCapacity) = 0;
    virtual int Decode(const void* source, void* destination, int sourceLength, int destinationCapacity,
                       int* produced = nullptr) = 0;
    virtual ~IGsCompress() = default;
};

class CGsLZSS : public IGsCompress {
public:
    enum : int {
        kRingSize = 4096,
        kMaxMatch = 18,
        kThreshold = 2,
        kNil = kRingSize,
        kStart = kRingSize - kMaxMatch,  // 4,078
    };

    CGsLZSS() = default;

    // Packs sourceLength bytes; returns the number of packed bytes written,
    // 0 for an empty source, or -1 when the packed stream would not fit in
    // destinationCapacity (nothing past the capacity is written). A capacity
    // of sourceLength + sourceLength / 8 + 2 always suffices.
    int Encode(const void* source, void* destination, int sourceLength, int destinationCapacity) override;

    // Unpacks until the source is used up (also in the middle of an item).
    // Never writes past destinationCapacity: returns 1 when the whole stream
    // fitted, 0 when it stopped at the capacity with more to produce.
    // *produced (optional) receives the number of bytes written.
    int Decode(const void* source, void* destination, int sourceLength, int destinationCapacity,
               int* produced = nullptr) override;

    // Worst-case packed size for n source bytes.
    static size_t MaxPackedSize(size_t n) { return n + n / 8 + 2; }

    // Unpacks a stream that must yield exactly rawSize bytes: 1 when it does,
    // 0 when it is short or would produce more.
    static int DecodeExact(const void* source, size_t sourceLength, void* destination, size_t rawSize);

    // The exact decode without a destination of rawSize bytes: the same
    // result as DecodeExact, the bytes handed to sink(context, piece, length)
    // in their order as they come. A piece is handed on once it holds
    // pieceSize bytes (taken within 1 to kPieceMax; items are not split, so
    // a piece holds at most pieceSize + 17 bytes) and at the end; no piece
    // is empty, and its bytes are valid while the sink runs. A refused
    // stream may have handed on a part of its bytes first (a prefix of what
    // it unpacks to).
    enum : size_t { kPieceMax = 16384 };
    using Sink = void (*)(void* context, const uint8_t* piece, size_t length);
    static int DecodeExactInPieces(const void* source, size_t sourceLength, size_t rawSize, Sink sink, void* context,
                                   size_t pieceSize = kPieceMax);
    // The same with a callable sink(piece, length).
    template <class F>
    static int DecodeExactInPieces(const void* source, size_t sourceLength, size_t rawSize, F& sink,
                                   size_t pieceSize = kPieceMax) {
        return DecodeExactInPieces(
            source, sourceLength, rawSize,
            [](void* context, const uint8_t* piece, size_t length) { (*static_cast<F*>(context))(piece, length); },
            &sink, pieceSize);
    }

private:
    void InitTree();
    void InsertNode(int r);
    void DeleteNode(int p);

    uint8_t m_ring[kRingSize + kMaxMatch - 1];
    int m_parent[kRingSize + 1];
    int m_left[kRingSize + 1];
    int m_right[kRingSize + 257];
    int m_matchPosition = 0;
    int m_matchLength = 0;
    int m_packedTotal = 0;
};

// Fuzz target of the LZSS decoder: any bytes decode within the destination's
// capacity (never past it), and whatever they decode to packs and unpacks
// back to the same bytes; the exact decode of the input into exactly that
// many bytes gives the same bytes and writes nothing past them. The decode
// in pieces gives the exact decode's result for that many bytes and for the
// capacity, with its bytes when it accepts (a prefix of them when it
// refuses), in pieces of the chosen size and of the largest. The first two
// input bytes choose the capacity (and the piece size).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "data/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1 << 20)) return 0;
    const size_t capacity = static_cast<size_t>(data[0] | (data[1] << 8)) * 4;
    data += 2;
    size -= 2;

    std::vector<uint8_t> out(capacity + 32, 0xA5);
    std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
    int produced = -1;
    const int fitted = codec->Decode(data, out.data(), static_cast<int>(size), static_cast<int>(capacity), &produced);
    if (produced < 0 || static_cast<size_t>(produced) > capacity) std::abort();
    for (size_t i = capacity; i < out.size(); ++i)
        if (out[i] != 0xA5) std::abort();
    if (fitted != 0 && fitted != 1) std::abort();

    // The plain decode of the whole stream, for what the pieces should hold.
    std::vector<uint8_t> whole(size * 9 + 32);
    int wholeLength = 0;
    if (codec->Decode(data, whole.data(), static_cast<int>(size), static_cast<int>(whole.size()), &wholeLength) != 1)
        std::abort();
    const size_t pieceSize = capacity % CGsLZSS::kPieceMax + 1;
    for (size_t rawSize : {capacity, fitted ? static_cast<size_t>(produced) : capacity}) {
        std::vector<uint8_t> exact(rawSize + 32);
        const int expected = CGsLZSS::DecodeExact(data, size, exact.data(), rawSize);
        for (size_t pieces : {pieceSize, size_t{CGsLZSS::kPieceMax}}) {
            std::vector<uint8_t> joined;
            auto sink = [&](const uint8_t* piece, size_t length) {
                if (length == 0 || length > pieces + CGsLZSS::kMaxMatch - 1) std::abort();
                joined.insert(joined.end(), piece, piece + length);
            };
            if (CGsLZSS::DecodeExactInPieces(data, size, rawSize, sink, pieces) != expected) std::abort();
            const bool same = expected
                                  ? joined.size() == rawSize && std::equal(joined.begin(), joined.end(), exact.begin())
                                  : joined.size() <= static_cast<size_t>(wholeLength) &&
                                        std::equal(joined.begin(), joined.end(), whole.begin());
            if (!same) std::abort();
        }
    }

    if (fitted) {
        std::vector<uint8_t> exact(static_cast<size_t>(produced) + 32, 0x5A);
        if (!CGsLZSS::DecodeExact(data, size, exact.data(), static_cast<size_t>(produced))) std::abort();
        if (produced > 0 && std::memcmp(exact.data(), out.data(), static_cast<size_t>(produced)) != 0) std::abort();
        for (size_t i = static_cast<size_t>(produced); i < exact.size(); ++i)
            if (exact[i] != 0x5A) std::abort();
    }

    // Round trip of what came out.
    std::vector<uint8_t> packed(CGsLZSS::MaxPackedSize(static_cast<size_t>(produced)));
    int n = codec->Encode(out.data(), packed.data(), produced, static_cast<int>(packed.size()));
    if (n < 0) std::abort();
    std::vector<uint8_t> back(static_cast<size_t>(produced));
    if (!CGsLZSS::DecodeExact(packed.data(), static_cast<size_t>(n), back.data(), back.size())) std::abort();
    if (!back.empty() && std::memcmp(back.data(), out.data(), back.size()) != 0) std::abort();
    return 0;
}

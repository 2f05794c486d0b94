// Fuzz target of the LZSS decoder: any bytes decode within the destination's
// capacity (never past it), and whatever they decode to packs and unpacks
// back to the same bytes; the exact decode of the input into exactly that
// many bytes gives the same bytes and writes nothing past them. The first
// two input bytes choose the capacity.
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

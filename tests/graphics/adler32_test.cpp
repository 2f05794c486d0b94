// The Adler-32 sum in each of its forms against zlib's adler32: every length
// up to a few steps past the first reduction, the lengths around each block
// boundary up to some 100 KB, bytes that keep the sums largest (all 0xFF),
// the largest start, unaligned data, and a stream summed in pieces.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/adler32.h"

namespace {

std::vector<size_t> Lengths() {
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (size_t block : {size_t(5552), size_t(5536)})
        for (size_t k = 1; k * block < 101000; ++k)
            for (int d : {-33, -32, -31, -1, 0, 1, 31, 32, 33}) lengths.push_back(k * block + d);
    lengths.push_back(100000);
    return lengths;
}

TEST(Adler32, GivesZlibsSumInEveryForm) {
    std::vector<uint8_t> noise(101200 + 3);
    uint32_t seed = 99;
    for (uint8_t& b : noise) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 23);
    }
    const std::vector<uint8_t> full(101200 + 3, 0xFF), zeros(101200 + 3, 0);
    struct Input {
        const char* name;
        const std::vector<uint8_t>* bytes;
        size_t offset;  // from the start of the vector: unaligned loads
    };
    const Input inputs[] = {{"noise", &noise, 0}, {"noise, one byte in", &noise, 1},
                            {"all 0xFF", &full, 3}, {"zeros", &zeros, 0}};
    const uint32_t starts[] = {1, 0xFFF0FFF0u, 0x12345678u % 65521u | (0x9ABCu << 16)};
    const std::vector<size_t> lengths = Lengths();
    for (GsAdler32Form form : {GsAdler32Form::kPlain, GsAdler32Form::kSse2, GsAdler32Form::kAvx2}) {
        if (!GsAdler32FormUsable(form)) continue;
        for (const Input& in : inputs)
            for (uint32_t start : starts)
                for (size_t n : lengths) {
                    const uint8_t* p = in.bytes->data() + in.offset;
                    const uint32_t want = uint32_t(adler32(start, p, uInt(n)));
                    ASSERT_EQ(GsAdler32In(form, start, p, n), want)
                        << "form " << int(form) << ", " << in.name << ", start " << start << ", " << n << " bytes";
                }
    }
}

// The decoder sums each inflated piece in turn: the sum of the pieces is
// the sum of the whole, whatever the splits.
TEST(Adler32, SumsAStreamInPieces) {
    std::vector<uint8_t> bytes(70001);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(0xFF - (i * 7 % 13));
    const uint32_t whole = uint32_t(adler32(1, bytes.data(), uInt(bytes.size())));
    for (size_t piece : {size_t(1), size_t(31), size_t(5553), size_t(65536)}) {
        uint32_t sum = 1;
        for (size_t at = 0; at < bytes.size(); at += piece)
            sum = GsAdler32(sum, bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(sum, whole) << piece;
    }
}

}  // namespace

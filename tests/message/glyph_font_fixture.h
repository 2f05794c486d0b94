// Glyph-font files built in memory for tests: header, scrambled and packed
// table, packed glyphs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "data/lzss.h"

namespace gstest {

// Builds a whole glyph-font file in memory, so tests can load it or damage chosen bytes. Each
// Glyph holds one byte per pixel, row by row; BuildFont packs them one after another, records
// where each lies in a table, packs and scrambles that table, and joins header, table and data in
// that order.
struct Glyph {
    int w, h;
    std::vector<uint8_t> pixels;
};

// Lowest byte first: 280 becomes 18 01 00 00 in hex. The four bytes must already exist in b.
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

inline std::vector<uint8_t> Pack(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out(CGsLZSS::MaxPackedSize(raw.size()));
    CGsLZSS codec;
    int n = codec.Encode(raw.data(), out.data(), int(raw.size()), int(out.size()));
    out.resize(size_t(std::max(n, 0)));
    return out;
}

// The file: header, table (entries 24 bytes, packed, scrambled with key),
// glyph data.
inline std::vector<uint8_t> BuildFont(int count, int base, const std::map<int, Glyph>& glyphs, uint8_t key = 0xA7) {
    std::vector<uint8_t> table(size_t(count) * 24, 0), data;
    for (const auto& [code, g] : glyphs) {
        std::vector<uint8_t> packed = Pack(g.pixels);
        // A code must lie in 0 to count - 1, or the entry falls outside the table.
        uint8_t* e = table.data() + size_t(code) * 24;
        const uint32_t fields[6] = {
            uint32_t(data.size()), uint32_t(packed.size()), uint32_t(g.pixels.size()), 0xDEADBEEF, uint32_t(g.w),
            uint32_t(g.h)};
        std::memcpy(e, fields, 24);
        data.insert(data.end(), packed.begin(), packed.end());
    }
    std::vector<uint8_t> packedTable = Pack(table);
    // XOR undoes itself, so the same loop unscrambles; with key 0xA7, byte 5 is XORed with 5 and
    // byte 8 with 0.
    for (size_t i = 0; i < packedTable.size(); ++i) packedTable[i] ^= uint8_t(key & (i % 256));
    std::vector<uint8_t> file(280, 0xCC);  // unread bytes hold garbage
    std::memcpy(file.data(), "GsSYMBOL5BINDATA", 17);
    Put32(file, 164, 280);
    Put32(file, 168, uint32_t(count));
    Put32(file, 172, uint32_t(base));
    Put32(file, 188, uint32_t(packedTable.size()));
    file[192] = key;
    Put32(file, 196, uint32_t(count) * 24);
    Put32(file, 204, uint32_t(data.size()));
    file.insert(file.end(), packedTable.begin(), packedTable.end());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

inline Glyph Solid(int w, int h, uint8_t v = 255) { return Glyph{w, h, std::vector<uint8_t>(size_t(w) * h, v)}; }

}  // namespace gstest

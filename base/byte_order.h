// The byte order of stored files: the little-endian words of the engine's
// own files and of BMP, and the big-endian words of PNG's chunks. Get and Put
// read and write at a place; Read and Write step the pointer past the word;
// Append adds the word at the end of a buffer.
#pragma once

#include <cstdint>
#include <vector>

namespace ssbytes {

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline uint32_t GetBe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}

inline void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void Put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint16_t Read16(const uint8_t*& p) {
    const uint16_t v = Get16(p);
    p += 2;
    return v;
}

inline uint32_t Read32(const uint8_t*& p) {
    const uint32_t v = Get32(p);
    p += 4;
    return v;
}

inline void Write16(uint8_t*& p, uint16_t v) {
    Put16(p, v);
    p += 2;
}

inline void Write32(uint8_t*& p, uint32_t v) {
    Put32(p, v);
    p += 4;
}

inline void Append16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Append32(std::vector<uint8_t>& out, uint32_t v) {
    Append16(out, static_cast<uint16_t>(v));
    Append16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace ssbytes

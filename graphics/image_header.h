// GsImageHeader: the 116-byte information block of a picture. It begins every
// engine image file and is kept in every pixel buffer; the surface reads only
// the anchor flags and the two anchor points.
#pragma once

#include <cstdint>

struct GsImageHeader {
    uint32_t reserved0;     // 0: not read
    uint32_t packedSize;    // 4: bytes of packed pixels after the header
    uint8_t reserved1[12];  // 8: not read
    int32_t width;          // 20
    int32_t height;         // 24
    int32_t bitCount;       // 28: 8, 24 or 32
    uint32_t anchorFlags;   // 32: low nibble anchor 1, next nibble anchor 2
    int32_t anchor1X;       // 36
    int32_t anchor1Y;       // 40
    int32_t anchor2X;       // 44
    int32_t anchor2Y;       // 48
    uint8_t reserved2[64];  // 52: not read
};
static_assert(sizeof(GsImageHeader) == 116, "GsImageHeader is 116 bytes");

// Helpers shared by the image readers: pixel expansion, the buffer fit and
// the colour key of BMP and pack loads.
#include <cstring>

#include "graphics/image_io.h"
#include "gs/platform_ext.h"

void GsExpandIndexed(const uint8_t* indexes, int count, const RGBQUAD* table, uint32_t* out) {
    for (int i = 0; i < count; ++i) {
        const RGBQUAD& q = table[indexes[i]];
        out[i] = uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
    }
}

void GsExpandRgb24(const uint8_t* triples, int count, uint32_t* out) {
    for (int i = 0; i < count; ++i, triples += 3)
        out[i] = uint32_t(triples[2]) << 16 | uint32_t(triples[1]) << 8 | triples[0];
}

int GsFitBuffer(CGsPixelBuffer* buffer, int width, int height, int depth, size_t spareBytes) {
    if (!buffer) return 0;
    const bool fits = buffer->bits && buffer->width == width && buffer->height == height && buffer->depth == depth;
    if (!spareBytes) return fits || buffer->Create(width, height, depth);
    auto* dib = dynamic_cast<CGsMemoryDib*>(buffer);
    if (!dib) return 0;
    if (fits && dib->SpareBytes() >= spareBytes) return 1;
    // A buffer of the right size made again with room: what its owner set
    // on it stays, as when it is used as it is.
    const uint32_t key = dib->colorKey;
    const GsImageHeader header = dib->header;
    if (!dib->CreateWithSpare(width, height, depth, spareBytes)) return 0;
    if (fits) {
        dib->colorKey = key;
        dib->header = header;
    }
    return 1;
}

void GsTakeRows(CGsPixelBuffer* buffer, int firstRow, int rows) {
    if (!buffer || !buffer->bits || rows <= 0) return;
    const int64_t bytes = int64_t(buffer->pitch) * rows;
    if (int64_t(buffer->pitch) * buffer->height < kGsPagedPixelBytes) return;  // heap memory
    GsTakePages(buffer->bits + int64_t(buffer->pitch) * firstRow, size_t(bytes));
}

void GsKeyFromTopLeft(CGsPixelBuffer* buffer) {
    if (!buffer->bits) return;
    if (buffer->depth == 8) {
        buffer->colorKey = buffer->bits[0];
    } else if (buffer->depth == 32) {
        uint32_t v;
        std::memcpy(&v, buffer->bits, 4);
        buffer->colorKey = v & 0x00FFFFFF;
    }
}

// Helpers shared by the image readers: pixel expansion, the buffer fit and
// the colour key of BMP and pack loads.
#include <cstring>

#include "graphics/image_io.h"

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

int GsFitBuffer(CGsPixelBuffer* buffer, int width, int height, int depth) {
    if (!buffer) return 0;
    if (buffer->bits && buffer->width == width && buffer->height == height &&
        buffer->depth == depth)
        return 1;
    if (!buffer->Create(width, height, depth)) return 0;
    buffer->TakePages();  // the reader writes every pixel next
    return 1;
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

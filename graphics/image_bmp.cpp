// BMP reading and writing: BMP files (rows bottom-up, padded to four bytes;
// a file is replaced whole or left as it was), the unpadded BMP image in
// memory that save thumbnails use, and packed DIBs.
// Anchor points travel in the info header: biXPelsPerMeter and
// biYPelsPerMeter hold anchor 1 and 2 (x in the low, y in the high 16 bits),
// the low byte of biClrImportant their flags.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "data/memory_stream.h"
#include "gs/platform_ext.h"
#include "graphics/image_io.h"
#include "win32/crt.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoSize = 40;
constexpr size_t kTableSize = 1024;
constexpr uint32_t kBitFields = 3;

using ssbytes::Get16;
using ssbytes::Get32;
using ssbytes::Put16;
using ssbytes::Put32;

BITMAPINFOHEADER ReadInfo(const uint8_t* p) {
    BITMAPINFOHEADER h;
    h.biSize = Get32(p);
    h.biWidth = static_cast<LONG>(Get32(p + 4));
    h.biHeight = static_cast<LONG>(Get32(p + 8));
    h.biPlanes = Get16(p + 12);
    h.biBitCount = Get16(p + 14);
    h.biCompression = Get32(p + 16);
    h.biSizeImage = Get32(p + 20);
    h.biXPelsPerMeter = static_cast<LONG>(Get32(p + 24));
    h.biYPelsPerMeter = static_cast<LONG>(Get32(p + 28));
    h.biClrUsed = Get32(p + 32);
    h.biClrImportant = Get32(p + 36);
    return h;
}

bool DepthKnown(int bits) { return bits == 8 || bits == 24 || bits == 32; }

// GsBmpBufferSize: the buffer width for a BMP of biWidth at the wanted depth.
int GsBmpBufferSize(int biWidth, int depth) {
    int64_t bytes = int64_t(biWidth) * (depth / 8);
    return bytes % 4 ? (biWidth + 3) & ~3 : biWidth;
}

// Sizes and depths every BMP reader accepts.
bool InfoUsable(const BITMAPINFOHEADER& h, int depth) {
    if (h.biWidth <= 0 || h.biHeight <= 0) return false;  // top-down files are refused
    if (!DepthKnown(h.biBitCount)) return false;
    if (depth == 8 && h.biBitCount != 8) return false;
    return true;
}

// The image header cleared, then the anchors of the info header.
void TakeAnchors(CGsPixelBuffer* b, const BITMAPINFOHEADER& h) {
    std::memset(&b->header, 0, sizeof b->header);
    const uint8_t flags = static_cast<uint8_t>(h.biClrImportant);
    const uint32_t a1 = static_cast<uint32_t>(h.biXPelsPerMeter);
    const uint32_t a2 = static_cast<uint32_t>(h.biYPelsPerMeter);
    if (flags & 0x0F) {
        b->header.anchorFlags |= 0x0F;
        b->header.anchor1X = static_cast<int16_t>(a1 & 0xFFFF);
        b->header.anchor1Y = static_cast<int16_t>(a1 >> 16);
    }
    if (flags > 15) {
        b->header.anchorFlags |= 0xF0;
        b->header.anchor2X = static_cast<int16_t>(a2 & 0xFFFF);
        b->header.anchor2Y = static_cast<int16_t>(a2 >> 16);
    }
}

uint32_t* Row32(CGsPixelBuffer* b, int y) {
    return reinterpret_cast<uint32_t*>(b->bits + size_t(y) * size_t(b->pitch));
}

// One source row (bits per pixel `bits`) into buffer row y.
void PutRow(CGsPixelBuffer* b, int y, const uint8_t* src, int width, int bits, const RGBQUAD* table, uint32_t opaque) {
    uint8_t* dst = b->bits + size_t(y) * size_t(b->pitch);
    if (b->depth == 8) {
        std::memcpy(dst, src, size_t(width));
        return;
    }
    uint32_t* out = Row32(b, y);
    if (bits == 8) {
        GsExpandIndexed(src, width, table, out);
    } else if (bits == 24) {
        GsExpandRgb24(src, width, out);
    } else {
        std::memcpy(out, src, size_t(width) * 4);
        return;
    }
    if (opaque)
        for (int x = 0; x < width; ++x) out[x] |= opaque;
}

// GsReadBmpPixels: the padded rows of a BMP file, stored bottom-up, so the
// first row read fills the buffer's last row. 8-bit sources become opaque
// words through the colour table, 24-bit ones opaque words, 32-bit rows are
// copied; an 8-bit buffer takes the index bytes.
void GsReadBmpPixels(CGsPixelBuffer* buffer, const BITMAPINFOHEADER& h, const uint8_t* pixels, size_t stride,
                     const RGBQUAD* table) {
    const int rowPixels = buffer->depth == 8 ? std::min<int>(buffer->width, int(stride)) : h.biWidth;
    for (int r = 0; r < h.biHeight; ++r)
        PutRow(buffer, h.biHeight - 1 - r, pixels + stride * size_t(r), rowPixels, h.biBitCount, table, 0xFF000000u);
}

// Loads an unpadded image whose rows follow each other in stored order (the
// memory image and packed DIBs).
int LoadUnpadded(CGsPixelBuffer* buffer, const void* data, size_t size, size_t infoAt, size_t tableAt, size_t pixels8,
                 size_t pixelsOther, int depth) {
    if (!buffer || !data) return 0;
    if (depth == 0) depth = 32;
    if (depth != 8 && depth != 32) return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (size < infoAt + kInfoSize) return 0;
    const BITMAPINFOHEADER h = ReadInfo(bytes + infoAt);
    if (!InfoUsable(h, depth)) return 0;
    const int bits = h.biBitCount;
    const size_t pixelsAt = bits == 8 ? pixels8 : pixelsOther;
    const uint64_t rowBytes = uint64_t(h.biWidth) * uint64_t(bits / 8);
    if (pixelsAt + rowBytes * uint64_t(h.biHeight) > size) return 0;
    if (!GsFitBuffer(buffer, GsBmpBufferSize(h.biWidth, depth), h.biHeight, depth)) return 0;
    buffer->TakePages();  // every row is there: all are written next
    buffer->writtenWidth = h.biWidth;
    RGBQUAD table[256];
    if (bits == 8) std::memcpy(table, bytes + tableAt, kTableSize);
    if (depth == 8)
        if (RGBQUAD* t = GsGetPalette(buffer)) std::memcpy(t, table, kTableSize);
    for (int y = 0; y < h.biHeight; ++y)
        PutRow(buffer, y, bytes + pixelsAt + size_t(rowBytes) * size_t(y), h.biWidth, bits, table, 0);
    GsKeyFromTopLeft(buffer);
    TakeAnchors(buffer, h);
    return 1;
}

// The depth to write and whether the buffer can give it.
int WriteDepth(const CGsPixelBuffer* b, int depth) {
    if (depth == 0) depth = b->depth == 8 ? 8 : 24;
    if (depth == 8) return b->depth == 8 ? 8 : 0;
    if (depth == 24) return (b->depth == 24 || b->depth == 32) ? 24 : 0;
    if (depth == 32) return b->depth == 32 ? 32 : 0;
    return 0;
}

// One buffer row as `bits`-per-pixel bytes of `width` pixels into out.
void GetRow(const CGsPixelBuffer* b, int y, int width, int bits, uint8_t* out) {
    const uint8_t* src = b->bits + size_t(y) * size_t(b->pitch);
    if (bits == 8 || bits == b->depth) {
        std::memcpy(out, src, size_t(width) * size_t(bits / 8));
        return;
    }
    // 24 bits from a 32-bit buffer: blue, green, red; alpha dropped.
    for (int x = 0; x < width; ++x) {
        out[x * 3] = src[x * 4];
        out[x * 3 + 1] = src[x * 4 + 1];
        out[x * 3 + 2] = src[x * 4 + 2];
    }
}

void PutInfo(uint8_t* p, int width, int height, int bits, int32_t xPels, int32_t yPels, uint32_t important) {
    Put32(p, kInfoSize);
    Put32(p + 4, static_cast<uint32_t>(width));
    Put32(p + 8, static_cast<uint32_t>(height));
    Put16(p + 12, 1);
    Put16(p + 14, static_cast<uint16_t>(bits));
    Put32(p + 24, static_cast<uint32_t>(xPels));
    Put32(p + 28, static_cast<uint32_t>(yPels));
    Put32(p + 36, important);
}

void PutTable(const CGsPixelBuffer* b, uint8_t* p) {
    const RGBQUAD* t = b->info ? b->info->bmiColors : nullptr;
    if (t) std::memcpy(p, t, kTableSize);
}

int SaveBmp(int depth, const char* path, CGsPixelBuffer* b, bool anchors) {
    if (!b || !b->bits || !path) return 0;
    const int bits = WriteDepth(b, depth);
    if (!bits) return 0;
    int width = b->width;
    if (!anchors && b->writtenWidth > 0 && b->writtenWidth <= b->width) width = b->writtenWidth;
    const size_t stride = (size_t(width) * size_t(bits / 8) + 3) & ~size_t(3);
    const size_t offset = kFileHeaderSize + kInfoSize + (bits == 8 ? kTableSize : 0);
    const size_t total = offset + stride * size_t(b->height);
    std::vector<uint8_t> file(total, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(&file[2], static_cast<uint32_t>(total));
    Put32(&file[10], static_cast<uint32_t>(offset));
    int32_t xPels = 0, yPels = 0;
    uint32_t important = 0;
    if (anchors) {
        const GsImageHeader& h = b->header;
        if (h.anchorFlags & 0x0F) {
            xPels = static_cast<int32_t>(uint32_t(h.anchor1Y) << 16 | (uint32_t(h.anchor1X) & 0xFFFF));
            important |= 0x0F;
        }
        if (h.anchorFlags & 0xF0) {
            yPels = static_cast<int32_t>(uint32_t(h.anchor2Y) << 16 | (uint32_t(h.anchor2X) & 0xFFFF));
            important |= 0xF0;
        }
    }
    PutInfo(&file[kFileHeaderSize], width, b->height, bits, xPels, yPels, important);
    if (bits == 8) PutTable(b, &file[kFileHeaderSize + kInfoSize]);
    // An 8-bit row takes the whole padded row from the buffer when it has
    // that many pixels (a 141-wide picture in a 144-wide buffer).
    const int rowPixels = bits == 8 ? std::min<int>(int(stride), b->width) : width;
    for (int y = 0; y < b->height; ++y)
        GetRow(b, b->height - 1 - y, rowPixels, bits, &file[offset + stride * size_t(y)]);

    // A failed write (a full disk) leaves a file of the same name as it was.
    return GsWriteFileAtomic(path, file.data(), file.size()) ? 1 : 0;
}

}  // namespace

int GsLoadBmpFileBytes(int depth, CGsPixelBuffer* buffer, const void* data, size_t size) {
    if (!buffer || !data) return 0;
    if (depth == 0) depth = 32;
    if (depth != 8 && depth != 32) return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (size < kFileHeaderSize + kInfoSize || bytes[0] != 'B' || bytes[1] != 'M') return 0;
    const uint32_t pixelOffset = Get32(bytes + 10);
    const BITMAPINFOHEADER h = ReadInfo(bytes + kFileHeaderSize);
    if (h.biSize < kInfoSize || kFileHeaderSize + uint64_t(h.biSize) > size) return 0;
    if (!InfoUsable(h, depth)) return 0;
    const int bits = h.biBitCount;
    if (h.biCompression == kBitFields) {
        // Only the masks that give the plain layout: red, green, blue bytes.
        const size_t masksAt = kFileHeaderSize + kInfoSize;
        if (bits != 32 || masksAt + 12 > size) return 0;
        if (Get32(bytes + masksAt) != 0x00FF0000u || Get32(bytes + masksAt + 4) != 0x0000FF00u ||
            Get32(bytes + masksAt + 8) != 0x000000FFu)
            return 0;
    } else if (h.biCompression != BI_RGB) {
        return 0;
    }
    RGBQUAD table[256];
    std::memset(table, 0, sizeof table);
    if (bits == 8) {
        const size_t tableAt = kFileHeaderSize + h.biSize;
        const size_t colours = (h.biClrUsed >= 1 && h.biClrUsed <= 256) ? h.biClrUsed : 256;
        if (tableAt + colours * 4 > size) return 0;
        std::memcpy(table, bytes + tableAt, colours * 4);
    }
    const uint64_t stride = (uint64_t(h.biWidth) * uint64_t(bits) + 31) / 32 * 4;
    if (uint64_t(pixelOffset) + stride * uint64_t(h.biHeight) > size) return 0;
    if (!GsFitBuffer(buffer, GsBmpBufferSize(h.biWidth, depth), h.biHeight, depth)) return 0;
    buffer->TakePages();  // every row is there: all are written next
    buffer->writtenWidth = h.biWidth;
    if (depth == 8)
        if (RGBQUAD* t = GsGetPalette(buffer)) std::memcpy(t, table, kTableSize);
    GsReadBmpPixels(buffer, h, bytes + pixelOffset, size_t(stride), table);
    GsKeyFromTopLeft(buffer);
    TakeAnchors(buffer, h);
    return 1;
}

int GsLoadBmp(int depth, CGsPixelBuffer* buffer, const char* path) {
    if (!path) return 0;
    CGsMemoryStream file;
    if (!file.Open(path, GS_OPEN_READ_BINARY)) return 0;
    return GsLoadBmpFileBytes(depth, buffer, file.GetData(), size_t(file.GetSize()));
}

int GsLoadBmpFromMemory(CGsPixelBuffer* buffer, const void* image, size_t size, int depth) {
    return LoadUnpadded(buffer, image, size, kFileHeaderSize, kFileHeaderSize + kInfoSize,
                        kFileHeaderSize + kInfoSize + kTableSize, kFileHeaderSize + kInfoSize, depth);
}

int GsLoadDib(CGsPixelBuffer* buffer, const void* dib, size_t size, int depth) {
    return LoadUnpadded(buffer, dib, size, 0, kInfoSize, kInfoSize + kTableSize, kInfoSize, depth);
}

int GsSaveBmpFile(int depth, const char* path, CGsPixelBuffer* buffer) { return SaveBmp(depth, path, buffer, false); }

int GsSaveBmpWithAnchors(int depth, const char* path, CGsPixelBuffer* buffer) {
    return SaveBmp(depth, path, buffer, true);
}

size_t GsBmpMemorySize(const CGsPixelBuffer* buffer, int depth) {
    if (!buffer || !buffer->bits) return 0;
    const int bits = WriteDepth(buffer, depth);
    if (!bits) return 0;
    return kFileHeaderSize + kInfoSize + (bits == 8 ? kTableSize : 0) +
           size_t(buffer->width) * size_t(buffer->height) * size_t(bits / 8);
}

int GsSaveBmpToMemory(CGsPixelBuffer* buffer, void* destination, size_t capacity, int depth) {
    if (!buffer || !buffer->bits || !destination) return 0;
    const int bits = WriteDepth(buffer, depth);
    const size_t total = GsBmpMemorySize(buffer, depth);
    if (!bits || total > capacity) return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    std::memset(out, 0, total);
    const size_t offset = kFileHeaderSize + kInfoSize + (bits == 8 ? kTableSize : 0);
    const size_t rowBytes = size_t(buffer->width) * size_t(bits / 8);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out + 2, static_cast<uint32_t>(rowBytes * size_t(buffer->height)));
    Put32(out + 10, static_cast<uint32_t>(offset));
    PutInfo(out + kFileHeaderSize, buffer->width, buffer->height, bits, 0, 0, 0);
    if (bits == 8) PutTable(buffer, out + kFileHeaderSize + kInfoSize);
    // 8 and 24 bits bottom-up, 32 bits top-down.
    for (int y = 0; y < buffer->height; ++y) {
        const int from = bits == 32 ? y : buffer->height - 1 - y;
        GetRow(buffer, from, buffer->width, bits, out + offset + rowBytes * size_t(y));
    }
    return 1;
}

int GsGetBmpFileSize(CGsPixelBuffer* buffer, DWORD* sizeOut) {
    if (!buffer || !sizeOut) return 0;
    const uint64_t area = uint64_t(uint32_t(buffer->width)) * uint64_t(uint32_t(buffer->height));
    uint64_t size = 54;
    if (buffer->depth == 8)
        size = 1078 + area;
    else if (buffer->depth == 24)
        size = 54 + area * 3;
    else if (buffer->depth == 32)
        size = 54 + area * 4;
    *sizeOut = static_cast<DWORD>(size);
    return 1;
}

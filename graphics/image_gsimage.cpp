// The engine's own image format: a 116-byte GsImageHeader, then the body
// packed with the LZSS codec (pack entries may store it unpacked, packed
// size 0). The body is a 1,024-byte colour table and one index byte per
// pixel (8 bits), blue-green-red triples (24 bits) or 0xAARRGGBB words
// (32 bits), rows top-down without padding. The format has no signature, so
// the header is believed only when its sizes fit the bytes there are.
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/lzss.h"
#include "data/memory_stream.h"
#include "data/pack_file.h"
#include "graphics/image_io.h"

namespace {

constexpr size_t kTableSize = 1024;

// The header's sizes, or false when they cannot describe a picture.
bool BodySize(const GsImageHeader& h, uint64_t* size) {
    if (h.width <= 0 || h.height <= 0) return false;
    if (h.bitCount != 8 && h.bitCount != 24 && h.bitCount != 32) return false;
    if (GsPixelBytes(h.width, h.height, 32) < 0) return false;  // within the pixel budget
    const uint64_t area = uint64_t(h.width) * uint64_t(h.height);
    *size = h.bitCount == 8 ? kTableSize + area : area * uint64_t(h.bitCount / 8);
    return true;
}

// Body (unpacked) into the buffer, then the header copied.
int TakeBody(CGsPixelBuffer* b, const GsImageHeader& h, const uint8_t* body, int depth) {
    if (!GsFitBuffer(b, h.width, h.height, depth)) return 0;
    b->TakePages();  // the body is whole: every pixel is written next
    b->writtenWidth = h.width;
    const size_t area = size_t(h.width) * size_t(h.height);
    if (depth == 8) {
        if (RGBQUAD* t = GsGetPalette(b)) std::memcpy(t, body, kTableSize);
        std::memcpy(b->bits, body + kTableSize, area);
    } else {
        uint32_t* out = reinterpret_cast<uint32_t*>(b->bits);
        if (h.bitCount == 8) {
            RGBQUAD table[256];
            std::memcpy(table, body, kTableSize);
            GsExpandIndexed(body + kTableSize, int(area), table, out);
        } else if (h.bitCount == 24) {
            GsExpandRgb24(body, int(area), out);
        } else {
            std::memcpy(out, body, area * 4);
        }
    }
    std::memcpy(&b->header, &h, sizeof h);
    return 1;
}

// An image of `size` bytes: header, then packed (or, where allowed, plain)
// body. Packed bodies must unpack to exactly the body size.
int LoadBytes(int depth, CGsPixelBuffer* buffer, const uint8_t* bytes, size_t size, bool plainAllowed) {
    if (!buffer || !bytes) return 0;
    if (depth == 0) depth = 32;
    if (depth != 8 && depth != 32) return 0;
    if (size < size_t(kGsImageHeaderSize)) return 0;
    GsImageHeader h;
    std::memcpy(&h, bytes, sizeof h);
    uint64_t bodySize = 0;
    if (!BodySize(h, &bodySize)) return 0;
    if (depth == 8 && h.bitCount > 8) return 0;
    const size_t rest = size - size_t(kGsImageHeaderSize);
    const uint8_t* after = bytes + kGsImageHeaderSize;
    if (h.packedSize == 0 && plainAllowed) {
        if (bodySize > rest) return 0;
        return TakeBody(buffer, h, after, depth);
    }
    if (h.packedSize == 0 || h.packedSize > rest) return 0;
    // One flag byte and eight 2-byte references give at most 144 bytes, so
    // a body far larger than its packed bytes cannot be there.
    if (bodySize > uint64_t(h.packedSize) * 9 + 144) return 0;
    std::vector<uint8_t> body(static_cast<size_t>(bodySize));
    if (!CGsLZSS::DecodeExact(after, h.packedSize, body.data(), body.size())) return 0;
    return TakeBody(buffer, h, body.data(), depth);
}

}  // namespace

int GsLoadImage(int depth, CGsPixelBuffer* buffer, const char* path) {
    if (!path) return 0;
    CGsMemoryStream file;
    if (!file.Open(path, GS_OPEN_READ_BINARY)) return 0;
    return LoadBytes(depth, buffer, file.GetData(), size_t(file.GetSize()), false);
}

int GsLoadImageFromMemory(int depth, CGsPixelBuffer* buffer, const void* image, size_t size) {
    return LoadBytes(depth, buffer, static_cast<const uint8_t*>(image), size, false);
}

int GsLoadImageEntryBytes(int depth, CGsPixelBuffer* buffer, const void* entry, size_t size) {
    if (!LoadBytes(depth, buffer, static_cast<const uint8_t*>(entry), size, true)) return 0;
    GsKeyFromTopLeft(buffer);
    return 1;
}

int GsLoadImageFromPack(CGsPackFile* pack, CGsPixelBuffer* buffer, const char* entryName, int depth) {
    if (!pack || !entryName || !pack->FindEntry(entryName)) return 0;
    const uint32_t size = pack->GetEntry(pack->GetCurrentEntry()).size;
    if (size > uint32_t(INT32_MAX)) return 0;
    std::vector<uint8_t> data((size_t(size) + 3) & ~size_t(3), 0);
    if (!pack->ReadEntry(data.data(), static_cast<int>(size))) return 0;
    return GsLoadImageEntryBytes(depth, buffer, data.data(), size);
}

int GsGetImageFileSize(CGsPixelBuffer* buffer, DWORD* sizeOut) {
    if (!buffer || !sizeOut) return 0;
    const uint64_t area = uint64_t(uint32_t(buffer->width)) * uint64_t(uint32_t(buffer->height));
    uint64_t size = 116;
    if (buffer->depth == 8)
        size = 1140 + area;
    else if (buffer->depth == 24)
        size = 116 + area * 3;
    else if (buffer->depth == 32)
        size = 116 + area * 4;
    *sizeOut = static_cast<DWORD>(size);
    return 1;
}

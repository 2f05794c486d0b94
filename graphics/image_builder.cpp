/*
 * Turns a pixel buffer into the bytes of an image file: the pixels become a body, which is packed
 * if asked, and a copy of the buffer's header with the actual sizes goes in front.
 */
#include "graphics/image_builder.h"

#include <cstring>

#include "data/lzss.h"
#include "graphics/image_io.h"

bool GsBuildImageFile(const CGsPixelBuffer& buffer, int storedDepth, bool packed, std::vector<uint8_t>* out) {
    if (!out || !buffer.bits) return false;
    if (storedDepth == 0) storedDepth = buffer.depth;
    const bool fits =
        (storedDepth == 8 && buffer.depth == 8) || ((storedDepth == 24 || storedDepth == 32) && buffer.depth == 32);
    if (!fits) return false;
    // The pixels are read as one run, which relies on rows following each other without padding.
    const size_t area = size_t(buffer.width) * size_t(buffer.height);
    std::vector<uint8_t> body;
    if (storedDepth == 8) {
        // The resize zeroes the table, so a buffer without info gets black entries.
        body.resize(1024 + area);
        if (buffer.info) std::memcpy(body.data(), buffer.info->bmiColors, 1024);
        std::memcpy(body.data() + 1024, buffer.bits, area);
    } else if (storedDepth == 24) {
        body.resize(area * 3);
        // Drops each word's fourth byte: pixel 2 is read at offset 8 and written at 6.
        for (size_t i = 0; i < area; ++i) std::memcpy(&body[i * 3], buffer.bits + i * 4, 3);
    } else {
        body.assign(buffer.bits, buffer.bits + area * 4);
    }
    GsImageHeader header = buffer.header;
    header.width = buffer.width;
    header.height = buffer.height;
    header.bitCount = storedDepth;
    std::vector<uint8_t> stored;
    if (packed) {
        stored.resize(CGsLZSS::MaxPackedSize(body.size()));
        CGsLZSS codec;
        int n = codec.Encode(body.data(), stored.data(), int(body.size()), int(stored.size()));
        if (n <= 0) return false;
        stored.resize(size_t(n));
        header.packedSize = uint32_t(n);
    } else {
        stored.swap(body);
        header.packedSize = 0;
    }
    // The output is first touched here, so a failure leaves it as it was.
    out->resize(sizeof header + stored.size());
    std::memcpy(out->data(), &header, sizeof header);
    std::memcpy(out->data() + sizeof header, stored.data(), stored.size());
    return true;
}

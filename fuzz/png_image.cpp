// Fuzz target of the PNG readers: any bytes load or are refused cleanly at
// both wanted depths (libpng's error path included), and a picture that
// loads fills a buffer of exactly its size. The direct decoder takes a file
// only where libpng takes it too, and then gives the very same pixels,
// palette and anchors.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "data/memory_stream.h"
#include "graphics/image_io.h"
#include "graphics/surface.h"

namespace {

bool SameBuffer(const CGsPixelBuffer& a, const CGsPixelBuffer& b) {
    if (a.width != b.width || a.height != b.height || a.depth != b.depth || a.pitch != b.pitch) return false;
    if (std::memcmp(a.bits, b.bits, size_t(a.pitch) * size_t(a.height)) != 0) return false;
    if (a.depth == 8 && std::memcmp(a.info->bmiColors, b.info->bmiColors, 256 * sizeof(RGBQUAD)) != 0) return false;
    return a.header.anchorFlags == b.header.anchorFlags && a.header.anchor1X == b.header.anchor1X &&
           a.header.anchor1Y == b.header.anchor1Y && a.header.anchor2X == b.header.anchor2X &&
           a.header.anchor2Y == b.header.anchor2Y;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 20)) return 0;
    for (int depth : {32, 8}) {
        CGsMemoryStream stream;
        stream.SetData(data, static_cast<int>(size));
        CGsSurface surface;
        const int loaded = GsLoadPng(surface.Buffer(), &stream, depth);
        if (loaded) {
            const CGsPixelBuffer& b = *surface.Buffer();
            if (b.depth != depth || b.width <= 0 || b.height <= 0 || !b.bits) std::abort();
            if (b.width > kGsPngMaxSide || b.height > kGsPngMaxSide) std::abort();
            // Touch the last pixel: the buffer holds every row.
            volatile uint8_t last = b.bits[size_t(b.pitch) * size_t(b.height) - 1];
            (void)last;
        }
        CGsSurface direct;
        if (GsDecodePngDirect(direct.Buffer(), data, size, depth) &&
            (!loaded || !SameBuffer(*direct.Buffer(), *surface.Buffer())))
            std::abort();
    }
    return 0;
}

// Fuzz target of the BMP readers: the same bytes as a BMP file, as the
// unpadded memory image of save thumbnails and as a packed DIB, at both
// wanted depths. Each loads or is refused cleanly; a load fills a buffer
// that holds the picture.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "graphics/image_io.h"
#include "graphics/surface.h"

namespace {
void Check(const CGsPixelBuffer& b, int depth) {
    if (b.depth != depth || b.width <= 0 || b.height <= 0 || !b.bits) std::abort();
    if (b.writtenWidth <= 0 || b.writtenWidth > b.width) std::abort();
    volatile uint8_t last = b.bits[size_t(b.pitch) * size_t(b.height) - 1];
    (void)last;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 20)) return 0;
    for (int depth : {32, 8}) {
        CGsSurface file, memory, dib;
        if (GsLoadBmpFileBytes(depth, file.Buffer(), data, size)) Check(*file.Buffer(), depth);
        if (GsLoadBmpFromMemory(memory.Buffer(), data, size, depth)) Check(*memory.Buffer(), depth);
        if (GsLoadDib(dib.Buffer(), data, size, depth)) Check(*dib.Buffer(), depth);
    }
    return 0;
}

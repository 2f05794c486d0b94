// Fuzz target of the PNG reader: any bytes load or are refused cleanly at
// both wanted depths (libpng's error path included), and a picture that
// loads fills a buffer of exactly its size.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "data/memory_stream.h"
#include "graphics/image_io.h"
#include "graphics/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 20)) return 0;
    for (int depth : {32, 8}) {
        CGsMemoryStream stream;
        stream.SetData(data, static_cast<int>(size));
        CGsSurface surface;
        if (GsLoadPng(surface.Buffer(), &stream, depth)) {
            const CGsPixelBuffer& b = *surface.Buffer();
            if (b.depth != depth || b.width <= 0 || b.height <= 0 || !b.bits) std::abort();
            if (b.width > kGsPngMaxSide || b.height > kGsPngMaxSide) std::abort();
            // Touch the last pixel: the buffer holds every row.
            volatile uint8_t last = b.bits[size_t(b.pitch) * size_t(b.height) - 1];
            (void)last;
        }
    }
    return 0;
}

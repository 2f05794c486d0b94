// Fuzz target of the engine image reader: the same bytes as a file or
// memory image (packed body) and as a pack entry (packed or plain body), at
// both wanted depths. A header that does not fit the bytes is refused; a
// load fills a buffer of the header's size.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "graphics/image_io.h"
#include "graphics/surface.h"

namespace {
void Check(const CGsPixelBuffer& b, int depth) {
    if (b.depth != depth || b.width != b.header.width || b.height != b.header.height || !b.bits) std::abort();
    volatile uint8_t last = b.bits[size_t(b.pitch) * size_t(b.height) - 1];
    (void)last;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 20)) return 0;
    for (int depth : {32, 8}) {
        CGsSurface memory, entry;
        if (GsLoadImageFromMemory(depth, memory.Buffer(), data, size)) Check(*memory.Buffer(), depth);
        if (GsLoadImageEntryBytes(depth, entry.Buffer(), data, size)) Check(*entry.Buffer(), depth);
    }
    return 0;
}

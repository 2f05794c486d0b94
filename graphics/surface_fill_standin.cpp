// Stand-in for CGsSurface::FillRect until the blit engine's solid fill lands:
// the same clipping and the same pixels (32-bit: the colour word; 8-bit: its
// low byte).
#include <cstring>

#include "graphics/surface.h"

int CGsSurface::FillRect(const RECT* rect, uint32_t color) {
    RECT r;
    if (rect) {
        r = *rect;
    } else {
        GetRect(&r);
    }
    if (!GetBits()) return 1;
    int depth = GetBitCount();
    if (depth != 8 && depth != 32) return 0;
    if (!ClipDrawRect(&r)) return 1;
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint8_t* row = GetBits() + int64_t(y) * GetPitch();
        if (depth == 8) {
            std::memset(row + r.left, static_cast<int>(color & 0xFF), size_t(r.right - r.left));
        } else {
            for (LONG x = r.left; x < r.right; ++x) std::memcpy(row + x * 4, &color, 4);
        }
    }
    return 1;
}

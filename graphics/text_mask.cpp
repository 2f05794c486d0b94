// The edge glow of text masks (GsSpreadMask over GsAddScaledRow) and the
// outline of the message window's icon.
#include "graphics/text_mask.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/blit_param.h"
#include "graphics/surface.h"

// The factor is 12-bit fixed point: 4096 adds the source unchanged, 2048 half of it. The sum stops
// at 255 instead of wrapping, so 200 plus 100 gives 255.
void GsAddScaledRow(uint8_t* destination, const uint8_t* source, int width, int factor) {
    for (int i = 0; i < width; ++i) {
        const int v = destination[i] + int((int64_t(source[i]) * factor) >> 12);
        destination[i] = uint8_t(std::min(v, 255));
    }
}

namespace {

// The rounded distance of an offset: hi + 11/32 lo, about.
int SpreadDistance(int dx, int dy) {
    const int a = std::abs(dx), b = std::abs(dy);
    const int hi = std::max(a, b), lo = std::min(a, b);
    // The shifts truncate, so (1, 1) gets m = 1 and distance 1, the same as (1, 0). At radius 3
    // the corner (3, 3) gets m = 4 and distance 4, and is left out.
    const int m = lo + (lo >> 1);
    return hi + (m >> 2) + (m >> 6) - (hi >> 5) - (hi >> 7);
}

}  // namespace

void GsSpreadMask(uint8_t* destination, int destinationPitch, int destinationRows, const uint8_t* source,
                  int sourcePitch, int width, int height, int radius, int intensity) {
    if (!destination || destinationPitch <= 0 || destinationRows <= 0) return;
    // Clearing comes before the source checks, so a missing or empty source still leaves a blank
    // mask.
    std::memset(destination, 0, size_t(destinationPitch) * size_t(destinationRows));
    if (!source || width <= 0 || height <= 0 || radius < 0) return;
    int64_t sum = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int d = SpreadDistance(dx, dy);
            if (d <= radius) sum += radius - d + 1;
        }
    const int64_t unit = sum ? 65536 / sum : 65536;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int d = SpreadDistance(dx, dy);
            if (d > radius) continue;
            // Radius 2 gives a sum of 3 + 8 x 2 + 16 x 1 = 35 and a unit of 1872; at intensity 96
            // the factors are 2106, 1404 and 702 for distances 0, 1 and 2.
            const int factor = int((unit * (radius - d + 1) * intensity) >> 8);
            // Columns of the destination this offset reaches.
            const int column = dx + radius;
            // The pitch serves as the row's width: bytes past it would spill into the next row.
            const int w = std::min(width, destinationPitch - column);
            if (w <= 0) continue;
            for (int k = 0; k < height; ++k) {
                const int row = k + dy + radius;
                if (row < 0 || row >= destinationRows) continue;
                GsAddScaledRow(destination + int64_t(row) * destinationPitch + column,
                               source + int64_t(k) * sourcePitch, w, factor);
            }
        }
    }
}

// The spread reads one byte per pixel, hence the 8-bit check. 28 is 24 plus the radius on both
// sides, so icon pixel (0, 0) is centred at (x + 2, y + 2).
void GsDrawIconOutline(CGsSurface* icon, CGsSurface* target, int x, int y) {
    if (!icon || !target || !icon->GetBits() || icon->GetBitCount() != 8) return;
    CGsSurface outline;
    if (!outline.Create(28, 28, 8)) return;
    GsSpreadMask(outline.GetBits(), outline.GetPitch(), 28, icon->GetBits(), icon->GetPitch(),
                 std::min(24, icon->GetWidth()), std::min(24, icon->GetHeight()), 2, 96);
    GsBlitParam p;
    p.flags = 0xF1;
    p.colour = 0xFFFAFFFA;
    RECT all{0, 0, 28, 28};
    target->BltAt(x, y, &outline, &all, &p);
}

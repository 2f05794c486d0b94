// The settings pages' sheet, computed: the demo game's text, sound and
// screen pages put it in surface slot 47, write their texts onto it, show
// the page through a layer and pick the chips' plates from below it. The
// engine draws the font preview into (270, 132)-(490, 172).
//   SYSCONFIG 1280x816:
//     (0, 0)-(1279, 719)   the page: an opaque panel over the frozen
//                          scene, the tab strip (y 24-72), four rows of
//                          fields (y 132 + 70 r, 40 high, from x 270), the
//                          button strip (y 620-668)
//     row 720              plates of 200x48: the tab and button plates,
//                          normal (x 0), hover (200), the current tab (400);
//                          the font preview's pale backing, 220x40 at
//                          x 640
//     row 768              plates of 40 high: a cell of 80 (normal x 600,
//                          hover 680, chosen 760), a wide cell of 140
//                          (normal 840, hover 980, chosen 1120), and the
//                          arrows of 60 (left 0 and 60, right 120 and 180,
//                          normal and hover)
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "demo/graphic/window_pictures.h"
#include "graphics/surface.h"

namespace ziza_demo {

// A rounded box at (left, top), its rim two pixels wide: each pixel inside
// takes colour(y, onRim), the corners outside keep what lies under them (a
// field drawn on the page does not cut holes through it).
template <typename Colour>
void RoundedBox(CGsSurface& s, int left, int top, int width, int height, int radius, Colour colour) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int dx = std::max(0, std::max(radius - x, x - (width - 1 - radius)));
            const int dy = std::max(0, std::max(radius - y, y - (height - 1 - radius)));
            const double r = std::hypot(dx, dy);
            if (r > radius) continue;
            const bool edge = r > radius - 2 || x < 2 || x > width - 3 || y < 2 || y > height - 3;
            s.SetPixel(left + x, top + y, colour(y, edge));
        }
}

// A rounded box at (left, top): `fill` inside a rim of `rim` (two pixels).
inline void ConfigBox(CGsSurface& s, int left, int top, int width, int height, int radius, uint32_t fill,
                      uint32_t rim) {
    RoundedBox(s, left, top, width, height, radius, [&](int, bool edge) { return edge ? rim : fill; });
}

// An arrow pointing left (or right) centred in a 60x40 cell.
inline void ConfigArrow(CGsSurface& s, int left, int top, bool right, uint32_t colour) {
    for (int y = 0; y < 24; ++y) {
        const int half = 12 - std::abs(y - 12);
        for (int x = 0; x < half; ++x) {
            const int px = right ? left + 24 + x : left + 36 - x;
            s.SetPixel(px, top + 8 + y, colour);
        }
    }
}

inline bool DrawConfigSheet(CGsSurface& s) {
    if (!s.Create(1280, 816, 32)) return false;
    const uint32_t clear = 0;
    s.Fill(0, 0, 1280, 816, clear);
    // The page.
    ConfigBox(s, 40, 12, 1200, 696, 24, Argb(255, 12, 18, 44), Argb(255, 150, 160, 200));
    const uint32_t field = Argb(255, 30, 40, 86);
    for (int r = 0; r < 4; ++r) ConfigBox(s, 262, 126 + 70 * r, 924, 52, 10, field, Argb(255, 90, 100, 150));
    for (int x = 60; x < 1220; ++x) s.SetPixel(x, 96, Argb(200, 150, 160, 200));
    // The plates of row 720.
    const uint32_t rim = Argb(255, 150, 160, 200), gold = Argb(255, 240, 214, 130);
    ConfigBox(s, 0, 720, 200, 48, 12, Argb(40, 60, 70, 120), rim);
    ConfigBox(s, 200, 720, 200, 48, 12, Argb(110, 140, 150, 220), gold);
    ConfigBox(s, 400, 720, 200, 48, 12, Argb(90, 200, 170, 90), gold);
    // The preview's backing: pale, so the preview's dark text and its shadow
    // read on it.
    s.Fill(640, 720, 220, 40, Argb(255, 236, 232, 220));
    // Row 768: cells, wide cells, arrows.
    ConfigBox(s, 600, 768, 80, 40, 8, Argb(20, 60, 70, 120), rim);
    ConfigBox(s, 680, 768, 80, 40, 8, Argb(110, 140, 150, 220), gold);
    ConfigBox(s, 760, 768, 80, 40, 8, Argb(120, 220, 180, 80), gold);
    ConfigBox(s, 840, 768, 140, 40, 8, Argb(20, 60, 70, 120), rim);
    ConfigBox(s, 980, 768, 140, 40, 8, Argb(110, 140, 150, 220), gold);
    ConfigBox(s, 1120, 768, 140, 40, 8, Argb(120, 220, 180, 80), gold);
    for (int k = 0; k < 4; ++k) {
        const bool hover = k % 2 == 1;
        ConfigBox(s, 60 * k, 768, 60, 40, 8, hover ? Argb(110, 140, 150, 220) : Argb(20, 60, 70, 120),
                  hover ? gold : rim);
        ConfigArrow(s, 60 * k, 768, k >= 2, hover ? gold : Argb(255, 220, 224, 240));
    }
    return true;
}

}  // namespace ziza_demo

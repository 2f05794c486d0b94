// The in-game menu's system picture, computed: the demo game packs it into
// its Graphic.pak and the tests' game folders hold the same picture.
//   SYSMENUBAR  830x576: the five items (rows 234-434, 40 high: save, load,
//               settings, title, exit) in four looks each, 170 wide side by
//               side (normal, hover, pressed, disabled); the block layout's
//               background at (260, 0)-(520, 234); the strip layout's at
//               (680, 0)-(830, 576)
#pragma once

#include <cmath>
#include <cstdint>

#include "demo/graphic/window_pictures.h"
#include "graphics/surface.h"

namespace ziza_demo {

// One item's mark inside a 40-pixel-high cell starting at (x, y): a small
// shape that tells the items apart (0 save, 1 load, 2 settings, 3 title,
// 4 exit), drawn in `c`, with a bar of dashes for its label unless the
// label is written over it (`dashes` off).
inline void MenuItemMark(CGsSurface& s, int x, int y, int kind, uint32_t c, bool dashes = true) {
    const int cx = x + 24, cy = y + 20;
    for (int py = y + 8; py < y + 32; ++py)
        for (int px = x + 12; px < x + 36; ++px) {
            const int dx = px - cx, dy = py - cy;
            bool on = false;
            switch (kind) {
                case 0:
                    on = std::abs(dx) <= 8 && std::abs(dy) <= 8 && !(dy < -3 && std::abs(dx) < 4);
                    break;
                case 1:
                    on = (std::abs(dx) <= 2 && dy < 4 && dy > -9) || (dy >= 0 && dy <= 8 && std::abs(dx) <= 8 - dy);
                    break;
                case 2: {
                    const double r = std::hypot(dx, dy);
                    on = (r <= 9 && r >= 4) || (r <= 11 && (std::abs(dx) <= 1 || std::abs(dy) <= 1));
                    break;
                }
                case 3:
                    on = StarCoverage(px, py, cx + 0.5, cy + 0.5, 10, 4.5) > 127;
                    break;
                default:
                    on = (std::abs(dx - dy) <= 1 || std::abs(dx + dy) <= 1) && std::abs(dx) <= 8;
                    break;
            }
            if (on) s.SetPixel(px, py, c);
        }
    if (!dashes) return;
    // The label: a bar of text-like dashes.
    for (int i = 0; i < 5; ++i) {
        const int left = x + 48 + i * 22, right = left + 16 - (i * 7 + kind * 3) % 6;
        for (int py = cy - 2; py <= cy + 1; ++py)
            for (int px = left; px < right; ++px) s.SetPixel(px, py, c);
    }
}

// The menu's picture. The items' plates are `plateWidth` wide in their
// 170-pixel cells (the menu's block lays its items out in a cascade whose
// last items start 116 pixels right of the block's left edge: plates up to
// 136 wide stay in the block); without `dashes` they carry no dashes, for
// the words the demo writes over them.
inline bool DrawMenuBar(CGsSurface& s, bool dashes = true, int plateWidth = 166) {
    if (!s.Create(830, 576, 32)) return false;
    s.Fill(0, 0, 830, 576, 0);
    // Backgrounds: a rounded panel for the block, a tall band for the strip.
    Box(s, 262, 2, 518, 232, 22, Argb(170, 18, 22, 40), Argb(220, 150, 170, 220), 2);
    Box(s, 682, 2, 828, 574, 16, Argb(170, 18, 22, 40), Argb(220, 150, 170, 220), 2);
    // Items: rows in the order save, load, settings, title, exit.
    const uint32_t hues[5] = {0x3A6EA5, 0x3A8F7A, 0x7A6A3A, 0x8A4A7A, 0x9A3A3A};
    for (int row = 0; row < 5; ++row) {
        const int y = 234 + row * 40;
        const uint32_t hue = hues[row];
        const int r = int((hue >> 16) & 0xFF), g = int((hue >> 8) & 0xFF), b = int(hue & 0xFF);
        struct {
            int dr, alpha, border, shift;
            uint32_t mark;
        } looks[4] = {
            {0, 220, 1, 0, Argb(255, 250, 250, 250)},    // normal
            {60, 240, 2, 0, Argb(255, 255, 255, 255)},   // hover
            {-40, 240, 2, 1, Argb(255, 230, 230, 230)},  // pressed
            {0, 140, 1, 0, Argb(200, 150, 150, 150)},    // disabled
        };
        for (int f = 0; f < 4; ++f) {
            const int x = f * 170;
            const auto& look = looks[f];
            const uint32_t fill =
                f == 3 ? Argb(look.alpha, 90, 90, 96) : Argb(look.alpha, r + look.dr, g + look.dr, b + look.dr);
            Box(s, x + 2 + look.shift, y + 2 + look.shift, x + 2 + plateWidth, y + 38, 10, fill,
                f == 3 ? Argb(200, 140, 140, 140) : Argb(255, 240, 240, 250), look.border);
            MenuItemMark(s, x + look.shift, y + look.shift, row, look.mark, dashes);
        }
    }
    return true;
}

}  // namespace ziza_demo

// The save list's sheet, computed: the demo game's save and load screens
// put it in surface slot 47, show its page through their layers and chips,
// and the engine draws each page's saves onto it.
//   SYSSAVELIST 1864x1100:
//     (0, 0)-(931, 999)     the page: ten entry plates (466x100, two columns
//                           of five) in a normal half (rows 0-499) and a
//                           highlighted half (rows 500-999)
//     (932, 0)-(1863, 999)  its clean copy
//     from row 1000         digits 0-9 as 15x15 cells at x = 15 d (normal
//                           rows 1000-1014, highlighted 1015-1029); the
//                           labels of the quick (x 580), return (550) and
//                           exit (610) saves as 30x20 cells (normal rows
//                           1030-1049, highlighted 1050-1069); the 146x82
//                           thumbnail frame, normal at (1112, 1000) and
//                           highlighted at (1258, 1000)
//     (150, 1000)-(545, 1053) the demo's page buttons "1" to "10" and "Q"
//                           (pages 0-10), 36x24 each at x = 150 + 36 k,
//                           normal in rows 1000-1023, highlighted 1030-1053
//     (1404, 1000)-(1703, 1055) the demo's heading plate, 300x56, which
//                           the screens copy to write "セーブ" or "ロード"
//     (650, 1000)-(769, 1093) the demo's "もどる" plate, 120x44, normal in
//                           rows 1000-1043, highlighted 1050-1093 (the
//                           screens write the word on both)
//     (830, 1000)-(949, 1093) its clean copy, from which each screen
//                           draws the plate again before it writes the word
//     (780, 1000)-(819, 1039) the demo's mark of the page shown, 40x40: a
//                           gold ring round a 36x24 page button set in at
//                           (2, 2) and a pointer below it, the rest clear
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "demo/graphic/window_pictures.h"
#include "graphics/surface.h"

namespace ziza_demo {

// 5x7 pixel letters: digits 0-9, then Q, R, E (rows top to bottom, bit 4
// the leftmost column).
inline const uint8_t* SaveListGlyph(int n) {
    static const uint8_t glyphs[13][7] = {
        {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
        {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
        {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
        {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
        {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
        {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},
        {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},
    };
    return glyphs[n];
}

// A letter at twice its size with a dark one-pixel shadow.
inline void SaveListLetter(CGsSurface& s, int x, int y, int n, uint32_t c) {
    const uint8_t* rows = SaveListGlyph(n);
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < 5; ++col)
                if (rows[r] & (0x10 >> col))
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            s.SetPixel(x + 2 * col + dx + (pass ? 0 : 1), y + 2 * r + dy + (pass ? 0 : 1),
                                       pass ? c : Argb(200, 20, 20, 40));
}

// One entry plate at (x, y): a light rounded panel with a recessed box where
// the thumbnail goes; the highlighted look is warmer with a gold rim.
inline void SaveListPlate(CGsSurface& s, int x, int y, bool hover) {
    for (int py = 0; py < 100; ++py)
        for (int px = 0; px < 466; ++px) {
            const int dx = std::max(0, std::max(10 - px, px - 455)), dy = std::max(0, std::max(10 - py, py - 89));
            const double r = std::hypot(dx, dy);
            uint32_t c = 0;
            if (px >= 2 && px <= 463 && py >= 2 && py <= 97 && r <= 10) {
                const bool rim = r > 8 || (dx == 0 && dy == 0 && (px < 4 || px > 461 || py < 4 || py > 95));
                if (rim)
                    c = hover ? Argb(255, 236, 200, 110) : Argb(255, 150, 160, 200);
                else if (px >= 3 && px < 149 && py >= 3 && py < 85)
                    c = Argb(235, 70, 78, 110);
                else
                    c = hover ? Argb(235, 250, 236, 200 + py / 4) : Argb(215, 214, 220, 236 - py / 8);
            }
            s.SetPixel(x + px, y + py, c);
        }
}

inline bool DrawSaveListSheet(CGsSurface& s) {
    if (!s.Create(1864, 1100, 32)) return false;
    s.Fill(0, 0, 1864, 1100, 0);
    for (int copy = 0; copy < 2; ++copy)
        for (int half = 0; half < 2; ++half)
            for (int i = 0; i < 10; ++i)
                SaveListPlate(s, 932 * copy + 466 * (i / 5), 500 * half + 100 * (i % 5), half == 1);
    const uint32_t normal = Argb(255, 60, 64, 96), bright = Argb(255, 170, 90, 20);
    for (int half = 0; half < 2; ++half) {
        const uint32_t c = half ? bright : normal;
        for (int d = 0; d < 10; ++d) SaveListLetter(s, 15 * d, 1000 + 15 * half, d, c);
        const int labels[3][2] = {{550, 11}, {580, 10}, {610, 12}};  // return, quick, exit
        for (const auto& label : labels) SaveListLetter(s, label[0] + 9, 1030 + 20 * half + 3, label[1], c);
        for (int k = 0; k <= 10; ++k) {
            const int bx = 150 + 36 * k, by = 1000 + 30 * half;
            for (int py = 0; py < 24; ++py)
                for (int px = 0; px < 36; ++px) {
                    const bool rim = px < 1 || px > 34 || py < 1 || py > 22;
                    s.SetPixel(bx + px, by + py,
                               rim ? (half ? Argb(255, 236, 200, 110) : Argb(255, 150, 160, 200))
                                   : (half ? Argb(235, 250, 236, 200) : Argb(215, 214, 220, 236)));
                }
            if (k == 10) {
                SaveListLetter(s, bx + 13, by + 5, 10, c);
            } else if (k == 9) {
                SaveListLetter(s, bx + 7, by + 5, 1, c);
                SaveListLetter(s, bx + 19, by + 5, 0, c);
            } else {
                SaveListLetter(s, bx + 13, by + 5, k + 1, c);
            }
        }
        const int fx = half ? 1258 : 1112;
        const uint32_t rim = half ? Argb(255, 236, 200, 110) : Argb(255, 230, 232, 244);
        for (int py = 0; py < 82; ++py)
            for (int px = 0; px < 146; ++px)
                if (px < 2 || px > 143 || py < 2 || py > 79) s.SetPixel(fx + px, 1000 + py, rim);
    }
    // The "もどる" plate, as the heading's in both looks, the highlighted one
    // brighter; and its clean copy.
    for (int copy = 0; copy < 2; ++copy)
        for (int half = 0; half < 2; ++half)
            for (int py = 0; py < 44; ++py)
                for (int px = 0; px < 120; ++px) {
                    const int dx = std::max(0, std::max(10 - px, px - 109)),
                              dy = std::max(0, std::max(10 - py, py - 33));
                    const double r = std::hypot(dx, dy);
                    if (r > 10) continue;
                    const uint32_t fill = half ? Argb(235, 70, 84, 170 + py / 2) : Argb(220, 24, 30, 70 + py / 2);
                    const uint32_t rim = half ? Argb(255, 255, 236, 170) : Argb(255, 236, 200, 110);
                    s.SetPixel(650 + 180 * copy + px, 1000 + 50 * half + py, r > 8 ? rim : fill);
                }
    // The mark of the page shown: the ring two pixels wide round the page
    // button and a pointer under its middle.
    const uint32_t gold = Argb(255, 255, 206, 84);
    for (int py = 0; py < 28; ++py)
        for (int px = 0; px < 40; ++px)
            if (px < 2 || px > 37 || py < 2 || py > 25) s.SetPixel(780 + px, 1000 + py, gold);
    for (int py = 0; py < 9; ++py)
        for (int px = 20 - py - 1; px <= 20 + py; ++px) s.SetPixel(780 + px, 1030 + py, gold);
    for (int py = 0; py < 56; ++py)
        for (int px = 0; px < 300; ++px) {
            const int dx = std::max(0, std::max(12 - px, px - 287)), dy = std::max(0, std::max(12 - py, py - 43));
            const double r = std::hypot(dx, dy);
            if (r <= 12)
                s.SetPixel(1404 + px, 1000 + py, r > 10 ? Argb(255, 236, 200, 110) : Argb(200, 24, 30, 70 + py / 2));
        }
    return true;
}

}  // namespace ziza_demo

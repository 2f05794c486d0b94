// The message window's system pictures, computed: the demo game packs them
// into its Graphic.pak and the tests' game folders hold the same pictures.
//   SYSMSGWND   1280x1755: the window frame of both styles, the button
//               strip, the buttons' looks, the page-wait icons, the backlog
//               bands, panel and scroll track, each where the window reads it
//   SYSSELWND1  600x44 choice frame; SYSSELWND2 600x44 choice highlight
//   SysMsgChar  24x24 8-bit mask: the icon glyph (a star)
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/surface.h"

namespace ziza_demo {

inline uint32_t Argb(int a, int r, int g, int b) {
    auto c = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// Coverage 0..255 of the pixel (x, y) in a rounded rectangle with a soft
// edge of one pixel.
inline int RoundRectCoverage(int x, int y, int left, int top, int right, int bottom, int radius) {
    const double px = x + 0.5, py = y + 0.5;
    const double cx = std::clamp(px, double(left + radius), double(right - radius));
    const double cy = std::clamp(py, double(top + radius), double(bottom - radius));
    const double d = std::hypot(px - cx, py - cy) - radius;
    if (px < left || px > right || py < top || py > bottom) return 0;
    return d <= -1.0 ? 255 : d >= 0.0 ? 0 : int(-d * 255);
}

// A rounded box with a border: fill inside, border colour on its rim.
inline void Box(CGsSurface& s, int left, int top, int right, int bottom, int radius, uint32_t fill, uint32_t border,
                int borderWidth) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const int outer = RoundRectCoverage(x, y, left, top, right, bottom, radius);
            if (!outer) continue;
            const int inner = RoundRectCoverage(x, y, left + borderWidth, top + borderWidth, right - borderWidth,
                                                bottom - borderWidth, std::max(0, radius - borderWidth));
            const uint32_t c = inner ? fill : border;
            const int a = int(((c >> 24) * uint32_t(inner ? inner : outer)) / 255);
            s.SetPixel(x, y, (c & 0xFFFFFF) | uint32_t(a) << 24);
        }
}

// A plain vertical gradient of one hue and alpha.
inline void Gradient(CGsSurface& s, int left, int top, int right, int bottom, uint32_t from, uint32_t to) {
    for (int y = top; y < bottom; ++y) {
        const double t = bottom - top > 1 ? double(y - top) / (bottom - top - 1) : 0.0;
        auto mix = [&](int shift) {
            const int a = int((from >> shift) & 0xFF), b = int((to >> shift) & 0xFF);
            return int(std::lround(a + (b - a) * t));
        };
        const uint32_t c = Argb(mix(24), mix(16), mix(8), mix(0));
        for (int x = left; x < right; ++x) s.SetPixel(x, y, c);
    }
}

// A five-pointed star's coverage in a box (4x4 samples per pixel).
inline int StarCoverage(int x, int y, double cx, double cy, double outer, double inner) {
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const double px = x + (sx + 0.5) / 4 - cx, py = y + (sy + 0.5) / 4 - cy;
            const double angle = std::atan2(py, px) + M_PI / 2;
            const double r = std::hypot(px, py);
            const double sector = std::fmod(angle + 4 * M_PI, 2 * M_PI / 5) / (2 * M_PI / 5);
            const double edge = inner + (outer - inner) * std::fabs(1 - 2 * sector);
            hits += r <= edge;
        }
    return hits * 255 / 16;
}

// One button look: a small rounded box; hover looks are brighter. Without
// `mark` the box is left plain for a word written over it.
inline void ButtonLook(CGsSurface& s, const RECT& r, uint32_t hue, bool hover, bool mark = true) {
    const int k = hover ? 60 : 0;
    const uint32_t fill = Argb(230, int((hue >> 16) & 0xFF) + k, int((hue >> 8) & 0xFF) + k, int(hue & 0xFF) + k);
    Box(s, int(r.left), int(r.top), int(r.right), int(r.bottom), 6, fill, Argb(255, 250, 250, 250), hover ? 2 : 1);
    if (!mark) return;
    // A mark in the middle: a short bar.
    const int cy = int(r.top + r.bottom) / 2, cx = int(r.left + r.right) / 2;
    const int half = std::max(2, int(r.right - r.left) / 5);
    for (int x = cx - half; x < cx + half; ++x)
        for (int y = cy - 1; y <= cy; ++y) s.SetPixel(x, y, Argb(255, 255, 255, 255));
}

// The window's seven buttons in the picture's button rows, left to right:
// quick save, quick load, back to the last choice, backlog, auto, skip and
// the menu.
struct WindowButton {
    int x0, x1;
    uint32_t hue;
};
// The buttons' rows are this high; their words keep this far from the
// plates' left and right edges.
constexpr int kButtonHeight = 20;
constexpr int kButtonWordMargin = 2;
constexpr WindowButton kWindowButtons[] = {{0, 36, 0x3060A0},    {36, 72, 0x3080A0},   {72, 108, 0x608030},
                                           {108, 152, 0x806030}, {152, 206, 0x803060}, {206, 252, 0xA03030},
                                           {252, 308, 0x505050}};

// The window's pictures; without `marks` the buttons are plain boxes for
// the words the demo writes over them.
inline bool DrawMessageWindow(CGsSurface& s, bool marks = true) {
    if (!s.Create(1280, 1755, 32)) return false;
    s.Fill(0, 0, 1280, 1755, 0);
    // Style 0: a band over the whole width under a thin rule.
    Gradient(s, 0, 12, 1280, 220, Argb(210, 252, 248, 240), Argb(240, 238, 230, 216));
    for (int x = 0; x < 1280; ++x)
        for (int y = 12; y < 15; ++y) s.SetPixel(x, y, Argb(255, 150, 110, 80));
    // Style 1: a framed box with rounded corners.
    Box(s, 300, 220 + 24, 1180, 220 + 206, 18, Argb(220, 240, 246, 255), Argb(255, 70, 100, 160), 3);
    // The button strip.
    Gradient(s, 0, 440, 1280, 470, Argb(150, 40, 40, 50), Argb(190, 20, 20, 30));
    // Button looks: normal row y 470-490, hover row 490-510.
    for (const WindowButton& b : kWindowButtons) {
        ButtonLook(s, RECT{b.x0, 470, b.x1, 490}, b.hue, false, marks);
        ButtonLook(s, RECT{b.x0, 490, b.x1, 510}, b.hue, true, marks);
    }
    // Page-wait icons: three stars, large to small.
    const RECT icons[3] = {{308, 470, 330, 495}, {331, 474, 350, 494}, {351, 476, 368, 494}};
    for (const RECT& r : icons) {
        const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
        const double outer = std::min(r.right - r.left, r.bottom - r.top) / 2.0;
        for (int y = int(r.top); y < r.bottom; ++y)
            for (int x = int(r.left); x < r.right; ++x)
                if (int a = StarCoverage(x, y, cx, cy, outer, outer * 0.45)) s.SetPixel(x, y, Argb(a, 230, 120, 40));
    }
    // Backlog voice buttons, arrows, thumb and the ornament (without
    // `marks` the voice buttons and the arrows are plain for their words).
    ButtonLook(s, RECT{550, 470, 690, 522}, 0x406080, false, marks);
    ButtonLook(s, RECT{690, 470, 830, 522}, 0x406080, true, marks);
    const int arrows[4] = {830, 862, 894, 926};
    for (int i = 0; i < 4; ++i) ButtonLook(s, RECT{arrows[i], 470, arrows[i] + 32, 502}, 0x505060, i % 2 == 1, marks);
    ButtonLook(s, RECT{958, 470, 990, 502}, 0x606070, false);
    ButtonLook(s, RECT{990, 470, 1022, 502}, 0x606070, true);
    for (int y = 470; y < 526; ++y)
        for (int x = 1086; x < 1150; ++x)
            if (int a = StarCoverage(x, y, 1118, 498, 27, 12)) s.SetPixel(x, y, Argb(a * 3 / 4, 250, 200, 90));
    // Backlog: top and bottom bands, the panel, the scroll track. The
    // history's text is the window's own (black, with the edge the settings
    // choose), so the bands are a pale veil and the panel is paper like the
    // window's band. The track runs between the two arrows (y 94-680 on
    // the screen; the layer covers the screen's height from y 0).
    Gradient(s, 0, 530, 1280, 775, Argb(200, 246, 242, 234), Argb(0, 246, 242, 234));
    Gradient(s, 0, 775, 1280, 1035, Argb(0, 246, 242, 234), Argb(200, 246, 242, 234));
    Box(s, 0, 1035, 1136, 1679, 20, Argb(236, 252, 248, 240), Argb(255, 150, 110, 80), 2);
    Box(s, 1136 + 14, 1035 + 94, 1181 - 14, 1035 + 680, 8, Argb(120, 150, 120, 90), Argb(200, 150, 110, 80), 1);
    return true;
}

inline bool DrawChoiceFrame(CGsSurface& s) {
    if (!s.Create(600, 44, 32)) return false;
    s.Fill(0, 0, 600, 44, 0);
    Box(s, 0, 0, 600, 44, 12, Argb(220, 245, 245, 250), Argb(255, 70, 100, 160), 2);
    return true;
}

inline bool DrawChoiceHighlight(CGsSurface& s) {
    if (!s.Create(600, 44, 32)) return false;
    s.Fill(0, 0, 600, 44, 0);
    Box(s, 0, 0, 600, 44, 12, Argb(120, 255, 200, 90), Argb(255, 255, 170, 40), 3);
    return true;
}

// 8 bits: coverage (the palette is the grey ramp of a new 8-bit surface).
inline bool DrawIconMask(CGsSurface& s) {
    if (!s.Create(24, 24, 8)) return false;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) s.SetPixel(x, y, uint32_t(StarCoverage(x, y, 12, 12.5, 11.5, 5)));
    return true;
}

}  // namespace ziza_demo

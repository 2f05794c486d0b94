// Mina's face pictures beside her lines in the message window, computed: the
// demo game packs them into its Graphic.pak and the tests draw the same.
//   FACE001  180x180 her face in a round medallion, in the clothes of CH001,
//            smiling; anchor 1 at its place in the window (160, 508), left
//            of the text (which starts at x 360)
//   FACE002  the same in the clothes of CH002, her eyes closed in a laugh
#pragma once

#include <algorithm>
#include <cmath>

#include "demo/graphic/window_pictures.h"

namespace ziza_demo {

constexpr int kFaceSize = 180;
constexpr POINT kFacePlace{160, 508};

// Coverage 0..255 of a pixel in an ellipse, with a soft rim of about a pixel.
inline int FaceEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    const double d = (std::hypot((x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry) - 1.0) * std::min(rx, ry);
    return d <= -1.0 ? 255 : d >= 0.0 ? 0 : int(-d * 255);
}

// Lays a colour with coverage a (0..255) over the pixel, alpha-over.
inline void FaceOver(CGsSurface& s, int x, int y, int a, uint32_t rgb) {
    if (a <= 0) return;
    const uint32_t under = s.GetPixel(x, y, 1);
    const int ua = int(under >> 24);
    const int oa = a + ua * (255 - a) / 255;
    auto mix = [&](int shift) {
        const int u = int((under >> shift) & 0xFF), c = int((rgb >> shift) & 0xFF);
        return (c * a + u * ua * (255 - a) / 255) / oa;
    };
    s.SetPixel(x, y, Argb(oa, mix(16), mix(8), mix(0)));
}

// variant 1: FACE001, 2: FACE002.
inline bool DrawFace(CGsSurface& s, int variant) {
    if (!s.Create(kFaceSize, kFaceSize, 32)) return false;
    s.Fill(0, 0, kFaceSize, kFaceSize, 0);
    const bool second = variant == 2;
    const uint32_t dress = second ? 0x3C82C8u : 0xB43C6Eu;  // as CH001 / CH002
    const uint32_t backdrop = second ? 0xDCEBFAu : 0xFAE6EBu;
    const uint32_t rim = second ? 0x46649Bu : 0x9B4664u;
    const uint32_t skin = 0xFAD7BEu, hair = 0x5A3C2Du, ink = 0x3C2823u, cheek = 0xF5A5A0u;
    const double c = kFaceSize / 2.0;
    for (int y = 0; y < kFaceSize; ++y)
        for (int x = 0; x < kFaceSize; ++x) {
            const int disc = FaceEllipse(x, y, c, c, 82, 82);
            if (!disc) continue;
            const int inner = FaceEllipse(x, y, c, c, 78, 78);
            // The medallion: a rim, a pale backdrop inside.
            FaceOver(s, x, y, disc, rim);
            FaceOver(s, x, y, inner * 235 / 255, backdrop);
            auto inside = [&](int a) { return std::min(a, inner); };
            // Shoulders in her clothes, the neck, the hair behind, the face.
            FaceOver(s, x, y, inside(FaceEllipse(x, y, c, 200, 80, 62)), dress);
            FaceOver(s, x, y, inside(FaceEllipse(x, y, c, 132, 16, 22)), skin);
            FaceOver(s, x, y, inside(FaceEllipse(x, y, c, 78, 56, 60)), hair);
            FaceOver(s, x, y, inside(FaceEllipse(x, y, c, 88, 44, 50)), skin);
            // The fringe over the brow.
            const int fringe = FaceEllipse(x, y, c, 58, 50, 28);
            if (y < 70) FaceOver(s, x, y, inside(fringe), hair);
            // Cheeks, eyes and mouth.
            for (double ex : {c - 18, c + 18}) {
                FaceOver(s, x, y, inside(FaceEllipse(x, y, ex + (ex < c ? -6 : 6), 104, 8, 5)) / 2, cheek);
                if (second) {  // eyes closed in arcs
                    const double dy = y + 0.5 - (89 + 0.05 * (x + 0.5 - ex) * (x + 0.5 - ex));
                    if (std::fabs(x + 0.5 - ex) < 8 && std::fabs(dy) < 1.6)
                        FaceOver(s, x, y, int(255 * (1.6 - std::fabs(dy)) / 1.6), ink);
                } else {
                    FaceOver(s, x, y, inside(FaceEllipse(x, y, ex, 92, 5, 7)), ink);
                    FaceOver(s, x, y, inside(FaceEllipse(x, y, ex + 2, 89, 1.8, 1.8)), 0xFFFFFFu);
                }
            }
            // A smile (FACE002: open in a laugh).
            if (second) {
                const int mouth = FaceEllipse(x, y, c, 110, 10, 8);
                if (y + 0.5 > 110) FaceOver(s, x, y, inside(mouth), 0xB4464Bu);
            } else {
                const double dy = y + 0.5 - (112 - 0.03 * (x + 0.5 - c) * (x + 0.5 - c));
                if (std::fabs(x + 0.5 - c) < 10 && std::fabs(dy) < 1.5)
                    FaceOver(s, x, y, int(255 * (1.5 - std::fabs(dy)) / 1.5), 0xB4464Bu);
            }
        }
    s.SetAnchor1(3, &kFacePlace);
    return true;
}

}  // namespace ziza_demo

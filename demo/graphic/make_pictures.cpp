// Makes the demo game's pictures as PNG files in the folder given as the
// only argument, with the engine's own PNG writer, stored in the forms that
// decode quickest with exactly the same pixels (pictures of at most 256
// colours with a palette and, when translucent, its transparency; other
// opaque pictures as RGB; rows unfiltered or with the "up" filter; see
// Save):
//   BG001    1280x720 background: a sky over a field, opaque
//   CH001    360x600 character: a figure with soft edges on transparent
//            pixels, anchors at its face (1) and its feet (2)
//   CH002    360x600 second character picture (the same figure in other
//            clothes, for the cross-fade), anchor 1 at the screen position
//            of its top-left corner in the middle of the screen (460, 120)
//   RULE001  1280x720 grey rule (8 bits): a diagonal wipe with ripples
//   BG002    1920x720 panorama: an old station platform in the afternoon,
//            wider than the screen (the scene pans across it)
//   BG002M, BG002N  the same platform in the morning and at night
//   TITLE    1280x720 title card: a night sky with stars
//   MOON     360x360 the title card's ringed moon, with craters and a tilted
//            ring, on transparent pixels (it turns as it grows)
//   BIRD     64x32 a bird with spread wings on transparent pixels
//   TITLEMENU 360x320 plates of the title menu's chips, text written at
//            run time: two pairs of a normal and a hover plate (360x64
//            each, rows 0, 64, 128, 192), then two caption strips (360x32,
//            rows 256 and 288), on translucent pixels
//   LEAF     40x28 leaf on transparent pixels (the falling leaves)
//   TITLELINE 560x48 title line: a gold bar with a bright rim and the
//            game's name, on transparent pixels (it glides in above the moon)
//   SYSMSGWND, SYSSELWND1, SYSSELWND2, SysMsgChar: the message window's
//            system pictures (window_pictures.h)
//   SYSWEATHER 480x600 weather sheet: flakes, drops and streaks on
//            transparent pixels, each cell where the particles take it
//   LAMP     240x90 strip of four 60x90 cells: a station lamp glowing
//   BOARD1, BOARD2, BOARD3  240x100 departure board, three states: three,
//            two and one of the trains listed
//   FLOWERS  72x96 a bunch of wildflowers tied with a ribbon, on transparent
//            pixels (Mina picked them on the walk along the tracks)
//   STATIONMENU 360x256 plates of the station's chip choice with their
//            words ("川へ", "駅に残る"): two pairs of a normal and a hover
//            plate (rows 0, 64, 128, 192), as the title menu's
//   SYSMENUBAR 830x576: the in-game menu's items and backgrounds
//            (menu_bar_picture.h)
//   FACE001, FACE002 180x180: Mina's faces beside her lines (face_pictures.h)
//   SYSSAVELIST 1864x1100: the save list's sheet (save_list_picture.h)
//   SYSQUERY 560x312 the yes/no queries' pictures, text written at run
//            time: the panel (560x200 at the top, opaque), then two plates of
//            200x56 in each row, normal (row 200) and hover (row 256), on
//            translucent pixels
//   SYSCONFIG 1280x816: the settings pages' sheet (config_picture.h)
//   SYSCOVER 1280x720 the save and load screens' cover: a dark veil over
//            the frozen scene and its message window
// All pictures are computed, so the same sources always give the same files.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "graphics/blit_tables.h"
#include "graphics/pixel_env.h"
#include "graphics/surface.h"
#include "demo/graphic/config_picture.h"
#include "demo/graphic/face_pictures.h"
#include "demo/graphic/menu_bar_picture.h"
#include "demo/graphic/save_list_picture.h"
#include "demo/graphic/window_pictures.h"
#include "gs/platform_ext.h"

namespace {

using ziza_demo::Argb;

// A 32-bit picture of at most 256 colours (alpha included) as the same
// picture with a palette (its colours in ascending order; their alphas go to
// the transparency chunk): it loads at 32 bits to exactly the same pixels,
// and a quarter of the image data is far quicker to decode. False for any
// other picture.
bool AsPalette(CGsSurface& s, CGsSurface& indexed, size_t* count, std::vector<uint8_t>* alphas) {
    if (s.GetBitCount() != 32) return false;
    std::vector<uint32_t> colours;
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x) {
            const uint32_t p = s.GetPixel(x, y, 1);
            auto at = std::lower_bound(colours.begin(), colours.end(), p);
            if (at != colours.end() && *at == p) continue;
            if (colours.size() == 256) return false;
            colours.insert(at, p);
        }
    if (!indexed.Create(s.GetWidth(), s.GetHeight(), 8)) return false;
    RGBQUAD* table = indexed.GetPalette();
    alphas->clear();
    for (size_t i = 0; i < colours.size(); ++i) {
        table[i] = RGBQUAD{uint8_t(colours[i]), uint8_t(colours[i] >> 8), uint8_t(colours[i] >> 16), 0};
        alphas->push_back(uint8_t(colours[i] >> 24));
    }
    if (std::all_of(alphas->begin(), alphas->end(), [](uint8_t a) { return a == 0xFF; })) alphas->clear();
    *count = colours.size();
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x) {
            const uint32_t p = s.GetPixel(x, y, 1);
            indexed.SetPixel(x, y, uint32_t(std::lower_bound(colours.begin(), colours.end(), p) - colours.begin()));
        }
    POINT first, second;
    s.GetAnchor1(&first);
    s.GetAnchor2(&second);
    indexed.SetAnchor1(s.GetAnchorFlags() & 0x0F, &first);
    indexed.SetAnchor2(s.GetAnchorFlags() & 0xF0, &second);
    return true;
}

bool Opaque(CGsSurface& s) {
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x)
            if (s.GetPixel(x, y, 1) >> 24 != 0xFF) return false;
    return true;
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    PutBe32(out, uint32_t(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBe32(out, uint32_t(crc32(0, &out[start], uInt(out.size() - start))));
}

std::vector<uint8_t> Packed(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
    packed.resize(size);
    return packed;
}

// The image data of w (8 bits: its indexes; 32 bits: RGB when opaque, else
// RGBA), packed at zlib's best level, its rows all unfiltered or all with
// the "up" filter (each byte less the one above). Those two cost the decoder
// least: nothing, or one vector add per row; the writer's adaptive filters
// pick Paeth for the soft gradients, which the decoder must undo pixel after
// pixel. Unfiltered data that packs to less than 1/32 of its size is mostly
// long matches, which inflate fastest as they are (the filtered data packs
// smaller but inflates slower); above that it has many literal bytes, and
// the up filter is taken when it packs smaller (the noisy rule picture
// decodes in two thirds of the time).
std::vector<uint8_t> ImageData(CGsSurface& w, bool opaque) {
    const int samples = w.GetBitCount() == 8 ? 1 : opaque ? 3 : 4;
    std::vector<uint8_t> plain, up;
    std::vector<uint8_t> row, above(size_t(w.GetWidth()) * samples, 0);
    for (int y = 0; y < w.GetHeight(); ++y) {
        row.clear();
        for (int x = 0; x < w.GetWidth(); ++x) {
            const uint32_t p = w.GetPixel(x, y, 1);
            if (samples == 1)
                row.push_back(uint8_t(p));
            else
                row.insert(row.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
            if (samples == 4) row.push_back(uint8_t(p >> 24));
        }
        plain.push_back(0);
        plain.insert(plain.end(), row.begin(), row.end());
        up.push_back(2);
        for (size_t i = 0; i < row.size(); ++i) up.push_back(uint8_t(row[i] - above[i]));
        above = row;
    }
    std::vector<uint8_t> a = Packed(plain), b = Packed(up);
    const bool literal = a.size() * 32 > plain.size();
    return literal && !b.empty() && (a.empty() || b.size() < a.size()) ? b : a;
}

// Stores the file that the engine's writer made from w again with the
// image data of ImageData (an opaque 32-bit picture as RGB), the palette cut
// to its first `colours` entries when that is not 0, and the transparency
// chunk after it when alphas are given; every other chunk stays as written.
bool StoreImageData(const std::string& file, CGsSurface& w, bool opaque, size_t colours,
                    const std::vector<uint8_t>& alphas) {
    std::vector<uint8_t> png;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        uint8_t block[65536];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) png.insert(png.end(), block, block + n);
        std::fclose(f);
    }
    const std::vector<uint8_t> packed = ImageData(w, opaque);
    if (packed.empty()) return false;
    std::vector<uint8_t> out(png.begin(), png.begin() + std::min<size_t>(8, png.size()));
    bool stored = false;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length =
            uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (png.size() - at - 12 < length) return false;
        const char* type = reinterpret_cast<const char*>(&png[at + 4]);
        const std::vector<uint8_t> body(png.begin() + long(at + 8), png.begin() + long(at + 8 + length));
        if (std::memcmp(type, "IHDR", 4) == 0 && w.GetBitCount() == 32 && opaque && length == 13) {
            std::vector<uint8_t> header = body;
            header[9] = 2;  // RGB
            PutChunk(out, "IHDR", header);
        } else if (std::memcmp(type, "IDAT", 4) != 0 && std::memcmp(type, "PLTE", 4) != 0) {
            out.insert(out.end(), png.begin() + long(at), png.begin() + long(at + 12 + length));
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            // The writer's palette has 256 entries: only the colours used.
            const size_t kept = colours ? std::min<size_t>(colours * 3, length) : length;
            PutChunk(out, "PLTE", std::vector<uint8_t>(body.begin(), body.begin() + long(kept)));
            if (!alphas.empty()) PutChunk(out, "tRNS", alphas);
        } else if (!stored) {
            stored = true;
            PutChunk(out, "IDAT", packed);
        }
        at += 12 + length;
    }
    FILE* f = stored ? std::fopen(file.c_str(), "wb") : nullptr;
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

bool Save(CGsSurface& s, const std::string& folder, const char* name) {
    std::string path;
    const std::string file = folder + "/" + name + ".png";
    CGsSurface indexed;
    std::vector<uint8_t> alphas;
    size_t colours = 0;
    const bool palette = AsPalette(s, indexed, &colours, &alphas);
    CGsSurface& written = palette ? indexed : s;
    const bool opaque = !palette && s.GetBitCount() == 32 && Opaque(s);
    if (!GsLinuxPathToEngine(file.c_str(), &path) || !written.SavePng(path.c_str()) ||
        !StoreImageData(file, written, opaque, colours, alphas)) {
        std::fprintf(stderr, "make_pictures: cannot write %s/%s.png\n", folder.c_str(), name);
        return false;
    }
    return true;
}

// A word written onto a picture with the engine's own text drawing (IPA
// Gothic), centred on (cx, cy), `pixels` high. Texts are cp932 (this file is
// compiled as the engine is).
bool Word(CGsSurface& s, int cx, int cy, int pixels, uint32_t colour, const char* text) {
    CGsPixelEnv::GetInstance()->GetScratchSurface(512, 256);
    s.SetFontHeight(-pixels);
    s.SetTextColor(colour);
    s.SetTextAntialias(1);
    RECT extent{};
    if (!s.MeasureText(text, &extent)) {
        std::fprintf(stderr, "make_pictures: cannot measure a word\n");
        return false;
    }
    return s.DrawTextDefault(cx - int(extent.right) / 2, cy - int(extent.bottom) / 2, text, nullptr) != 0;
}

bool Background(const std::string& folder) {
    CGsSurface s;
    if (!s.Create(1280, 720, 32)) return false;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            const int horizon = 460 + int(18 * std::sin(x / 150.0));
            if (y < horizon) {
                const int t = y * 255 / horizon;
                s.SetPixel(x, y, Argb(255, 60 + t / 2, 110 + t / 3, 220 - t / 4));
            } else {
                const int t = (y - horizon) * 255 / (720 - horizon);
                const int stripe = ((x + y * 3) / 40) % 2 ? 12 : 0;
                s.SetPixel(x, y, Argb(255, 70 - t / 5 + stripe, 150 - t / 3 + stripe, 60 - t / 6));
            }
        }
    return Save(s, folder, "BG001");
}

// Coverage 0-255 of a point inside an ellipse with a soft rim.
int Ellipse(double x, double y, double cx, double cy, double rx, double ry) {
    const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
    return d < 0.96 ? 255 : d < 1.0 ? int((1.0 - d) / 0.04 * 255) : 0;
}

// The figure, its body `bodyRadius` wide on each side, in the clothes of `dress`
// (a colour by coverage and row), anchor 1 at `anchor1`, anchor 2 at its feet.
bool Figure(const std::string& folder, const char* name, int bodyRadius, uint32_t (*dress)(int a, int y),
            POINT anchor1) {
    CGsSurface s;
    if (!s.Create(360, 600, 32)) return false;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 360; ++x) {
            const int head = Ellipse(x, y, 180, 100, 70, 80);
            const int body = Ellipse(x, y, 180, 390, bodyRadius, 210);
            if (head >= body && head > 0) {
                s.SetPixel(x, y, Argb(head, 250, 215, 190));
            } else if (body > 0) {
                s.SetPixel(x, y, dress(body, y));
            }
        }
    POINT feet{180, 599};
    s.SetAnchor1(3, &anchor1);
    s.SetAnchor2(0x30, &feet);
    return Save(s, folder, name);
}

bool Character(const std::string& folder) {
    return Figure(
        folder, "CH001", 120, [](int a, int y) { return Argb(a, 200 - y / 6, 60, 90 + y / 8); },
        POINT{180, 100});  // anchor 1 at the face
}

bool SecondCharacter(const std::string& folder) {
    return Figure(
        folder, "CH002", 110, [](int a, int y) { return Argb(a, 40 + y / 10, 120 + y / 8, 200 - y / 6); },
        POINT{460, 120});
}

bool Rule(const std::string& folder) {
    CGsSurface s;
    if (!s.Create(1280, 720, 8)) return false;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            const double t = (x + y * 0.6) / (1280 + 720 * 0.6);
            const double ripple = 0.04 * std::sin(x / 23.0) * std::cos(y / 31.0);
            s.SetPixel(x, y, uint32_t(std::lround(std::fmin(1.0, std::fmax(0.0, t + ripple)) * 255)));
        }
    return Save(s, folder, "RULE001");  // the palette is the grey ramp of a new 8-bit surface
}

// The scene's second background, at the three times of day the story
// tells (its sky, its sun or moon and how light the platform is), and the
// title card.
enum class DayTime { Morning, Afternoon, Night };

bool Station(const std::string& folder, DayTime time, const char* name) {
    CGsSurface s;
    if (!s.Create(1920, 720, 32)) return false;
    const bool night = time == DayTime::Night;
    // The light on everything below the sky: full by day, a dim blue at night.
    auto lit = [night](int r, int g, int b) {
        return night ? Argb(255, r * 2 / 5, g * 2 / 5, b / 2 + 20) : Argb(255, r, g, b);
    };
    // The sun (or the moon) stands low: in the east in the morning, in the
    // west in the afternoon, high at night.
    const double sunX = time == DayTime::Morning ? 320 : time == DayTime::Afternoon ? 1600 : 1180;
    const double sunY = night ? 90 : 150;
    const double sunR = night ? 34 : 60;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1920; ++x) {
            uint32_t c;
            const bool sign = x >= 1400 && x < 1640 && y >= 360 && y < 420;
            if (y < 300 && std::hypot(x - sunX, y - sunY) < sunR) {
                c = night                      ? Argb(255, 236, 232, 210)
                    : time == DayTime::Morning ? Argb(255, 255, 250, 226)
                                               : Argb(255, 255, 236, 180);
            } else if (y < 300) {
                const int t = y * 255 / 300;
                if (time == DayTime::Morning) {  // pale blue, brighter at the horizon
                    c = Argb(255, 150 + t / 3, 190 + t / 7, 235 - t / 10);
                } else if (time == DayTime::Afternoon) {  // warm, toward the low sun
                    c = Argb(255, 250 - t / 6, 190 - t / 5, 120 + t / 4);
                } else {  // a dark night sky with stars
                    const bool star = ((uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u)) % 701u == 0;
                    c = star ? Argb(255, 225, 228, 240) : Argb(255, 12 + t / 12, 18 + t / 10, 48 + t / 6);
                }
            } else if (sign) {  // the station's name board, white on green
                const bool letters = y >= 380 && y < 400 && (x - 1400) % 40 < 26 && x >= 1420 && x < 1620;
                c = letters ? lit(240, 240, 235) : lit(30, 90, 60);
            } else if (y < 330) {  // the roof's edge
                c = lit(90, 70, 60);
            } else if (y < 560) {  // the platform, with pillars
                const bool pillar = (x % 320) < 24;
                const int t = (y - 330) * 255 / 230;
                c = pillar ? lit(110, 90, 80) : lit(200 - t / 4, 180 - t / 4, 150 - t / 4);
            } else {  // the tracks
                const bool rail = (y % 60) < 6;
                const bool sleeper = (x % 80) < 30;
                c = rail ? lit(170, 170, 180) : sleeper ? lit(90, 60, 40) : lit(60, 55, 50);
            }
            s.SetPixel(x, y, c);
        }
    return Save(s, folder, name);
}

bool Stations(const std::string& folder) {
    return Station(folder, DayTime::Morning, "BG002M") && Station(folder, DayTime::Afternoon, "BG002") &&
           Station(folder, DayTime::Night, "BG002N");
}

bool TitleCard(const std::string& folder) {
    CGsSurface s;
    if (!s.Create(1280, 720, 32)) return false;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            const double d = std::hypot(x - 640.0, y - 330.0);
            int r = 10 + y / 24, g = 14 + y / 20, b = 40 + y / 8;
            if (d < 110) {  // a faint glow where the moon rises
                r += 8, g += 8, b += 10;
            } else if (((uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u)) % 1009u == 0) {  // stars
                r = g = b = 230;
            }
            s.SetPixel(x, y, Argb(255, r, g, b));
        }
    return Save(s, folder, "TITLE");
}

// --- the weather sheet and the station's lamp and board ----------------------------

constexpr double kPi = 3.14159265358979323846;

// Lays a colour over a pixel with coverage a (0-255), alpha-over.
void Over(CGsSurface& s, int x, int y, int a, int r, int g, int b) {
    if (x < 0 || y < 0 || x >= s.GetWidth() || y >= s.GetHeight() || a <= 0) return;
    const uint32_t under = s.GetPixel(x, y, 1);
    const int ua = int(under >> 24);
    const int oa = a + ua * (255 - a) / 255;
    if (oa == 0) return;
    auto mix = [&](int shift, int c) {
        const int u = int((under >> shift) & 0xFF);
        return (c * a + u * ua * (255 - a) / 255) / oa;
    };
    s.SetPixel(x, y, Argb(oa, mix(16, r), mix(8, g), mix(0, b)));
}

// A soft round flake filling the cell.
void Flake(CGsSurface& s, const RECT& cell) {
    const double cx = (cell.left + cell.right) / 2.0, cy = (cell.top + cell.bottom) / 2.0;
    const double rx = (cell.right - cell.left) / 2.0, ry = (cell.bottom - cell.top) / 2.0;
    for (int y = cell.top; y < cell.bottom; ++y)
        for (int x = cell.left; x < cell.right; ++x) {
            const double d = std::hypot((x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry);
            if (d < 1.0) Over(s, x, y, int((1.0 - d * d) * 230), 245, 248, 255);
        }
}

// A thin streak through the cell's middle at an angle in degrees (y down),
// brighter at its head.
void Streak(CGsSurface& s, const RECT& cell, double degrees) {
    const double cx = (cell.left + cell.right) / 2.0, cy = (cell.top + cell.bottom) / 2.0;
    const double dx = std::cos(degrees * kPi / 180.0), dy = std::sin(degrees * kPi / 180.0);
    for (int y = cell.top; y < cell.bottom; ++y)
        for (int x = cell.left; x < cell.right; ++x) {
            const double px = x + 0.5 - cx, py = y + 0.5 - cy;
            const double along = px * dx + py * dy, across = std::fabs(px * dy - py * dx);
            if (std::fabs(along) > 26 || across > 1.6) continue;
            const double head = (along + 26) / 52;
            Over(s, x, y, int((1.6 - across) / 1.6 * (60 + 150 * head)), 200, 215, 235);
        }
}

bool WeatherSheet(const std::string& folder) {
    CGsSurface s;
    if (!s.Create(480, 600, 32)) return false;
    s.FillRect(nullptr, 0);
    // The large cells of the falling leaves and petals.
    const RECT large[] = {{0, 0, 94, 102},     {94, 0, 170, 178},   {172, 0, 236, 78}, {242, 7, 344, 89},
                          {249, 97, 345, 187}, {359, 12, 465, 182}, {2, 181, 92, 253}, {106, 185, 236, 260}};
    for (const RECT& cell : large) Flake(s, cell);
    // The small flakes and drops, over the large cells where they meet.
    const RECT small[] = {{0, 80, 8, 88},  {0, 0, 16, 16},  {8, 80, 28, 100}, {0, 32, 48, 80},
                          {40, 0, 72, 32}, {16, 0, 40, 24}, {28, 80, 82, 134}};
    for (const RECT& cell : small) {
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x) s.SetPixel(x, y, 0);
        Flake(s, cell);
    }
    // The 60x60 streaks of 40 directions in four columns, clear first.
    for (int c = 0; c < 40; ++c) {
        const int left = c < 10 ? 202 : c < 20 ? 262 : c < 30 ? 322 : 142;
        const int top = c < 10 ? 60 * c : c < 20 ? 60 * (19 - c) : c < 30 ? 60 * (29 - c) : 60 * (c - 30);
        const RECT cell{left, top, left + 60, top + 60};
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x) s.SetPixel(x, y, 0);
        Streak(s, cell, c * 9 + 4.5);
    }
    // The rain's own directions over them: 90 degrees, and 80, 70, 60 and
    // 45 to either side.
    const struct {
        int left, top;
        double degrees;
    } rain[] = {{202, 540, 90},  {202, 480, 80},  {202, 420, 70},  {202, 360, 60}, {202, 240, 45},
                {262, 480, 100}, {262, 420, 110}, {262, 360, 120}, {262, 240, 135}};
    for (const auto& r : rain) {
        const RECT cell{r.left, r.top, r.left + 60, r.top + 60};
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x) s.SetPixel(x, y, 0);
        Streak(s, cell, r.degrees);
    }
    // The vertical one-pixel streaks of 120, 80 and 60 pixels.
    for (int y = 0; y < 120; ++y) {
        s.SetPixel(140, y, Argb(40 + y * 150 / 120, 210, 220, 240));
        if (y < 60) s.SetPixel(141, y, Argb(40 + y * 150 / 60, 210, 220, 240));
    }
    return Save(s, folder, "SYSWEATHER");
}

// Four cells of a hanging lamp: the same shade and bulb, the glow a little
// wider or narrower in each.
bool Lamp(const std::string& folder) {
    CGsSurface s;
    if (!s.Create(240, 90, 32)) return false;
    s.FillRect(nullptr, 0);
    const double glow[4] = {30, 34, 27, 32};
    for (int cell = 0; cell < 4; ++cell) {
        const int ox = cell * 60;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 60; ++x) {
                const double d = std::hypot(x + 0.5 - 30, y + 0.5 - 48);
                if (d < glow[cell]) Over(s, ox + x, y, int(150 * (1 - d / glow[cell])), 255, 220, 140);
                if (x >= 29 && x < 31 && y < 30) Over(s, ox + x, y, 255, 40, 40, 45);  // the cord
                const bool shade = y >= 30 && y < 42 && std::abs(x - 30) < (y - 30) + 8;
                if (shade) Over(s, ox + x, y, 255, 50, 60, 55);
                if (std::hypot(x + 0.5 - 30, y + 0.5 - 45) < 5) Over(s, ox + x, y, 255, 255, 250, 220);
            }
    }
    return Save(s, folder, "LAMP");
}

// The departure board: a dark panel with the trains' times and places in
// amber rows, a train fewer in each later state.
bool Board(const std::string& folder, const char* name, int state) {
    CGsSurface s;
    if (!s.Create(240, 100, 32)) return false;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 240; ++x) {
            const bool frame = x < 4 || x >= 236 || y < 4 || y >= 96;
            s.SetPixel(x, y, frame ? Argb(255, 70, 70, 75) : Argb(255, 20, 22, 28));
        }
    const char* const rows[3] = {"10:12　川辺ゆき", "10:40　山の上ゆき", "11:05　みなとゆき"};
    for (int row = 0; row < 3 - state; ++row)
        if (!Word(s, 120, 22 + row * 28, 17, 0xFFFAAA28, rows[row])) return false;
    return Save(s, folder, name);
}

// The bunch of wildflowers: green stems gathered under a red ribbon, seven
// round blossoms with a golden middle over them, soft edges in alpha.
bool Flowers(const std::string& folder) {
    CGsSurface s;
    if (!s.Create(72, 96, 32)) return false;
    s.FillRect(nullptr, 0);
    const struct {
        double x, y, r;
        int red, green, blue;
    } blossoms[] = {{36, 16, 9, 250, 250, 245}, {20, 24, 8, 250, 210, 60},  {52, 22, 8, 170, 120, 220},
                    {28, 38, 8, 170, 120, 220}, {46, 36, 8, 250, 250, 245}, {12, 40, 7, 250, 210, 60},
                    {60, 40, 7, 250, 250, 245}};
    // The stems, from each blossom down to the knot at (36, 70), then
    // together to the cut ends.
    for (const auto& b : blossoms)
        for (double t = 0; t <= 1.0; t += 0.005) {
            const double x = b.x + (36 - b.x) * t, y = b.y + (70 - b.y) * t;
            for (int dx = -1; dx <= 1; ++dx) Over(s, int(x) + dx, int(y), dx ? 120 : 255, 70, 140, 60);
        }
    for (int y = 70; y < 94; ++y)
        for (int x = 30; x < 42; ++x) Over(s, x, y, (x + y) % 3 ? 255 : 200, 60, 125 + (x % 3) * 10, 55);
    for (int y = 66; y < 74; ++y)  // the ribbon
        for (int x = 28; x < 44; ++x) Over(s, x, y, 255, 210, 50, 60);
    for (const auto& b : blossoms)
        for (int y = int(b.y - b.r) - 1; y <= int(b.y + b.r) + 1; ++y)
            for (int x = int(b.x - b.r) - 1; x <= int(b.x + b.r) + 1; ++x) {
                const double d = std::hypot(x + 0.5 - b.x, y + 0.5 - b.y) / b.r;
                if (d >= 1.0) continue;
                const int a = d < 0.85 ? 255 : int((1.0 - d) / 0.15 * 255);
                if (d < 0.3)
                    Over(s, x, y, a, 240, 170, 30);
                else
                    Over(s, x, y, a, b.red, b.green, b.blue);
            }
    return Save(s, folder, "FLOWERS");
}

bool StationThings(const std::string& folder) {
    return WeatherSheet(folder) && Lamp(folder) && Board(folder, "BOARD1", 0) && Board(folder, "BOARD2", 1) &&
           Board(folder, "BOARD3", 2) && Flowers(folder);
}

// The ringed moon: a disc with darker craters and a ring tilted by 20
// degrees, passing behind the disc in its upper half; soft edges in alpha.
bool Moon(const std::string& folder) {
    CGsSurface s;
    if (!s.Create(360, 360, 32)) return false;
    const double tilt = 20.0 * 3.14159265358979 / 180.0;
    const double craters[][3] = {{140, 140, 22}, {215, 170, 14}, {175, 225, 30}, {120, 205, 10}, {230, 120, 9}};
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 360; ++x) {
            const int disc = Ellipse(x, y, 180, 180, 110, 110);
            // The ring in the moon's own tilted frame.
            const double u = (x - 180) * std::cos(tilt) + (y - 180) * std::sin(tilt);
            const double v = -(x - 180) * std::sin(tilt) + (y - 180) * std::cos(tilt);
            const double d = std::hypot(u / 172.0, v / 46.0);
            const int ring = d > 0.86 && d < 1.0 ? int(255 * std::fmin(1.0, std::fmin(d - 0.86, 1.0 - d) / 0.03)) : 0;
            const bool ringInFront = v > 0 || disc == 0;
            if (ring > 0 && ringInFront) {
                s.SetPixel(x, y, Argb(ring > disc ? ring : disc, 210, 185, 120));
            } else if (disc > 0) {
                int shade = 0;
                for (const auto& c : craters)
                    if (std::hypot(x - c[0], y - c[1]) < c[2]) shade = 40;
                const int lit = int(20 * (x - y) / 220.0);  // lit from the upper right
                s.SetPixel(x, y, Argb(disc, 238 - shade + lit, 234 - shade + lit, 206 - shade + lit));
            }
        }
    return Save(s, folder, "MOON");
}

// A small dark bird: two wings from its body, a little soft at the edges.
bool Bird(const std::string& folder) {
    CGsSurface s;
    if (!s.Create(64, 32, 32)) return false;
    auto segment = [](double x, double y, double ax, double ay, double bx, double by) {
        const double dx = bx - ax, dy = by - ay;
        const double t = std::fmax(0.0, std::fmin(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)));
        return std::hypot(x - ax - t * dx, y - ay - t * dy);
    };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const double d = std::fmin(std::fmin(segment(x, y, 32, 20, 16, 8), segment(x, y, 16, 8, 3, 12)),
                                       std::fmin(segment(x, y, 32, 20, 48, 8), segment(x, y, 48, 8, 61, 12)));
            const double body = std::hypot((x - 32) / 5.0, (y - 20) / 3.0);
            const double edge = std::fmin(d - 1.5, (body - 1.0) * 3.0);
            if (edge < 1.0) s.SetPixel(x, y, Argb(int(255 * std::fmin(1.0, 1.0 - edge)), 40, 40, 55));
        }
    return Save(s, folder, "BIRD");
}

// A plate of the title menu at row `top`: a rounded translucent panel with
// a border, lighter and gold-rimmed for the hover look.
void MenuPlate(CGsSurface& s, int top, bool hover) {
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 360; ++x) {
            const int dx = std::max(0, std::max(12 - x, x - 347)), dy = std::max(0, std::max(12 - y, y - 51));
            const double r = std::hypot(dx, dy);
            uint32_t c = 0;
            if (r <= 12) {
                const bool rim = r > 10 || (dx == 0 && dy == 0 && (x < 2 || x > 357 || y < 2 || y > 61));
                if (rim)
                    c = hover ? Argb(255, 240, 214, 130) : Argb(255, 150, 160, 200);
                else
                    c = hover ? Argb(215, 70 + y / 2, 78 + y / 2, 140) : Argb(170, 18, 26, 64 + y / 2);
            }
            s.SetPixel(x, top + y, c);
        }
}

// A caption strip at row `top`: dark in the middle, fading out to the ends.
void CaptionStrip(CGsSurface& s, int top) {
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 360; ++x) {
            const double edge = std::min(x, 359 - x) / 60.0;
            const int a = int(150 * std::min(1.0, edge));
            s.SetPixel(x, top + y, Argb(a, 0, 0, 0));
        }
}

bool TitleMenu(const std::string& folder) {
    CGsSurface s;
    if (!s.Create(360, 320, 32)) return false;
    MenuPlate(s, 0, false);
    MenuPlate(s, 64, true);
    MenuPlate(s, 128, false);
    MenuPlate(s, 192, true);
    CaptionStrip(s, 256);
    CaptionStrip(s, 288);
    return Save(s, folder, "TITLEMENU");
}

// The window's buttons' words, in the order of ziza_demo::kWindowButtons:
// the first two are the quick save and the quick load (in half-width kana,
// which fit their narrow plates at a legible size).
const char* const kButtonWords[] = {"Qｾｰﾌﾞ", "Qﾛｰﾄﾞ", "戻る", "ログ", "オート", "スキップ", "メニュー"};

// A button's word centred on its plate (left to right, one look's row
// from `top`), at the largest size up to 12 pixels whose extent stays
// inside the plate's rim.
bool PlateWord(CGsSurface& s, int left, int right, int top, uint32_t colour, const char* text) {
    CGsPixelEnv::GetInstance()->GetScratchSurface(512, 256);
    for (int pixels = 12; pixels >= 8; --pixels) {
        s.SetFontHeight(-pixels);
        RECT extent{};
        if (!s.MeasureText(text, &extent)) return false;
        if (extent.right <= right - left - ziza_demo::kButtonWordMargin * 2 &&
            extent.bottom <= ziza_demo::kButtonHeight - 2)
            return Word(s, (left + right) / 2, top + ziza_demo::kButtonHeight / 2, pixels, colour, text);
    }
    std::fprintf(stderr, "make_pictures: a button's word does not fit its plate\n");
    return false;
}

// The message window's pictures: the tests' game folders hold them with
// marks on the buttons, the demo with the buttons' words and the backlog's
// voice button and arrows with theirs.
bool WindowPictures(const std::string& folder) {
    CGsSurface frame, choice, highlight, icon;
    if (!ziza_demo::DrawMessageWindow(frame, false)) return false;
    int i = 0;
    for (const ziza_demo::WindowButton& b : ziza_demo::kWindowButtons) {
        const char* word = kButtonWords[i++];
        if (!PlateWord(frame, b.x0, b.x1, 470, 0xFFFFFFFF, word) ||
            !PlateWord(frame, b.x0, b.x1, 490, 0xFFFFFFFF, word))
            return false;
    }
    // The backlog's voice button (normal at x 550, hover at 690, 140 x 52)
    // and its arrows (32 x 32 from x 830: older page normal, hover, newer
    // page normal, hover).
    const std::pair<int, const char*> backlog[] = {{620, "ボイス"}, {760, "ボイス"}};
    for (const auto& [cx, word] : backlog)
        if (!Word(frame, cx, 496, 18, 0xFFFFFFFF, word)) return false;
    const std::pair<int, const char*> arrows[] = {{846, "▲"}, {878, "▲"}, {910, "▼"}, {942, "▼"}};
    for (const auto& [cx, word] : arrows)
        if (!Word(frame, cx, 486, 14, 0xFFFFFFFF, word)) return false;
    return Save(frame, folder, "SYSMSGWND") && ziza_demo::DrawChoiceFrame(choice) &&
           Save(choice, folder, "SYSSELWND1") && ziza_demo::DrawChoiceHighlight(highlight) &&
           Save(highlight, folder, "SYSSELWND2") && ziza_demo::DrawIconMask(icon) && Save(icon, folder, "SysMsgChar");
}

// The in-game menu's picture: its items' words written after their marks,
// the plates narrow enough for the whole cascade to stay in its block and
// on the screen (the tests' game folders hold the wide plates with dashes).
bool MenuBarPicture(const std::string& folder) {
    CGsSurface bar;
    if (!ziza_demo::DrawMenuBar(bar, false, 134)) return false;
    const char* const words[5] = {"セーブ", "ロード", "設定", "タイトル", "終了"};
    const uint32_t colours[4] = {0xFFFAFAFA, 0xFFFFFFFF, 0xFFE6E6E6, 0xFF969696};
    for (int row = 0; row < 5; ++row)
        for (int look = 0; look < 4; ++look) {
            const int shift = look == 2 ? 1 : 0;
            if (!Word(bar, look * 170 + 88 + shift, 234 + row * 40 + 20 + shift, 16, colours[look], words[row]))
                return false;
        }
    return Save(bar, folder, "SYSMENUBAR");
}

// A leaf: a pointed ellipse with a darker middle vein.
bool Leaf(const std::string& folder) {
    CGsSurface s;
    if (!s.Create(40, 28, 32)) return false;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 40; ++x) {
            const double u = (x - 20.0) / 19.0, v = (y - 14.0) / 12.0;
            const double width = 1.0 - u * u;  // pointed at both ends
            const double d = width > 0 ? std::fabs(v) / width : 2.0;
            const int a = d < 0.9 ? 255 : d < 1.0 ? int((1.0 - d) / 0.1 * 255) : 0;
            const bool vein = std::fabs(v) < 0.08 && width > 0.05;
            s.SetPixel(x, y, a ? Argb(a, vein ? 120 : 200 - x, vein ? 80 : 120 + y, 30) : 0);
        }
    return Save(s, folder, "LEAF");
}

// The title line: a gold bar that fades out toward its ends.
bool TitleLine(const std::string& folder) {
    CGsSurface s;
    if (!s.Create(560, 48, 32)) return false;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 560; ++x) {
            const double edge = std::min(x, 559 - x) / 80.0;
            const double fade = edge < 1.0 ? edge : 1.0;
            const int dy = std::abs(y - 24);
            const int a = dy < 14 ? int(255 * fade) : dy < 18 ? int((18 - dy) * 60 * fade) : 0;
            const bool rim = dy == 12 || dy == 13;
            s.SetPixel(x, y, a ? Argb(a, rim ? 255 : 220, rim ? 240 : 180, rim ? 200 : 90) : 0);
        }
    // The game's name on it.
    return Word(s, 280, 24, 28, 0xFF1C2050, "ミナと古い駅") && Save(s, folder, "TITLELINE");
}

// Text drawn at (x, y) as the script's slot text draws it: the font at
// `points`, one character after the other.
bool PlateText(CGsSurface& s, int x, int y, int points, uint32_t colour, const char* text) {
    CGsPixelEnv::GetInstance()->GetScratchSurface(512, 256);
    s.SetFontSize(points);
    s.SetTextColor(colour);
    s.SetTextAntialias(1);
    while (*text) {
        const unsigned char lead = static_cast<unsigned char>(*text);
        const int n = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && text[1] ? 2 : 1;
        const char one[3] = {text[0], n == 2 ? text[1] : '\0', '\0'};
        SIZE drawn{0, 0};
        if (!s.DrawTextDefault(x, y, one, &drawn)) return false;
        x += drawn.cx;
        text += n;
    }
    return true;
}

// The plates of the station's choice, their words on them: a saved game
// keeps a slot's picture by its name, so words written onto the slot at
// run time would be gone after a load.
bool StationMenu(const std::string& folder) {
    CGsSurface s;
    if (!s.Create(360, 256, 32)) return false;
    MenuPlate(s, 0, false);
    MenuPlate(s, 64, true);
    MenuPlate(s, 128, false);
    MenuPlate(s, 192, true);
    return PlateText(s, 152, 16, 28, 0xFFFFFFFF, "川へ") && PlateText(s, 152, 80, 28, 0xFFFFF0C0, "川へ") &&
           PlateText(s, 124, 144, 28, 0xFFFFFFFF, "駅に残る") && PlateText(s, 124, 208, 28, 0xFFFFF0C0, "駅に残る") &&
           Save(s, folder, "STATIONMENU");
}

bool Faces(const std::string& folder) {
    CGsSurface first, second;
    return ziza_demo::DrawFace(first, 1) && Save(first, folder, "FACE001") && ziza_demo::DrawFace(second, 2) &&
           Save(second, folder, "FACE002");
}

// The save list's sheet.
bool SaveListPicture(const std::string& folder) {
    CGsSurface sheet;
    return ziza_demo::DrawSaveListSheet(sheet) && Save(sheet, folder, "SYSSAVELIST");
}

// A rounded box of the queries' sheet at (left, top): a fill that darkens
// downward (translucent unless `opaque`), with a rim, lighter and
// gold-rimmed for `bright`.
void QueryBox(CGsSurface& s, int left, int top, int width, int height, int radius, bool bright, bool opaque = false) {
    ziza_demo::RoundedBox(s, left, top, width, height, radius, [&](int y, bool rim) {
        const int shade = y * 40 / height;
        if (rim) return bright ? Argb(255, 240, 214, 130) : Argb(255, 150, 160, 200);
        return bright ? Argb(225, 80 + shade, 88 + shade, 150) : Argb(opaque ? 255 : 235, 16, 22, 56 + shade);
    });
}

// The yes/no queries' panel and plates.
bool QueryPictures(const std::string& folder) {
    CGsSurface s;
    if (!s.Create(560, 312, 32)) return false;
    s.FillRect(nullptr, 0);                        // the boxes' corners stay clear
    QueryBox(s, 0, 0, 560, 200, 18, false, true);  // the panel hides what lies behind the question
    for (int column = 0; column < 2; ++column) {
        QueryBox(s, column * 200, 200, 200, 56, 12, false);
        QueryBox(s, column * 200, 256, 200, 56, 12, true);
    }
    return Save(s, folder, "SYSQUERY");
}

// The save and load screens' cover: dark blue, nearly opaque, a little
// lighter at the top.
bool Cover(const std::string& folder) {
    CGsSurface s;
    if (!s.Create(1280, 720, 32)) return false;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) s.SetPixel(x, y, Argb(250, 22 - y / 48, 28 - y / 48, 62 - y / 36));
    return Save(s, folder, "SYSCOVER");
}

}  // namespace

// Under the sanitizer build's leak checker: fontconfig keeps a block of its
// configuration unfreed once the words' face was looked up (the library's
// own, not the generator's).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    GsBuildTables();  // the blits of the words
    CGsSurface config;
    if (!ziza_demo::DrawConfigSheet(config) || !Save(config, folder, "SYSCONFIG")) return 1;
    return Background(folder) && Character(folder) && SecondCharacter(folder) && Rule(folder) && Stations(folder) &&
                   TitleCard(folder) && Moon(folder) && Bird(folder) && TitleMenu(folder) && WindowPictures(folder) &&
                   StationThings(folder) && MenuBarPicture(folder) && Leaf(folder) && TitleLine(folder) &&
                   StationMenu(folder) && Faces(folder) && SaveListPicture(folder) && QueryPictures(folder) &&
                   Cover(folder)
               ? 0
               : 1;
}

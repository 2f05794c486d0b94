// The demo game's Graphic.pak (made by the build's `demo` target in the
// program folder): its pictures load as the game will load them, and are
// stored in the forms that decode quickest.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "data/memory_stream.h"
#include "demo/graphic/window_pictures.h"
#include "data/pack_file.h"
#include "graphics/image_io.h"
#include "graphics/surface.h"
#include "gs/platform_ext.h"

TEST(DemoPictures, GraphicPakHoldsTheBackgroundCharactersAndRule) {
    const std::string bin = ZIZA_BIN_DIR;
    ASSERT_TRUE(std::filesystem::exists(bin + "/Graphic.pak")) << "build the demo target";
    std::string folder;
    ASSERT_TRUE(GsLinuxPathToEngine(bin.c_str(), &folder));
    CGsPackFile pack;
    ASSERT_EQ(pack.Open("Graphic.pak", folder.c_str()), 1);
    EXPECT_TRUE(pack.GetHeader().flags & GS_PACK_SCRAMBLED_ENTRIES);

    CGsSurface bg;
    ASSERT_EQ(bg.LoadPngFromPack("BG001", &pack, 0), 1);
    EXPECT_EQ(bg.GetWidth(), 1280);
    EXPECT_EQ(bg.GetHeight(), 720);
    EXPECT_EQ(bg.GetPixel(640, 360, 1) >> 24, 0xFFu);

    CGsSurface ch;
    ASSERT_EQ(ch.LoadPngFromPack("CH001", &pack, 0), 1);
    EXPECT_EQ(ch.GetAnchorFlags(), 0x33u);
    POINT face, feet;
    ch.GetAnchor1(&face);
    ch.GetAnchor2(&feet);
    EXPECT_EQ(face.y, 100);
    EXPECT_EQ(feet.y, ch.GetHeight() - 1);
    EXPECT_EQ(ch.GetPixel(0, 0, 1) >> 24, 0u);               // transparent corner
    EXPECT_EQ(ch.GetPixel(face.x, face.y, 1) >> 24, 0xFFu);  // opaque face

    // The second character picture stands where its anchor says, mid-screen.
    CGsSurface ch2;
    ASSERT_EQ(ch2.LoadPngFromPack("CH002", &pack, 0), 1);
    EXPECT_EQ(ch2.GetWidth(), ch.GetWidth());
    POINT place;
    ch2.GetAnchor1(&place);
    EXPECT_EQ(place.x + ch2.GetWidth() / 2, 640);
    EXPECT_EQ(ch2.GetPixel(180, 300, 1) >> 24, 0xFFu);

    // The station is a panorama wider than the screen; the moon and the
    // bird stand on transparent pixels.
    CGsSurface station, moon, bird;
    ASSERT_EQ(station.LoadPngFromPack("BG002", &pack, 0), 1);
    EXPECT_EQ(station.GetWidth(), 1920);
    EXPECT_EQ(station.GetHeight(), 720);
    ASSERT_EQ(moon.LoadPngFromPack("MOON", &pack, 0), 1);
    EXPECT_EQ(moon.GetPixel(0, 0, 1) >> 24, 0u);
    EXPECT_EQ(moon.GetPixel(moon.GetWidth() / 2, moon.GetHeight() / 2, 1) >> 24, 0xFFu);
    ASSERT_EQ(bird.LoadPngFromPack("BIRD", &pack, 0), 1);
    EXPECT_EQ(bird.GetPixel(0, 0, 1) >> 24, 0u);

    CGsSurface rule;
    ASSERT_EQ(rule.LoadPngFromPack("RULE001", &pack, 8), 1);
    EXPECT_EQ(rule.GetBitCount(), 8);
    EXPECT_EQ(rule.GetWidth(), 1280);
    EXPECT_LT(rule.GetPixel(0, 0, 0), 20u);
    EXPECT_GT(rule.GetPixel(1279, 719, 0), 235u);
    EXPECT_EQ(rule.GetPalette()[128].rgbRed, 128);  // a grey ramp

    // Mina's faces stand left of the window's text (x 360), inside the
    // window (y 500 to 720), opaque in the middle, clear at the corners.
    for (const char* name : {"FACE001", "FACE002"}) {
        SCOPED_TRACE(name);
        CGsSurface face;
        ASSERT_EQ(face.LoadPngFromPack(name, &pack, 0), 1);
        POINT at;
        face.GetAnchor1(&at);
        EXPECT_LE(at.x + face.GetWidth(), 360);
        EXPECT_GE(at.y, 500);
        EXPECT_LE(at.y + face.GetHeight(), 720);
        EXPECT_EQ(face.GetPixel(0, 0, 1) >> 24, 0u);
        EXPECT_EQ(face.GetPixel(face.GetWidth() / 2, face.GetHeight() / 2, 1) >> 24, 0xFFu);
    }
}

// Every picture of the pack is of a kind the direct decoder takes (so the
// game never falls back to libpng's slower rows), and it gives libpng's very
// pixels and anchors for each.
TEST(DemoPictures, EveryPictureDecodesDirectlyToLibpngsPixels) {
    const std::string bin = ZIZA_BIN_DIR;
    std::string folder;
    ASSERT_TRUE(GsLinuxPathToEngine(bin.c_str(), &folder));
    CGsPackFile pack;
    ASSERT_EQ(pack.Open("Graphic.pak", folder.c_str()), 1);
    ASSERT_GT(pack.GetEntryCount(), 20);
    for (int i = 0; i < pack.GetEntryCount(); ++i) {
        const std::string name(pack.GetEntry(i).name, strnlen(pack.GetEntry(i).name, 64));
        SCOPED_TRACE(name);
        ASSERT_EQ(pack.FindEntry(name.c_str()), 1);
        std::vector<uint8_t> bytes(pack.GetEntry(i).size);
        ASSERT_EQ(pack.ReadEntry(bytes.data(), int(bytes.size())), 1);
        CGsPackFile::ScrambleEntryData(bytes.data(), bytes.size(), CGsPackFile::HashEntryName(name.c_str()));
        CGsSurface direct, reference;
        ASSERT_EQ(GsDecodePngDirect(direct.Buffer(), bytes.data(), bytes.size(), 32), 1);
        CGsMemoryStream stream;
        stream.SetData(bytes.data(), int(bytes.size()));
        ASSERT_EQ(GsLoadPng(reference.Buffer(), &stream, 32), 1);
        const CGsPixelBuffer& a = *direct.Buffer();
        const CGsPixelBuffer& b = *reference.Buffer();
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        EXPECT_EQ(std::memcmp(a.bits, b.bits, size_t(a.pitch) * size_t(a.height)), 0);
        EXPECT_EQ(a.header.anchorFlags, b.header.anchorFlags);
        EXPECT_EQ(a.header.anchor1X, b.header.anchor1X);
        EXPECT_EQ(a.header.anchor2Y, b.header.anchor2Y);
    }
}

namespace {

struct StoredForm {
    int colorType = -1;
    std::vector<uint8_t> filters;  // each row's filter type
};

// The colour type and the rows' filter types of a PNG file.
StoredForm ReadForm(const std::vector<uint8_t>& png) {
    StoredForm form;
    auto be32 = [&](size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    };
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> stream;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = be32(at);
        if (png.size() - at - 12 < length) return {};
        if (std::memcmp(&png[at + 4], "IHDR", 4) == 0) {
            width = be32(at + 8);
            height = be32(at + 12);
            form.colorType = png[at + 17];
        } else if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) {
            stream.insert(stream.end(), png.begin() + long(at + 8), png.begin() + long(at + 8 + length));
        }
        at += 12 + length;
    }
    const size_t channels = form.colorType == 6 ? 4 : form.colorType == 2 ? 3 : form.colorType == 4 ? 2 : 1;
    const size_t stride = width * channels + 1;
    std::vector<uint8_t> raw(stride * height);
    uLongf size = uLongf(raw.size());
    if (uncompress(raw.data(), &size, stream.data(), uLong(stream.size())) != Z_OK || size != raw.size()) return {};
    for (uint32_t y = 0; y < height; ++y) form.filters.push_back(raw[y * stride]);
    return form;
}

}  // namespace

// The demo's pictures are stored in the forms the decoder takes quickest,
// which keep the scene starts within a frame: a picture of at most 256
// colours (alpha included) with a palette, any other opaque one as RGB
// (three bytes a pixel to inflate, not four), and every row unfiltered or
// with the "up" filter (no filter that must be undone pixel after pixel).
TEST(DemoPictures, EveryPictureIsStoredInItsQuickestForm) {
    const std::string bin = ZIZA_BIN_DIR;
    std::string folder;
    ASSERT_TRUE(GsLinuxPathToEngine(bin.c_str(), &folder));
    CGsPackFile pack;
    ASSERT_EQ(pack.Open("Graphic.pak", folder.c_str()), 1);
    for (int i = 0; i < pack.GetEntryCount(); ++i) {
        const std::string name(pack.GetEntry(i).name, strnlen(pack.GetEntry(i).name, 64));
        SCOPED_TRACE(name);
        ASSERT_EQ(pack.FindEntry(name.c_str()), 1);
        std::vector<uint8_t> bytes(pack.GetEntry(i).size);
        ASSERT_EQ(pack.ReadEntry(bytes.data(), int(bytes.size())), 1);
        CGsPackFile::ScrambleEntryData(bytes.data(), bytes.size(), CGsPackFile::HashEntryName(name.c_str()));
        CGsSurface picture;
        ASSERT_EQ(GsDecodePngDirect(picture.Buffer(), bytes.data(), bytes.size(), 32), 1);
        std::set<uint32_t> colours;
        bool opaque = true;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x) {
                const uint32_t p = picture.GetPixel(x, y, 1);
                if (colours.size() <= 256) colours.insert(p);
                opaque = opaque && p >> 24 == 0xFF;
            }
        const StoredForm form = ReadForm(bytes);
        const int wanted = colours.size() <= 256 ? 3 : opaque ? 2 : 6;
        EXPECT_EQ(form.colorType, wanted) << colours.size() << " colours, " << (opaque ? "opaque" : "translucent");
        ASSERT_EQ(form.filters.size(), size_t(picture.GetHeight()));
        for (size_t y = 0; y < form.filters.size(); ++y)
            ASSERT_TRUE(form.filters[y] == 0 || form.filters[y] == 2)
                << "row " << y << " filter " << int(form.filters[y]);
    }
}

// The window's buttons carry their words inside their plates, each look's
// word within the plate's rim and tall enough to read: the window's
// picture differs from the one without words only there. The first two
// buttons are the quick save and quick load, and say so ("Q").
TEST(DemoPictures, TheWindowButtonsWordsStayInsideTheirPlates) {
    const std::string bin = ZIZA_BIN_DIR;
    std::string folder;
    ASSERT_TRUE(GsLinuxPathToEngine(bin.c_str(), &folder));
    CGsPackFile pack;
    ASSERT_EQ(pack.Open("Graphic.pak", folder.c_str()), 1);
    CGsSurface stored, plain;
    ASSERT_EQ(stored.LoadPngFromPack("SYSMSGWND", &pack, 0), 1);
    ASSERT_TRUE(ziza_demo::DrawMessageWindow(plain, false));
    ASSERT_EQ(stored.GetWidth(), plain.GetWidth());
    const int rows[2] = {470, 490};
    for (const ziza_demo::WindowButton& b : ziza_demo::kWindowButtons)
        for (int top : rows) {
            SCOPED_TRACE(testing::Message() << "button at " << b.x0 << " row " << top);
            // Every difference of the button strip's rows in this plate's
            // columns (and a neighbour's rim on each side) lies in the word's
            // box inside the rim.
            int left = 9999, right = -1, upper = 9999, lower = -1;
            for (int y = top - 2; y < top + ziza_demo::kButtonHeight + 2; ++y)
                for (int x = std::max(0, b.x0 - 2); x < b.x1 + 2; ++x)
                    if (stored.GetPixel(x, y, 1) != plain.GetPixel(x, y, 1)) {
                        const bool inside =
                            x >= b.x0 + 1 && x < b.x1 - 1 && y >= top + 1 && y < top + ziza_demo::kButtonHeight - 1;
                        ASSERT_TRUE(inside) << "a word's pixel at " << x << "," << y;
                        left = std::min(left, x), right = std::max(right, x);
                        upper = std::min(upper, y), lower = std::max(lower, y);
                    }
            ASSERT_GE(right, 0) << "no word";
            EXPECT_GE(lower - upper + 1, 9);  // a legible height
        }
    // The quick save's and quick load's words begin with a Latin "Q": their
    // ink starts in the left quarter of the plate, where a word centred on
    // a 36-pixel plate in full-width kana would not.
    for (int i = 0; i < 2; ++i) {
        const ziza_demo::WindowButton& b = ziza_demo::kWindowButtons[i];
        int first = 9999;
        for (int y = 471; y < 489; ++y)
            for (int x = b.x0; x < b.x1; ++x)
                if (stored.GetPixel(x, y, 1) != plain.GetPixel(x, y, 1)) first = std::min(first, x);
        EXPECT_LE(first - b.x0, 4);
    }
}

// The questions' panel (the top 560 x 200 of SYSQUERY) is opaque inside its
// rounded corners: the screen behind a question (slot numbers, plates, the
// title's moon) does not show through it.
TEST(DemoPictures, TheQuestionsPanelHidesWhatLiesBehindIt) {
    const std::string bin = ZIZA_BIN_DIR;
    std::string folder;
    ASSERT_TRUE(GsLinuxPathToEngine(bin.c_str(), &folder));
    CGsPackFile pack;
    ASSERT_EQ(pack.Open("Graphic.pak", folder.c_str()), 1);
    CGsSurface query;
    ASSERT_EQ(query.LoadPngFromPack("SYSQUERY", &pack, 0), 1);
    int seeThrough = 0;
    for (int y = 20; y < 180; ++y)
        for (int x = 20; x < 540; ++x) seeThrough += (query.GetPixel(x, y, 1) >> 24) != 0xFFu;
    EXPECT_EQ(seeThrough, 0);
}

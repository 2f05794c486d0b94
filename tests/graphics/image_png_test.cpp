// PNG reading and writing: colour types and depths, interlace, the "agLx"
// anchor chunk, damaged files, 8-bit loads, round trips and pack entries.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/memory_stream.h"
#include "data/pack_builder.h"
#include "data/pack_file.h"
#include "data/temp_folder.h"
#include "graphics/image_io.h"
#include "graphics/surface.h"
#include "graphics/png_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Decodes PNG bytes into a surface through the stream reader.
int Load(CGsSurface& s, const Bytes& png, int depth) {
    // The tests read a result of 1 as loaded and 0 as refused. The depth goes through unchanged,
    // so each test picks what it asks of the reader.
    CGsMemoryStream m;
    m.SetData(png.data(), int(png.size()));
    return GsLoadPng(s.Buffer(), &m, depth);
}

// Values come out row by row, so pixel (x, y) sits at y * width + x. The list doesn't carry the
// width: 3 by 2 and 2 by 3 surfaces can give equal lists, so check the size separately where it
// matters. For 8-bit surfaces the values are palette indices, not colours.
std::vector<uint32_t> Pixels(CGsSurface& s) {
    std::vector<uint32_t> out;
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x) out.push_back(s.GetPixel(x, y, 1));
    return out;
}

// Only indices 0 to 2 exist, so rows of palette images must stay in that range. Entries 0 and 2
// differ just in red and blue, which makes a swap of those channels show up.
const std::vector<png_color> kPalette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// Builds rows of four bytes per pixel in the order red, green, blue, alpha, and leaves colour type
// and bit depth at the defaults of Spec. Each channel is cut to a byte, so in wide images the
// values wrap: x = 13 gives 260, stored as 4.
pngfx::Spec Rgba(int w, int h) {
    pngfx::Spec s;
    s.width = w;
    s.height = h;
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < w; ++x) {
            row.push_back(uint8_t(x * 20));
            row.push_back(uint8_t(y * 20));
            row.push_back(uint8_t(x + y));
            row.push_back(uint8_t(255 - x * y));
        }
        s.rows.push_back(row);
    }
    return s;
}

// Gives the word expected for the same pixel of Rgba, alpha on top, then red, green and blue: (2,
// 1) gives 0xFD281403. Nothing is cut to a byte here, so it agrees with Rgba only while x and y
// are at most 12 and x * y is at most 255; beyond that one channel spills into the next.
uint32_t RgbaPixel(int x, int y) {
    return uint32_t(255 - x * y) << 24 | uint32_t(x * 20) << 16 | uint32_t(y * 20) << 8 | uint32_t(x + y);
}

TEST(PngRead, EveryColourTypeBecomesBgraWords) {
    struct Case {
        const char* name;
        int colorType, bitDepth;
        std::vector<std::vector<uint8_t>> rows;
        // Alpha for the first palette entries. It may be shorter than the palette: with {0x00,
        // 0x80} index 2 stays opaque.
        std::vector<uint8_t> trnsAlpha;
        // The grey level that becomes transparent, or -1 for none. Matching pixels keep their
        // colour and lose only alpha, so 0x55 reads back as 0x00555555.
        int trnsGrey;
        std::vector<uint32_t> want;
    };
    // Samples under 8 bits are packed from the high bits down, with the rest of the last byte as
    // padding. At 4 bits {0x01, 0x20} holds indices 0, 1, 2 and a spare nibble. At 2 bits 0x18
    // holds greys 0, 1, 2, which are scaled by 85 to 0x00, 0x55 and 0xAA.
    const Case cases[] = {
        {"palette",
         PNG_COLOR_TYPE_PALETTE,
         8,
         {{0, 1, 2}, {2, 1, 0}},
         {},
         -1,
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}},
        {"palette 4-bit",
         PNG_COLOR_TYPE_PALETTE,
         4,
         {{0x01, 0x20}, {0x21, 0x00}},
         {},
         -1,
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}},
        {"palette with transparency",
         PNG_COLOR_TYPE_PALETTE,
         8,
         {{0, 1, 2}, {2, 1, 0}},
         {0x00, 0x80},
         -1,
         {0x00FF0000, 0x8000FF00, 0xFF0000FF, 0xFF0000FF, 0x8000FF00, 0x00FF0000}},
        {"grey",
         PNG_COLOR_TYPE_GRAY,
         8,
         {{0, 0x55, 0xFF}, {1, 2, 3}},
         {},
         -1,
         {0xFF000000, 0xFF555555, 0xFFFFFFFF, 0xFF010101, 0xFF020202, 0xFF030303}},
        {"grey 2-bit",
         PNG_COLOR_TYPE_GRAY,
         2,
         {{0x18}, {0xFC}},
         {},
         -1,
         {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
        {"grey with transparency",
         PNG_COLOR_TYPE_GRAY,
         8,
         {{0, 0x55, 0xFF}, {0x55, 2, 3}},
         {},
         0x55,
         {0xFF000000, 0x00555555, 0xFFFFFFFF, 0x00555555, 0xFF020202, 0xFF030303}},
        {"grey with alpha",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         8,
         {{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, {0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0}},
         {},
         -1,
         {0x20101010, 0x40303030, 0x60505050, 0x80707070, 0xA0909090, 0xC0B0B0B0}},
        {"rgb",
         PNG_COLOR_TYPE_RGB,
         8,
         {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}},
         {},
         -1,
         {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112}},
        {"rgba",
         PNG_COLOR_TYPE_RGB_ALPHA,
         8,
         {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
         {},
         -1,
         {0x04010203, 0x08050607, 0x0C090A0B, 0x100D0E0F, 0x14111213, 0x18151617}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Width and height are not set here, so the size checks below rely on the defaults of Spec
        // being 3 by 2. All rows in the table are laid out for that size.
        pngfx::Spec spec;
        spec.colorType = c.colorType;
        spec.bitDepth = c.bitDepth;
        spec.rows = c.rows;
        if (c.colorType == PNG_COLOR_TYPE_PALETTE) spec.palette = kPalette;
        spec.trnsAlpha = c.trnsAlpha;
        spec.trnsGrey = c.trnsGrey;
        Bytes png = pngfx::Make(spec);
        // Stops here when the fixture could not build the file, so that its failure is not taken
        // for one of the reader.
        ASSERT_FALSE(png.empty());
        // Depth 0 leaves the choice to the reader, which must give the same 32-bit surface as an
        // explicit 32, even for palette and grey images.
        for (int depth : {0, 32}) {
            CGsSurface s;
            ASSERT_EQ(Load(s, png, depth), 1);
            EXPECT_EQ(s.GetBitCount(), 32);
            EXPECT_EQ(s.GetWidth(), 3);
            EXPECT_EQ(s.GetHeight(), 2);
            EXPECT_EQ(Pixels(s), c.want);
        }
    }
}

TEST(PngRead, InterlacedImagesDecodeLikePlainOnes) {
    // Neither side is a multiple of 8, so the 8 by 8 interlace pattern is cut off at the right and
    // bottom edges. 13 is also the widest image whose red value fits a byte (12 * 20 = 240).
    pngfx::Spec spec = Rgba(13, 11);
    spec.interlaced = true;
    CGsSurface s;
    ASSERT_EQ(Load(s, pngfx::Make(spec), 32), 1);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x) ASSERT_EQ(s.GetPixel(x, y, 1), RgbaPixel(x, y)) << x << "," << y;
}

TEST(PngRead, SizesAndDepthsOutsideTheLimitsAreRefused) {
    struct Case {
        const char* name;
        int width, colorType, bitDepth, ok;
    };
    const Case cases[] = {
        {"16 bits per channel", 2, PNG_COLOR_TYPE_RGB, 16, 0},
        {"16-bit grey", 2, PNG_COLOR_TYPE_GRAY, 16, 0},
        {"65,536 wide", 65536, PNG_COLOR_TYPE_GRAY, 8, 1},
        {"65,537 wide", 65537, PNG_COLOR_TYPE_GRAY, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pngfx::Spec spec;
        spec.width = c.width;
        spec.height = 1;
        spec.colorType = c.colorType;
        spec.bitDepth = c.bitDepth;
        const int channels = c.colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
        // One row of exactly the bytes the header calls for, so that only the limit under test can
        // cause a refusal: 2 pixels of 16-bit RGB need 2 * 3 * 2 = 12 bytes.
        spec.rows = {std::vector<uint8_t>(size_t(c.width) * channels * (c.bitDepth / 8), 7)};
        CGsSurface s;
        EXPECT_EQ(Load(s, pngfx::Make(spec), 32), c.ok);
        // A refused load must leave the new surface without a size.
        EXPECT_EQ(s.GetWidth(), c.ok ? c.width : 0);
    }
}

TEST(PngRead, EightBitLoadsTakeOnlyPaletteImages) {
    pngfx::Spec pal;
    pal.colorType = PNG_COLOR_TYPE_PALETTE;
    pal.palette = kPalette;
    pal.rows = {{0, 1, 2}, {2, 1, 0}};
    pngfx::Spec pal4 = pal;
    pal4.bitDepth = 4;
    pal4.rows = {{0x01, 0x20}, {0x21, 0x00}};
    for (const pngfx::Spec* spec : {&pal, &pal4}) {
        CGsSurface s;
        ASSERT_EQ(Load(s, pngfx::Make(*spec), 8), 1);
        EXPECT_EQ(s.GetBitCount(), 8);
        // At depth 8 the pixels are the indices themselves, and 4-bit images are unpacked to the
        // same values as 8-bit ones.
        EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{0, 1, 2, 2, 1, 0}));
        RGBQUAD* t = s.GetPalette();
        EXPECT_EQ(t[0].rgbRed, 255);
        EXPECT_EQ(t[0].rgbBlue, 0);
        EXPECT_EQ(t[2].rgbBlue, 255);
        EXPECT_EQ(t[2].rgbRed, 0);
        EXPECT_EQ(t[3].rgbRed, 3);  // entries past the palette keep the grey ramp
    }
    pngfx::Spec rgb;
    rgb.colorType = PNG_COLOR_TYPE_RGB;
    rgb.rows = {std::vector<uint8_t>(9, 1), std::vector<uint8_t>(9, 2)};
    pngfx::Spec grey;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.rows = {{1, 2, 3}, {4, 5, 6}};
    // Grey has one byte per pixel as well, yet it is refused: an 8-bit load needs a palette in the
    // file.
    for (const pngfx::Spec* spec : {&rgb, &grey}) {
        CGsSurface s;
        EXPECT_EQ(Load(s, pngfx::Make(*spec), 8), 0);
    }
    CGsSurface s;
    EXPECT_EQ(Load(s, pngfx::Make(pal), 24), 0);  // only 8 and 32 are wanted depths
}

TEST(PngRead, AnchorChunkIsTakenOnlyWhenWholeAndBeforeTheImage) {
    struct Case {
        const char* name;
        std::vector<pngfx::Chunk> chunks;
        uint32_t flags;
        POINT a1, a2;
    };
    // Either bit of an anchor's pair turns on both: 0x31 reads back as 0x33 and 0x20 as 0x30. A
    // point whose bits are clear is dropped even when the chunk has values for it. Chunks of a
    // wrong length or a late position are passed over, and the picture still loads.
    const Case cases[] = {
        {"absent", {}, 0, {0, 0}, {0, 0}},
        {"both anchors", {{"agLx", pngfx::AnchorChunk(0x31, 1, 2, 3, 4)}}, 0x33, {1, 2}, {3, 4}},
        {"first only", {{"agLx", pngfx::AnchorChunk(0x03, -5, 7, 8, 9)}}, 0x03, {-5, 7}, {0, 0}},
        {"second only", {{"agLx", pngfx::AnchorChunk(0x20, 5, 7, -8, -9)}}, 0x30, {0, 0}, {-8, -9}},
        {"after the image data", {{"agLx", pngfx::AnchorChunk(0x33, 1, 2, 3, 4), true}}, 0, {0, 0}, {0, 0}},
        {"19 bytes", {{"agLx", Bytes(19, 1)}}, 0, {0, 0}, {0, 0}},
        {"24 bytes", {{"agLx", Bytes(24, 1)}}, 0, {0, 0}, {0, 0}},
        {"another private chunk first",
         {{"prVx", Bytes(3, 9)}, {"agLx", pngfx::AnchorChunk(0x01, 6, 6, 0, 0)}},
         0x03,
         {6, 6},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pngfx::Spec spec = Rgba(3, 2);
        spec.chunks = c.chunks;
        CGsSurface s;
        ASSERT_EQ(s.Create(3, 2, 32), 1);
        // The surface starts with both anchors set, so a load that only adds anchors and never
        // clears old ones would fail the cases that expect zeros.
        POINT stale{99, 99};
        s.SetAnchor1(0xFF, &stale);
        s.SetAnchor2(0xFF, &stale);
        ASSERT_EQ(Load(s, pngfx::Make(spec), 32), 1);
        EXPECT_EQ(s.GetAnchorFlags(), c.flags);
        // These start uninitialised and are checked in every case, so the getters must fill them
        // in even when the flags are 0.
        POINT a1, a2;
        s.GetAnchor1(&a1);
        s.GetAnchor2(&a2);
        EXPECT_EQ(a1.x, c.a1.x);
        EXPECT_EQ(a1.y, c.a1.y);
        EXPECT_EQ(a2.x, c.a2.x);
        EXPECT_EQ(a2.y, c.a2.y);
    }
}

TEST(PngRead, DamagedFilesFailAndTheDecoderStaysUsable) {
    const Bytes good = pngfx::Make(Rgba(8, 8));
    Bytes badCrc = good;
    // XOR with a nonzero value is sure to change the byte, whatever the compressor put there.
    badCrc[good.size() - 20] ^= 0x5A;  // inside the image data or its CRC
    Bytes noSignature = good;
    noSignature[1] = 'Q';
    // In order: the signature alone, the first half, everything but the 12 bytes of IEND, the two
    // altered copies, and no bytes at all.
    const Bytes cases[] = {
        Bytes(good.begin(), good.begin() + 8),
        Bytes(good.begin(), good.begin() + long(good.size() / 2)),
        Bytes(good.begin(), good.end() - 12),  // no end chunk
        badCrc,
        noSignature,
        {},
    };
    for (const Bytes& bytes : cases) {
        CGsSurface s;
        EXPECT_EQ(Load(s, bytes, 32), 0) << bytes.size();
        // A good file is loaded after each failure, so anything a failed decode leaves behind that
        // upsets the next one is caught.
        CGsSurface again;
        EXPECT_EQ(Load(again, good, 32), 1);
    }
}

TEST(PngWrite, RoundTripsPixelsPaletteAndAnchors) {
    TempFolder dir;
    CGsSurface s;
    ASSERT_EQ(s.Create(5, 4, 32), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) s.SetPixel(x, y, RgbaPixel(x, y));
    // Negative coordinates show that the sign survives the file.
    POINT a1{-3, 20}, a2{400, -7};
    s.SetAnchor1(3, &a1);
    s.SetAnchor2(0x30, &a2);
    const std::string path = dir.Engine("out.png");
    ASSERT_EQ(s.SavePng(path.c_str()), 1);
    CGsSurface back;
    ASSERT_EQ(back.LoadPng(path.c_str(), 0), 1);
    EXPECT_EQ(Pixels(back), Pixels(s));
    EXPECT_EQ(back.GetAnchorFlags(), 0x33u);
    POINT g1, g2;
    back.GetAnchor1(&g1);
    back.GetAnchor2(&g2);
    EXPECT_EQ(g1.x, -3);
    EXPECT_EQ(g1.y, 20);
    EXPECT_EQ(g2.x, 400);
    EXPECT_EQ(g2.y, -7);

    CGsSurface idx;
    ASSERT_EQ(idx.Create(3, 2, 8), 1);
    for (int i = 0; i < 6; ++i) idx.SetPixel(i % 3, i / 3, uint32_t(i * 40));
    // RGBQUAD runs blue, green, red, so this entry is red 3, green 2, blue 1. Index 40 is the
    // pixel at (1, 0), which the 32-bit load below reads as 0xFF030201; the reserved 0 does not
    // become alpha.
    idx.GetPalette()[40] = RGBQUAD{1, 2, 3, 0};
    // Writes over the earlier file, which had anchors, so the flags of 0 read back below must come
    // from this save.
    ASSERT_EQ(idx.SavePng(path.c_str()), 1);
    CGsSurface idxBack;
    ASSERT_EQ(idxBack.LoadPng(path.c_str(), 8), 1);
    EXPECT_EQ(Pixels(idxBack), Pixels(idx));
    EXPECT_EQ(idxBack.GetPalette()[40].rgbRed, 3);
    EXPECT_EQ(idxBack.GetAnchorFlags(), 0u);
    CGsSurface wide;
    ASSERT_EQ(wide.LoadPng(path.c_str(), 32), 1);
    EXPECT_EQ(wide.GetPixel(1, 0, 1), 0xFF030201u);

    // A surface never created and a 24-bit one are both refused by the writer.
    CGsSurface empty;
    EXPECT_EQ(empty.SavePng(path.c_str()), 0);
    CGsSurface deep;
    ASSERT_EQ(deep.Create(2, 2, 24), 1);
    EXPECT_EQ(deep.SavePng(path.c_str()), 0);
}

TEST(PngRead, PackEntriesPlainAndScrambled) {
    TempFolder dir;
    const Bytes png = pngfx::Make(Rgba(7, 3));
    ASSERT_NE(png.size() % 4, 0u);  // trailing bytes stay as stored
    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled);
        GsPackBuildOptions options;
        options.scrambleEntries = scrambled;
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(GsBuildPack({{"BG01", png}, {"other", {1, 2, 3}}}, options, &file, &error)) << error;
        dir.Write("Graphic.pak", file);
        CGsPackFile pack;
        ASSERT_EQ(pack.Open("Graphic.pak", dir.Engine().c_str()), 1);
        CGsSurface s;
        // The entry was stored as "BG01", so this also needs the lookup to ignore case.
        ASSERT_EQ(s.LoadPngFromPack("bg01", &pack, 0), 1);
        // The last pixel of the 7 by 3 image.
        EXPECT_EQ(s.GetPixel(6, 2, 1), RgbaPixel(6, 2));
        EXPECT_EQ(s.LoadPngFromPack("missing", &pack, 0), 0);
        // This entry exists but holds three bytes that are no PNG, so the lookup succeeds and the
        // decoding must fail.
        EXPECT_EQ(s.LoadPngFromPack("other", &pack, 0), 0);
    }
}

}  // namespace

namespace {

// A PNG whose image data is a whole zlib stream of only the first `rows`
// rows (each with its filter byte 0) or, with `cut`, the stream of every
// row cut at half; every chunk's CRC is right.
Bytes ShortImageData(int width, int height, int rows, bool cut) {
    const Bytes whole = pngfx::Make(Rgba(width, height));
    // 8 bytes of signature and 25 of IHDR: length 4, name 4, data 13, CRC 4. The header keeps the
    // full height, so it promises more rows than a short stream delivers: 20 rows of 40 pixels
    // give 20 * 161 = 3220 bytes where 6440 are due.
    Bytes out(whole.begin(), whole.begin() + 33);  // the signature and IHDR
    std::vector<uint8_t> raw;
    // With cut set, rows is ignored and the full image is compressed first.
    for (int y = 0; y < (cut ? height : rows); ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x)
            for (uint8_t b : {uint8_t(x * 20), uint8_t(y * 20), uint8_t(x + y), uint8_t(255 - x * y)}) raw.push_back(b);
    }
    // compress takes the room available in size and puts the length used there, so z must be
    // trimmed afterwards.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(size);
    compress(z.data(), &size, raw.data(), uLong(raw.size()));
    z.resize(cut ? size / 2 : size);
    auto chunk = [&](const char* name, const std::vector<uint8_t>& data) {
        for (int b = 3; b >= 0; --b) out.push_back(uint8_t(data.size() >> (8 * b)));
        // Taken after the length is written, because a chunk's CRC covers its name and data but
        // not its length. It is an offset rather than a pointer since the inserts below may move
        // the buffer.
        const size_t at = out.size();
        out.insert(out.end(), name, name + 4);
        out.insert(out.end(), data.begin(), data.end());
        const uLong crc = crc32(0, out.data() + at, uInt(out.size() - at));
        for (int b = 3; b >= 0; --b) out.push_back(uint8_t(crc >> (8 * b)));
    };
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

}  // namespace

// Image data cut short -- a whole zlib stream of fewer rows, a stream cut
// off, with every CRC right -- fails through either reader, from a stream
// and from a pack, for the kinds the direct decoder takes and for those it
// leaves to libpng (interlaced); the whole image data loads.
TEST(PngRead, ImageDataCutShortFails) {
    TempFolder dir;
    pngfx::Spec interlaced = Rgba(40, 40);
    interlaced.interlaced = true;
    pngfx::Spec palette;
    palette.width = 40;
    palette.height = 40;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = kPalette;
    // Each row repeats one index, and y % 3 keeps it inside the three palette entries.
    for (int y = 0; y < 40; ++y) palette.rows.push_back(std::vector<uint8_t>(40, uint8_t(y % 3)));
    const struct {
        const char* what;
        Bytes png;
        int depth;
    } cases[] = {
        {"a whole stream of half the rows", ShortImageData(40, 40, 20, false), 32},
        {"a whole stream of all rows but one", ShortImageData(40, 40, 39, false), 32},
        {"the stream cut at half", ShortImageData(40, 40, 40, true), 32},
        {"interlaced, cut", pngfx::CutImageData(pngfx::Make(interlaced), 200), 32},
        {"palette at 8 bits, cut", pngfx::CutImageData(pngfx::Make(palette), 20), 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CGsSurface s;
        EXPECT_EQ(Load(s, c.png, c.depth), 0);
        GsPackBuildOptions options;
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(GsBuildPack({{"BG01", c.png}}, options, &file, &error)) << error;
        // Each case replaces the same pack file; the pack opened on it is local to the loop body
        // and is gone before the next write.
        dir.Write("Graphic.pak", file);
        CGsPackFile pack;
        ASSERT_EQ(pack.Open("Graphic.pak", dir.Engine().c_str()), 1);
        CGsSurface fromPack;
        EXPECT_EQ(fromPack.LoadPngFromPack("BG01", &pack, c.depth), 0);
    }
    // The same helper with all 40 rows must load, which shows that the failures above come from
    // the missing data and not from how the helper builds its files.
    CGsSurface s;
    EXPECT_EQ(Load(s, ShortImageData(40, 40, 40, false), 32), 1);
    // Stays within the range where RgbaPixel agrees with the wrapped bytes: 0x9BC8C814 here.
    EXPECT_EQ(s.GetPixel(10, 10, 1), RgbaPixel(10, 10));
}

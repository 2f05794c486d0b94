// BMP files, the unpadded BMP image of save thumbnails, packed DIBs, and the
// engine's own image format: sizes, depths, anchors, colour keys and the
// checks of headers against the bytes there are.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/lzss.h"
#include "data/pack_builder.h"
#include "data/pack_file.h"
#include "data/temp_folder.h"
#include "graphics/image_builder.h"
#include "graphics/image_io.h"
#include "graphics/surface.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each byte is widened to uint32_t before its shift, so a high byte moved up by 24 cannot overflow
// a signed int. The bytes FD FF 14 00 give 0x0014FFFD. Indexing is unchecked, so at + 3 must lie
// inside the buffer.
uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// The inverse of Le32: the low byte goes to the lowest address, so 200 is stored as C8 00 00 00.
// It overwrites exactly four bytes that must already exist; a two-byte field patched this way also
// changes its neighbour.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A BMP file of the given depth with padded bottom-up rows; pixel (x, y) has
// blue x, green y, red x + y (8 bits: index x + y through a table of
// (i, 2i, 3i)).
Bytes MakeBmp(int w, int h, int bits) {
    // An 8-bit file carries 256 palette entries of four bytes between headers and pixels; the
    // deeper formats have none, which also makes the palette loop below run zero times.
    const size_t table = bits == 8 ? 1024 : 0;
    // Rounds a row up to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes and become
    // 16, and 141 pixels at 8 bits become 144.
    const size_t stride = (size_t(w) * size_t(bits / 8) + 3) & ~size_t(3);
    // Zero filling matters: the compression, resolution and colour count fields, the high bytes of
    // the 16-bit fields and the row padding are not written later and stay 0.
    Bytes b(54 + table + stride * size_t(h), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    // The pixel offset must count the palette: 54 for 24 and 32 bits, 1078 for 8 bits.
    Put32(b, 10, uint32_t(54 + table));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(w));
    Put32(b, 22, uint32_t(h));
    b[26] = 1;
    b[28] = uint8_t(bits);
    // Entries are stored blue, green, red, and the products wrap at 256: entry 100 has red 300 -
    // 256 = 44. Indexed() masks with 255 to give the same result.
    for (size_t i = 0; i < table / 4; ++i) {
        b[54 + i * 4] = uint8_t(i);
        b[54 + i * 4 + 1] = uint8_t(2 * i);
        b[54 + i * 4 + 2] = uint8_t(3 * i);
    }
    for (int y = 0; y < h; ++y) {
        // Turns the picture upside down in storage: with h = 3, row 0 starts two strides into the
        // pixels and row 2 comes first.
        uint8_t* row = &b[54 + table + stride * size_t(h - 1 - y)];
        for (int x = 0; x < w; ++x) {
            if (bits == 8) {
                row[x] = uint8_t(x + y);
            } else {
                uint8_t* p = row + x * (bits / 8);
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                p[2] = uint8_t(x + y);
                // A value other than 0 or 0xFF lets a test tell alpha taken from the file from
                // alpha filled in by the loader.
                if (bits == 32) p[3] = 0x80;
            }
        }
    }
    return b;
}

// The colour MakeBmp stores at (x, y), without alpha. Nothing is masked, so x + y must stay below
// 256 or the red would spill into the alpha byte.
uint32_t Rgb(int x, int y) { return uint32_t(x + y) << 16 | uint32_t(y) << 8 | uint32_t(x); }
// Multiplication binds tighter than &, so each product is cut to a byte before its shift. Index 6
// gives 0x00120C06. The index itself is not masked and must be below 256.
uint32_t Indexed(int i) { return uint32_t(3 * i & 255) << 16 | uint32_t(2 * i & 255) << 8 | uint32_t(i); }

TEST(BmpFile, DepthsBecomeWordsWithTheRightAlpha) {
    TempFolder dir;
    struct Case {
        int bits;
        uint32_t alpha;
    };
    // Depths 8 and 24 hold no alpha, so the loader is expected to supply 0xFF; the 32-bit file
    // must keep its own 0x80.
    for (Case c : {Case{8, 0xFF000000}, Case{24, 0xFF000000}, Case{32, 0x80000000}}) {
        SCOPED_TRACE(c.bits);
        dir.Write("a.bmp", MakeBmp(5, 3, c.bits));
        CGsSurface s;
        // Depth 0 leaves the choice to the loader, which makes a 32-bit buffer for all three
        // files, expanding the 8-bit one through its palette.
        ASSERT_EQ(s.LoadBmp(dir.Engine("a.bmp").c_str(), 0), 1);
        EXPECT_EQ(s.GetBitCount(), 32);
        EXPECT_EQ(s.GetWidth(), 5);
        EXPECT_EQ(s.GetHeight(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const uint32_t rgb = c.bits == 8 ? Indexed(x + y) : Rgb(x, y);
                // The last argument 1 keeps the alpha byte in the returned word, which is what
                // makes the comparison with c.alpha meaningful.
                ASSERT_EQ(s.GetPixel(x, y, 1), c.alpha | rgb) << x << "," << y;
            }
        // A BMP load takes the top left pixel as the colour key.
        EXPECT_EQ(s.GetColorKey(), s.GetPixel(0, 0, 0));
        RECT clip;
        s.GetClipRect(&clip);
        EXPECT_EQ(clip.right, 5);
        EXPECT_EQ(clip.bottom, 3);
    }
}

// Two widths are in play for 8-bit surfaces: the buffer's, rounded up to a multiple of four (141
// becomes 144), and writtenWidth, which remembers the picture's own. Saving must put the latter in
// the header, or the picture would grow by its padding on each round trip.
TEST(BmpFile, EightBitOddWidthKeepsItsWrittenWidth) {
    TempFolder dir;
    dir.Write("odd.bmp", MakeBmp(141, 2, 8));
    CGsSurface s;
    ASSERT_EQ(s.LoadBmp(dir.Engine("odd.bmp").c_str(), 8), 1);
    EXPECT_EQ(s.GetWidth(), 144);
    EXPECT_EQ(s.Buffer()->writtenWidth, 141);
    // Index x + y = 140 + 1, read from the last real column of the second row.
    EXPECT_EQ(s.GetPixel(140, 1, 0), 141u);
    EXPECT_EQ(s.GetPalette()[7].rgbRed, 21);
    EXPECT_EQ(s.GetColorKey(), 0u);
    ASSERT_EQ(s.SaveBmp(dir.Engine("again.bmp").c_str(), 0), 1);
    Bytes again = dir.Read("again.bmp");
    EXPECT_EQ(Le32(again, 18), 141u);
    // 1078 is the 54 bytes of headers plus the 1024-byte palette; the rows are written at their
    // padded 144 bytes although the header says 141.
    EXPECT_EQ(again.size(), 1078u + 144u * 2u);
    EXPECT_EQ(Le32(again, 2), uint32_t(again.size()));
    CGsSurface back;
    ASSERT_EQ(back.LoadBmp(dir.Engine("again.bmp").c_str(), 8), 1);
    // Columns 141 to 143 are padding, so only the picture's own columns are compared.
    for (int x = 0; x < 141; ++x) ASSERT_EQ(back.GetPixel(x, 0, 0), s.GetPixel(x, 0, 0));
}

TEST(BmpFile, AnchorsTravelInTheInfoHeader) {
    TempFolder dir;
    CGsSurface s;
    ASSERT_EQ(s.Create(4, 4, 32), 1);
    // Negative coordinates in both anchors check that the sign survives being stored in 16 bits.
    POINT a1{-3, 20}, a2{7, -8};
    struct Case {
        uint32_t flags;
        uint32_t important;
    };
    for (Case c : {Case{0x0F, 0x0F}, Case{0xF0, 0xF0}, Case{0xFF, 0xFF}}) {
        SCOPED_TRACE(c.flags);
        // The surface is reused, and the 0xFF case relies on SetAnchor2 keeping the flags of
        // SetAnchor1, so flags left from the previous case would otherwise leak into this one.
        s.Buffer()->header.anchorFlags = 0;
        if (c.flags & 0x0F) s.SetAnchor1(0x0F, &a1);
        if (c.flags & 0xF0) s.SetAnchor2(0xF0, &a2);
        const std::string path = dir.Engine("anchors.bmp");
        ASSERT_EQ(s.SaveBmpWithAnchors(path.c_str(), 32), 1);
        Bytes file = dir.Read("anchors.bmp");
        // Offset 50 is the header's important colours field, which here carries the anchor flags.
        EXPECT_EQ(Le32(file, 50), c.important);
        if (c.flags & 0x0F) {
            // The field at 38 packs one anchor: x in the low half, y in the high half. For (-3,
            // 20) that is 0xFFFD and 0x0014.
            EXPECT_EQ(Le32(file, 38), 0x0014FFFDu);
        }
        CGsSurface back;
        ASSERT_EQ(back.LoadBmp(path.c_str(), 32), 1);
        EXPECT_EQ(back.GetAnchorFlags(), c.flags);
        // Both points start uninitialised, and each is checked below only when its flag group was
        // saved.
        POINT g1, g2;
        back.GetAnchor1(&g1);
        back.GetAnchor2(&g2);
        if (c.flags & 0x0F) {
            EXPECT_EQ(g1.x, -3);
            EXPECT_EQ(g1.y, 20);
        }
        if (c.flags & 0xF0) {
            EXPECT_EQ(g2.x, 7);
            EXPECT_EQ(g2.y, -8);
        }
    }
    // The plain writer leaves the resolution fields alone.
    ASSERT_EQ(s.SaveBmp(dir.Engine("plain.bmp").c_str(), 24), 1);
    Bytes plain = dir.Read("plain.bmp");
    // The surface still has both anchors set from the last case, so zeros here show that SaveBmp
    // ignores them rather than that there was nothing to write.
    EXPECT_EQ(Le32(plain, 38), 0u);
    EXPECT_EQ(Le32(plain, 50), 0u);
}

TEST(BmpFile, BadHeadersAndShortFilesAreRefused) {
    TempFolder dir;
    struct Case {
        const char* name;
        size_t at;       // byte to change (SIZE_MAX: cut the file instead)
        uint32_t value;  // new 32-bit value, or the length to keep
        int depth;
    };
    // Every case alters one thing in a 6 x 5 file of 24 bits: rows of 18 bytes padded to 20, 100
    // bytes of pixels, 154 in all. A pixel offset of 200 is therefore past the end, and a file cut
    // to 100 bytes keeps 46 bytes of pixels. The last case writes the depth the file already has,
    // so its refusal comes from the requested 8-bit buffer alone.
    const Case cases[] = {
        {"top-down", 22, uint32_t(-3), 32},
        {"zero width", 18, 0, 32},
        {"16 bits", 28, 16, 32},
        {"4 bits", 28, 4, 32},
        {"run-length packed", 30, 1, 32},
        {"pixels past the end", 10, 200, 32},
        {"huge height", 22, 0x7FFFFFFF, 32},
        {"cut in the pixels", SIZE_MAX, 100, 32},
        {"only the headers", SIZE_MAX, 54, 32},
        {"24-bit into an 8-bit buffer", 28, 24, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = MakeBmp(6, 5, 24);
        if (c.at == SIZE_MAX) {
            // The depth field at 28 is two bytes wide; a 32-bit write there would run on into the
            // compression field at 30. The values used fit one byte, and the bytes above it are
            // already 0.
            b.resize(c.value);
        } else if (c.at == 28 || c.at == 30) {
            b[c.at] = uint8_t(c.value);
        } else {
            Put32(b, c.at, c.value);
        }
        dir.Write("bad.bmp", b);
        CGsSurface s;
        EXPECT_EQ(s.LoadBmp(dir.Engine("bad.bmp").c_str(), c.depth), 0);
    }
    CGsSurface s;
    EXPECT_EQ(s.LoadBmp(dir.Engine("missing.bmp").c_str(), 0), 0);
}

TEST(BmpFile, WritersRefuseWhatTheyCannotWrite) {
    TempFolder dir;
    const std::string path = dir.Engine("w.bmp");
    CGsSurface empty;
    EXPECT_EQ(empty.SaveBmp(path.c_str(), 0), 0);
    CGsSurface wide;
    ASSERT_EQ(wide.Create(3, 3, 32), 1);
    // The writer does not convert between indexed and true colour: 32-bit pixels cannot go to 8
    // bits, nor an 8-bit buffer to 24. Depth 0 saves the 8-bit buffer as it is.
    EXPECT_EQ(wide.SaveBmp(path.c_str(), 8), 0);  // 8 bits only from 8-bit buffers
    EXPECT_EQ(wide.SaveBmp(path.c_str(), 16), 0);
    CGsSurface idx;
    ASSERT_EQ(idx.Create(3, 3, 8), 1);
    EXPECT_EQ(idx.SaveBmp(path.c_str(), 24), 0);
    EXPECT_EQ(idx.SaveBmp(path.c_str(), 0), 1);
    // A 32-bit screen saved at 24 bits drops the alpha.
    wide.SetPixel(1, 2, 0x7F112233);
    ASSERT_EQ(wide.SaveBmp(path.c_str(), 24), 1);
    CGsSurface back;
    ASSERT_EQ(back.LoadBmp(path.c_str(), 32), 1);
    // The saved file has no alpha, so the 0x7F set above comes back as the loader's 0xFF.
    EXPECT_EQ(back.GetPixel(1, 2, 1), 0xFF112233u);
}

// The memory image differs from a BMP file: rows are unpadded, the size field counts only the
// pixels, and the reader takes rows in stored order. Code that moves images between the two forms
// has to respect this.
TEST(BmpMemory, ThumbnailRoundTripAndSizes) {
    CGsSurface s;
    ASSERT_EQ(s.Create(6, 4, 32), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) s.SetPixel(x, y, 0x40000000u | Rgb(x, y));
    DWORD size = 0;
    ASSERT_EQ(s.GetBmpSize(&size), 1);
    EXPECT_EQ(size, 54u + 6 * 4 * 4);
    Bytes image(size);
    // The writer needs the full 150 bytes that GetBmpSize reported; one less is refused.
    EXPECT_EQ(s.SaveBmpToMemory(image.data(), size - 1, 32), 0);  // too small
    ASSERT_EQ(s.SaveBmpToMemory(image.data(), size, 32), 1);
    // 96, the pixel bytes alone, whereas SaveBmp stores the whole file length in this field.
    EXPECT_EQ(Le32(image, 2), 6u * 4 * 4);
    EXPECT_EQ(Le32(image, 10), 54u);
    EXPECT_EQ(Le32(image, 22), 4u);  // positive, yet 32-bit rows run top-down
    EXPECT_EQ(Le32(image, 54), s.GetPixel(0, 0, 1));
    CGsSurface back;
    ASSERT_EQ(back.LoadBmpFromMemory(image.data(), image.size(), 32), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(back.GetPixel(x, y, 1), s.GetPixel(x, y, 1));
    // A shorter block than the header says is refused.
    CGsSurface cut;
    EXPECT_EQ(cut.LoadBmpFromMemory(image.data(), image.size() - 1, 32), 0);
    // One byte less than the 54 bytes of headers.
    EXPECT_EQ(cut.LoadBmpFromMemory(image.data(), 53, 32), 0);

    // 24 bits: bottom-up, and the memory reader leaves alpha 0.
    Bytes rgb(54 + 6 * 4 * 3);
    ASSERT_EQ(s.SaveBmpToMemory(rgb.data(), rgb.size(), 24), 1);
    EXPECT_EQ(rgb[54], uint8_t(s.GetPixel(0, 3, 0)));
    CGsSurface rgbBack;
    ASSERT_EQ(rgbBack.LoadBmpFromMemory(rgb.data(), rgb.size(), 0), 1);
    // The writer stored row 3 first and the reader does not turn the rows back, so the top row of
    // the loaded picture is the source's bottom row, 0x00030300.
    EXPECT_EQ(rgbBack.GetPixel(0, 0, 1), Rgb(0, 3));  // rows in stored order, alpha 0

    CGsSurface idx;
    ASSERT_EQ(idx.Create(640, 480, 8), 1);
    ASSERT_EQ(idx.GetBmpSize(&size), 1);
    EXPECT_EQ(size, 1078u + 640 * 480);
    ASSERT_EQ(idx.GetImageSize(&size), 1);
    // The engine format needs 116 bytes of header, 1024 of palette and 307,200 of pixels. The
    // 24-bit surface below has no palette: 116 + 10 * 10 * 3 = 416.
    EXPECT_EQ(size, 308340u);
    CGsSurface deep;
    ASSERT_EQ(deep.Create(10, 10, 24), 1);
    ASSERT_EQ(deep.GetImageSize(&size), 1);
    EXPECT_EQ(size, 416u);
}

TEST(BmpMemory, EightBitImagesAndPackedDibs) {
    // An 8-bit image of odd width: each stored row fills one buffer row.
    CGsSurface idx;
    ASSERT_EQ(idx.Create(5, 3, 8), 1);
    for (int i = 0; i < 15; ++i) idx.SetPixel(i % 5, i / 5, uint32_t(i));
    // RGBQUAD lists blue, green, red, so 30 is the red that is read back below.
    idx.GetPalette()[4] = RGBQUAD{10, 20, 30, 0};
    Bytes image(1078 + 15);
    ASSERT_EQ(idx.SaveBmpToMemory(image.data(), image.size(), 0), 1);
    CGsSurface back;
    ASSERT_EQ(back.LoadBmpFromMemory(image.data(), image.size(), 8), 1);
    EXPECT_EQ(back.GetWidth(), 8);
    EXPECT_EQ(back.Buffer()->writtenWidth, 5);
    // Saving wrote the bottom row first and loading kept that order, so the picture is upside
    // down: (0, 0) holds index 10 and (4, 2) holds index 4.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(back.GetPixel(x, y, 0), uint32_t((2 - y) * 5 + x));
    EXPECT_EQ(back.GetPalette()[4].rgbRed, 30);
    CGsSurface expanded;
    ASSERT_EQ(expanded.LoadBmpFromMemory(image.data(), image.size(), 32), 1);
    EXPECT_EQ(expanded.GetPixel(4, 2, 1), 0x001E140Au);  // index 4, alpha 0

    // A packed DIB: the info header at 0, the table at 40, pixels at 1,064.
    Bytes dib(image.begin() + 14, image.end());
    CGsSurface fromDib;
    ASSERT_EQ(fromDib.LoadDib(dib.data(), dib.size(), 8), 1);
    EXPECT_EQ(fromDib.GetPixel(3, 1, 0), back.GetPixel(3, 1, 0));
    EXPECT_EQ(fromDib.LoadDib(dib.data(), dib.size() - 1, 8), 0);
    // Two rows of 2 pixels at 3 bytes, without padding: a reader expecting rows of 8 bytes would
    // find this block too short.
    Bytes rgbDib(40 + 2 * 2 * 3, 0);
    Put32(rgbDib, 0, 40);
    Put32(rgbDib, 4, 2);
    Put32(rgbDib, 8, 2);
    rgbDib[14] = 24;
    rgbDib[40] = 0x11;
    CGsSurface fromRgbDib;
    ASSERT_EQ(fromRgbDib.LoadDib(rgbDib.data(), rgbDib.size(), 32), 1);
    EXPECT_EQ(fromRgbDib.GetPixel(0, 0, 1), 0x11u);
    EXPECT_EQ(fromRgbDib.LoadDib(rgbDib.data(), rgbDib.size(), 8), 0);
}

// ---- the engine image format ----

CGsSurface* Picture32() {
    // The caller takes ownership; both tests hold the result in a unique_ptr. Alpha 0x90 and a
    // negative anchor coordinate make a lost alpha byte or sign visible.
    auto* s = new CGsSurface;
    s->Create(7, 5, 32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) s->SetPixel(x, y, 0x90000000u | Rgb(x, y));
    POINT a{3, -4};
    s->SetAnchor1(0x0F, &a);
    return s;
}

// Each picture is built with a packed and a plain body, then loaded by every route that accepts
// it; all four results must agree in pixels, written width and stored depth.
TEST(EngineImage, StoredDepthsLoadFromFileMemoryAndPack) {
    TempFolder dir;
    std::unique_ptr<CGsSurface> src(Picture32());
    CGsSurface idx;
    ASSERT_EQ(idx.Create(7, 5, 8), 1);
    // Index i lands at (i % 7, i / 7), so pixel (x, y) holds x + 7 * y, which the expanded case
    // below relies on.
    for (int i = 0; i < 35; ++i) idx.SetPixel(i % 7, i / 7, uint32_t(i));
    struct Case {
        const char* name;
        CGsSurface* from;
        int stored;
        int depth;
    };
    const Case cases[] = {
        {"32 bits", src.get(), 32, 32},
        {"24 bits", src.get(), 24, 32},
        {"8 bits expanded", &idx, 8, 32},
        {"8 bits kept", &idx, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes packed, plain;
        ASSERT_TRUE(GsBuildImageFile(*c.from->Buffer(), c.stored, true, &packed));
        ASSERT_TRUE(GsBuildImageFile(*c.from->Buffer(), c.stored, false, &plain));
        dir.Write("pic.gsi", packed);
        std::vector<uint8_t> pak;
        std::string error;
        ASSERT_TRUE(GsBuildPack({{"packed", packed}, {"plain", plain}}, {}, &pak, &error));
        dir.Write("p.pak", pak);
        CGsPackFile pack;
        ASSERT_EQ(pack.Open("p.pak", dir.Engine().c_str()), 1);

        CGsSurface fromFile, fromMemory, fromPack, fromPlain;
        ASSERT_EQ(fromFile.LoadImage(dir.Engine("pic.gsi").c_str(), c.depth), 1);
        ASSERT_EQ(fromMemory.LoadImageFromMemory(packed.data(), packed.size(), c.depth), 1);
        // The entry was added as "packed", so this load also checks that pack names are matched
        // without regard to case.
        ASSERT_EQ(fromPack.LoadImageFromPack("PACKED", &pack, c.depth), 1);
        ASSERT_EQ(fromPlain.LoadImageFromPack("plain", &pack, c.depth), 1);
        // Plain bodies are read only from pack entries.
        CGsSurface refused;
        EXPECT_EQ(refused.LoadImageFromMemory(plain.data(), plain.size(), c.depth), 0);
        for (CGsSurface* s : {&fromFile, &fromMemory, &fromPack, &fromPlain}) {
            EXPECT_EQ(s->GetBitCount(), c.depth);
            EXPECT_EQ(s->Buffer()->writtenWidth, 7);
            // The header keeps the depth of the file, not of the buffer: the 24-bit picture
            // reports 24 here while its buffer has 32.
            EXPECT_EQ(s->Buffer()->header.bitCount, c.stored);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x) {
                    uint32_t want = c.from->GetPixel(x, y, 1);
                    // This format's 24-bit pixels load with alpha 0, unlike those of a BMP file,
                    // which get 0xFF.
                    if (c.stored == 24) want &= 0x00FFFFFF;
                    // The test sets no palette on the 8-bit picture, and it expands as a grey ramp
                    // with alpha 0: (2, 1) has index 9 and becomes 0x00090909.
                    if (c.stored == 8 && c.depth == 32) want = uint32_t(x + 7 * y) * 0x010101u;
                    ASSERT_EQ(s->GetPixel(x, y, 1), want) << x << "," << y;
                }
        }
        // Only the 32-bit source was given an anchor; the 8-bit one must come back with no flags.
        EXPECT_EQ(fromFile.GetAnchorFlags(), c.from == src.get() ? 0x0Fu : 0u);
        // Only pack loads take the colour key.
        EXPECT_EQ(fromPack.GetColorKey(), fromPack.GetPixel(0, 0, 0));
        EXPECT_EQ(fromFile.GetColorKey(), 0u);
    }
}

TEST(EngineImage, HeadersThatDoNotFitTheBytesAreRefused) {
    std::unique_ptr<CGsSurface> src(Picture32());
    Bytes good;
    ASSERT_TRUE(GsBuildImageFile(*src->Buffer(), 32, true, &good));
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        size_t cut;  // bytes to drop from the end
        int depth;
    };
    // Offset 0 means that no field is changed, so such a case relies on its cut or its depth. The
    // size 0x7FFFFFF0 is close enough to the signed 32-bit limit that adding the 116-byte header
    // would overflow. The two header cases keep 116 and 100 bytes.
    const Case cases[] = {
        {"packed size past the end", 4, 0x7FFFFFF0, 0, 32},
        {"cut packed data", 0, 0, 1, 32},
        {"header only", 0, 0, good.size() - 116, 32},
        {"short header", 0, 0, good.size() - 100, 32},
        {"wider than stored", 20, 8, 0, 32},
        {"narrower than stored", 20, 6, 0, 32},
        {"zero height", 24, 0, 0, 32},
        {"negative width", 20, uint32_t(-7), 0, 32},
        {"16 bits", 28, 16, 0, 32},
        {"beyond the pixel budget", 20, 0x10000, 0, 32},
        {"32-bit body into an 8-bit buffer", 0, 0, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        if (c.at) Put32(b, c.at, c.value);
        // The budget case needs both sides large: 0x10000 * 0x10000 is 2^32, which wraps to 0 in
        // 32-bit arithmetic and would then look small.
        if (c.at == 20 && c.value == 0x10000) Put32(b, 24, 0x10000);
        b.resize(b.size() - c.cut);
        CGsSurface s;
        EXPECT_EQ(s.LoadImageFromMemory(b.data(), b.size(), c.depth), 0);
    }
    // The unchanged bytes must load, which ties the refusals above to the changes made.
    CGsSurface ok;
    EXPECT_EQ(ok.LoadImageFromMemory(good.data(), good.size(), 32), 1);
}

}  // namespace

namespace {

// Pictures through the system's picture loader land only in DIB-section
// surfaces; formats the loader does not know fail.
TEST(Picture, LoaderBitmapsAreCopiedIntoDibSections) {
    TempFolder dir;
    dir.Write("p.bmp", MakeBmp(5, 3, 24));
    const std::string path = dir.Engine("p.bmp");
    // The argument 1 asks for a DIB section, which the picture loader needs; the
    // default-constructed surface further down is refused for the same file.
    CGsSurface dib(1);
    ASSERT_EQ(dib.LoadPicture(path.c_str(), 0), 1);
    EXPECT_EQ(dib.GetWidth(), 5);
    EXPECT_EQ(dib.GetHeight(), 3);
    // The file's rows are bottom-up, and the copy must come out upright.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(dib.GetPixel(x, y, 0), Rgb(x, y));
    CGsSurface memory;
    EXPECT_EQ(memory.LoadPicture(path.c_str(), 0), 0);
    CGsSurface eight(1);
    // A DIB section alone is not enough: a request for 8 bits is refused too.
    EXPECT_EQ(eight.LoadPicture(path.c_str(), 8), 0);
    // Just the eight signature bytes of a PNG, enough to name the format but with no picture
    // behind them.
    dir.Write("p.png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    CGsSurface png(1);
    EXPECT_EQ(png.LoadPicture(dir.Engine("p.png").c_str(), 0), 0);
    EXPECT_EQ(png.LoadPicture(dir.Engine("none.bmp").c_str(), 0), 0);
}

}  // namespace

// The direct PNG decoder against libpng: for every kind it takes (palette,
// grey, grey with alpha, RGB, RGBA; odd widths, each row filter, several
// image data chunks, anchors; with its AVX2 loops and without) the very
// pixels, palette and anchors of the libpng reader; every other kind and
// every doubtful file is left to libpng, and the file reader then gives
// exactly what libpng gives.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/cpu_info.h"
#include "data/memory_stream.h"
#include "data/temp_folder.h"
#include "graphics/image_io.h"
#include "graphics/pixel_env.h"
#include "graphics/png_fixture.h"
#include "graphics/surface.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The libpng reader, the reference.
int LoadWithLibpng(CGsSurface& s, const Bytes& png, int depth) {
    CGsMemoryStream m;
    m.SetData(png.data(), int(png.size()));
    return GsLoadPng(s.Buffer(), &m, depth);
}

// Everything a load leaves in the buffer that a caller can see.
void ExpectSameBuffer(CGsSurface& got, CGsSurface& want) {
    const CGsPixelBuffer& g = *got.Buffer();
    const CGsPixelBuffer& w = *want.Buffer();
    ASSERT_EQ(g.width, w.width);
    ASSERT_EQ(g.height, w.height);
    ASSERT_EQ(g.depth, w.depth);
    ASSERT_EQ(g.pitch, w.pitch);
    if (w.bits) {
        ASSERT_TRUE(g.bits);
        for (int y = 0; y < w.height; ++y)
            ASSERT_EQ(std::memcmp(g.bits + size_t(y) * g.pitch, w.bits + size_t(y) * w.pitch, size_t(w.pitch)), 0)
                << "row " << y;
    }
    if (w.depth == 8) {
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD a = got.GetPalette()[i], b = want.GetPalette()[i];
            ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue &&
                        a.rgbReserved == b.rgbReserved)
                << "colour " << i;
        }
    }
    EXPECT_EQ(g.header.anchorFlags, w.header.anchorFlags);
    EXPECT_EQ(g.header.anchor1X, w.header.anchor1X);
    EXPECT_EQ(g.header.anchor1Y, w.header.anchor1Y);
    EXPECT_EQ(g.header.anchor2X, w.header.anchor2X);
    EXPECT_EQ(g.header.anchor2Y, w.header.anchor2Y);
}

int SamplesPerPixel(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        default:
            return 1;
    }
}

// Rows of soft ramps with noise (so that every filter meets small and large
// differences, and Paeth each of its three predictors); palette indexes stay
// below `colours`.
std::vector<std::vector<uint8_t>> Rows(int width, int height, int colorType, int colours) {
    std::vector<std::vector<uint8_t>> rows;
    uint32_t seed = 12345u + uint32_t(width * 31 + height * 7 + colorType);
    const int n = SamplesPerPixel(colorType);
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < n; ++c) {
                seed = seed * 1103515245u + 12345u;
                const int noise = int(seed >> 16) % ((y / 3) % 2 ? 200 : 9);
                const int v = x * (c + 3) + y * (5 - c) + noise;
                row.push_back(colorType == PNG_COLOR_TYPE_PALETTE ? uint8_t(v % colours) : uint8_t(v));
            }
        rows.push_back(row);
    }
    return rows;
}

std::vector<png_color> Palette(int count) {
    std::vector<png_color> p;
    for (int i = 0; i < count; ++i) p.push_back({uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 13)});
    return p;
}

// The decoder's forms: its AVX2 loops where the processor has them, and
// the others (the pixel environment's has-AVX2 cleared), for the scope.
class DecoderForm {
public:
    explicit DecoderForm(int avx2) : m_env(CGsPixelEnv::GetInstance()), m_saved(m_env->hasAvx2) {
        m_env->hasAvx2 = avx2;
    }
    ~DecoderForm() { m_env->hasAvx2 = m_saved; }
    DecoderForm(const DecoderForm&) = delete;
    DecoderForm& operator=(const DecoderForm&) = delete;

    static std::vector<int> All() {
        if (GsProcessorCanAvx2()) return {0, 1};
        return {0};
    }

private:
    CGsPixelEnv* m_env;
    int32_t m_saved;
};

TEST(PngDirect, GivesLibpngsPixelsForEveryKindItTakes) {
    struct Kind {
        const char* name;
        int colorType, depth;
        int paletteSize;  // palette images: entries written
        int trnsCount;    // palette transparency entries (0: none)
        int indexes;      // indexes used
    };
    const Kind kinds[] = {
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 32, 0, 0, 0},
        {"rgb", PNG_COLOR_TYPE_RGB, 32, 0, 0, 0},
        {"grey", PNG_COLOR_TYPE_GRAY, 32, 0, 0, 0},
        {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 32, 0, 0, 0},
        {"palette", PNG_COLOR_TYPE_PALETTE, 32, 200, 0, 200},
        {"palette with transparency", PNG_COLOR_TYPE_PALETTE, 32, 40, 17, 40},
        {"palette at 8 bits", PNG_COLOR_TYPE_PALETTE, 8, 30, 0, 30},
        {"palette with transparency at 8 bits", PNG_COLOR_TYPE_PALETTE, 8, 30, 9, 30},
    };
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1}, {1, 40}, {3, 2}, {17, 9}, {33, 14}, {130, 90}};
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                           PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    for (int avx2 : DecoderForm::All())
        for (const Kind& k : kinds)
            for (const Size& size : sizes)
                for (int f : filters) {
                    SCOPED_TRACE(std::string(k.name) + " " + std::to_string(size.width) + "x" +
                                 std::to_string(size.height) + " filters " + std::to_string(f) +
                                 (avx2 ? ", AVX2" : ""));
                    const DecoderForm form(avx2);
                    pngfx::Spec spec;
                    spec.width = size.width;
                    spec.height = size.height;
                    spec.colorType = k.colorType;
                    spec.filters = f;
                    spec.rows = Rows(size.width, size.height, k.colorType, k.indexes);
                    if (k.paletteSize) spec.palette = Palette(k.paletteSize);
                    for (int i = 0; i < k.trnsCount; ++i) spec.trnsAlpha.push_back(uint8_t(i * 15));
                    const Bytes png = pngfx::Make(spec);
                    ASSERT_FALSE(png.empty());
                    CGsSurface want, got;
                    ASSERT_EQ(LoadWithLibpng(want, png, k.depth), 1);
                    ASSERT_EQ(GsDecodePngDirect(got.Buffer(), png.data(), png.size(), k.depth), 1);
                    ExpectSameBuffer(got, want);
                    // Again into the same buffer (no new one is made): the same.
                    ASSERT_EQ(GsDecodePngDirect(got.Buffer(), png.data(), png.size(), k.depth), 1);
                    ExpectSameBuffer(got, want);
                }
}

// Large pictures are inflated a piece of rows at a time: a row whose filter
// looks at the row above must find it across each piece's start, a row
// wider than a piece must still come whole, and the image data chunks end
// anywhere within a row.
TEST(PngDirect, GivesLibpngsPixelsAcrossThePiecesOfALargePicture) {
    struct Case {
        const char* name;
        int colorType, depth, width, height;
    };
    const Case cases[] = {
        {"rgba, 23 rows a piece", PNG_COLOR_TYPE_RGB_ALPHA, 32, 700, 120},
        {"rgb, 29 rows a piece", PNG_COLOR_TYPE_RGB, 32, 751, 100},
        {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 32, 1001, 90},
        {"palette, 217 rows a piece", PNG_COLOR_TYPE_PALETTE, 32, 301, 700},
        {"palette at 8 bits", PNG_COLOR_TYPE_PALETTE, 8, 1280, 200},
        {"rgba, a row wider than a piece", PNG_COLOR_TYPE_RGB_ALPHA, 32, 16400, 3},
        {"rgb, a row wider than a piece", PNG_COLOR_TYPE_RGB, 32, 21900, 3},
    };
    for (int avx2 : DecoderForm::All())
        for (const Case& c : cases)
            for (int f : {PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH, PNG_ALL_FILTERS}) {
                SCOPED_TRACE(std::string(c.name) + " filters " + std::to_string(f) + (avx2 ? ", AVX2" : ""));
                const DecoderForm form(avx2);
                pngfx::Spec spec;
                spec.width = c.width;
                spec.height = c.height;
                spec.colorType = c.colorType;
                spec.filters = f;
                spec.rows = Rows(c.width, c.height, c.colorType, 200);
                if (c.colorType == PNG_COLOR_TYPE_PALETTE) spec.palette = Palette(200);
                const Bytes png = pngfx::Make(spec);
                ASSERT_FALSE(png.empty());
                CGsSurface want, got;
                ASSERT_EQ(LoadWithLibpng(want, png, c.depth), 1);
                ASSERT_EQ(GsDecodePngDirect(got.Buffer(), png.data(), png.size(), c.depth), 1);
                ExpectSameBuffer(got, want);
            }
}

TEST(PngDirect, TakesAnchorsAndSeveralImageDataChunksAsLibpngDoes) {
    const std::vector<pngfx::Chunk> anchorCases[] = {
        {},
        {{"agLx", pngfx::AnchorChunk(0x31, 1, -2, 300, 4)}},
        {{"agLx", pngfx::AnchorChunk(0x03, 5, 6, 7, 8), true}},  // after the image: not read
        {{"agLx", Bytes(19, 1)}},
        {{"prVx", Bytes(3, 9)},
         {"agLx", pngfx::AnchorChunk(0x20, 0, 0, -9, 9)},
         {"agLx", pngfx::AnchorChunk(0x33, 1, 1, 1, 1)}},
    };
    for (const auto& chunks : anchorCases) {
        SCOPED_TRACE(chunks.size());
        // 300 x 200 noisy RGBA: libpng writes its image data in several chunks.
        pngfx::Spec spec;
        spec.width = 300;
        spec.height = 200;
        spec.rows = Rows(300, 200, PNG_COLOR_TYPE_RGB_ALPHA, 0);
        spec.chunks = chunks;
        const Bytes png = pngfx::Make(spec);
        CGsSurface want, got;
        POINT stale{99, 99};
        for (CGsSurface* s : {&want, &got}) {
            ASSERT_EQ(s->Create(300, 200, 32), 1);
            s->SetAnchor1(0xFF, &stale);
            s->SetAnchor2(0xFF, &stale);
        }
        ASSERT_EQ(LoadWithLibpng(want, png, 32), 1);
        ASSERT_EQ(GsDecodePngDirect(got.Buffer(), png.data(), png.size(), 32), 1);
        ExpectSameBuffer(got, want);
    }
}

// A PNG file put together chunk by chunk, with any image data stream.
struct Builder {
    Bytes out;

    Builder() : out(kGsPngSignature, kGsPngSignature + 8) {}
    explicit Builder(Bytes start) : out(std::move(start)) {}

    Builder& Chunk(const char* type, const Bytes& body) {
        const uint32_t n = uint32_t(body.size());
        for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(n >> s));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        const uint32_t crc = uint32_t(crc32(0, &out[start], uInt(out.size() - start)));
        for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(crc >> s));
        return *this;
    }
    Builder& Header(uint32_t w, uint32_t h, uint8_t colorType) {
        Bytes b;
        for (uint32_t v : {w, h})
            for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
        b.insert(b.end(), {8, colorType, 0, 0, 0});
        return Chunk("IHDR", b);
    }
};

Bytes Deflate(const Bytes& raw) {
    uLongf n = compressBound(uLong(raw.size()));
    Bytes out(n);
    compress2(out.data(), &n, raw.data(), uLong(raw.size()), 6);
    out.resize(n);
    return out;
}

// Unfiltered RGB rows of a 4 x 3 picture: filter byte, then 12 samples.
Bytes RawRows(int rows, uint8_t filter) {
    Bytes raw;
    for (int y = 0; y < rows; ++y) {
        raw.push_back(filter);
        for (int i = 0; i < 12; ++i) raw.push_back(uint8_t(y * 40 + i * 3));
    }
    return raw;
}

TEST(PngDirect, LeavesOtherKindsAndDoubtfulFilesToLibpng) {
    auto made = [](int colorType, int bitDepth, bool interlaced, int trnsGrey, bool rgbTrns) {
        pngfx::Spec spec;
        spec.width = 5;
        spec.height = 4;
        spec.colorType = colorType;
        spec.bitDepth = bitDepth;
        spec.interlaced = interlaced;
        spec.trnsGrey = trnsGrey;
        const int bits = SamplesPerPixel(colorType) * bitDepth * 5;
        for (int y = 0; y < 4; ++y) {
            std::vector<uint8_t> row;
            for (int i = 0; i < (bits + 7) / 8; ++i) row.push_back(uint8_t(y * 50 + i * 9));
            spec.rows.push_back(row);
        }
        if (colorType == PNG_COLOR_TYPE_PALETTE) spec.palette = Palette(16);
        Bytes png = pngfx::Make(spec);
        if (rgbTrns) {  // an RGB transparency chunk put in before the image data
            Bytes head(png.begin(), png.begin() + 33), rest(png.begin() + 33, png.end());
            Builder b(head);
            b.Chunk("tRNS", {0, 50, 0, 59, 0, 68});
            b.out.insert(b.out.end(), rest.begin(), rest.end());
            png = b.out;
        }
        return png;
    };
    const Bytes idat = Deflate(RawRows(3, 0));
    Bytes badAdler = idat;
    badAdler.back() ^= 1;
    auto rgb = [](const Bytes& stream) {
        return Builder().Header(4, 3, 2).Chunk("IDAT", stream).Chunk("IEND", {}).out;
    };
    // The image data stream with its zlib header, deflate data or trailer
    // changed, cut short or lengthened.
    auto changed = [&](size_t at, uint8_t flip) {
        Bytes z = idat;
        z[at] ^= flip;
        return rgb(z);
    };
    auto withHeader = [&](std::initializer_list<uint8_t> header) {
        Bytes z(header);
        z.insert(z.end(), idat.begin() + 2, idat.end());
        return rgb(z);
    };
    auto cut = [&](size_t keep) { return rgb(Bytes(idat.begin(), idat.begin() + keep)); };
    Bytes longer = idat;
    longer.push_back(0);
    // The stream in several image data chunks, split at the given places.
    auto split = [&](std::initializer_list<size_t> at) {
        Builder b;
        b.Header(4, 3, 2);
        size_t from = 0;
        for (size_t to : at) {
            b.Chunk("IDAT", Bytes(idat.begin() + from, idat.begin() + to));
            from = to;
        }
        return b.Chunk("IDAT", Bytes(idat.begin() + from, idat.end())).Chunk("IEND", {}).out;
    };
    const size_t trailer = idat.size() - 4;
    Bytes badCrc = rgb(idat);
    badCrc[badCrc.size() - 13] ^= 0x40;  // the image data chunk's CRC
    Bytes badAncillaryCrc =
        Builder().Header(4, 3, 2).Chunk("tEXt", {'a', 0, 'b'}).Chunk("IDAT", idat).Chunk("IEND", {}).out;
    badAncillaryCrc[33 + 8 + 3] ^= 0x40;  // the text chunk's CRC
    Bytes paletteFirst = Builder().Header(4, 3, 3).Chunk("PLTE", {1, 2, 3, 4, 5, 6}).out;
    Bytes indexes;
    for (int y = 0; y < 3; ++y) indexes.insert(indexes.end(), {0, 0, 1, 0, 1});
    // Indexes past the palette (libpng's writer refuses them; its reader
    // makes them opaque black).
    Bytes pastIndexes;
    for (int y = 0; y < 3; ++y) pastIndexes.insert(pastIndexes.end(), {0, 1, 0, 2, uint8_t(250 + y)});
    const Bytes pastPalette =
        Builder(paletteFirst).Chunk("tRNS", {7}).Chunk("IDAT", Deflate(pastIndexes)).Chunk("IEND", {}).out;
    const Bytes trnsAfter =
        Builder(paletteFirst).Chunk("tRNS", {7}).Chunk("IDAT", Deflate(indexes)).Chunk("IEND", {}).out;
    const Bytes trnsBefore = Builder()
                                 .Header(4, 3, 3)
                                 .Chunk("tRNS", {7})
                                 .Chunk("PLTE", {1, 2, 3, 4, 5, 6})
                                 .Chunk("IDAT", Deflate(indexes))
                                 .Chunk("IEND", {})
                                 .out;
    struct Case {
        const char* name;
        Bytes png;
        int depth;
    };
    const Case cases[] = {
        {"interlaced", made(PNG_COLOR_TYPE_RGB_ALPHA, 8, true, -1, false), 32},
        {"16 bits", made(PNG_COLOR_TYPE_RGB, 16, false, -1, false), 32},
        {"palette of 4 bits", made(PNG_COLOR_TYPE_PALETTE, 4, false, -1, false), 32},
        {"palette of 4 bits at 8 bits", made(PNG_COLOR_TYPE_PALETTE, 4, false, -1, false), 8},
        {"grey of 2 bits", made(PNG_COLOR_TYPE_GRAY, 2, false, -1, false), 32},
        {"grey with transparency", made(PNG_COLOR_TYPE_GRAY, 8, false, 59, false), 32},
        {"rgb with transparency", made(PNG_COLOR_TYPE_RGB, 8, false, -1, true), 32},
        {"rgb at 8 bits", made(PNG_COLOR_TYPE_RGB, 8, false, -1, false), 8},
        {"filter type 5", rgb(Deflate(RawRows(3, 5))), 32},
        {"image data a row short", rgb(Deflate(RawRows(2, 0))), 32},
        {"image data a row long", rgb(Deflate(RawRows(4, 0))), 32},
        {"image data checksum wrong", rgb(badAdler), 32},
        {"image data checksum's first byte wrong", changed(trailer, 0x80), 32},
        {"deflate data changed", changed(idat.size() / 2, 0x10), 32},
        {"zlib check bits wrong", changed(1, 1), 32},
        {"zlib preset dictionary", withHeader({0x78, 0x20, 0, 0, 0, 1}), 32},
        {"zlib preset dictionary bit alone", withHeader({0x78, 0x20}), 32},
        {"zlib method not deflate", withHeader({0x77, 0x09}), 32},
        {"zlib window of 64 KiB", withHeader({0x88, 0x1C}), 32},
        {"zlib header cut", cut(1), 32},
        {"deflate data cut", cut(idat.size() / 2), 32},
        {"checksum missing", cut(trailer), 32},
        {"checksum cut", cut(idat.size() - 1), 32},
        {"checksum cut in its own chunk",
         Builder()
             .Header(4, 3, 2)
             .Chunk("IDAT", Bytes(idat.begin(), idat.begin() + trailer))
             .Chunk("IDAT", Bytes(idat.begin() + trailer, idat.end() - 2))
             .Chunk("IEND", {})
             .out,
         32},
        {"image data CRC wrong", badCrc, 32},
        {"text chunk CRC wrong", badAncillaryCrc, 32},
        {"unknown critical chunk",
         Builder().Header(4, 3, 2).Chunk("QRST", {1}).Chunk("IDAT", idat).Chunk("IEND", {}).out, 32},
        {"no end chunk", Builder().Header(4, 3, 2).Chunk("IDAT", idat).out, 32},
        {"palette missing", Builder().Header(4, 3, 3).Chunk("IDAT", Deflate(indexes)).Chunk("IEND", {}).out, 32},
        {"palette transparency before the palette", trnsBefore, 32},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGsSurface direct;
        EXPECT_EQ(GsDecodePngDirect(direct.Buffer(), c.png.data(), c.png.size(), c.depth), 0);
        dir.Write("p.png", c.png);
        CGsSurface want, got;
        const int ok = LoadWithLibpng(want, c.png, c.depth);
        EXPECT_EQ(got.LoadPng(dir.Engine("p.png").c_str(), c.depth), ok);
        if (ok) ExpectSameBuffer(got, want);
    }
    // The well-made files of the same build are taken.
    // The same stream in chunks split anywhere (within the zlib header, the
    // deflate data, the checksum), with a small window, with a byte after
    // the checksum.
    for (const Bytes& png :
         {rgb(idat), trnsAfter, pastPalette, split({1}), split({1, 2, 9}), split({trailer}),
          split({trailer + 1, trailer + 3}), split({trailer - 1, idat.size()}), withHeader({0x08, 0x1D}), rgb(longer)})
        for (int depth : {32, 8}) {
            CGsSurface want, got;
            const int ok = LoadWithLibpng(want, png, depth);
            ASSERT_EQ(GsDecodePngDirect(got.Buffer(), png.data(), png.size(), depth), ok);
            if (ok) ExpectSameBuffer(got, want);
        }
    CGsSurface black;
    ASSERT_EQ(GsDecodePngDirect(black.Buffer(), pastPalette.data(), pastPalette.size(), 32), 1);
    EXPECT_EQ(black.GetPixel(0, 0, 1), 0xFF040506u);
    EXPECT_EQ(black.GetPixel(1, 0, 1), 0x07010203u);
    EXPECT_EQ(black.GetPixel(2, 0, 1), 0xFF000000u);
}

// The pages of the buffer's pixels that are resident, in bytes.
size_t ResidentBytes(const CGsPixelBuffer& b) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(b.bits) / page * page;
    const uintptr_t end = reinterpret_cast<uintptr_t>(b.bits) + size_t(b.pitch) * size_t(b.height);
    std::vector<unsigned char> in((end - start + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(start), end - start, in.data()) != 0) return SIZE_MAX;
    size_t pages = 0;
    for (unsigned char c : in) pages += c & 1;
    return pages * page;
}

// A file that claims a large picture but holds little of it costs the
// memory of what it holds, not of what it claims: through the direct
// decoder, which declines it, and libpng, which fails at the end of its
// data, the pages of the rows never written are never taken.
TEST(PngDirect, AFileThatHoldsLittleOfTheSizeItClaimsCostsLittle) {
    // The first rows of an RGBA picture 4096 wide, then nothing more.
    Bytes rows;
    for (int y = 0; y < 16; ++y) {
        rows.push_back(1);  // sub: small differences
        for (int i = 0; i < 4096 * 4; ++i) rows.push_back(uint8_t(i * 7 + y));
    }
    Bytes firstRows = Deflate(rows);
    firstRows.erase(firstRows.end() - 4, firstRows.end());  // the stream goes on (no trailer)
    struct Case {
        const char* name;
        uint32_t width, height;
        Bytes imageData;
    };
    const Case cases[] = {
        // 74 bytes in all: a zlib header and one byte of deflate data.
        {"8192 x 8192 with 3 bytes of image data", 8192, 8192, {0x78, 0x9C, 0x63}},
        {"4096 x 4096 with its first 16 rows", 4096, 4096, firstRows},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = Builder().Header(c.width, c.height, 6).Chunk("IDAT", c.imageData).Chunk("IEND", {}).out;
        dir.Write("big.png", png);
        CGsSurface s;
        EXPECT_EQ(s.LoadPng(dir.Engine("big.png").c_str(), 32), 0);
        const CGsPixelBuffer& b = *s.Buffer();
        ASSERT_TRUE(b.bits);  // the buffer was made at the size claimed
        ASSERT_EQ(size_t(b.pitch) * size_t(b.height), size_t(c.width) * c.height * 4);
        EXPECT_LT(ResidentBytes(b), size_t(16) << 20) << "of " << ((size_t(b.pitch) * b.height) >> 20) << " MiB";
    }
}

}  // namespace

// Glyph fonts read from byte fixtures built here (header, scrambled and
// packed table, packed glyphs): sizes, scaled drawing, outlines, codes
// without glyphs, refused files, and the shared glyph cache.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "data/lzss.h"
#include "data/temp_folder.h"
#include "graphics/blit_tables.h"
#include "graphics/surface.h"
#include "graphics/text_mask.h"
#include "gs/platform_ext.h"
#include "message/glyph_font.h"
#include "message/glyph_font_fixture.h"

namespace {

using gstest::BuildFont;
using gstest::Glyph;
using gstest::Pack;
using gstest::Put32;
using gstest::Solid;

// A 4 x 3 glyph whose columns ramp 0, 85, 170, 255.
Glyph Ramp() {
    Glyph g{4, 3, {}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) g.pixels.push_back(uint8_t(85 * x));
    return g;
}

class GlyphFontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GsBuildTables(); }
    std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "ZIZA1.dat") {
        std::ofstream(folder_.File(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return folder_.Engine(name);
    }
    std::vector<uint8_t> Standard() {
        // 0x8288 (a two-byte code) and 'A'; code 0x20 stays empty.
        return BuildFont(0x8300, 10, {{0x8288 & 0xFFFF, Ramp()}, {'A', Solid(5, 10)}});
    }
    TempFolder folder_;
};

TEST_F(GlyphFontTest, LoadsTheHeaderAndMeasuresGlyphs) {
    CGsGlyphFont font;
    ASSERT_EQ(font.Load(Write(Standard()).c_str()), 1);
    EXPECT_EQ(font.BaseSize(), 10);
    EXPECT_EQ(font.drawSize, 10);
    EXPECT_EQ(font.GlyphCount(), 0x8300);
    struct Case {
        int code, size, outline;
        int ok, w, h;
    };
    const Case cases[] = {
        {'A', 10, 0, 1, 5, 10},   {'A', 0, 0, 1, 5, 10},          {'A', -3, 0, 1, 5, 10},
        {'A', 20, 0, 1, 10, 20},  {'A', 17, 2, 1, 4 + 8, 17 + 4},  // 17 x 5 / 10 = 8
        {0x8288, 10, 1, 1, 6, 5}, {0x8288, 5, 0, 1, 2, 1},        {0x20, 10, 0, 0, 0, 0},
        {0x8300, 10, 0, 0, 0, 0}, {0xFFFF, 10, 0, 0, 0, 0},       {-1, 10, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        font.outlineWidth = c.outline;
        int w = -1, h = -1;
        EXPECT_EQ(font.GetGlyphSize(c.code, c.size, &w, &h), c.ok) << c.code << " size " << c.size;
        if (c.ok) {
            EXPECT_EQ(w, c.w) << c.code << " size " << c.size;
            EXPECT_EQ(h, c.h) << c.code << " size " << c.size;
        }
    }
}

TEST_F(GlyphFontTest, DrawsAtBaseSizeInTheColour) {
    CGsGlyphFont font;
    ASSERT_EQ(font.Load(Write(Standard()).c_str()), 1);
    CGsSurface target;
    target.Create(16, 16, 32);
    int w = 0, h = 0;
    ASSERT_EQ(font.DrawGlyph(3, 2, 'A', 10, 0xFF204060, &target, &w, &h), 1);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 10);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 3 && x < 8 && y >= 2 && y < 12;
            EXPECT_EQ(target.GetPixel(x, y, 0), inside ? 0x204060u : 0u) << x << "," << y;
        }
    // Clipped at the target's edge: still 1, nothing outside written.
    EXPECT_EQ(font.DrawGlyph(14, 14, 'A', 10, 0xFF204060, &target, &w, &h), 1);
    EXPECT_EQ(target.GetPixel(15, 15, 0), 0x204060u);
    // Codes without glyphs draw nothing.
    EXPECT_EQ(font.DrawGlyph(0, 0, 0x20, 10, 0xFFFFFFFF, &target, &w, &h), 0);
    EXPECT_EQ(font.DrawGlyph(0, 0, 0x9000, 10, 0xFFFFFFFF, &target, &w, &h), 0);
    CGsGlyphFont empty;
    EXPECT_EQ(empty.DrawGlyph(0, 0, 'A', 10, 0xFFFFFFFF, &target, &w, &h), 0);
    EXPECT_EQ(empty.GetGlyphSize('A', 10, &w, &h), 0);
}

TEST_F(GlyphFontTest, ScaledGlyphsAreStretchedBilinearly) {
    CGsGlyphFont font;
    ASSERT_EQ(font.Load(Write(Standard()).c_str()), 1);
    font.outlineWidth = 1;
    CGsSurface target;
    target.Create(32, 32, 32);
    int w = 0, h = 0;
    ASSERT_EQ(font.DrawGlyph(0, 0, 0x8288, 20, 0xFFFFFFFF, &target, &w, &h), 1);
    EXPECT_EQ(w, 2 * 1 + 2 * 4);
    EXPECT_EQ(h, 2 * 3 + 2 * 1);
    // The stretched mask is in work surface 2, worked out here: the spread
    // 6 x 5 glyph sampled over its first 5 x 4 pixels (so that every sample
    // has a right and a lower neighbour) in 32.32 steps of 5 / 10 and 4 / 8,
    // each output the two horizontal mixes mixed vertically, by the weights
    // of the fractions' top bytes.
    const int sw = 6, sh = 5;
    std::vector<uint8_t> source(size_t(sw) * sh);
    GsSpreadMask(source.data(), sw, sh, Ramp().pixels.data(), 4, 4, 3, 1, 256);
    const uint64_t xStep = (uint64_t(sw - 1) << 32) / uint64_t(w), yStep = (uint64_t(sh - 1) << 32) / uint64_t(h);
    const auto mix = [](int a, int b, int weight) { return a + (((b - a) * weight) >> 8); };
    std::set<int> levelsIn(source.begin(), source.end()), levelsOut;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint64_t px = uint64_t(x) * xStep, py = uint64_t(y) * yStep;
            const int sx = int(px >> 32), sy = int(py >> 32);
            const int wx = int((px >> 24) & 0xFF), wy = int((py >> 24) & 0xFF);
            const auto at = [&](int cx, int cy) { return int(source[size_t(cy) * sw + size_t(cx)]); };
            const int top = mix(at(sx, sy), at(sx + 1, sy), wx);
            const int bottom = mix(at(sx, sy + 1), at(sx + 1, sy + 1), wx);
            EXPECT_EQ(int(font.work2->GetPixel(x, y, 0)), mix(top, bottom, wy)) << x << "," << y;
            levelsOut.insert(int(font.work2->GetPixel(x, y, 0)));
        }
    // It blends between the spread glyph's pixels: more levels than it had.
    EXPECT_GT(levelsOut.size(), levelsIn.size());
}

// A glyph drawn stretched is kept stretched: drawn again at that size it
// comes from the cache as it was drawn, and its unstretched entry still
// serves the base size and other sizes.
TEST_F(GlyphFontTest, StretchedGlyphsAreCachedApartFromTheirBaseSize) {
    CGsGlyphFont font;
    ASSERT_EQ(font.Load(Write(Standard()).c_str()), 1);
    const auto draw = [&font](int size, int outline) {
        font.outlineWidth = outline;
        CGsSurface target;
        target.Create(40, 40, 32);
        int w = 0, h = 0;
        EXPECT_EQ(font.DrawGlyph(1, 1, 0x8288, size, 0xFFFAFFFA, &target, &w, &h), 1);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) pixels.push_back(target.GetPixel(x, y, 1));
        return pixels;
    };
    struct Case {
        int size, outline;
    };
    const Case cases[] = {{20, 1}, {17, 2}, {10, 1}, {7, 0}, {20, 0}};
    std::vector<std::vector<uint32_t>> first;
    for (const Case& c : cases) {
        first.push_back(draw(c.size, c.outline));
        const CGsGlyphCache::Entry* e = font.cache->Head();
        int w = 0, h = 0;
        font.GetGlyphSize(0x8288, c.size, &w, &h);
        EXPECT_EQ(e->width, w) << c.size;
        EXPECT_EQ(e->height, h) << c.size;
        EXPECT_EQ(e->fromWidth, c.size == 10 ? 0 : 4 + 2 * c.outline) << c.size;
        EXPECT_EQ(e->fromHeight, c.size == 10 ? 0 : 3 + 2 * c.outline) << c.size;
    }
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(draw(cases[i].size, cases[i].outline), first[i]) << cases[i].size;
    font.outlineWidth = 0;
}

TEST_F(GlyphFontTest, OutlinesSpreadWithTheirStrength) {
    CGsGlyphFont font;
    ASSERT_EQ(font.Load(Write(Standard()).c_str()), 1);
    CGsSurface target;
    target.Create(32, 32, 32);
    CGsGlyphCache* cache = CGsGlyphCache::GetInstance();
    struct Case {
        int code, outline, strength;
    };
    for (Case c : {Case{'A', 2, 96}, Case{'A', 1, 16}, Case{0x8288, 1, 144}, Case{0x8288, 3, 256}}) {
        font.outlineWidth = c.outline;
        font.outlineStrength = c.strength;
        int w = 0, h = 0;
        ASSERT_EQ(font.DrawGlyph(1, 1, c.code, 10, 0xFFFAFFFA, &target, &w, &h), 1);
        const Glyph g = c.code == 'A' ? Solid(5, 10) : Ramp();
        EXPECT_EQ(w, g.w + 2 * c.outline);
        EXPECT_EQ(h, g.h + 2 * c.outline);
        std::vector<uint8_t> expected(size_t(w) * h);
        GsSpreadMask(expected.data(), w, h, g.pixels.data(), g.w, g.w, g.h, c.outline, c.strength);
        const CGsGlyphCache::Entry* e = cache->Head();
        EXPECT_EQ(e->code, c.code & 0xFFFF);
        EXPECT_EQ(e->outline, c.outline);
        EXPECT_EQ(e->pixels, expected) << c.code << " outline " << c.outline;
    }
    cache->Release();
}

TEST_F(GlyphFontTest, CacheIsSharedAndEvictsTheLeastRecentlyUsed) {
    std::map<int, Glyph> glyphs;
    for (int i = 0; i < 520; ++i) glyphs[i] = Solid(1 + i % 3, 2, uint8_t(i));
    const std::vector<uint8_t> bytes = BuildFont(520, 8, glyphs);
    CGsGlyphFont a, b;
    ASSERT_EQ(a.Load(Write(bytes, "a.dat").c_str()), 1);
    ASSERT_EQ(b.Load(Write(bytes, "b.dat").c_str()), 1);
    EXPECT_EQ(CGsGlyphCache::References(), 2);
    CGsSurface target;
    target.Create(8, 8, 32);
    auto cached = [&a](int code) {
        for (const CGsGlyphCache::Entry* e = a.cache->Head(); e; e = e->next)
            if (e->code == code && !e->pixels.empty()) return true;
        return false;
    };
    for (int i = 0; i < 512; ++i) ASSERT_EQ(a.DrawGlyph(0, 0, i, 8, 0xFF000000, &target, nullptr, nullptr), 1);
    EXPECT_TRUE(cached(0));
    // The other font finds glyph 0 under the same key and moves it up.
    ASSERT_EQ(b.DrawGlyph(0, 0, 0, 8, 0xFF000000, &target, nullptr, nullptr), 1);
    EXPECT_EQ(a.cache->Head()->code, 0);
    ASSERT_EQ(a.DrawGlyph(0, 0, 512, 8, 0xFF000000, &target, nullptr, nullptr), 1);
    EXPECT_TRUE(cached(0));
    EXPECT_FALSE(cached(1));  // used longest ago
    EXPECT_TRUE(cached(2));
    b.Load("no such file");
    EXPECT_EQ(CGsGlyphCache::References(), 1);
}

TEST_F(GlyphFontTest, RefusesBrokenFilesAndStaysEmpty) {
    const std::vector<uint8_t> good = Standard();
    const size_t tableBytes = good[188] | (good[189] << 8);
    using Mutation = std::function<void(std::vector<uint8_t>&)>;
    struct Case {
        const char* what;
        Mutation mutate;
    };
    const Case cases[] = {
        {"header size 281", [](auto& b) { Put32(b, 164, 281); }},
        {"wrong magic", [](auto& b) { b[3] = 'x'; }},
        {"magic without its NUL", [](auto& b) { b[16] = 'A'; }},
        {"table size not count x 24", [](auto& b) { Put32(b, 196, 0x8300 * 24 - 24); }},
        {"count above 65,536",
         [](auto& b) {
             Put32(b, 168, 65537);
             Put32(b, 196, 65537u * 24);
         }},
        {"negative count",
         [](auto& b) {
             Put32(b, 168, 0xFFFFFFFF);
             Put32(b, 196, 0xFFFFFFE8);
         }},
        {"base size 0", [](auto& b) { Put32(b, 172, 0); }},
        {"packed table past the end", [](auto& b) { Put32(b, 188, 0xFFFFFF00); }},
        {"glyph data past the end", [](auto& b) { Put32(b, 204, 0x7FFFFFFF); }},
        {"truncated data", [](auto& b) { b.pop_back(); }},
        {"truncated header", [](auto& b) { b.resize(200); }},
        {"table shorter than its size",
         [tableBytes](auto& b) {
             b[280 + tableBytes / 2] ^= 0xFF;
             Put32(b, 188, uint32_t(tableBytes / 2));
         }},
        {"wrong scramble key", [](auto& b) { b[192] ^= 0x5A; }},
        {"empty file", [](auto& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.mutate(bytes);
        CGsGlyphFont font;
        ASSERT_EQ(font.Load(Write(good).c_str()), 1);
        EXPECT_EQ(font.Load(Write(bytes, "bad.dat").c_str()), 0) << c.what;
        EXPECT_FALSE(font.IsLoaded()) << c.what;
        EXPECT_EQ(font.GlyphCount(), 0) << c.what;
        EXPECT_EQ(font.cache, nullptr) << c.what;
        int w, h;
        EXPECT_EQ(font.GetGlyphSize('A', 10, &w, &h), 0) << c.what;
    }
    CGsGlyphFont font;
    EXPECT_EQ(font.Load(folder_.Engine("missing.dat").c_str()), 0);
    EXPECT_EQ(CGsGlyphCache::References(), 0);
}

// The game's own fonts: a damaged file (its text would not show) is one
// stderr line with its Linux path, once per file; a missing one says nothing.
TEST_F(GlyphFontTest, ADamagedGameFontIsReportedOnce) {
    std::vector<uint8_t> bytes = Standard();
    bytes.pop_back();
    const std::string damaged = Write(bytes, "ZIZA1.dat");
    CGsGlyphFont font;
    testing::internal::CaptureStderr();
    EXPECT_EQ(font.LoadOrReport(damaged.c_str()), 0);
    EXPECT_EQ(font.LoadOrReport(damaged.c_str()), 0);
    EXPECT_EQ(font.LoadOrReport(folder_.Engine("missing.dat").c_str()), 0);
    EXPECT_EQ(font.LoadOrReport(Write(Standard()).c_str()), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    std::string linux;
    ASSERT_TRUE(GsEnginePathToLinux(damaged.c_str(), &linux));
    EXPECT_EQ(err, "ziza: the glyph font " + linux + " is damaged; its text is not shown\n");
}

TEST_F(GlyphFontTest, InconsistentEntriesHaveNoGlyph) {
    std::vector<uint8_t> bytes =
        BuildFont(8, 4, {{1, Solid(2, 2)}, {2, Solid(2, 2)}, {3, Solid(2, 2)}, {4, Solid(2, 2)}, {5, Solid(2, 2)}});
    // Unpack the table, break entries 1-4, pack it again.
    const uint32_t p = bytes[188] | (bytes[189] << 8);
    const uint8_t key = bytes[192];
    std::vector<uint8_t> packed(bytes.begin() + 280, bytes.begin() + 280 + p);
    for (size_t i = 0; i < packed.size(); ++i) packed[i] ^= uint8_t(key & (i % 256));
    std::vector<uint8_t> data(bytes.begin() + 280 + p, bytes.end());
    std::vector<GsGlyphEntry> table(8);
    ASSERT_TRUE(CGsLZSS::DecodeExact(packed.data(), packed.size(), table.data(), 8 * 24));
    table[1].offset = uint32_t(data.size());  // bytes past the glyph data
    table[2].unpacked = 5;                    // not w x h
    table[3].width = -2;                      // negative size
    table[3].height = -2;
    table[4].packed = 1;  // does not unpack to 4 bytes
    std::vector<uint8_t> raw(reinterpret_cast<uint8_t*>(table.data()),
                             reinterpret_cast<uint8_t*>(table.data()) + 8 * 24);
    packed = Pack(raw);
    for (size_t i = 0; i < packed.size(); ++i) packed[i] ^= uint8_t(key & (i % 256));
    std::vector<uint8_t> file(bytes.begin(), bytes.begin() + 280);
    Put32(file, 188, uint32_t(packed.size()));
    file.insert(file.end(), packed.begin(), packed.end());
    file.insert(file.end(), data.begin(), data.end());

    CGsGlyphFont font;
    ASSERT_EQ(font.Load(Write(file).c_str()), 1);
    CGsSurface target;
    target.Create(8, 8, 32);
    int w, h;
    for (int code : {1, 2, 3}) {
        EXPECT_EQ(font.GetGlyphSize(code, 4, &w, &h), 0) << code;
        EXPECT_EQ(font.DrawGlyph(0, 0, code, 4, 0xFFFFFFFF, &target, &w, &h), 0) << code;
    }
    EXPECT_EQ(font.DrawGlyph(0, 0, 4, 4, 0xFFFFFFFF, &target, &w, &h), 0);
    EXPECT_EQ(font.GetGlyphSize(4, 4, &w, &h), 0);  // missing from then on
    EXPECT_EQ(font.DrawGlyph(0, 0, 5, 4, 0xFFFFFFFF, &target, &w, &h), 1);
}

// A table of many pieces' length (entries straddle the pieces it unpacks
// in): the kept entries are the glyphs' own, in code order, read from the
// file and from bytes. A table that stops short or would run past its size
// is refused after most of it has unpacked, and nothing of it stays.
TEST_F(GlyphFontTest, ALongTableKeepsItsGlyphsInCodeOrder) {
    const int count = 5000;  // 120,000 bytes of entries
    std::map<int, Glyph> glyphs;
    for (int code = 0; code < count; ++code)
        if (code % 5 != 0) glyphs[code] = Solid(1 + code % 6, 1 + code % 4, uint8_t(code));
    const std::vector<uint8_t> built = BuildFont(count, 6, glyphs);
    // Entries broken in the table have no glyph.
    const uint32_t p = uint32_t(built[188] | (built[189] << 8) | (built[190] << 16) | (built[191] << 24));
    const uint8_t key = built[192];
    std::vector<uint8_t> packed(built.begin() + 280, built.begin() + 280 + p);
    for (size_t i = 0; i < packed.size(); ++i) packed[i] ^= uint8_t(key & (i % 256));
    const std::vector<uint8_t> data(built.begin() + 280 + p, built.end());
    std::vector<GsGlyphEntry> entries(count);
    ASSERT_TRUE(CGsLZSS::DecodeExact(packed.data(), packed.size(), entries.data(), count * 24));
    std::vector<uint16_t> codes;
    for (const auto& [code, g] : glyphs) {
        if (code % 11 == 0)
            entries[code].unpacked += 1;
        else if (code % 13 == 0)
            entries[code].offset = uint32_t(data.size());
        else
            codes.push_back(uint16_t(code));
    }
    auto file = [&](const std::vector<GsGlyphEntry>& table, size_t cut) {
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(table.data());
        std::vector<uint8_t> scrambled = Pack(std::vector<uint8_t>(raw, raw + table.size() * 24));
        scrambled.resize(scrambled.size() - cut);
        for (size_t i = 0; i < scrambled.size(); ++i) scrambled[i] ^= uint8_t(key & (i % 256));
        std::vector<uint8_t> bytes(built.begin(), built.begin() + 280);
        Put32(bytes, 188, uint32_t(scrambled.size()));
        bytes.insert(bytes.end(), scrambled.begin(), scrambled.end());
        bytes.insert(bytes.end(), data.begin(), data.end());
        return bytes;
    };
    const std::vector<uint8_t> good = file(entries, 0);

    for (int fromFile = 0; fromFile < 2; ++fromFile) {
        SCOPED_TRACE(fromFile ? "from the file" : "from bytes");
        CGsGlyphFont font;
        ASSERT_EQ(fromFile ? font.Load(Write(good).c_str()) : font.LoadFromBytes(good.data(), good.size()), 1);
        EXPECT_EQ(font.GlyphCount(), count);
        ASSERT_EQ(font.codes, codes);
        ASSERT_EQ(font.table.size(), codes.size());
        for (size_t i = 0; i < codes.size(); ++i)
            ASSERT_EQ(std::memcmp(&font.table[i], &entries[codes[i]], 24), 0) << codes[i];
        int w = 0, h = 0;
        ASSERT_EQ(font.GetGlyphSize(4999, 6, &w, &h), 1);
        EXPECT_EQ(w, 1 + 4999 % 6);
        EXPECT_EQ(h, 1 + 4999 % 4);
    }

    // A stream that would run past the table, and one cut short.
    std::vector<uint8_t> tooLong = good;
    Put32(tooLong, 168, count - 1);
    Put32(tooLong, 196, (count - 1) * 24);
    std::vector<uint8_t> tooShort = file(entries, p / 4);
    for (const std::vector<uint8_t>* bad : {&tooLong, &tooShort}) {
        CGsGlyphFont font;
        ASSERT_EQ(font.LoadFromBytes(good.data(), good.size()), 1);
        EXPECT_EQ(font.LoadFromBytes(bad->data(), bad->size()), 0);
        EXPECT_TRUE(font.codes.empty());
        EXPECT_TRUE(font.table.empty());
        EXPECT_EQ(font.Load(Write(*bad, "bad.dat").c_str()), 0);
        EXPECT_TRUE(font.codes.empty());
        EXPECT_TRUE(font.table.empty());
        EXPECT_FALSE(font.IsLoaded());
    }
}

}  // namespace

// A font loaded from its file reads a glyph's bytes when the glyph is first
// drawn: it draws what the same font read from bytes draws, and a glyph
// whose bytes can no longer be read is missing (nothing is drawn).
TEST_F(GlyphFontTest, GlyphBytesAreReadFromTheFileWhenDrawn) {
    const std::vector<uint8_t> bytes = Standard();
    const std::string path = Write(bytes);
    for (int code : {0x8288, int('A')}) {
        // One font at a time, so that each draw unpacks the glyph anew (the
        // cache goes with the last font).
        CGsSurface drawn[2];
        for (int fromFile = 0; fromFile < 2; ++fromFile) {
            CGsGlyphFont font;
            ASSERT_EQ(fromFile ? font.Load(path.c_str()) : font.LoadFromBytes(bytes.data(), bytes.size()), 1);
            EXPECT_EQ(font.GlyphCount(), 0x8300);
            font.outlineWidth = 1;
            drawn[fromFile].Create(12, 12, 32);
            int w = 0, h = 0;
            ASSERT_EQ(font.DrawGlyph(0, 0, code, 10, 0xFF204080, &drawn[fromFile], &w, &h), 1) << code;
        }
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) ASSERT_EQ(drawn[0].GetPixel(x, y, 1), drawn[1].GetPixel(x, y, 1)) << code;
    }

    const std::vector<uint8_t> other = BuildFont(0x60, 7, {{'B', Solid(3, 3)}});
    CGsGlyphFont cut;
    ASSERT_EQ(cut.Load(Write(other, "cut.dat").c_str()), 1);
    std::filesystem::resize_file(folder_.File("cut.dat"), 280 + (other[188] | (other[189] << 8)));
    CGsSurface target;
    target.Create(8, 8, 32);
    int w = 0, h = 0;
    cut.outlineWidth = 3;
    EXPECT_EQ(cut.DrawGlyph(0, 0, 'B', 7, 0xFFFFFFFF, &target, &w, &h), 0);
    EXPECT_EQ(cut.GetGlyphSize('B', 7, &w, &h), 0);  // missing from then on
}

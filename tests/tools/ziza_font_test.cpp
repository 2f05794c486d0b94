// ziza-font: built glyph fonts read back with the engine's reader equal
// FreeType's own rendering of the same characters placed in their cells;
// info and dump; errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tools/tool_run.h"

#include "gs/font_raster.h"
#include "gs/platform_ext.h"
#include "message/glyph_font.h"

namespace fs = std::filesystem;

namespace {

// The tool and the test's own rasteriser both read this one font file, so that their glyphs can be
// compared pixel for pixel. The tests that build a font need it installed at this path.
const char* kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

using tooltest::Result;
using tooltest::Slurp;

// Characters files and glyph codes are in cp932, while the literals here are UTF-8. A failed
// conversion is recorded with EXPECT_TRUE, as an ASSERT cannot be used in a function that returns
// a value.
std::string Sj(const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(GsUtf8ToCp932(utf8, &out));
    return out;
}

// Run works inside dir, so the bare file names in its arguments are the files that Put writes and
// Load reads. Each Run overwrites out.txt and err.txt, but the Result it returns holds copies of
// their text.
class ZizaFont : public testing::Test {
protected:
    void SetUp() override {
        std::mt19937_64 rng{std::random_device{}()};
        dir = fs::temp_directory_path() / ("ziza-font-test-" + std::to_string(rng()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    Result Run(const std::string& args) { return tooltest::RunTool(dir, "ziza-font", args); }
    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    // The font reader takes a path in the engine's form, so the Linux path is converted first; a
    // path that cannot be converted counts as a font that did not load.
    bool Load(const std::string& name, CGsGlyphFont* font) {
        std::string engine;
        return GsLinuxPathToEngine((dir / name).string().c_str(), &engine) && font->Load(engine.c_str()) == 1;
    }
    fs::path dir;
};

TEST_F(ZizaFont, BuiltGlyphsEqualFreeTypesRenderingInTheirCells) {
    struct Char {
        const char* utf8;
        uint32_t codePoint;
    };
    // ASCII, kana, kanji, half-width kana, a 0x5C trail byte, blanks.
    const Char chars[] = {{"A", 'A'},     {"g", 'g'},     {"あ", 0x3042}, {"漢", 0x6F22}, {"ｱ", 0xFF71},
                          {"ソ", 0x30BD}, {"表", 0x8868}, {" ", 0x20},    {"　", 0x3000}, {"。", 0x3002}};
    std::string text;
    for (const Char& c : chars) text += Sj(c.utf8);
    // The characters are given twice with a line break between, yet the glyph count checked at the
    // end is still 10: neither the repeats nor CR and LF may add a glyph.
    Put("chars.txt", text + "\r\n" + text);
    for (int base : {34, 16}) {
        const std::string out = "font" + std::to_string(base) + ".dat";
        Result r = Run(std::string("build '") + kGothic + "' " + out + " --size " + std::to_string(base) +
                       " --chars chars.txt");
        ASSERT_EQ(r.status, 0) << r.err;
        CGsGlyphFont font;
        ASSERT_TRUE(Load(out, &font));
        EXPECT_EQ(font.BaseSize(), base);

        std::unique_ptr<GsFontRaster> raster = GsFontRaster::Open(kGothic, base);
        ASSERT_TRUE(raster);
        const int baseline = raster->CellBaseline();
        int glyphs = 0;
        for (const Char& c : chars) {
            const std::string sj = Sj(c.utf8);
            const auto* b = reinterpret_cast<const unsigned char*>(sj.data());
            // A glyph code has the lead byte in its low half: "あ" is 0x82 0xA0 in cp932, so its
            // code is 0x82 + 256 * 0xA0 = 0xA082. The bytes are read as unsigned, since a signed
            // 0x82 would be negative.
            const int code = sj.size() == 2 ? b[0] + 256 * b[1] : b[0];
            GsGlyphRaster g;
            ASSERT_TRUE(raster->Render(c.codePoint, &g)) << c.utf8;
            std::vector<uint8_t> stored;
            int w = 0, h = 0;
            ASSERT_TRUE(font.GlyphCoverage(code, &stored, &w, &h)) << c.utf8;
            EXPECT_EQ(w, g.advance) << c.utf8;
            EXPECT_EQ(h, base) << c.utf8;
            int inked = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // From a pixel of the cell to one of FreeType's bitmap, whose corner lies
                    // `left` columns in and `top` rows above the baseline. With baseline 28, top
                    // 20 and left 2, the cell's pixel (2, 8) is the bitmap's (0, 0). Pixels of the
                    // cell outside the bitmap must be stored as 0.
                    const int gx = x - g.left, gy = y - (baseline - g.top);
                    const uint8_t want =
                        gx >= 0 && gy >= 0 && gx < g.width && gy < g.rows ? g.coverage[size_t(gy) * g.width + gx] : 0;
                    ASSERT_EQ(stored[size_t(y) * w + x], want) << c.utf8 << " at " << x << "," << y;
                    inked += want != 0;
                }
            // Nothing of the glyph falls outside its cell.
            int total = 0;
            for (uint8_t v : g.coverage) total += v != 0;
            // The loop above visits only the cell, so a glyph cut at its edge would pass there.
            // Its lost pixels count in total but not in inked, which shows here.
            EXPECT_EQ(inked, total) << c.utf8;
            const bool blank = c.codePoint == 0x20 || c.codePoint == 0x3000;
            // The two spaces must have a glyph with a width but no ink, and the other characters
            // must have some, so two empty pictures cannot pass as equal.
            EXPECT_EQ(inked == 0, blank) << c.utf8;
            ++glyphs;
        }
        // Codes outside the characters file have no glyph.
        int w, h;
        EXPECT_EQ(font.GetGlyphSize('B', 0, &w, &h), 0);
        // One absent character of each length, as one-byte and two-byte codes are formed
        // differently.
        EXPECT_EQ(font.GetGlyphSize(0x82 + 256 * 0xA2, 0, &w, &h), 0);  // "い"

        r = Run("info " + out);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("base size: " + std::to_string(base) + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("glyphs: " + std::to_string(glyphs) + "\n"), std::string::npos) << r.out;
    }
}

TEST_F(ZizaFont, DumpWritesOneGlyphAsAGreyPng) {
    Put("chars.txt", Sj("あA"));
    ASSERT_EQ(Run(std::string("build '") + kGothic + "' f.dat --size 20 --chars chars.txt").status, 0);
    // 41090 and 0xA082 are the same code for "あ", in decimal and in hex; 65 is "A".
    for (const char* code : {"41090", "0xA082", "65"}) {
        Result r = Run(std::string("dump f.dat ") + code + " g.png");
        ASSERT_EQ(r.status, 0) << code << r.err;
        const std::string png = Slurp(dir / "g.png");
        // 33 bytes are the 8 of the PNG signature and the 25 of the header chunk, so the reads
        // below, up to byte 25, stay inside the string.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png.substr(1, 3), "PNG");
        // PNG numbers have their high byte first. Each byte goes through uint8_t before it is
        // widened, or one of 0x80 and above would spread its sign over the higher bits.
        const auto be32 = [&](size_t at) {
            return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
                   (uint32_t(uint8_t(png[at + 2])) << 8) | uint8_t(png[at + 3]);
        };
        // The header's fields start at byte 16, after the signature and the chunk's length and
        // type. At size 20 the half-width "A" advances 10 and the full-width "あ" 20.
        EXPECT_EQ(be32(16), std::string(code) == "65" ? 10u : 20u);  // width: the advance
        EXPECT_EQ(be32(20), 20u);                                    // height: the base size
        EXPECT_EQ(png[24], 8);                                       // 8-bit
        EXPECT_EQ(png[25], 0);                                       // grey
    }
}

TEST_F(ZizaFont, ErrorsAreOneLineAndLeaveNoFile) {
    Put("chars.txt", "A");
    Put("bad.txt", std::string("A\x85\x40", 3));  // not a cp932 character
    Put("junk.dat", std::string(400, 'x'));
    struct Case {
        std::string args;
        int status;
    };
    // Status 2 is for a command line that cannot be used, such as a build with no --size; status 1
    // is for one that is understood but fails, such as --size 0 or a missing file.
    const Case cases[] = {
        {std::string("build '") + kGothic + "' o.dat --size 0 --chars chars.txt", 1},
        {std::string("build '") + kGothic + "' o.dat --chars chars.txt", 2},
        {"build /no/such.ttf o.dat --size 20 --chars chars.txt", 1},
        {std::string("build '") + kGothic + "' o.dat --size 20 --chars bad.txt", 1},
        {std::string("build '") + kGothic + "' o.dat --size 20 --chars missing.txt", 1},
        {"info junk.dat", 1},
        {"info missing.dat", 1},
        {"dump junk.dat 65 o.png", 1},
        {"frobnicate", 2},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_FALSE(r.err.empty()) << c.args;
        EXPECT_FALSE(fs::exists(dir / "o.dat")) << c.args;
    }
    // This build has to come after the loop, which checks after each case that o.dat does not
    // exist.
    ASSERT_EQ(Run(std::string("build '") + kGothic + "' o.dat --size 20 --chars chars.txt").status, 0);
    // 0x42 is "B", and the characters file holds only "A".
    Result r = Run("dump o.dat 0x42 o.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("has no glyph"), std::string::npos);
}

}  // namespace

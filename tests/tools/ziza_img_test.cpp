// ziza-img: info lines, conversions between PNG, BMP and the engine image
// format with pixels and anchors kept, the anchors command, and one-line
// errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "tools/tool_run.h"

#include "graphics/surface.h"
#include "gs/platform_ext.h"

namespace fs = std::filesystem;

namespace {

using tooltest::Result;
using tooltest::Slurp;

// CGsSurface loads and saves by paths in the engine's form, so each path given to it in these
// tests goes through here.
std::string Engine(const fs::path& p) {
    std::string e;
    GsLinuxPathToEngine(p.string().c_str(), &e);
    return e;
}

// The source pictures are written by the engine's own surface code, not by the tool, so what the
// tool says of them is checked against sizes, depths and anchors set here.
class ZizaImg : public testing::Test {
protected:
    void SetUp() override {
        std::mt19937_64 rng{std::random_device{}()};
        dir = fs::temp_directory_path() / ("ziza-img-test-" + std::to_string(rng()));
        fs::create_directories(dir);
        // A 6x4 picture with alpha and both anchors, and an opaque one.
        CGsSurface s;
        s.Create(6, 4, 32);
        // Alpha runs from 64 to 214, so no pixel is fully clear or fully opaque, and red and green
        // follow x and y, so swapped rows, columns or channels show. No value passes 255 into the
        // next byte: pixel (5, 3) is 0xD6C8B407.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                s.SetPixel(x, y, uint32_t(0x40 + x * 30) << 24 | uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | 7);
        // Both points lie outside the 6x4 picture and one has a negative x, so an anchor that is
        // clamped or loses its sign changes the info line.
        POINT a1{-3, 20}, a2{5, 6};
        s.SetAnchor1(3, &a1);
        s.SetAnchor2(0x30, &a2);
        s.SavePng(Engine(dir / "alpha.png").c_str());
        CGsSurface o;
        o.Create(5, 3, 32);
        // i runs along the rows, so 7 is pixel (2, 1). At the highest i, 14, the colour is
        // 0x8C9AA8: no byte carries into the next, and alpha stays 0xFF.
        for (int i = 0; i < 15; ++i) o.SetPixel(i % 5, i / 5, 0xFF000000u | uint32_t(i * 0x0A0B0C));
        o.SavePng(Engine(dir / "opaque.png").c_str());
        CGsSurface p;
        // No pixel is set, as this picture serves only to have its size and its depth of 8
        // reported.
        p.Create(4, 2, 8);
        p.SavePng(Engine(dir / "palette.png").c_str());
    }
    void TearDown() override { fs::remove_all(dir); }

    Result Run(const std::string& args) { return tooltest::RunTool(dir, "ziza-img", args); }
    // The picture as the engine reads it (by the name's extension).
    bool Read(const std::string& name, CGsSurface* s) {
        const std::string path = Engine(dir / name);
        const std::string ext = fs::path(name).extension().string();
        // Each format is loaded at 32 bits, so that pictures stored at different depths can be
        // compared pixel by pixel. Any other extension, such as .gsi or .dat, is read as the
        // engine's image format.
        if (ext == ".png") return s->LoadPng(path.c_str(), 32);
        if (ext == ".bmp") return s->LoadBmp(path.c_str(), 32);
        return s->LoadImage(path.c_str(), 32);
    }
    fs::path dir;
};

TEST_F(ZizaImg, InfoGivesFormatSizeDepthAndAnchors) {
    struct Case {
        const char* file;
        const char* line;
    };
    // SetUp leaves only PNG files, so the other two formats are converted from them before their
    // info lines can be asked for.
    ASSERT_EQ(Run("convert opaque.png opaque.bmp").status, 0);
    ASSERT_EQ(Run("convert alpha.png alpha.gsi").status, 0);
    const Case cases[] = {
        {"alpha.png", "PNG 6x4 32 a1=-3,20 a2=5,6\n"},
        {"opaque.png", "PNG 5x3 32\n"},
        {"palette.png", "PNG 4x2 8\n"},
        {"opaque.bmp", "BMP 5x3 24\n"},
        {"alpha.gsi", "GSIMAGE 6x4 32 a1=-3,20 a2=5,6\n"},
    };
    for (const Case& c : cases) {
        Result r = Run(std::string("info ") + c.file);
        EXPECT_EQ(r.status, 0) << c.file << r.err;
        EXPECT_EQ(r.out, c.line);
    }
}

TEST_F(ZizaImg, ConversionsKeepPixelsAndAnchors) {
    struct Case {
        const char* from;
        const char* to;
        bool alpha;  // the target keeps the alpha bytes
    };
    // The order matters: a.gsi, a.bmp, o.bmp and o.dat are each written by one case and read by a
    // later one. Along a chain such as opaque.png, o.bmp, o.dat, o2.png, each file is compared
    // with the one it was made from.
    const Case cases[] = {
        {"alpha.png", "a.bmp", true}, {"alpha.png", "a.gsi", true},   {"a.gsi", "b.png", true},
        {"a.bmp", "c.png", true},     {"opaque.png", "o.bmp", false}, {"o.bmp", "o.dat", false},
        {"o.dat", "o2.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        Result r = Run(std::string("convert ") + c.from + " " + c.to);
        ASSERT_EQ(r.status, 0) << r.err;
        CGsSurface in, out;
        ASSERT_TRUE(Read(c.from, &in));
        ASSERT_TRUE(Read(c.to, &out));
        ASSERT_EQ(out.GetWidth(), in.GetWidth());
        ASSERT_EQ(out.GetHeight(), in.GetHeight());
        for (int y = 0; y < in.GetHeight(); ++y)
            for (int x = 0; x < in.GetWidth(); ++x)
                ASSERT_EQ(out.GetPixel(x, y, c.alpha), in.GetPixel(x, y, c.alpha)) << x << "," << y;
        // Only whether there are any anchors is compared here; their values after a conversion are
        // read from info lines, as for a.bmp below.
        EXPECT_EQ(out.GetAnchorFlags() != 0, in.GetAnchorFlags() != 0);
    }
    // A picture without alpha becomes a 24-bit BMP, one with alpha a 32-bit one.
    EXPECT_EQ(Slurp(dir / "o.bmp")[28], 24);
    // Byte 28 is the low byte of a BMP's bits per pixel: 14 bytes of file header, then 14 into the
    // info header.
    EXPECT_EQ(Slurp(dir / "a.bmp")[28], 32);
    EXPECT_EQ(Run("info a.bmp").out, "BMP 6x4 32 a1=-3,20 a2=5,6\n");
}

// The options give the whole new set of anchors. One that is not named is dropped, not kept from
// the source, so --a2 alone loses a1, and no option at all clears both.
TEST_F(ZizaImg, AnchorsReplaceThoseOfThePicture) {
    ASSERT_EQ(Run("anchors alpha.png one.png --a2 -100,7").status, 0);
    EXPECT_EQ(Run("info one.png").out, "PNG 6x4 32 a2=-100,7\n");
    ASSERT_EQ(Run("anchors opaque.png two.png --a1 1,2 --a2 3,4").status, 0);
    EXPECT_EQ(Run("info two.png").out, "PNG 5x3 32 a1=1,2 a2=3,4\n");
    ASSERT_EQ(Run("anchors alpha.png none.png").status, 0);
    EXPECT_EQ(Run("info none.png").out, "PNG 6x4 32\n");
}

TEST_F(ZizaImg, BadInputIsOneLineAndNoOutput) {
    std::ofstream(dir / "junk.bin") << "not a picture at all, and far too short for a header";
    std::string png = Slurp(dir / "alpha.png");
    // The first half of a real PNG: it starts as a picture should and then breaks off, so the
    // fault shows only once reading is under way.
    std::ofstream(dir / "cut.png", std::ios::binary) << png.substr(0, png.size() / 2);
    struct Case {
        const char* args;
        int status;
        const char* out;  // file that must not exist afterwards, or null
    };
    // Status 1 is for files that cannot be read as pictures, 2 for a command that cannot be
    // carried out as written: half a point, a BMP as the target of anchors, a missing target or an
    // unknown command.
    const Case cases[] = {
        {"info missing.png", 1, nullptr},
        {"info junk.bin", 1, nullptr},
        {"convert cut.png x.bmp", 1, "x.bmp"},
        {"convert junk.bin y.png", 1, "y.png"},
        {"anchors alpha.png z.png --a1 3", 2, "z.png"},
        {"anchors alpha.png z.bmp --a1 3,4", 2, "z.bmp"},
        {"convert alpha.png", 2, nullptr},
        {"resize alpha.png", 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("ziza-img: ", 0), 0u) << r.err;
        // The one-line rule is held only for status 1; an error of status 2 may print more after
        // its first line.
        if (c.status == 1) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
        }
        if (c.out) {
            EXPECT_FALSE(fs::exists(dir / c.out));
        }
    }
}

}  // namespace

// PNG and BMP files that installed Debian packages ship (the libpng, libogg
// and libvorbis documentation, git's web pages, SDL's test pictures), loaded
// by the engine and compared pixel for pixel with FFmpeg's decoders.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "gs/platform_ext.h"
#include "gsfake/reference_image.h"

namespace {

struct Sample {
    const char* path;
    bool loads;  // the engine reads it (4-bit BMPs and reordered channels are refused)
};

const Sample kPng[] = {
    {"/usr/share/doc/libpng-dev/examples/pngtest.png", true},    // RGBA, interlaced
    {"/usr/share/doc/libogg-dev/html/fish_xiph_org.png", true},  // palette
    {"/usr/share/doc/libogg-dev/html/white-ogg.png", true},      // RGB
    {"/usr/share/doc/libogg-dev/html/packets.png", true},        // RGBA
    {"/usr/share/doc/libvorbis-dev/html/floorval.png", true},    // palette
    {"/usr/share/gitweb/static/git-favicon.png", true},          // 2-bit palette
};
const Sample kBmp[] = {
    {"/usr/libexec/installed-tests/SDL2/sample.bmp", true},                    // 8 bits, 40-byte header
    {"/usr/libexec/installed-tests/SDL2/button.bmp", true},                    // 8 bits, 108-byte header
    {"/usr/libexec/installed-tests/SDL2/controllermap_back.bmp", true},        // 24 bits
    {"/usr/libexec/installed-tests/SDL2/testgles2_sdf_img_normal.bmp", true},  // 32 bits, masks
    {"/usr/libexec/installed-tests/SDL2/axis.bmp", false},                     // 32 bits, masks of another order
    {"/usr/libexec/installed-tests/SDL2/icon.bmp", false},                     // 4 bits
};

// Why a sample is not there: the nearest of its folders that is absent (a
// system without documentation has no /usr/share/doc at all).
std::string WhyAbsent(const std::filesystem::path& path) {
    std::filesystem::path missing = path;
    while (missing.has_parent_path() && missing.parent_path() != missing &&
           !std::filesystem::exists(missing.parent_path()))
        missing = missing.parent_path();
    if (missing == path) return path.string() + " is not installed";
    return path.string() + " (" + missing.string() + " is absent)";
}

void Compare(const Sample& s, bool png) {
    SCOPED_TRACE(s.path);
    std::string engine;
    ASSERT_TRUE(GsLinuxPathToEngine(s.path, &engine));
    CGsSurface surface;
    const int ok = png ? surface.LoadPng(engine.c_str(), 32) : surface.LoadBmp(engine.c_str(), 32);
    ASSERT_EQ(ok, s.loads ? 1 : 0);
    if (!s.loads) return;
    gsfake::ReferenceImage ref;
    ASSERT_TRUE(gsfake::ReferenceDecode(s.path, &ref));
    ASSERT_EQ(surface.GetWidth(), ref.width);
    ASSERT_EQ(surface.GetHeight(), ref.height);
    // BMP alpha bytes are the file's own (FFmpeg drops them for BI_RGB).
    const uint32_t mask = png && ref.alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    int differ = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            const uint32_t want = ref.pixels[size_t(y) * size_t(ref.width) + size_t(x)];
            if ((surface.GetPixel(x, y, 1) & mask) != (want & mask) && differ++ < 3)
                ADD_FAILURE() << x << "," << y << ": " << std::hex << surface.GetPixel(x, y, 1) << " vs " << want;
        }
    EXPECT_EQ(differ, 0);
    if (png && !ref.alpha) {
        EXPECT_EQ(surface.GetPixel(0, 0, 1) >> 24, 0xFFu);
    }
}

// Compares every sample installed; when some are not, says which and why,
// on the test's output and as the reason of its skip (what was compared
// still fails the test on a difference).
template <size_t N>
void CompareInstalled(const Sample (&samples)[N], bool png) {
    std::vector<std::string> absent;
    size_t compared = 0;
    for (const Sample& s : samples) {
        if (!std::filesystem::exists(s.path)) {
            absent.push_back(WhyAbsent(s.path));
            continue;
        }
        Compare(s, png);
        ++compared;
    }
    if (absent.empty()) return;
    std::string said = "compared " + std::to_string(compared) + " of " + std::to_string(N) + " files; skipped " +
                       std::to_string(absent.size()) + ", not installed here:";
    for (const std::string& why : absent) said += "\n  " + why;
    std::printf("%s\n", said.c_str());
    GTEST_SKIP() << said;
}

TEST(RealWorldImages, PngFilesMatchAnotherDecoder) { CompareInstalled(kPng, true); }

TEST(RealWorldImages, BmpFilesMatchAnotherDecoder) { CompareInstalled(kBmp, false); }

}  // namespace

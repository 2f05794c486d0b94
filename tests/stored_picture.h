// Comparing a composed picture with a stored one at a tolerance. With
// ZIZA_WRITE_REFERENCES set in the environment the picture is stored in its
// place instead (to be looked at before it is committed).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "gs/platform_ext.h"
#include "gsfake/reference_image.h"

namespace gstest {

// The tolerance: at most `share` of the pixels may differ by more than
// `near` in a colour channel, and none by more than `worst`. Alpha is not
// compared.
struct PictureTolerance {
    int near = 16;
    int worst = 96;
    double share = 0.005;
};

inline void ExpectStoredPicture(const std::string& stored, const std::vector<uint32_t>& pixels, int width,
                                int height, PictureTolerance tolerance)
{
    ASSERT_EQ(pixels.size(), size_t(width) * size_t(height));
    if (std::getenv("ZIZA_WRITE_REFERENCES")) {
        std::filesystem::create_directories(std::filesystem::path(stored).parent_path());
        CGsSurface out;
        ASSERT_EQ(out.Create(width, height, 32), 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.SetPixel(x, y, pixels[size_t(y) * size_t(width) + size_t(x)]);
        std::string path;
        ASSERT_TRUE(GsLinuxPathToEngine(stored.c_str(), &path));
        ASSERT_EQ(out.SavePng(path.c_str()), 1);
        return;
    }
    gsfake::ReferenceImage want;
    ASSERT_TRUE(gsfake::ReferenceDecode(stored, &want)) << stored;
    ASSERT_EQ(want.width, width) << stored;
    ASSERT_EQ(want.height, height) << stored;
    int off = 0, worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        int d = 0;
        for (int shift : {16, 8, 0})
            d = std::max(d, std::abs(int((pixels[i] >> shift) & 0xFF) - int((want.pixels[i] >> shift) & 0xFF)));
        off += d > tolerance.near;
        worst = std::max(worst, d);
    }
    EXPECT_LE(off, int(double(pixels.size()) * tolerance.share)) << stored << ": " << off << " pixels differ";
    EXPECT_LE(worst, tolerance.worst) << stored;
}

} // namespace gstest

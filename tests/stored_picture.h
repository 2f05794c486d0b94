// Comparing a composed picture with a stored one at a tolerance. With
// ZIZA_WRITE_REFERENCES set in the environment the picture is stored in its
// place instead (to be looked at before it is committed).
//
// Edges may land a pixel apart from machine to machine (the vector loops
// and the SDL renderer round and rasterise differently by processor), so a
// pixel is compared with its 3x3 neighbourhood in the other picture: its
// distance is the least distance to a colour between the other picture's
// pixel at the same place and one of its neighbours (a whole-pixel shift
// matches the neighbour, a part-pixel shift of an anti-aliased edge a mix of
// the two). The check runs both ways, so a line that is missing or added is
// still found, while one moved by a pixel is not.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "gs/platform_ext.h"
#include "gsfake/reference_image.h"

namespace gstest {

// The tolerance: at most `share` of the pixels may differ by more than
// `near` in a colour channel, and none by more than `worst` (each taken
// against the neighbourhood, as above). Alpha is not compared.
struct PictureTolerance {
    int near = 16;
    int worst = 96;
    double share = 0.005;
};

// What a comparison found: the pixels beyond `near`, the worst distance and
// where it lies.
struct PictureDifference {
    int off = 0;
    int worst = 0;
    int worstX = 0, worstY = 0;
};

namespace detail {

// The largest channel difference between `p` and the nearest colour on the
// line from `a` to `b` (RGB only).
inline int DistanceToSpan(uint32_t p, uint32_t a, uint32_t b) {
    double pc[3], ac[3], bc[3];
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        pc[i] = double((p >> shift) & 0xFF);
        ac[i] = double((a >> shift) & 0xFF);
        bc[i] = double((b >> shift) & 0xFF);
    }
    double dot = 0, len = 0;
    for (int i = 0; i < 3; ++i) {
        dot += (pc[i] - ac[i]) * (bc[i] - ac[i]);
        len += (bc[i] - ac[i]) * (bc[i] - ac[i]);
    }
    const double t = len > 0 ? std::clamp(dot / len, 0.0, 1.0) : 0.0;
    double d = 0;
    for (int i = 0; i < 3; ++i) d = std::max(d, std::fabs(pc[i] - (ac[i] + t * (bc[i] - ac[i]))));
    return int(std::lround(d));
}

// The distance of pixel (x, y) of `from` to the neighbourhood of (x, y) in `to`.
inline int DistanceToNeighbourhood(const uint32_t* from, const uint32_t* to, int width, int height, int x, int y,
                                   int near) {
    const uint32_t p = from[size_t(y) * size_t(width) + size_t(x)];
    const uint32_t centre = to[size_t(y) * size_t(width) + size_t(x)];
    int best = DistanceToSpan(p, centre, centre);
    for (int dy = -1; dy <= 1 && best > near; ++dy)
        for (int dx = -1; dx <= 1 && best > near; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            best = std::min(best, DistanceToSpan(p, centre, to[size_t(ny) * size_t(width) + size_t(nx)]));
        }
    return best;
}

}  // namespace detail

// Compares two pictures of one size (0xAARRGGBB, row by row), both ways.
inline PictureDifference ComparePictures(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int width,
                                         int height, int near) {
    PictureDifference result;
    if (got.size() != want.size() || got.size() != size_t(width) * size_t(height)) {
        result.off = int(got.size());
        result.worst = 255;
        return result;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int d = std::max(detail::DistanceToNeighbourhood(got.data(), want.data(), width, height, x, y, near),
                                   detail::DistanceToNeighbourhood(want.data(), got.data(), width, height, x, y, near));
            result.off += d > near;
            if (d > result.worst) {
                result.worst = d;
                result.worstX = x;
                result.worstY = y;
            }
        }
    return result;
}

// Expects `pixels` to match the stored picture at `stored` (or stores it).
inline void ExpectStoredPicture(const std::string& stored, const std::vector<uint32_t>& pixels, int width, int height,
                                PictureTolerance tolerance) {
    ASSERT_EQ(pixels.size(), size_t(width) * size_t(height));
    if (std::getenv("ZIZA_WRITE_REFERENCES")) {
        std::filesystem::create_directories(std::filesystem::path(stored).parent_path());
        CGsSurface out;
        ASSERT_EQ(out.Create(width, height, 32), 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.SetPixel(x, y, pixels[size_t(y) * size_t(width) + size_t(x)]);
        std::string path;
        ASSERT_TRUE(GsLinuxPathToEngine(stored.c_str(), &path));
        ASSERT_EQ(out.SavePng(path.c_str()), 1);
        return;
    }
    gsfake::ReferenceImage want;
    ASSERT_TRUE(gsfake::ReferenceDecode(stored, &want)) << stored;
    ASSERT_EQ(want.width, width) << stored;
    ASSERT_EQ(want.height, height) << stored;
    const PictureDifference d = ComparePictures(pixels, want.pixels, width, height, tolerance.near);
    EXPECT_LE(d.off, int(double(pixels.size()) * tolerance.share)) << stored << ": " << d.off << " pixels differ";
    EXPECT_LE(d.worst, tolerance.worst) << stored << ": worst at " << d.worstX << ", " << d.worstY;
}

// The picture at half its width and height: each pixel the rounded mean of
// a 2x2 block (opaque), so shots are stored at a quarter of their size.
inline std::vector<uint32_t> HalfSizePicture(const std::vector<uint32_t>& pixels, int width, int height) {
    const int w = width / 2, h = height / 2;
    std::vector<uint32_t> half(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = 0xFF000000u;
            for (int shift : {16, 8, 0}) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += (pixels[size_t(2 * y + dy) * size_t(width) + size_t(2 * x + dx)] >> shift) & 0xFF;
                c |= uint32_t((sum + 2) / 4) << shift;
            }
            half[size_t(y) * size_t(w) + size_t(x)] = c;
        }
    return half;
}

}  // namespace gstest

// Fills and resampling by area averaging.
#include <gtest/gtest.h>

#include "base/cpu_info.h"
#include "graphics/pixel_env.h"
#include "graphics/surface.h"

namespace {

TEST(SurfaceFill, FillsOnlyInsideTheClip) {
    CGsSurface s;
    ASSERT_EQ(s.Create(4, 4, 32), 1);
    RECT clip{1, 1, 3, 4};
    s.SetClipRect(&clip);
    s.FillRect(nullptr, 0xFF102030);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            bool in = x >= 1 && x < 3 && y >= 1;
            EXPECT_EQ(s.GetPixel(x, y, 1), in ? 0xFF102030u : 0u) << x << "," << y;
        }
    s.SetClipRect(nullptr);
    s.Fill(1, 1, 0, 2, 0x11111111);  // zero width: nothing
    EXPECT_EQ(s.GetPixel(0, 1, 1), 0u);
    s.Fill(0, 0, 1, 1, 0x22222222);
    EXPECT_EQ(s.GetPixel(0, 0, 1), 0x22222222u);
    EXPECT_EQ(s.GetPixel(1, 0, 1), 0u);
}

TEST(SurfaceResample, AreaAverageWeighsPartialPixels) {
    CGsSurface s;
    ASSERT_EQ(s.Create(3, 1, 32), 1);
    s.SetPixel(0, 0, 0x00000000);
    s.SetPixel(1, 0, 0x00FF0000);
    s.SetPixel(2, 0, 0x000000FF);
    struct Case {
        double x0, y0, x1, y1;
        uint32_t want;
    };
    const Case cases[] = {
        {0, 0, 1, 1, 0xFF000000},        // alpha forced to 255
        {0, 0, 1.5, 1, 0xFF550000},      // 255 x 0.5 / 1.5 = 85
        {0.5, 0, 2, 1, 0xFFAA0000},      // 255 / 1.5 = 170
        {1.5, 0, 3, 1, 0xFF5500AA},      // red 0.5, blue 1.0 of 1.5
        {1, 0, 1, 1, 0},                 // no area
        {0, 0.25, 3, 0.75, 0xFF550055},  // half of each row
    };
    for (const Case& c : cases)
        EXPECT_EQ(GsAreaAverage(c.x0, c.y0, c.x1, c.y1, &s), c.want)
            << c.x0 << "," << c.y0 << "-" << c.x1 << "," << c.y1;
}

TEST(SurfaceResample, ExactPixelsOnSmallSurfaces) {
    CGsSurface s;
    ASSERT_EQ(s.Create(3, 2, 32), 1);
    const uint32_t px[2][3] = {{0x00FF0000, 0x0000FF00, 0x000000FF}, {0x80000000, 0x00FFFFFF, 0x00303030}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) s.SetPixel(x, y, px[y][x]);
    ASSERT_EQ(s.Resample(2, 1), 1);
    EXPECT_EQ(s.GetWidth(), 2);
    EXPECT_EQ(s.GetHeight(), 1);
    // Left half: pixels (0,0), (0,1) whole and (1,0), (1,1) halves, weight 3.
    // R = (255 + 0 + 0.5 x 255) / 3 = 127.5 -> 128; G = (0.5 x 255 + 0.5 x 255) / 3 = 85;
    // B = 0.5 x 255 / 3 = 42.5 -> 43.
    EXPECT_EQ(s.GetPixel(0, 0, 1), 0xFF80552Bu);
    // Right half: R = (0.5 x 255 + 48) / 3 = 58.5 -> 59; G = (0.5 x 255 + 0.5 x 255 + 48) / 3
    // = 101; B = (255 + 0.5 x 255 + 48) / 3 = 143.5 -> 144.
    EXPECT_EQ(s.GetPixel(1, 0, 1), 0xFF3B6590u);
}

TEST(SurfaceResample, SameSizeKeepsColoursWithFullAlpha) {
    CGsSurface s;
    ASSERT_EQ(s.Create(5, 3, 32), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) s.SetPixel(x, y, uint32_t(x * 0x35 + y * 0x11) * 0x01030507u);
    CGsSurface before;
    ASSERT_EQ(before.Create(5, 3, 32), 1);
    ASSERT_EQ(before.BltAt(0, 0, &s, nullptr, nullptr), 1);
    ASSERT_EQ(s.Resample(5, 3), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(s.GetPixel(x, y, 1), before.GetPixel(x, y, 1) | 0xFF000000u) << x << "," << y;
}

TEST(SurfaceResample, EightBitSourceGoesThroughItsPalette) {
    CGsSurface s;
    ASSERT_EQ(s.Create(2, 2, 8), 1);
    s.GetPalette()[7] = RGBQUAD{0x30, 0x20, 0x10, 0};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) s.SetPixel(x, y, 7);
    ASSERT_EQ(s.Resample(1, 1), 1);
    EXPECT_EQ(s.GetBitCount(), 32);
    EXPECT_EQ(s.GetPixel(0, 0, 1), 0xFF102030u);
}

// Sizes of 0 give empty surfaces: resampled to 0 wide, nothing is left;
// an empty surface resampled gives pixels of value 0. Negative sizes fail.
TEST(SurfaceResample, EmptySurfacesAndSizes) {
    CGsSurface s;
    ASSERT_EQ(s.Create(4, 4, 32), 1);
    EXPECT_EQ(s.Resample(-2, 3), 0);
    ASSERT_EQ(s.Create(4, 4, 32), 1);
    EXPECT_EQ(s.Resample(0, 4), 1);
    EXPECT_EQ(s.GetWidth(), 0);
    EXPECT_EQ(s.GetHeight(), 4);
    EXPECT_EQ(s.GetByteSize(), 0);
    CGsSurface fresh;
    for (CGsSurface* from : {&s, &fresh}) {
        ASSERT_EQ(from->Resample(3, 2), 1);
        EXPECT_EQ(from->GetWidth(), 3);
        EXPECT_EQ(from->GetHeight(), 2);
        EXPECT_EQ(from->GetBitCount(), 32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(from->GetPixel(x, y, 1), 0u);
    }
}

}  // namespace

namespace {

// A 32-bit surface resampled gives, pixel for pixel, the exact area
// averages of its pixels: down (the save thumbnail's 1280x720 to 142x80 and
// uneven sizes), up and to one row or column; with the plain sums and, where
// the processor has AVX2, with the vector ones.
TEST(SurfaceResample, ResampledPixelsAreTheAreaAverages) {
    const struct {
        int w, h, tw, th;
    } sizes[] = {{1280, 720, 142, 80}, {301, 173, 142, 80}, {7, 5, 13, 11}, {64, 3, 1, 3}, {5, 90, 5, 1}};
    CGsCpuInfo cpu;
    CGsCpuInfo::Identify(&cpu);
    CGsPixelEnv* env = CGsPixelEnv::GetInstance();
    const int32_t hasAvx2 = env->hasAvx2;
    uint32_t seed = 12345;
    for (int avx2 : {0, 1}) {
        if (avx2 && !GsCpuCanAvx2(cpu)) continue;
        env->hasAvx2 = avx2;
        for (const auto& c : sizes) {
            SCOPED_TRACE(testing::Message()
                         << c.w << "x" << c.h << " to " << c.tw << "x" << c.th << (avx2 ? ", AVX2" : ""));
            CGsSurface s, out;
            ASSERT_EQ(s.Create(c.w, c.h, 32), 1);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) s.SetPixel(x, y, seed = seed * 1664525u + 1013904223u);
            ASSERT_EQ(GsResampleInto(&s, &out, c.tw, c.th), 1);
            int wrong = 0;
            for (int y = 0; y < c.th; ++y)
                for (int x = 0; x < c.tw; ++x) {
                    const double x0 = double(c.w) * x / c.tw, x1 = double(c.w) * (x + 1) / c.tw;
                    const double y0 = double(c.h) * y / c.th, y1 = double(c.h) * (y + 1) / c.th;
                    wrong += out.GetPixel(x, y, 1) != GsAreaAverage(x0, y0, x1, y1, &s);
                }
            EXPECT_EQ(wrong, 0);
        }
    }
    env->hasAvx2 = hasAvx2;
}

}  // namespace

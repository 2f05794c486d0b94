// Clipping sweeps: for many pseudo-random rectangles the clipped pair stays
// inside the clip and the source bounds, and every source position a
// stretching operation samples lies inside the source bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>

#include "graphics/surface.h"

namespace {

// Feeds seeded pseudo-random rectangles to a surface's clipping calls and checks that the results
// stay in range. A sweep round sets a clip, reads back what the surface kept, builds a source and
// destination pair, and tests the result if the pair is accepted. Refused pairs are skipped, so a
// count at the end proves that enough rounds got through. A last test uses coordinates at the ends
// of the 32-bit range.
bool Inside(const RECT& r, const RECT& outer) {
    return r.left >= outer.left && r.top >= outer.top && r.right <= outer.right && r.bottom <= outer.bottom &&
           r.left < r.right && r.top < r.bottom;
}

// Edges come in no order and may be equal, so the result can be reversed or empty.
RECT RandomRect(std::mt19937& rng, int lo, int hi) {
    std::uniform_int_distribution<int> d(lo, hi);
    return RECT{d(rng), d(rng), d(rng), d(rng)};
}

// Mostly ordered: one rectangle in eight keeps its random (possibly
// reversed) edges.
RECT MostlyOrdered(std::mt19937& rng, int lo, int hi) {
    RECT r = RandomRect(rng, lo, hi);
    if (rng() % 8 == 0) return r;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

TEST(SurfaceClipSweep, ClipBltKeepsThePairInside) {
    std::mt19937 rng(7);
    CGsSurface s;
    ASSERT_EQ(s.Create(64, 48, 32), 1);
    int drawn = 0;
    for (int i = 0; i < 20000; ++i) {
        RECT clip = MostlyOrdered(rng, -10, 70);
        s.SetClipRect(&clip);
        // The clip asked for may pass the 64 x 48 surface, so results are compared with the one
        // the surface kept.
        RECT c;
        s.GetClipRect(&c);
        std::uniform_int_distribution<int> o(-20, 20);
        s.SetOrigin(o(rng), o(rng));
        RECT bounds{0, 0, 30 + i % 7, 20 + i % 5};
        RECT src = RandomRect(rng, -15, 45);
        RECT dst = RandomRect(rng, -30, 90);
        // Equally sized pair.
        LONG w = src.right - src.left, h = src.bottom - src.top;
        // Uses the absolute size, so a reversed source meets an ordered destination: source edges
        // 20 to 0 and a left edge of 5 give a right edge of 25.
        dst.right = dst.left + (w < 0 ? -w : w);
        dst.bottom = dst.top + (h < 0 ? -h : h);
        RECT d = dst, r = src;
        if (!s.ClipBlt(&d, &r, &bounds)) continue;
        ++drawn;
        ASSERT_TRUE(Inside(d, c)) << i;
        ASSERT_TRUE(Inside(r, bounds)) << i;
        ASSERT_EQ(d.right - d.left, r.right - r.left) << i;
        ASSERT_EQ(d.bottom - d.top, r.bottom - r.top) << i;
    }
    EXPECT_GT(drawn, 500);
}

// Positions sampled along one axis: edge + fraction + n x step, n = 0 ..
// count - 1; for a mirrored source the engine walks from the far edge.
void CheckAxis(LONG s0, LONG s1, uint32_t fraction, uint64_t step, LONG count, LONG b0, LONG b1, bool mirrored, int i) {
    for (LONG n = 0; n < count; ++n) {
        // 128 bits hold a 64-bit step times n, so a step that is too large fails the range check
        // instead of wrapping back into it.
        unsigned __int128 pos = (unsigned __int128)fraction + (unsigned __int128)step * n;
        int64_t offset = int64_t(pos >> 32);
        // Mirrored edges 0 to 99 with fraction and step of one half sample pixel 98 at n = 0 and
        // 97 at n = 1.
        int64_t pixel = mirrored ? int64_t(s1) - 1 - offset : int64_t(s0) + offset;
        ASSERT_GE(pixel, b0) << "case " << i << " n " << n;
        ASSERT_LT(pixel, b1) << "case " << i << " n " << n;
    }
}

TEST(SurfaceClipSweep, ClipStretchBltSamplesInsideTheBounds) {
    std::mt19937 rng(11);
    CGsSurface s;
    ASSERT_EQ(s.Create(80, 60, 32), 1);
    int drawn = 0;
    for (int i = 0; i < 20000; ++i) {
        RECT clip = MostlyOrdered(rng, -10, 90);
        s.SetClipRect(&clip);
        RECT c;
        s.GetClipRect(&c);
        RECT bounds{0, 0, 20 + i % 11, 15 + i % 13};
        RECT src = RandomRect(rng, -10, 40);
        RECT dst = MostlyOrdered(rng, -40, 120);
        // Taken before the call, because accepted edges come back in order and no longer show the
        // mirroring.
        bool mirrorX = src.left > src.right, mirrorY = src.top > src.bottom;
        RECT d = dst, r = src;
        GsStretchStep step;
        if (!s.ClipStretchBlt(&d, &r, &bounds, &step)) continue;
        ++drawn;
        ASSERT_TRUE(Inside(d, c)) << i;
        ASSERT_TRUE(Inside(r, bounds)) << i;
        CheckAxis(r.left, r.right, step.xFraction, step.xStep, d.right - d.left, bounds.left, bounds.right, mirrorX, i);
        CheckAxis(r.top, r.bottom, step.yFraction, step.yStep, d.bottom - d.top, bounds.top, bounds.bottom, mirrorY, i);
    }
    EXPECT_GT(drawn, 1500);
}

}  // namespace

namespace {

// Coordinates at the ends of the 32-bit range (script values) clip without
// overflow.
TEST(SurfaceClipSweep, ExtremeCoordinates) {
    const LONG lo = INT32_MIN, hi = INT32_MAX;
    CGsSurface s;
    ASSERT_EQ(s.Create(16, 16, 32), 1);
    // Adding this origin can leave the 32-bit range: hi + hi is 4294967294, which would wrap to
    // -2.
    s.SetOrigin(hi, lo);
    RECT bounds{0, 0, 16, 16};
    RECT d{lo, hi, hi, lo}, r{hi, lo, lo, hi};
    EXPECT_EQ(s.ClipBlt(&d, &r, &bounds), 0);
    s.SetOrigin(0, 0);
    d = RECT{lo, lo, hi, hi};
    r = RECT{lo, lo, hi, hi};
    GsStretchStep step;
    ASSERT_EQ(s.ClipStretchBlt(&d, &r, &bounds, &step), 1);
    EXPECT_TRUE(Inside(d, RECT{0, 0, 16, 16}));
    EXPECT_TRUE(Inside(r, bounds));
    // Sixteen source columns spread over 4294967295 give a step of a tiny fraction of a pixel, and
    // the stretch must still be accepted.
    d = RECT{lo, 0, hi, 16};
    RECT rr{0, 0, 16, 16};
    ASSERT_EQ(s.ClipStretchBlt(&d, &rr, &bounds, &step), 1);
    EXPECT_TRUE(Inside(d, RECT{0, 0, 16, 16}));
    d = RECT{lo, lo, hi, hi};
    EXPECT_EQ(s.ClipRect(&d), 1);
    EXPECT_TRUE(Inside(d, RECT{0, 0, 16, 16}));
}

}  // namespace

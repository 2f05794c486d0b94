// Clipping rules every pixel operation relies on.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/surface.h"

namespace {

// Checks a surface's clipping calls against tables of worked rectangles: how edges are cut, how a
// paired source moves with its destination, and which steps and fractions a stretch gets. Each
// table row runs on a surface of its own whose hook stores the areas reported as drawn, so a row
// also shows that an accepted draw reports once and a refused one not at all. The last tests cover
// the clip after pixels are freed or replaced, and a blit without a source.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Str(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// Records what the surface is told was drawn.
class RecordingSurface : public CGsSurface {
public:
    // The rectangle is copied, so a later change by the caller doesn't reach the record.
    void OnAreaDrawn(const RECT* r) override { drawn.push_back(*r); }
    std::vector<RECT> drawn;
};

TEST(SurfaceClip, SetClipRectIsCutToTheSurface) {
    CGsSurface s;
    ASSERT_EQ(s.Create(100, 50, 32), 1);
    RECT r;
    s.GetClipRect(&r);
    EXPECT_TRUE(SameRect(r, RECT{0, 0, 100, 50}));
    // Each edge is cut by itself: -10 becomes 0, 200 becomes 100 and 70 becomes 50, while 5 is
    // inside and stays.
    RECT want{-10, 5, 200, 70};
    s.SetClipRect(&want);
    s.GetClipRect(&r);
    EXPECT_TRUE(SameRect(r, RECT{0, 5, 100, 50})) << Str(r);
    s.SetClipRect(nullptr);
    s.GetClipRect(&r);
    EXPECT_TRUE(SameRect(r, RECT{0, 0, 100, 50}));
}

TEST(SurfaceClip, ClipRectShiftsByTheOriginThenClips) {
    struct Case {
        const char* name;
        POINT origin;
        RECT clip, in;
        int result;
        RECT out;
    };
    // In the second row the origin moves the left edge from -20 to -10, which is cut to 0, and the
    // bottom from 95 to 105, which is cut to 100. The fourth row shows that the vertical edges are
    // settled first: 95 + 5 meets the clip bottom at 100, so the call returns 0 with left and
    // right still 1 and 9.
    const Case cases[] = {
        {"inside", {0, 0}, {0, 0, 100, 100}, {10, 20, 30, 40}, 1, {10, 20, 30, 40}},
        {"origin then clip", {10, 10}, {0, 0, 100, 100}, {-20, 85, 5, 95}, 1, {0, 95, 15, 100}},
        {"clip inside surface", {0, 0}, {20, 20, 60, 60}, {0, 0, 100, 30}, 1, {20, 20, 60, 30}},
        // Nothing left vertically: left and right stay unshifted.
        {"empty vertically", {5, 5}, {0, 0, 100, 100}, {1, 95, 9, 120}, 0, {1, 100, 9, 100}},
        {"empty horizontally", {-50, 0}, {0, 0, 100, 100}, {10, 0, 40, 10}, 0, {0, 0, -10, 10}},
    };
    for (const Case& c : cases) {
        RecordingSurface s;
        ASSERT_EQ(s.Create(100, 100, 32), 1);
        s.SetOrigin(c.origin.x, c.origin.y);
        s.SetClipRect(&c.clip);
        RECT r = c.in;
        EXPECT_EQ(s.ClipRect(&r), c.result) << c.name;
        EXPECT_TRUE(SameRect(r, c.out)) << c.name << " " << Str(r);
        // ClipRect has moved the edges of r in place, so the second call starts from a new copy.
        RECT d = c.in;
        EXPECT_EQ(s.ClipDrawRect(&d), c.result) << c.name;
        // The record spans both calls, so a result of 1 means exactly one report between them, and
        // 0 means none.
        EXPECT_EQ(s.drawn.size(), size_t(c.result)) << c.name;
    }
}

TEST(SurfaceClip, ClipBltMovesThePairedEdges) {
    struct Case {
        const char* name;
        POINT origin;
        RECT clip, dst, src, bounds;
        int result;
        RECT dstOut, srcOut;
    };
    // The pair has equal sizes, so cutting an edge on one side moves its partner by the same
    // amount. In the first row the origin puts the destination at 10, 5, 40, 35; the clip takes 10
    // columns and 15 rows, so the source starts at 10, 15. In the first mirrored row, cutting 5 on
    // the left turns the larger edge 20 into 15, and the source comes back as 0 to 15.
    const Case cases[] = {
        {"origin before clip",
         {10, 5},
         {20, 20, 80, 80},
         {0, 0, 30, 30},
         {0, 0, 30, 30},
         {0, 0, 50, 50},
         1,
         {20, 20, 40, 35},
         {10, 15, 30, 30}},
        {"source starts left of its surface",
         {0, 0},
         {0, 0, 100, 100},
         {10, 10, 30, 20},
         {-5, 0, 15, 10},
         {0, 0, 50, 50},
         1,
         {15, 10, 30, 20},
         {0, 0, 15, 10}},
        {"source beyond its bottom and right",
         {0, 0},
         {0, 0, 100, 100},
         {0, 0, 20, 20},
         {40, 40, 60, 60},
         {0, 0, 50, 50},
         1,
         {0, 0, 10, 10},
         {40, 40, 50, 50}},
        {"destination beyond the clip bottom",
         {0, 0},
         {0, 0, 100, 100},
         {0, 90, 10, 110},
         {0, 0, 10, 20},
         {0, 0, 50, 50},
         1,
         {0, 90, 10, 100},
         {0, 0, 10, 10}},
        // Mirrored horizontally: the destination's left edge pairs with the
        // source's larger edge, which moves inward; the result is ordered.
        {"mirrored, left part clipped",
         {0, 0},
         {0, 0, 100, 100},
         {-5, 0, 15, 10},
         {20, 0, 0, 10},
         {0, 0, 50, 50},
         1,
         {0, 0, 15, 10},
         {0, 0, 15, 10}},
        {"mirrored, right part clipped",
         {0, 0},
         {0, 0, 100, 100},
         {90, 0, 110, 10},
         {20, 0, 0, 10},
         {0, 0, 50, 50},
         1,
         {90, 0, 100, 10},
         {10, 0, 20, 10}},
        {"mirrored vertically, beyond the bounds",
         {0, 0},
         {0, 0, 100, 100},
         {0, 0, 20, 20},
         {0, 60, 20, 40},
         {0, 0, 50, 50},
         1,
         {0, 10, 20, 20},
         {0, 40, 20, 50}},
        {"entirely outside",
         {0, 0},
         {0, 0, 100, 100},
         {100, 0, 120, 10},
         {0, 0, 20, 10},
         {0, 0, 50, 50},
         0,
         {100, 0, 100, 10},
         {0, 0, 0, 10}},
        {"source entirely outside its bounds",
         {0, 0},
         {0, 0, 100, 100},
         {0, 0, 10, 10},
         {0, 60, 10, 70},
         {0, 0, 50, 50},
         0,
         {0, 0, -10, 10},
         {0, 60, 10, 50}},
    };
    for (const Case& c : cases) {
        RecordingSurface s;
        ASSERT_EQ(s.Create(100, 100, 32), 1);
        s.SetOrigin(c.origin.x, c.origin.y);
        // The clip is not shifted by the origin: in the first row its left edge stays 20 with an
        // origin of 10.
        s.SetClipRect(&c.clip);
        RECT d = c.dst, r = c.src;
        EXPECT_EQ(s.ClipBlt(&d, &r, &c.bounds), c.result) << c.name;
        if (c.result) {
            EXPECT_TRUE(SameRect(d, c.dstOut)) << c.name << " dst " << Str(d);
            EXPECT_TRUE(SameRect(r, c.srcOut)) << c.name << " src " << Str(r);
            // The report must carry the destination after origin and clip, not the rectangle
            // passed in.
            ASSERT_EQ(s.drawn.size(), 1u) << c.name;
            EXPECT_TRUE(SameRect(s.drawn[0], c.dstOut)) << c.name;
        } else {
            EXPECT_TRUE(s.drawn.empty()) << c.name;
        }
    }
}

TEST(SurfaceClip, ClipStretchBltGivesStepsAndFractions) {
    struct Case {
        const char* name;
        RECT dst, src, bounds;
        int result;
        RECT dstOut, srcOut;
        uint32_t xFraction, yFraction;
        uint64_t xStep, yStep;
    };
    // Steps are source pixels per destination pixel with 32 fraction bits. A step of one is 1 <<
    // 32 and needs 64 bits, while a fraction stays below that and fits in 32.
    const uint64_t half = uint64_t(1) << 31;
    const uint64_t one = uint64_t(1) << 32;
    // Cutting destination pixels advances the source by that many steps: whole pixels move the
    // edge and the rest becomes the fraction. In the first row 3 x 0.5 = 1.5 moves the left edge
    // to 1 and leaves one half. Mirrored, the same 1.5 moves the larger edge from 100 to 99. In
    // the shrinking row 2 x 3 moves the top to 6 with no fraction.
    const Case cases[] = {
        {"640 to 1280 clipped 3 on the left",
         {-3, 0, 1277, 720},
         {0, 0, 640, 360},
         {0, 0, 640, 360},
         1,
         {0, 0, 1277, 720},
         {1, 0, 640, 360},
         uint32_t(half),
         0,
         half,
         half},
        {"same size",
         {10, 10, 20, 20},
         {0, 0, 10, 10},
         {0, 0, 10, 10},
         1,
         {10, 10, 20, 20},
         {0, 0, 10, 10},
         0,
         0,
         one,
         one},
        // 10 source rows beyond the bounds take floor(10 x 100 / 60) + 1 rows.
        {"source beyond its bounds",
         {0, 0, 100, 100},
         {0, 0, 50, 60},
         {0, 0, 50, 50},
         1,
         {0, 0, 100, 83},
         {0, 0, 50, 50},
         0,
         0,
         one / 2,
         (uint64_t(60) << 32) / 100},
        {"clipped below",
         {0, 700, 100, 800},
         {0, 0, 50, 50},
         {0, 0, 50, 50},
         1,
         {0, 700, 100, 720},
         {0, 0, 50, 10},
         0,
         0,
         half,
         half},
        {"mirrored, clipped 3 on the left",
         {-3, 0, 197, 10},
         {100, 0, 0, 10},
         {0, 0, 100, 10},
         1,
         {0, 0, 197, 10},
         {0, 0, 99, 10},
         uint32_t(half),
         0,
         half,
         one},
        {"shrink, clipped above",
         {0, -2, 10, 8},
         {0, 0, 10, 30},
         {0, 0, 10, 30},
         1,
         {0, 0, 10, 8},
         {0, 6, 10, 30},
         0,
         0,
         one,
         3 * one},
        {"negative destination width", {10, 0, 0, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}, 0, {}, {}, 0, 0, 0, 0},
        {"zero source height", {0, 0, 10, 10}, {0, 5, 10, 5}, {0, 0, 10, 10}, 0, {}, {}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        RecordingSurface s;
        ASSERT_EQ(s.Create(1280, 720, 32), 1);
        RECT d = c.dst, r = c.src;
        // Non-zero start values show that the call writes a fraction even when it is 0.
        GsStretchStep step{1, 1, 1, 1};
        EXPECT_EQ(s.ClipStretchBlt(&d, &r, &c.bounds, &step), c.result) << c.name;
        if (!c.result) {
            EXPECT_TRUE(s.drawn.empty()) << c.name;
            continue;
        }
        EXPECT_TRUE(SameRect(d, c.dstOut)) << c.name << " dst " << Str(d);
        EXPECT_TRUE(SameRect(r, c.srcOut)) << c.name << " src " << Str(r);
        EXPECT_EQ(step.xFraction, c.xFraction) << c.name;
        EXPECT_EQ(step.yFraction, c.yFraction) << c.name;
        EXPECT_EQ(step.xStep, c.xStep) << c.name;
        EXPECT_EQ(step.yStep, c.yStep) << c.name;
        EXPECT_EQ(s.drawn.size(), 1u) << c.name;
    }
}

// The clip always lies inside the current pixels: after a free, a failed
// re-creation or a smaller re-creation nothing is clipped against pixels
// that are gone.
TEST(SurfaceClip, ClipStaysInsideTheBuffer) {
    CGsSurface s;
    ASSERT_EQ(s.Create(100, 100, 32), 1);
    RECT r;
    s.FreeBuffer();
    s.GetClipRect(&r);
    EXPECT_TRUE(SameRect(r, RECT{0, 0, 0, 0})) << Str(r);
    // Lies inside the old 100 x 100 pixels, so it would pass if their clip remained.
    RECT d{0, 0, 10, 10};
    EXPECT_EQ(s.ClipRect(&d), 0);

    ASSERT_EQ(s.Create(100, 100, 32), 1);
    // A refused size must also empty the clip that the earlier buffer had.
    EXPECT_EQ(s.Create(-5, 100, 32), 0);
    s.GetClipRect(&r);
    EXPECT_TRUE(SameRect(r, RECT{0, 0, 0, 0})) << Str(r);

    ASSERT_EQ(s.Create(100, 100, 32), 1);
    // Created again with no free in between and at another depth: the clip has to shrink with the
    // size.
    ASSERT_EQ(s.Create(40, 30, 8), 1);
    s.GetClipRect(&r);
    EXPECT_TRUE(SameRect(r, RECT{0, 0, 40, 30})) << Str(r);
}

TEST(SurfaceClip, BltAtWithoutSourceDrawsNothing) {
    CGsSurface s;
    ASSERT_EQ(s.Create(10, 10, 32), 1);
    // A null source gives 0 even though the surface has pixels to draw on.
    EXPECT_EQ(s.BltAt(0, 0, nullptr, nullptr, nullptr), 0);
}

}  // namespace

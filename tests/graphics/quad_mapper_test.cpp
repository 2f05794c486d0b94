// The quad mapper: its point formula about each anchor and its spans,
// checked against the exact rotation of the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graphics/blit_tables.h"
#include "graphics/quad_mapper.h"

namespace {

class QuadMapper : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GsBuildTables(); }
};

constexpr double kPi = 3.141592653589793;
const RECT kScreen{0, 0, 1280, 720};

struct PointD {
    double x, y;
};

// The pivot of each anchor of a quad, as the exact model sees it.
PointD ModelPivot(const GsQuad& q, int anchor) {
    const double mx = q.x0 + (q.x1 - q.x0) / 2, my = q.y0 + (q.y2 - q.y0) / 2;
    switch (anchor) {
        case 1:
            return {double(q.x0), double(q.y0)};
        case 2:
            return {double(q.x1), double(q.y1)};
        case 3:
            return {double(q.x2), double(q.y2)};
        case 4:
            return {double(q.x1), double(q.y2)};
        case 5:
            return {mx, double(q.y0)};
        case 6:
            return {double(q.x0), my};
        case 7:
            return {double(q.x1), my};
        case 8:
            return {mx, double(q.y2)};
        default:
            return {mx, my};
    }
}

PointD ModelRotate(double x, double y, PointD pivot, int angle, double scale) {
    const double a = angle * 2 * kPi / 512, c = std::cos(a), s = std::sin(a);
    const double dx = x - pivot.x, dy = y - pivot.y;
    return {pivot.x + scale * (dx * c - dy * s), pivot.y + scale * (dy * c + dx * s)};
}

TEST_F(QuadMapper, TransformFixedCases) {
    CGsQuadMapper m;
    const GsQuad q{0, 0, 100, 0, 0, 50};
    GsQuad out;
    RECT bounds{};
    EXPECT_EQ(m.Transform(&q, &out, 0, 0x10000, kGsAnchorCentre, &bounds), 1);
    EXPECT_EQ(out.x0, 0);
    EXPECT_EQ(out.y0, 0);
    EXPECT_EQ(out.x1, 100);
    EXPECT_EQ(out.y1, 0);
    EXPECT_EQ(out.x2, 0);
    EXPECT_EQ(out.y2, 50);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.top, 0);
    EXPECT_EQ(bounds.right, 100);
    EXPECT_EQ(bounds.bottom, 50);
    EXPECT_EQ(m.Bounds().right, 100);

    // A quarter turn about P0: P1 goes to (0, 100), P2 to (-50, 0).
    EXPECT_EQ(m.Transform(&q, &out, 128, 0x10000, kGsAnchorP0, nullptr), 1);
    EXPECT_EQ(out.x1, 0);
    EXPECT_EQ(out.y1, 100);
    EXPECT_EQ(out.x2, -50);
    EXPECT_EQ(out.y2, 0);
    EXPECT_EQ(m.Bounds().left, -50);
    EXPECT_EQ(m.Bounds().bottom, 100);
    // Angles are taken modulo 512.
    GsQuad wrapped;
    m.Transform(&q, &wrapped, 128 - 512, 0x10000, kGsAnchorP0, nullptr);
    EXPECT_EQ(wrapped.x1, out.x1);
    EXPECT_EQ(wrapped.y1, out.y1);

    // Half size about the centre (50, 25): shifts floor, so -12.5 becomes -13.
    m.Transform(&q, &out, 0, 0x8000, kGsAnchorCentre, &bounds);
    EXPECT_EQ(out.x0, 25);
    EXPECT_EQ(out.y0, 12);
    EXPECT_EQ(out.x1, 75);
    EXPECT_EQ(out.y1, 12);
    EXPECT_EQ(out.x2, 25);
    EXPECT_EQ(out.y2, 37);
}

// Every rotation, scale and anchor against the exact rotation about the
// anchor's pivot: the two arithmetic shifts lose less than a pixel each,
// and the scale carries the first loss.
TEST_F(QuadMapper, TransformFollowsTheExactRotation) {
    const GsQuad q{40, 30, 240, 30, 40, 150};
    for (int angle : {0, 1, 128, 256, 511}) {
        for (int scale : {0x8000, 0x10000, 0x20000}) {
            for (int anchor = 0; anchor <= 8; ++anchor) {
                CGsQuadMapper m;
                GsQuad out;
                RECT bounds;
                m.Transform(&q, &out, angle, scale, anchor, &bounds);
                const PointD pivot = ModelPivot(q, anchor);
                const double tolerance = 1.0 + scale / 65536.0;
                const int32_t in[3][2] = {{q.x0, q.y0}, {q.x1, q.y1}, {q.x2, q.y2}};
                const int32_t got[3][2] = {{out.x0, out.y0}, {out.x1, out.y1}, {out.x2, out.y2}};
                for (int i = 0; i < 3; ++i) {
                    const PointD e = ModelRotate(in[i][0], in[i][1], pivot, angle, scale / 65536.0);
                    EXPECT_NEAR(got[i][0], e.x, tolerance) << angle << " " << scale << " " << anchor << " P" << i;
                    EXPECT_NEAR(got[i][1], e.y, tolerance) << angle << " " << scale << " " << anchor << " P" << i;
                }
                // The pivot points of anchors 1-3 stay exactly where they are.
                if (anchor >= 1 && anchor <= 3) {
                    EXPECT_EQ(got[anchor - 1][0], in[anchor - 1][0]);
                    EXPECT_EQ(got[anchor - 1][1], in[anchor - 1][1]);
                }
                EXPECT_EQ(bounds.left, std::min({out.x0, out.x1, out.x2, out.x1 + out.x2 - out.x0}));
                EXPECT_EQ(bounds.bottom, std::max({out.y0, out.y1, out.y2, out.y1 + out.y2 - out.y0}));
            }
        }
    }
}

TEST_F(QuadMapper, RotatorUsesFourPivots) {
    CGsRotator r;
    CGsQuadMapper m;
    const GsQuad q{10, 20, 110, 20, 10, 80};
    // Rotator anchor -> the mapper's anchor with the same pivot.
    const int same[][2] = {{0, kGsAnchorCentre}, {1, kGsAnchorP0},     {2, kGsAnchorP1},
                           {3, kGsAnchorP2},     {4, kGsAnchorCorner}, {9, kGsAnchorCorner}};
    for (const auto& s : same) {
        GsQuad a, b;
        EXPECT_EQ(r.Rotate(&q, &a, 77, 0x18000, s[0]), 1);
        m.Transform(&q, &b, 77, 0x18000, s[1], nullptr);
        EXPECT_TRUE(a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2)
            << s[0];
    }
}

TEST_F(QuadMapper, UprightPictureSpans) {
    CGsQuadMapper m;
    const GsQuad q{0, 0, 100, 0, 0, 50};
    const RECT bounds{0, 0, 100, 50}, source{0, 0, 100, 50};
    EXPECT_EQ(m.BuildSpans(&q, &bounds, nullptr, &kScreen, &source), 1);
    ASSERT_NE(m.Spans(), nullptr);
    EXPECT_EQ(m.FirstRow(), 0);
    EXPECT_EQ(m.LastRow(), 50);  // one row more than the picture
    for (int y = 0; y <= 50; ++y) {
        const GsSpan& s = m.Spans()[y];
        EXPECT_EQ(s.left, 0) << y;
        EXPECT_EQ(s.first, 0) << y;
        EXPECT_EQ(s.end, 99) << y;
        EXPECT_EQ(s.sourceX, 0) << y;
        EXPECT_EQ(s.stepX, 100 * 65536 / 101) << y;
        EXPECT_EQ(s.stepY, 0) << y;
        EXPECT_EQ(s.sourceY, y * ((50 * 65536 - 1) / 51)) << y;
    }
}

TEST_F(QuadMapper, QuadOutsideTheRowsHasNoSpans) {
    CGsQuadMapper m;
    const GsQuad q{0, 800, 100, 800, 0, 850};
    const RECT bounds{0, 800, 100, 850}, source{0, 0, 100, 50};
    m.BuildSpans(&q, &bounds, nullptr, &kScreen, &source);
    EXPECT_GT(m.FirstRow(), m.LastRow());
    // Above the screen: the spans start at row 0 with the edges advanced.
    const GsQuad above{0, -20, 100, -20, 0, 30};
    const RECT aboveBounds{0, -20, 100, 30};
    m.BuildSpans(&above, &aboveBounds, nullptr, &kScreen, &source);
    EXPECT_EQ(m.FirstRow(), 0);
    EXPECT_EQ(m.LastRow(), 30);
    EXPECT_EQ(m.Spans()[0].sourceY, 20 * ((50 * 65536 - 1) / 51));
}

struct SpanCase {
    int angle, scale, anchor;
};

// Spans of rotated and scaled pictures: every drawn pixel samples the
// source inside its rectangle, near the exact inverse of the rotation, and
// every pixel well inside the parallelogram is drawn.
TEST_F(QuadMapper, SpansFollowTheRotatedPicture) {
    std::vector<SpanCase> cases;
    for (int angle : {0, 1, 128, 256, 511})
        for (int scale : {0x8000, 0x10000, 0x20000}) cases.push_back({angle, scale, kGsAnchorCentre});
    for (int anchor = 1; anchor <= 8; ++anchor) cases.push_back({64, 0x10000, anchor});
    const int W = 120, H = 80;
    const GsQuad picture{400, 300, 400 + W, 300, 400, 300 + H};
    const RECT source{0, 0, W, H};
    for (const SpanCase& c : cases) {
        const std::string where =
            std::to_string(c.angle) + "/" + std::to_string(c.scale) + "/" + std::to_string(c.anchor);
        CGsQuadMapper m;
        GsQuad q;
        RECT bounds;
        m.Transform(&picture, &q, c.angle, c.scale, c.anchor, &bounds);
        m.BuildSpans(&q, &bounds, nullptr, &kScreen, &source);
        EXPECT_EQ(m.FirstRow(), bounds.top) << where;
        EXPECT_EQ(m.LastRow(), bounds.bottom) << where;
        // The picture's axes on the screen.
        const double ux = q.x1 - q.x0, uy = q.y1 - q.y0, vx = q.x2 - q.x0, vy = q.y2 - q.y0;
        const double det = ux * vy - uy * vx;
        const double scale = c.scale / 65536.0;
        // The edges step over one row more than their height, which pulls
        // them in by up to a pixel near their ends.
        const double tolerance = 3.0 / scale + 2.0;  // source pixels
        const double margin = 2.0;                   // destination pixels
        int drawn = 0;
        for (int y = m.FirstRow(); y <= m.LastRow(); ++y) {
            const GsSpan& s = m.Spans()[y];
            ASSERT_EQ(s.first, s.left) << where;
            for (int x = bounds.left; x < bounds.right; ++x) {
                // Position in picture units (0..W, 0..H) of the pixel.
                const double px = x - q.x0, py = y - q.y0;
                const double u = (px * vy - py * vx) / det * W, v = (ux * py - uy * px) / det * H;
                if (x < s.first || x > s.end) {
                    const bool deepInside =
                        u > margin / scale && u < W - margin / scale && v > margin / scale && v < H - margin / scale;
                    EXPECT_FALSE(deepInside) << where << " row " << y << " x " << x << " not drawn";
                    continue;
                }
                ++drawn;
                const int64_t i = x - s.first;
                const int64_t sx = (s.sourceX + i * s.stepX) >> 16, sy = (s.sourceY + i * s.stepY) >> 16;
                ASSERT_TRUE(sx >= 0 && sx < W && sy >= 0 && sy < H)
                    << where << " row " << y << " x " << x << " samples " << sx << "," << sy;
                EXPECT_NEAR(double(sx), u, tolerance) << where << " row " << y << " x " << x;
                EXPECT_NEAR(double(sy), v, tolerance) << where << " row " << y << " x " << x;
            }
        }
        EXPECT_GT(drawn, int(W * H * scale * scale * 0.9)) << where;
    }
}

// Column limits narrower than the quad (a surface's edges) move the first
// drawn pixel and its source position, never the span's own left.
TEST_F(QuadMapper, SpansClippedAtTheColumnLimits) {
    const GsQuad picture{-30, 100, 170, 100, -30, 180};
    const RECT source{0, 0, 200, 80};
    CGsQuadMapper whole, clipped;
    GsQuad q;
    RECT bounds;
    whole.Transform(&picture, &q, 40, 0x10000, kGsAnchorCentre, &bounds);
    whole.BuildSpans(&q, &bounds, nullptr, &kScreen, &source);
    const RECT surface{0, 0, 150, 720};
    clipped.BuildSpans(&q, &surface, nullptr, &kScreen, &source);
    ASSERT_EQ(clipped.FirstRow(), whole.FirstRow());
    ASSERT_EQ(clipped.LastRow(), whole.LastRow());
    int clippedLeft = 0, clippedRight = 0;
    for (int y = whole.FirstRow(); y <= whole.LastRow(); ++y) {
        const GsSpan& a = whole.Spans()[y];
        const GsSpan& b = clipped.Spans()[y];
        EXPECT_EQ(b.left, a.left);
        EXPECT_EQ(b.first, std::max(a.left, 0));
        EXPECT_EQ(b.end, std::min(a.end, 149));
        EXPECT_EQ(b.stepX, a.stepX);
        EXPECT_EQ(b.stepY, a.stepY);
        const int k = b.first - a.first;
        EXPECT_EQ(b.sourceX, a.sourceX + k * a.stepX) << y;
        EXPECT_EQ(b.sourceY, a.sourceY + k * a.stepY) << y;
        clippedLeft += a.left < 0;
        clippedRight += a.end > 149;
    }
    EXPECT_GT(clippedLeft, 0);
    EXPECT_GT(clippedRight, 0);
}

}  // namespace

// The quad mapper's transform and scan conversion, and the rotator.
#include "graphics/quad_mapper.h"

#include <algorithm>
#include <cstdint>

#include "graphics/blit_tables.h"

namespace {

// 32-bit sums and products that wrap (coordinates come from scripts and
// may be anything), and arithmetic shifts, as the point formula has them.
int32_t Mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t Add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t Sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
// The difference is taken in 64 bits because it can exceed 32. The division drops the fraction, so
// the result leans towards from: Half(0, 5) is 2, Half(5, 0) is 3.
int32_t Half(int32_t from, int32_t to) { return int32_t(from + (int64_t(to) - from) / 2); }

struct Point {
    int32_t x, y;
};

// The midpoints and the far corner combine the x of one point with the y of another, so they lie
// on the shape only when the quad is an upright rectangle.
Point Pivot(const GsQuad& q, int anchor) {
    const int32_t midX = Half(q.x0, q.x1), midY = Half(q.y0, q.y2);
    switch (anchor) {
        case kGsAnchorP0:
            return {q.x0, q.y0};
        case kGsAnchorP1:
            return {q.x1, q.y1};
        case kGsAnchorP2:
            return {q.x2, q.y2};
        case kGsAnchorCorner:
            return {q.x1, q.y2};
        case kGsAnchorTop:
            return {midX, q.y0};
        case kGsAnchorLeft:
            return {q.x0, midY};
        case kGsAnchorRight:
            return {q.x1, midY};
        case kGsAnchorBottom:
            return {midX, q.y2};
        default:
            return {midX, midY};
    }
}

// A turn has 512 steps; the mask wraps any angle, negative ones too, and the cosine is the sine
// 128 entries on, so the table is read up to index 639. Scale is 16.16: with c at 65536 and s at
// 0, an offset of 10 at scale 0x8000 becomes 5.
void RotatePoints(const GsQuad& in, GsQuad* out, int angle512, int scale, Point pivot) {
    const int a = angle512 & 511;
    const int32_t s = GsSineTable512[a], c = GsSineTable512[a + 128];
    const auto map = [&](int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
        const int32_t dx = Sub32(x, pivot.x), dy = Sub32(y, pivot.y);
        *ox = Add32(pivot.x, Mul32(scale, Sub32(Mul32(dx, c), Mul32(dy, s)) >> 16) >> 16);
        *oy = Add32(pivot.y, Mul32(scale, Add32(Mul32(dy, c), Mul32(dx, s)) >> 16) >> 16);
    };
    // Collecting the points in a local lets out be the same quad as in.
    GsQuad r;
    map(in.x0, in.y0, &r.x0, &r.y0);
    map(in.x1, in.y1, &r.x1, &r.y1);
    map(in.x2, in.y2, &r.x2, &r.y2);
    *out = r;
}

// One corner of the parallelogram with its 16.16 source position.
struct Corner {
    int32_t x, y;
    int32_t sx, sy;
};

// Walks the edges from corner to corner, one row per step, in 16.16.
class EdgeWalker {
public:
    EdgeWalker(const Corner* corners, int start, int direction, int bottom)
        : m_c(corners), m_at(start), m_dir(direction), m_bottom(bottom) {}

    // Puts the walker on the edge that holds row `row` (passing over the
    // corners on or above it) and advances the edge to that row.
    void Begin(int row) {
        while (m_at != m_bottom && m_c[Next()].y <= row) m_at = Next();
        StartEdge();
        // When clipping starts below the corner, the skipped rows are added in one go, with the
        // product in 64 bits.
        if (m_at != m_bottom && m_c[m_at].y < row) {
            const int64_t k = int64_t(row) - m_c[m_at].y;
            m_x = int32_t(m_x + k * m_stepX);
            m_sx = int32_t(m_sx + k * m_stepSx);
            m_sy = int32_t(m_sy + k * m_stepSy);
        }
    }

    // After row `row`: at the edge's end corner the walker moves on to the
    // next edge of non-zero height, else the values advance one row.
    void Step(int row) {
        if (m_at == m_bottom) return;
        // The end corner's row still belongs to the edge that ends there; the next edge's starting
        // values serve the row after it.
        if (row >= m_c[Next()].y) {
            m_at = Next();
            while (m_at != m_bottom && m_c[Next()].y == m_c[m_at].y) m_at = Next();
            StartEdge();
            return;
        }
        m_x = Add32(m_x, m_stepX);
        m_sx = Add32(m_sx, m_stepSx);
        m_sy = Add32(m_sy, m_stepSy);
    }

    int32_t X() const { return m_x; }
    int32_t SourceX() const { return m_sx; }
    int32_t SourceY() const { return m_sy; }

private:
    // The mask makes direction 3 a step backwards: from corner 0 to 3, then to 2.
    int Next() const { return (m_at + m_dir) & 3; }

    void StartEdge() {
        const Corner& a = m_c[m_at];
        m_x = int32_t(uint32_t(a.x) << 16);
        m_sx = a.sx;
        m_sy = a.sy;
        if (m_at == m_bottom) {
            m_stepX = m_stepSx = m_stepSy = 0;
            return;
        }
        const Corner& b = m_c[Next()];
        // Both end rows count. From x 0 at row 10 to x 8 at row 13 there are 4 rows and a step of
        // 2, giving 0, 2, 4 and 6.
        const int64_t rows = int64_t(b.y) - a.y + 1;
        // Keeps the division from a zero count, which arises when a wrapped fourth corner puts the
        // next corner one row higher.
        if (rows == 0) {
            m_stepX = m_stepSx = m_stepSy = 0x10000;
            return;
        }
        m_stepX = int32_t(((int64_t(b.x) - a.x) * 65536) / rows);
        m_stepSx = int32_t((int64_t(b.sx) - a.sx) / rows);
        m_stepSy = int32_t((int64_t(b.sy) - a.sy) / rows);
    }

    const Corner* m_c;
    int m_at, m_dir, m_bottom;
    int32_t m_x = 0, m_sx = 0, m_sy = 0;
    int32_t m_stepX = 0, m_stepSx = 0, m_stepSy = 0;
};

// The fourth corner P1 + P2 - P0.
int32_t Fourth(int32_t p0, int32_t p1, int32_t p2) { return Sub32(Add32(p1, p2), p0); }

}  // namespace

// There is no count: the first call destroys the object, so it must have come from new.
int CGsQuadMapper::Release() {
    delete this;
    return 0;
}

// Right and bottom are the outermost corners' own coordinates, not one past them.
int CGsQuadMapper::GetBounds(const GsQuad* q, RECT* out) {
    const int32_t x3 = Fourth(q->x0, q->x1, q->x2), y3 = Fourth(q->y0, q->y1, q->y2);
    out->left = std::min({q->x0, q->x1, q->x2, x3});
    out->top = std::min({q->y0, q->y1, q->y2, y3});
    out->right = std::max({q->x0, q->x1, q->x2, x3});
    out->bottom = std::max({q->y0, q->y1, q->y2, y3});
    return 1;
}

int CGsQuadMapper::Transform(const GsQuad* in, GsQuad* out, int angle512, int scale, int anchor, RECT* bounds) {
    RotatePoints(*in, out, angle512, scale, Pivot(*in, anchor));
    GetBounds(out, &m_bounds);
    if (bounds) *bounds = m_bounds;
    return 1;
}

int CGsQuadMapper::BuildSpans(const GsQuad* q, const RECT* columns, const RECT*, const RECT* rows, const RECT* source) {
    const int32_t sl = int32_t(uint32_t(source->left) << 16), st = int32_t(uint32_t(source->top) << 16);
    // One 16.16 unit less keeps the far edge inside the source: a right of 4 gives 0x3FFFF, which
    // is still column 3.
    const int32_t sr = Sub32(int32_t(uint32_t(source->right) << 16), 1);
    const int32_t sb = Sub32(int32_t(uint32_t(source->bottom) << 16), 1);
    // The order follows the outline, so neighbouring indices share an edge; EdgeWalker relies on
    // this.
    const Corner c[4] = {
        {q->x0, q->y0, sl, st},
        {q->x1, q->y1, sr, st},
        {Fourth(q->x0, q->x1, q->x2), Fourth(q->y0, q->y1, q->y2), sr, sb},
        {q->x2, q->y2, sl, sb},
    };
    int top = 0, bottom = 0;
    for (int i = 1; i < 4; ++i) {
        if (c[i].y < c[top].y) top = i;
        if (c[i].y > c[bottom].y) bottom = i;
    }
    m_firstRow = std::max<int32_t>(rows->top, c[top].y);
    m_lastRow = int32_t(std::max<int64_t>(std::min<int64_t>(int64_t(rows->bottom) - 1, c[bottom].y), INT32_MIN));
    // Spans are indexed by row number from 0. A last row of -1 gives an empty table; anything
    // lower would make the size negative.
    if (int64_t(m_lastRow) + 1 < 0) return 1;
    m_spans.assign(size_t(m_lastRow) + 1, GsSpan{});
    m_built = true;

    EdgeWalker back(c, top, 3, bottom), forward(c, top, 1, bottom);
    back.Begin(m_firstRow);
    forward.Begin(m_firstRow);
    for (int32_t y = m_firstRow; y <= m_lastRow; ++y) {
        // Which walker is on the left depends on how the quad is turned or mirrored, so it is
        // decided anew for each row.
        const bool backIsLeft = back.X() <= forward.X();
        const EdgeWalker& l = backIsLeft ? back : forward;
        const EdgeWalker& r = backIsLeft ? forward : back;
        const int32_t k = l.X() >> 16, j = r.X() >> 16;
        int32_t stepX = 0x10000, stepY = 0x10000;
        if (j != k) {
            // The added 1 makes up for the unit taken off the far edge: 0 to 0x3FFFF over 8 pixels
            // steps by 0x8000, half a source pixel each.
            const int64_t n = int64_t(j) - k + 1;
            stepX = int32_t((int64_t(r.SourceX()) - l.SourceX() + 1) / n);
            stepY = int32_t((int64_t(r.SourceY()) - l.SourceY() + 1) / n);
        }
        const int32_t first = std::max<int32_t>(k, columns->left);
        const int32_t end = int32_t(std::min<int64_t>(j, int64_t(columns->right) - 1));
        // Pixels cut off at the left still use up source: with k at -3 and the clip at 0, the
        // source position moves on 3 steps. A row wholly outside the columns ends up with end
        // below first.
        const int64_t skip = int64_t(first) - k;
        // Rows above 0 have no entry, yet the walkers must still step through them to be right at
        // row 0.
        if (y >= 0) {
            GsSpan& s = m_spans[size_t(y)];
            s.left = k;
            s.sourceX = int32_t(l.SourceX() + skip * stepX);
            s.sourceY = int32_t(l.SourceY() + skip * stepY);
            s.stepX = stepX;
            s.stepY = stepY;
            s.end = end;
            s.first = first;
        }
        back.Step(y);
        forward.Step(y);
    }
    return 1;
}

int CGsRotator::Release() {
    delete this;
    return 0;
}

// The anchor numbers here are separate from Transform's: 0 is the centre, 1 to 3 are P0 to P2, and
// any other value takes the x of P1 with the y of P2.
int CGsRotator::Rotate(const GsQuad* in, GsQuad* out, int angle512, int scale, int anchor) {
    Point pivot;
    switch (anchor) {
        case 0:
            pivot = Pivot(*in, kGsAnchorCentre);
            break;
        case 1:
            pivot = {in->x0, in->y0};
            break;
        case 2:
            pivot = {in->x1, in->y1};
            break;
        case 3:
            pivot = {in->x2, in->y2};
            break;
        default:
            pivot = {in->x1, in->y2};
            break;
    }
    RotatePoints(*in, out, angle512, scale, pivot);
    return 1;
}

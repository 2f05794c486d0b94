// CGsQuadMapper: rotation and scaling of a picture's rectangle and its scan
// conversion into one span per destination row, drawn by the textured-span
// operation of the blit engine.  CGsRotator rotates three points only.
//
// Angles are steps of 512 per turn (GsSineTable512), scales 16.16
// (0x10000 = 1).  A quad is a picture's top-left, top-right and bottom-left
// corner; its fourth corner is P1 + P2 - P0.
#pragma once

#include <cstdint>
#include <vector>

#include "win32/types.h"

struct GsQuad {
    int32_t x0, y0;  // P0: top-left
    int32_t x1, y1;  // P1: top-right
    int32_t x2, y2;  // P2: bottom-left
};

// One destination row of a mapped picture.  Source positions and steps are
// 16.16; x values are destination columns.
struct GsSpan {
    int32_t left;     // 0: the span's unclipped left x
    int32_t sourceX;  // 1: source x at the first drawn pixel
    int32_t sourceY;  // 2: source y at the first drawn pixel
    int32_t stepX;    // 3: source x step per destination pixel
    int32_t stepY;    // 4: source y step per destination pixel
    int32_t end;      // 5: last drawn x (inclusive)
    int32_t first;    // 6: first drawn x
};
static_assert(sizeof(GsSpan) == 28);

// Pivots of CGsQuadMapper::Transform.
enum : int {
    kGsAnchorCentre = 0,
    kGsAnchorP0 = 1,
    kGsAnchorP1 = 2,
    kGsAnchorP2 = 3,
    kGsAnchorCorner = 4,  // (P1.x, P2.y)
    kGsAnchorTop = 5,
    kGsAnchorLeft = 6,
    kGsAnchorRight = 7,
    kGsAnchorBottom = 8,
};

class CGsQuadMapper {
public:
    CGsQuadMapper() = default;
    CGsQuadMapper(const CGsQuadMapper&) = delete;
    CGsQuadMapper& operator=(const CGsQuadMapper&) = delete;

    /* 0 */ virtual int AddRef() { return 0; }
    // Deletes a mapper made with new (the library's factory). -> 0
    /* 1 */ virtual int Release();
    // Scan-converts quad into the span array: rows from max(rows->top, the
    // quad's top) to min(rows->bottom - 1, its bottom), drawn columns inside
    // columns->left .. columns->right - 1; source positions walk the source
    // rectangle.  unused is not read. -> 1
    /* 2 */ virtual int BuildSpans(const GsQuad* quad, const RECT* columns, const RECT* unused, const RECT* rows,
                                   const RECT* source);
    // The bounds of the quad's four corners (right and bottom are the
    // largest corner coordinates themselves). -> 1
    /* 3 */ virtual int GetBounds(const GsQuad* quad, RECT* out);
    // Rotates by angle512 and scales by scale about the anchor (kGsAnchor*;
    // any other value counts as the centre); keeps the bounds of the result
    // and copies them to bounds when given. -> 1
    /* 4 */ virtual int Transform(const GsQuad* in, GsQuad* out, int angle512, int scale, int anchor, RECT* bounds);
    /* 5 */ virtual ~CGsQuadMapper() = default;

    // The span array, indexed by destination row from 0 to LastRow(); rows
    // before FirstRow() are zero.  Null before the first BuildSpans.
    const GsSpan* Spans() const { return m_built ? m_spans.data() : nullptr; }
    int SpanCount() const { return int(m_spans.size()); }
    int FirstRow() const { return m_firstRow; }
    int LastRow() const { return m_lastRow; }
    // The bounds of the last Transform.
    const RECT& Bounds() const { return m_bounds; }

private:
    std::vector<GsSpan> m_spans;
    bool m_built = false;
    RECT m_bounds{0, 0, 0, 0};
    int32_t m_firstRow = 0;
    int32_t m_lastRow = -1;
};

// The point formula of the mapper about one of four pivots: 0 the centre,
// 1 P0, 2 P1, 3 P2, any other value (P1.x, P2.y).
class CGsRotator {
public:
    /* 0 */ virtual int AddRef() { return 0; }
    /* 1 */ virtual int Release();
    /* 2 */ virtual int Rotate(const GsQuad* in, GsQuad* out, int angle512, int scale, int anchor);
    /* 3 */ virtual ~CGsRotator() = default;
};

// CGsSprite: a node of the sprite tree that everything on the screen belongs
// to. Each node has a rectangle in its own coordinates, a position relative
// to its parent, a drawing offset, a visibility flag and a priority that
// orders it among its siblings (highest first, furthest back). Each frame the
// tree steps its nodes (UpdateTree), turns what changed since the last frame
// into screen rectangles (CollectChanges) and draws itself clipped to one
// such rectangle at a time (RenderTo). Parents do not own their children.
//
// Coordinates: a root's origin is the point its caller passes; its own
// position and offset move only its children. Any other node's origin is its
// parent's origin plus its offset plus its position, and its children use
// that same origin. A point p of a node's own coordinates lies on the screen
// at origin + (p - rectangle's top-left).
//
// The virtual operations stand in their fixed slot order. Rectangles are
// half-open (right and bottom exclusive).
#pragma once

#include <cstdint>
#include <vector>

#include "win32/types.h"

class CGsSurface;
struct SsFrameTick;

// The receiver of the screen rectangles a collection reports.
class IGsDirtyCollector {
public:
    /* 0 */ virtual ~IGsDirtyCollector() = default;
    /* 1 */ virtual void AddRect(const RECT* rect) = 0;
};

// Change flags.
enum : uint32_t {
    kGsSpriteChanged = 1,
    kGsSpriteMoved = 2,
    kGsSpriteShownOrHidden = 4,
};

// Rectangle helpers of the tree (an empty rectangle is one with no area).
inline bool GsRectEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
RECT GsRectUnion(const RECT& a, const RECT& b);
RECT GsRectIntersect(const RECT& a, const RECT& b);
// Cuts `rect` (own coordinates, its top-left corner placed at `point` on the
// screen) to `clip` (screen): the corner moves inside the clip and the size
// shrinks to fit. 1 when something is left.
int GsClipPlaced(RECT* rect, POINT* point, const RECT& clip);

class CGsSprite {
public:
    explicit CGsSprite(CGsSprite* parent = nullptr);
    CGsSprite(const CGsSprite&) = delete;
    CGsSprite& operator=(const CGsSprite&) = delete;

    // Detaches every child (they stay alive, parentless) and leaves the parent.
    /* 0 */ virtual ~CGsSprite();
    /* 1 */ virtual int SetVisible(int flag);  // -> previous flag
    /* 2 */ virtual int SetPosition(int x, int y);
    // With mark 0 the position changes without a change flag.
    /* 3 */ virtual int SetPositionEx(int x, int y, int mark);
    /* 4 */ virtual int SetPriority(int priority);  // -> previous priority
    /* 5 */ virtual int SetDrawOffset(int x, int y);
    // Null or a negative size makes the rectangle empty; a root starts over.
    /* 6 */ virtual int SetRect(const RECT* rect);
    /* 7 */ virtual int SetRectEx(const RECT* rect, int mark);
    /* 8 */ virtual CGsSprite* SetParent(CGsSprite* parent);  // -> previous parent
    /* 9 */ virtual void OnCollectBegin();
    /* 10 */ virtual void Update(SsFrameTick* tick);
    /* 11 */ virtual void SpareHook(void* argument);
    /* 12 */ virtual void OnRedrawTaken();
    // Draws the part `rect` (own coordinates, already clipped) into the
    // target, whose origin and clip the tree has set; 0 skips the children
    // and the overlay.
    /* 13 */ virtual int Draw(CGsSurface* target, const RECT* rect);
    // Drawing after the children, with the same origin and clip.
    /* 14 */ virtual void DrawOverlay(CGsSurface* target, const RECT* rect);

    void SetSize(int width, int height);
    // Asks for the part `rect` (own coordinates; null: all) to be redrawn.
    void Invalidate(const RECT* rect);
    // Steps the children (in list order), then this node.
    void UpdateTree(SsFrameTick* tick);
    // Reports what changed since the last collection as screen rectangles;
    // 1 when anything was reported.
    int CollectChanges(IGsDirtyCollector* collector, const RECT* clip, int begin, int x, int y);
    // Draws the tree of `root` into the target for one screen rectangle
    // (null: the root's rectangle), whose top-left lands at (x, y).
    static void RenderTo(const RECT* rect, CGsSurface* target, CGsSprite* root, int x, int y);
    // Sorts the children when asked to, and (unless one level) every subtree.
    void SortChildren(int oneLevel);
    // Everything is redrawn at the next collection; nothing is remembered.
    void ResetChanges();
    static int RemoveChild(CGsSprite* parent, CGsSprite* child);

    CGsSprite* GetParent() const { return m_parent; }
    const std::vector<CGsSprite*>& Children() const { return m_children; }
    const RECT& GetRect() const { return m_rect; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetOffsetX() const { return m_offsetX; }
    int GetOffsetY() const { return m_offsetY; }
    int IsVisible() const { return m_visible; }
    int GetPriority() const { return m_priority; }
    void SetClipChildren(int flag) {
        m_clipChildren = flag ? 1 : 0;
        PlacementChanged();
    }
    uint32_t ChangeFlags() const { return m_changeFlags; }
    const RECT& RedrawArea() const { return m_redrawArea; }
    const RECT& LastDrawn() const { return m_lastDrawn; }
    int RedrawPending() const { return m_redrawPending; }

protected:
    int TakeChanges(int forceVisibility, int forceMove);
    void DrawTree(CGsSurface* target, POINT at, POINT parentOrigin, const RECT& clip);
    // Draws the children that can reach the clip (their bounds tell).
    void DrawChildren(CGsSurface* target, POINT at, POINT childOrigin, const RECT& clip);
    void RebuildChildBounds();
    void RebuildBands();
    // The parent's bounds of its children are rebuilt before they are next used.
    void PlacementChanged() {
        if (m_parent) m_parent->m_childBoundsStale = 1;
    }
    void StoreRect(const RECT* rect);
    // Keeps the place a whole redraw was collected at as m_lastDrawn.
    void KeepLastDrawn(const RECT& screen);

    CGsSprite* m_parent = nullptr;
    RECT m_rect{0, 0, 0, 0};
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_visible = 0;
    RECT m_redrawArea{0, 0, 0, 0};
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    int32_t m_priority = 0;
    int32_t m_clipChildren = 1;
    int32_t m_redrawPending = 0;
    RECT m_oldArea{0, 0, 0, 0};
    RECT m_lastDrawn{0, 0, 0, 0};
    // What the drawings since the last change painted outside m_lastDrawn
    // (screen): the next change reports it with the old area.
    RECT m_paintedAside{0, 0, 0, 0};
    // m_lastDrawn was reported since it was kept (a change was taken).
    int32_t m_lastDrawnTaken = 0;
    int32_t m_resort = 0;
    uint32_t m_changeFlags = 0;
    // The subtree moved on the screen (an offset or rectangle change, or a
    // move while hidden) and the children's last drawn areas are stale until
    // they are next gathered.
    int32_t m_childrenMoved = 0;
    std::vector<CGsSprite*> m_children;
    // Each child's drawn bounds in the children's coordinates (half-open,
    // 64-bit), in list order: what a child can draw lies inside them. Rebuilt
    // when a child moves, shows, hides or changes its rectangle, or the list
    // changes.
    struct ChildBounds {
        int64_t left, right, top, bottom;
    };
    std::vector<ChildBounds> m_childBounds;
    int32_t m_childBoundsStale = 1;
    // Counts the rebuilds of m_childBounds: what a node keeps about its
    // children is current while the count it was kept at stands.
    uint64_t m_childBoundsBuilds = 0;
    // With many children, bands of rows of the children's coordinates say
    // which children meet each band (list indices, ascending; m_bandStart
    // holds each band's first index into m_bandChildren and one past the
    // last); the children no band holds are m_wideChildren. No bands: empty.
    int64_t m_firstBand = 0;
    std::vector<uint32_t> m_bandStart;
    std::vector<uint32_t> m_bandChildren;
    std::vector<uint32_t> m_wideChildren;
    std::vector<uint32_t> m_candidates;  // DrawChildren's work list
};

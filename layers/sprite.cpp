// The sprite tree: structure, change tracking, collection of the areas to
// redraw, and drawing clipped to one area.
#include "layers/sprite.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "graphics/surface.h"

RECT GsRectUnion(const RECT& a, const RECT& b) {
    if (GsRectEmpty(a)) return b;
    if (GsRectEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT GsRectIntersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (GsRectEmpty(r)) return RECT{0, 0, 0, 0};
    return r;
}

namespace {

// A placed coordinate held to 32 bits: the sums of positions, offsets and
// rectangle edges (from scripts and saves) may lie anywhere.
LONG Fit(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

int GsClipPlaced(RECT* rect, POINT* point, const RECT& clip) {
    // 64-bit arithmetic: positions from scripts may lie anywhere.
    int64_t top = rect->top, bottom = rect->bottom, left = rect->left, right = rect->right;
    int64_t py = point->y, px = point->x;
    if (clip.top > py) {
        top += clip.top - py;
        py = clip.top;
    }
    if (py + (bottom - top) > clip.bottom) bottom = top + (clip.bottom - py);
    if (clip.left > px) {
        left += clip.left - px;
        px = clip.left;
    }
    if (px + (right - left) > clip.right) right = left + (clip.right - px);
    rect->top = Fit(top);
    rect->bottom = Fit(bottom);
    rect->left = Fit(left);
    rect->right = Fit(right);
    point->x = Fit(px);
    point->y = Fit(py);
    return top < bottom && left < right ? 1 : 0;
}

CGsSprite::CGsSprite(CGsSprite* parent) : m_parent(parent) {
    if (parent) {
        parent->m_children.push_back(this);
        parent->m_changeFlags |= kGsSpriteChanged;
        parent->m_resort = 1;
        parent->m_childBoundsStale = 1;
    }
}

CGsSprite::~CGsSprite() {
    // Detaching edits the list: walk a copy.
    std::vector<CGsSprite*> children = m_children;
    for (CGsSprite* child : children) child->SetParent(nullptr);
    if (m_parent) RemoveChild(m_parent, this);
}

int CGsSprite::SetVisible(int flag) {
    int previous = m_visible;
    flag = flag ? 1 : 0;
    if (flag != m_visible) {
        m_visible = flag;
        m_changeFlags |= kGsSpriteChanged | kGsSpriteShownOrHidden;
        PlacementChanged();
    }
    return previous;
}

int CGsSprite::SetPosition(int x, int y) {
    if (x != m_x || y != m_y) {
        m_x = x;
        m_y = y;
        m_changeFlags |= kGsSpriteChanged | kGsSpriteMoved;
        PlacementChanged();
    }
    return 1;
}

int CGsSprite::SetPositionEx(int x, int y, int mark) {
    if (!mark && x == m_x && y == m_y) return 1;
    m_x = x;
    m_y = y;
    PlacementChanged();
    if (mark) m_changeFlags |= kGsSpriteChanged | kGsSpriteMoved;
    return 1;
}

int CGsSprite::SetPriority(int priority) {
    int previous = m_priority;
    if (!m_parent) return previous;
    if (priority != m_priority) {
        m_priority = priority;
        m_parent->m_resort = 1;
        m_changeFlags |= kGsSpriteChanged;
    }
    return previous;
}

int CGsSprite::SetDrawOffset(int x, int y) {
    if (x != m_offsetX || y != m_offsetY) {
        m_offsetX = x;
        m_offsetY = y;
        PlacementChanged();
        m_changeFlags |= kGsSpriteChanged;
        m_childrenMoved = 1;
    }
    return 1;
}

void CGsSprite::StoreRect(const RECT* rect) {
    if (rect && rect->right >= rect->left && rect->bottom >= rect->top)
        m_rect = *rect;
    else
        m_rect = RECT{0, 0, 0, 0};
    PlacementChanged();
}

int CGsSprite::SetRect(const RECT* rect) {
    StoreRect(rect);
    m_changeFlags |= kGsSpriteChanged;
    m_childrenMoved = 1;
    if (!m_parent) ResetChanges();
    return 1;
}

int CGsSprite::SetRectEx(const RECT* rect, int mark) {
    StoreRect(rect);
    if (mark) {
        m_changeFlags |= kGsSpriteChanged;
        m_childrenMoved = 1;
        if (!m_parent) ResetChanges();
    }
    return 1;
}

CGsSprite* CGsSprite::SetParent(CGsSprite* parent) {
    if (parent == m_parent) return m_parent;
    if (parent == this) return nullptr;
    // A node cannot go below itself: the tree would become a loop.
    for (CGsSprite* p = parent; p; p = p->m_parent)
        if (p == this) return nullptr;
    CGsSprite* previous = m_parent;
    if (previous) RemoveChild(previous, this);
    if (parent) {
        parent->m_children.push_back(this);
        parent->m_changeFlags |= kGsSpriteChanged;
        parent->m_resort = 1;
        parent->m_childBoundsStale = 1;
    }
    m_parent = parent;
    return previous;
}

void CGsSprite::OnCollectBegin() {}
void CGsSprite::Update(SsFrameTick*) {}
void CGsSprite::SpareHook(void*) {}
void CGsSprite::OnRedrawTaken() {}
int CGsSprite::Draw(CGsSurface*, const RECT*) { return 1; }
void CGsSprite::DrawOverlay(CGsSurface*, const RECT*) {}

void CGsSprite::SetSize(int width, int height) {
    RECT r{m_rect.left, m_rect.top, static_cast<LONG>(int64_t(m_rect.left) + width),
           static_cast<LONG>(int64_t(m_rect.top) + height)};
    SetRect(&r);
}

void CGsSprite::Invalidate(const RECT* rect) {
    if (!rect)
        m_redrawArea = m_rect;
    else
        m_redrawArea = GsRectIntersect(GsRectUnion(m_redrawArea, *rect), m_rect);
    m_redrawPending = 1;
}

void CGsSprite::UpdateTree(SsFrameTick* tick) {
    // By index: a step may remove children from the list.
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->UpdateTree(tick);
    Update(tick);
}

void CGsSprite::SortChildren(int oneLevel) {
    if (m_resort) {
        m_resort = 0;
        // Stable: siblings of equal priority keep their order frame after frame.
        std::stable_sort(m_children.begin(), m_children.end(),
                         [](const CGsSprite* a, const CGsSprite* b) { return a->m_priority > b->m_priority; });
        m_childBoundsStale = 1;
    }
    if (!oneLevel)
        for (CGsSprite* child : m_children) child->SortChildren(0);
}

void CGsSprite::ResetChanges() {
    m_redrawArea = m_rect;
    m_changeFlags = 0;
    m_childrenMoved = 0;
    m_lastDrawn = RECT{0, 0, 0, 0};
    m_paintedAside = RECT{0, 0, 0, 0};
    m_oldArea = RECT{0, 0, 0, 0};
    for (CGsSprite* child : m_children) child->ResetChanges();
}

int CGsSprite::RemoveChild(CGsSprite* parent, CGsSprite* child) {
    if (!parent || !child) return 0;
    auto it = std::find(parent->m_children.begin(), parent->m_children.end(), child);
    if (it == parent->m_children.end()) return 0;
    child->TakeChanges(1, 1);
    parent->m_oldArea = GsRectUnion(parent->m_oldArea, child->m_oldArea);
    child->m_oldArea = RECT{0, 0, 0, 0};
    parent->m_children.erase(it);
    parent->m_childBoundsStale = 1;
    return 1;
}

int CGsSprite::TakeChanges(int forceVisibility, int forceMove) {
    if (m_changeFlags & kGsSpriteShownOrHidden) forceVisibility = 1;
    if (m_changeFlags & kGsSpriteMoved) forceMove = 1;
    m_changeFlags = 0;
    if (!m_visible && !forceVisibility) {
        // Hidden, it is not drawn; its subtree is gathered when it shows again.
        if (forceMove) m_childrenMoved = 1;
        return 0;
    }
    if (m_childrenMoved) forceMove = 1;
    if (forceMove || !m_clipChildren) {
        m_childrenMoved = 0;
        for (CGsSprite* child : m_children) {
            if (child->TakeChanges(forceVisibility, forceMove)) {
                m_oldArea = GsRectUnion(m_oldArea, child->m_oldArea);
                child->m_oldArea = RECT{0, 0, 0, 0};
            }
        }
    }
    m_redrawArea = m_rect;
    m_oldArea = GsRectUnion(GsRectUnion(m_oldArea, m_lastDrawn), m_paintedAside);
    m_paintedAside = RECT{0, 0, 0, 0};
    m_lastDrawnTaken = 1;
    return 1;
}

void CGsSprite::KeepLastDrawn(const RECT& screen) {
    // A whole redraw with no change taken (a move left unmarked, then an
    // invalidation) leaves the old place painted: the next change reports it.
    if (!m_lastDrawnTaken && (m_lastDrawn.left < screen.left || m_lastDrawn.top < screen.top ||
                              m_lastDrawn.right > screen.right || m_lastDrawn.bottom > screen.bottom))
        m_paintedAside = GsRectUnion(m_paintedAside, m_lastDrawn);
    m_lastDrawnTaken = 0;
    m_lastDrawn = screen;
}

int CGsSprite::CollectChanges(IGsDirtyCollector* collector, const RECT* clip, int begin, int x, int y) {
    int result = 0;
    if (begin) OnCollectBegin();
    if (m_changeFlags) TakeChanges(0, 0);

    if (!GsRectEmpty(m_oldArea)) {
        if (collector) collector->AddRect(&m_oldArea);
        m_oldArea = RECT{0, 0, 0, 0};
        result = 1;
    }

    if (m_parent) {
        if (!m_visible) return result;
        x = Fit(int64_t(x) + m_offsetX + m_x);
        y = Fit(int64_t(y) + m_offsetY + m_y);
    }

    if (!GsRectEmpty(m_redrawArea)) {
        RECT r = m_redrawArea;
        bool whole =
            r.left == m_rect.left && r.top == m_rect.top && r.right == m_rect.right && r.bottom == m_rect.bottom;
        POINT at{static_cast<LONG>(int64_t(x) + r.left - m_rect.left),
                 static_cast<LONG>(int64_t(y) + r.top - m_rect.top)};
        static const RECT kNoClip{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
        if (GsClipPlaced(&r, &at, clip ? *clip : kNoClip)) {
            RECT screen{at.x, at.y, static_cast<LONG>(int64_t(at.x) + r.right - r.left),
                        static_cast<LONG>(int64_t(at.y) + r.bottom - r.top)};
            if (collector) collector->AddRect(&screen);
            if (whole) KeepLastDrawn(screen);
            if (m_redrawPending) {
                m_redrawPending = 0;
                OnRedrawTaken();
            }
            result = 1;
        } else if (whole) {
            KeepLastDrawn(RECT{0, 0, 0, 0});
        }
        m_redrawArea = RECT{0, 0, 0, 0};
    }

    if (m_clipChildren && GsRectEmpty(m_lastDrawn)) return result;

    const RECT* childClip = clip;
    if (!m_parent) {
        x = Fit(int64_t(x) + m_offsetX + m_x);
        y = Fit(int64_t(y) + m_offsetY + m_y);
    } else if (m_clipChildren) {
        childClip = &m_lastDrawn;
    }

    SortChildren(1);
    // The clip may be this node's own last drawn area, which a child's
    // collection does not change; copy it all the same.
    RECT clipCopy{0, 0, 0, 0};
    if (childClip) clipCopy = *childClip;
    for (size_t i = 0; i < m_children.size(); ++i)
        result |= m_children[i]->CollectChanges(collector, childClip ? &clipCopy : nullptr, begin, x, y);
    return result;
}

void CGsSprite::RenderTo(const RECT* rect, CGsSurface* target, CGsSprite* root, int x, int y) {
    if (!target || !root) return;
    RECT r = rect ? *rect : root->m_rect;
    RECT savedClip;
    target->GetClipRect(&savedClip);
    POINT savedOrigin{0, 0};
    target->GetOrigin(&savedOrigin);

    int64_t placeX = int64_t(x) + savedOrigin.x, placeY = int64_t(y) + savedOrigin.y;
    int64_t baseX = placeX - r.left, baseY = placeY - r.top;
    int64_t ax = std::max<int64_t>(savedClip.left, placeX);
    int64_t ay = std::max<int64_t>(savedClip.top, placeY);
    int64_t right = std::min<int64_t>(baseX + r.right, savedClip.right);
    int64_t bottom = std::min<int64_t>(baseY + r.bottom, savedClip.bottom);
    if (ax < right && ay < bottom) {
        RECT c{static_cast<LONG>(ax - baseX), static_cast<LONG>(ay - baseY), static_cast<LONG>(right - baseX),
               static_cast<LONG>(bottom - baseY)};
        root->DrawTree(target, POINT{static_cast<LONG>(ax), static_cast<LONG>(ay)}, POINT{0, 0}, c);
    }

    target->SetOrigin(savedOrigin.x, savedOrigin.y);
    target->SetClipRect(&savedClip);
}

namespace {

// The children's bands: kBandRows rows each; a child taller than
// kMaxBandSpan bands, or bands spread over more than kMaxBands, are not
// banded. Only parents of at least kBandedChildren children keep bands.
constexpr int64_t kBandRows = 32;
constexpr int64_t kMaxBandSpan = 16;
constexpr int64_t kMaxBands = 4096;
constexpr size_t kBandedChildren = 64;

int64_t BandOf(int64_t y) { return y >= 0 ? y / kBandRows : -((-y + kBandRows - 1) / kBandRows); }

// Bounds no band holds: the unbounded ones of a child that does not clip its
// children included (their height does not fit 64 bits).
template <class Bounds>
bool TooTall(const Bounds& b) {
    return uint64_t(b.bottom) - uint64_t(b.top) > uint64_t(kMaxBandSpan * kBandRows);
}

}  // namespace

void CGsSprite::RebuildChildBounds() {
    m_childBoundsStale = 0;
    ++m_childBoundsBuilds;
    m_childBounds.resize(m_children.size());
    for (size_t i = 0; i < m_children.size(); ++i) {
        const CGsSprite* c = m_children[i];
        ChildBounds& b = m_childBounds[i];
        if (!c->m_visible) {
            // A hidden child draws nothing: bounds that meet no clip.
            b = ChildBounds{INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN};
        } else if (!c->m_clipChildren) {
            // Its children may draw anywhere.
            b = ChildBounds{INT64_MIN, INT64_MAX, INT64_MIN, INT64_MAX};
        } else {
            // Its rectangle placed at its origin, as DrawTree places it.
            const int64_t x = Fit(int64_t(c->m_offsetX) + c->m_x), y = Fit(int64_t(c->m_offsetY) + c->m_y);
            b = ChildBounds{x, x + (int64_t(c->m_rect.right) - c->m_rect.left), y,
                            y + (int64_t(c->m_rect.bottom) - c->m_rect.top)};
        }
    }
    RebuildBands();
}

void CGsSprite::RebuildBands() {
    m_bandStart.clear();
    m_bandChildren.clear();
    m_wideChildren.clear();
    if (m_children.size() < kBandedChildren) return;
    int64_t first = INT64_MAX, last = INT64_MIN;
    for (const ChildBounds& b : m_childBounds) {
        if (b.left >= b.right || b.top >= b.bottom) continue;
        if (TooTall(b)) continue;
        first = std::min(first, BandOf(b.top));
        last = std::max(last, BandOf(b.bottom - 1));
    }
    if (first > last || last - first >= kMaxBands) {
        first = 0;
        last = -1;
    }
    m_firstBand = first;
    const size_t bands = size_t(last - first + 1);
    // Counted, then filled in list order: each band's indices ascend.
    m_bandStart.assign(bands + 1, 0);
    auto banded = [&](const ChildBounds& b) {
        return bands && !TooTall(b) && BandOf(b.top) >= first && BandOf(b.bottom - 1) <= last;
    };
    for (size_t i = 0; i < m_childBounds.size(); ++i) {
        const ChildBounds& b = m_childBounds[i];
        if (b.left >= b.right || b.top >= b.bottom) continue;  // draws nowhere
        if (!banded(b)) {
            m_wideChildren.push_back(uint32_t(i));
            continue;
        }
        for (int64_t k = BandOf(b.top); k <= BandOf(b.bottom - 1); ++k) ++m_bandStart[size_t(k - first) + 1];
    }
    for (size_t k = 0; k < bands; ++k) m_bandStart[k + 1] += m_bandStart[k];
    m_bandChildren.resize(m_bandStart[bands]);
    std::vector<uint32_t> fill(m_bandStart.begin(), m_bandStart.end() - 1);
    for (size_t i = 0; i < m_childBounds.size(); ++i) {
        const ChildBounds& b = m_childBounds[i];
        if (b.left >= b.right || b.top >= b.bottom || !banded(b)) continue;
        for (int64_t k = BandOf(b.top); k <= BandOf(b.bottom - 1); ++k)
            m_bandChildren[fill[size_t(k - first)]++] = uint32_t(i);
    }
}

void CGsSprite::DrawChildren(CGsSurface* target, POINT at, POINT childOrigin, const RECT& clip) {
    // The clip in the children's coordinates: a child whose placed bounds
    // miss it would draw nothing and is not walked.
    const int64_t left = int64_t(clip.left) - childOrigin.x, right = int64_t(clip.right) - childOrigin.x;
    const int64_t top = int64_t(clip.top) - childOrigin.y, bottom = int64_t(clip.bottom) - childOrigin.y;
    auto meets = [&](const ChildBounds& b) {
        return std::max(b.left, left) < std::min(b.right, right) && std::max(b.top, top) < std::min(b.bottom, bottom);
    };
    if (m_childBoundsStale) RebuildChildBounds();
    size_t next = 0;  // where a walk of the whole list goes on
    if (!m_bandStart.empty()) {
        if (top >= bottom || left >= right) return;  // nothing can meet it
        // The children of the bands the clip crosses, and the wide ones, in
        // list order.
        // The list's room is kept from rectangle to rectangle (taken out while
        // in use, so a drawing that comes back here gets a list of its own).
        std::vector<uint32_t> candidates = std::move(m_candidates);
        candidates.assign(m_wideChildren.begin(), m_wideChildren.end());
        const int64_t bands = int64_t(m_bandStart.size()) - 1;
        const int64_t k0 = std::max<int64_t>(BandOf(top) - m_firstBand, 0);
        const int64_t k1 = std::min<int64_t>(BandOf(bottom - 1) - m_firstBand, bands - 1);
        for (int64_t k = k0; k <= k1; ++k)
            candidates.insert(candidates.end(), m_bandChildren.begin() + m_bandStart[size_t(k)],
                              m_bandChildren.begin() + m_bandStart[size_t(k) + 1]);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        next = m_children.size();
        for (uint32_t i : candidates) {
            if (!meets(m_childBounds[i])) continue;
            m_children[i]->DrawTree(target, at, childOrigin, clip);
            if (m_childBoundsStale) {
                // The drawing changed the children: the rest of the list is
                // walked one by one.
                next = size_t(i) + 1;
                break;
            }
        }
        m_candidates = std::move(candidates);
    }
    for (size_t i = next; i < m_children.size(); ++i) {
        // A child's drawing may move its siblings: the bounds follow.
        if (m_childBoundsStale) RebuildChildBounds();
        if (meets(m_childBounds[i])) m_children[i]->DrawTree(target, at, childOrigin, clip);
    }
}

void CGsSprite::DrawTree(CGsSurface* target, POINT at, POINT parentOrigin, const RECT& clip) {
    POINT origin = parentOrigin;
    if (m_parent) {
        if (!m_visible) return;
        origin.x = Fit(int64_t(origin.x) + m_offsetX + m_x);
        origin.y = Fit(int64_t(origin.y) + m_offsetY + m_y);
    }
    POINT childOrigin = origin;
    if (!m_parent) {
        childOrigin.x = Fit(int64_t(childOrigin.x) + m_offsetX + m_x);
        childOrigin.y = Fit(int64_t(childOrigin.y) + m_offsetY + m_y);
    }

    RECT r = m_rect;
    POINT s = origin;
    if (!GsClipPlaced(&r, &s, clip)) {
        if (!m_parent && !m_visible) return;
        if (m_parent && m_clipChildren) return;
        DrawChildren(target, at, childOrigin, clip);
        return;
    }

    // Own coordinates to target coordinates.
    POINT t{Fit(int64_t(at.x) - clip.left + origin.x - m_rect.left),
            Fit(int64_t(at.y) - clip.top + origin.y - m_rect.top)};
    RECT targetClip{Fit(int64_t(r.left) + t.x), Fit(int64_t(r.top) + t.y), Fit(int64_t(r.right) + t.x),
                    Fit(int64_t(r.bottom) + t.y)};
    target->SetOrigin(t.x, t.y);
    target->SetClipRect(&targetClip);
    int drawn = Draw(target, &r);

    // Where this drawing lands on the screen. A place the last collection did
    // not see (a move left unmarked, painted through another node's area) is
    // kept until the next change reports it.
    const RECT painted{s.x, s.y, Fit(int64_t(s.x) + (int64_t(r.right) - r.left)),
                       Fit(int64_t(s.y) + (int64_t(r.bottom) - r.top))};
    if (painted.left < m_lastDrawn.left || painted.top < m_lastDrawn.top || painted.right > m_lastDrawn.right ||
        painted.bottom > m_lastDrawn.bottom)
        m_paintedAside = GsRectUnion(m_paintedAside, painted);

    if (!m_parent && !m_visible) return;
    POINT childAt = at;
    RECT childClip = clip;
    if (m_parent && m_clipChildren) {
        childClip = painted;
        childAt = POINT{Fit(int64_t(at.x) - clip.left + s.x), Fit(int64_t(at.y) - clip.top + s.y)};
    }
    if (!drawn) return;
    DrawChildren(target, childAt, childOrigin, childClip);
    target->SetOrigin(t.x, t.y);
    target->SetClipRect(&targetClip);
    DrawOverlay(target, &r);
}

// The sprite tree: structure, priorities, change collection and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layers/surface_sprite.h"
#include "layers/tracking_sprite.h"
#include "script/host.h"
#include "sprite_fixture.h"

namespace {

using spritetest::AllPixels;
using spritetest::RecordingCollector;
using spritetest::SameRect;
using spritetest::Solid;

// A 64 x 48 buffer root with 8 x 8 cells over a black background.
class ScreenFixture : public ::testing::Test {
public:
    void SetUp() override {
        // No window is attached, so the frames exist only in the 32-bit memory buffer, where the
        // tests read their pixels back.
        root.Attach(nullptr, &buffer, 64, 48);
        root.SetCellSize(8, 8);
        root.SetBackground(0xFF000000);
        root.SetVisible(1);
    }
    // Draws a frame from the changes collected since the last one: the last argument 0 leaves
    // unchanged areas as they are in the buffer, while 1 redraws everything. Stale pixels can
    // therefore survive here, which is what the trace tests look for.
    void Frame() {
        GsRedrawTarget record;
        root.Redraw(64, 48, record, 0);
    }
    // Declared before the root that draws into it, so it is destroyed after the root.
    CGsSurface buffer{1};
    CGsBufferSprite root;
};

// Checks that a child's old area is cleared where it really was on the screen, not where its
// position and its parent's present place would put it. With the offset case the child is painted
// at 8 + 8 + 20 = 36 across and 8 + 20 = 28 down, although its own position never changed.
TEST_F(ScreenFixture, AMovedChildLeavesNoTraceAfterItsParentShifted) {
    auto red = Solid(8, 8, 0xFFFF0000), blue = Solid(24, 24, 0xFF0000FF);
    // Each way the parent's subtree can move without the child being told.
    struct Case {
        const char* what;
        void (*shift)(CGsSprite& parent, ScreenFixture& screen);
    } cases[] = {
        {"offset", [](CGsSprite& p, ScreenFixture&) { p.SetDrawOffset(8, 0); }},
        {"moved while hidden",
         [](CGsSprite& p, ScreenFixture& screen) {
             // The frame between hiding and moving lets the tree report the old place first, so
             // the move itself happens while nothing of the parent is on the screen.
             p.SetVisible(0);
             screen.Frame();
             p.SetPosition(16, 8);
         }},
        {"rectangle grown", [](CGsSprite& p, ScreenFixture&) { p.SetSize(40, 40); }},
    };
    for (const Case& c : cases) {
        // Both sprites belong to one pass of the loop. What they painted must also be gone by the
        // next case, because that case compares the whole buffer.
        CGsSurfaceSprite parent(&root, blue.get());
        parent.SetPosition(8, 8);
        parent.SetVisible(1);
        CGsSurfaceSprite child(&parent, red.get());
        child.SetPosition(20, 20);
        child.SetVisible(1);
        Frame();
        c.shift(parent, *this);
        Frame();
        // Brings back the parent that one case hid; in the other two it is already visible.
        parent.SetVisible(1);
        Frame();
        // The child moves to its parent's corner, which obliges the tree to clear the place where
        // the child was last painted.
        child.SetPosition(0, 0);
        Frame();
        // Only the parent's blue and the child's red in its last place remain.
        RECT p{parent.GetX() + parent.GetOffsetX(), parent.GetY() + parent.GetOffsetY(), 0, 0};
        // The expected area starts at position plus draw offset and takes its size from the
        // rectangle, so the grown case expects 40 x 40 of blue from a 24 x 24 picture.
        p.right = p.left + parent.GetRect().right;
        p.bottom = p.top + parent.GetRect().bottom;
        RECT childRect{p.left, p.top, p.left + 8, p.top + 8};
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                POINT pt{x, y};
                uint32_t want = 0xFF000000;
                if (x >= p.left && x < p.right && y >= p.top && y < p.bottom) want = 0xFF0000FF;
                // Tested after the blue, since the child is painted over its parent.
                if (x >= childRect.left && x < childRect.right && y >= childRect.top && y < childRect.bottom)
                    want = 0xFFFF0000;
                if (buffer.GetPixel(pt.x, pt.y, 1) != want) {
                    ADD_FAILURE() << c.what << ": a trace at " << x << ", " << y;
                    // Ends the outer loop as well, so a case reports its first stray pixel and not
                    // hundreds of them.
                    y = 48;
                    break;
                }
            }
    }
}

// Late frames move a plate without marking it while a sprite beneath it is
// redrawn, so the plate is painted through that sprite's area at a place no
// collection saw. Whatever the plate's next change is, the screen then equals
// a full redraw: no piece of the plate stays behind. An animated plate is
// redrawn whole at each unmarked place as well.
TEST_F(ScreenFixture, APlacePaintedOnALateFrameIsClearedByTheNextChange) {
    // The plate is 16 x 8 and the ticker behind it 8 x 8 at 16..24. At x = 4 the plate covers
    // 4..20 and at x = 8 it covers 8..24, so redrawing the ticker paints plate pixels into columns
    // 16..20 and then 16..24.
    auto red = Solid(16, 8, 0xFFFF0000), blue = Solid(8, 8, 0xFF0000FF);
    enum Mover { kPlate, kHolder };
    enum Last { kMarkedMove, kHide, kRemove };
    struct Case {
        const char* what;
        Mover mover;
        Last last;
        bool animated = false;
    } cases[] = {
        {"the plate, then a marked move", kPlate, kMarkedMove},
        {"the plate, then hidden", kPlate, kHide},
        {"the plate, then removed", kPlate, kRemove},
        {"its holder, then a marked move", kHolder, kMarkedMove},
        {"its holder, then hidden", kHolder, kHide},
        {"its holder, then removed", kHolder, kRemove},
        {"an animated plate, then a marked move", kPlate, kMarkedMove, true},
        {"an animated plate's holder, then hidden", kHolder, kHide, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGsSurfaceSprite ticker(&root, blue.get());  // behind the plate
        // A higher priority draws earlier, which keeps the ticker beneath the plate.
        ticker.SetPriority(1);
        ticker.SetPosition(16, 8);
        ticker.SetVisible(1);
        auto holder = std::make_unique<CGsSprite>(&root);  // draws nothing, clips nothing
        // The holder is given no rectangle of its own, so clipping the plate to it could hide the
        // plate.
        holder->SetClipChildren(0);
        holder->SetVisible(1);
        auto plate = std::make_unique<CGsSurfaceSprite>(holder.get(), red.get());
        plate->SetPosition(0, 8);
        plate->SetVisible(1);
        Frame();
        CGsSprite& mover = c.mover == kPlate ? static_cast<CGsSprite&>(*plate) : *holder;
        // The plate lies 8 down inside a holder at 0, so moving either one along x keeps the plate
        // on the same rows.
        const int y = c.mover == kPlate ? 8 : 0;
        for (int x : {4, 8}) {
            // The 0 leaves the move unmarked: the position changes at once but no change flag is
            // set. Only the ticker's invalidation, and the plate's own in the animated cases,
            // gives the frame something to redraw.
            mover.SetPositionEx(x, y, 0);
            ticker.Invalidate(nullptr);
            if (c.animated) plate->Invalidate(nullptr);
            Frame();
        }
        switch (c.last) {
            case kMarkedMove:
                mover.SetPosition(40, y);
                break;
            case kHide:
                mover.SetVisible(0);
                break;
            case kRemove:
                // The child goes first, while it is still linked to the tree. Deleting the holder
                // first would merely detach the plate and leave it alive without a parent.
                plate.reset();
                holder.reset();
                break;
        }
        Frame();
        CGsSurface shown;
        shown.Create(64, 48, 32);
        const RECT all{0, 0, 64, 48};
        const GsBlitParam plain{};
        // The partial frame has to be copied out before the full redraw, which writes into the
        // same buffer.
        shown.Blt(&all, &buffer, &all, &plain);
        GsRedrawTarget record;
        root.Redraw(64, 48, record, 1);
        // The full redraw serves as the reference, so no expected picture has to be worked out for
        // each case; x is -1 when the two agree everywhere.
        const POINT at = spritetest::FirstDifference(shown, buffer);
        EXPECT_EQ(at.x, -1) << "a stale piece at " << at.x << ", " << at.y;
    }
}

// Positions, draw offsets and rectangles anywhere in 32 bits: the tree
// collects and draws them without overflowing, and a child on the screen
// beside them still shows.
TEST_F(ScreenFixture, PlacesAtTheEndsOfThe32BitRangeCollectAndDraw) {
    auto red = Solid(8, 8, 0xFFFF0000), blue = Solid(8, 8, 0xFF0000FF);
    // All 36 pairs are tried. With both values INT32_MAX, the parent's position plus offset is
    // 4294967294 and the child's place on the screen 8589934588, far beyond 32 bits.
    const int32_t ends[] = {INT32_MIN, INT32_MIN + 1, -1, 0, INT32_MAX - 1, INT32_MAX};
    for (int32_t a : ends)
        for (int32_t b : ends) {
            SCOPED_TRACE(testing::Message() << a << " " << b);
            CGsSurfaceSprite parent(&root, blue.get());
            parent.SetClipChildren(1);
            parent.SetPosition(a, b);
            parent.SetDrawOffset(b, a);
            // For a = INT32_MIN the width is 4294967295, which does not fit in an int32_t; for a =
            // INT32_MAX left equals right and the rectangle is empty.
            const RECT rect{a, b, INT32_MAX, INT32_MAX};
            parent.SetRect(&rect);
            parent.SetVisible(1);
            CGsSurfaceSprite child(&parent, red.get());
            child.SetPosition(b, a);
            child.SetDrawOffset(a, b);
            child.SetVisible(1);
            // Added after the parent at the same priority, so it is drawn over it even when the
            // parent covers the whole screen, as it does for a = b = 0.
            CGsSurfaceSprite shown(&root, red.get());
            shown.SetPosition(16, 16);
            shown.SetVisible(1);
            Frame();
            // Swapping the coordinates makes the tree deal with an old and a new place at the ends
            // of the range; where a equals b the position stays the same.
            parent.SetPosition(b, a);
            Frame();
            EXPECT_TRUE(AllPixels(buffer, RECT{16, 16, 24, 24}, 0xFFFF0000));
        }
}

// A node that logs its drawing, overlay and steps.
class LogSprite : public CGsSprite {
public:
    // Every node starts visible and 10 x 10 at its parent's origin, and the tests' coordinates
    // count on that size. The log is borrowed and must outlive the node.
    LogSprite(CGsSprite* parent, std::string name, std::vector<std::string>* log)
        : CGsSprite(parent), m_name(std::move(name)), m_log(log) {
        RECT r{0, 0, 10, 10};
        SetRect(&r);
        SetVisible(1);
    }
    // The name is logged before the hook runs, so whatever the hook changes can affect only what
    // is drawn afterwards.
    int Draw(CGsSurface*, const RECT*) override {
        m_log->push_back(m_name);
        if (onDraw) onDraw();
        return drawResult;
    }
    // The suffix tells the kinds of entry apart in one shared log: "+" for the overlay, "!" for a
    // step and " taken" for a redraw area that was collected.
    void DrawOverlay(CGsSurface*, const RECT*) override { m_log->push_back(m_name + "+"); }
    void Update(SsFrameTick*) override { m_log->push_back(m_name + "!"); }
    void OnRedrawTaken() override { m_log->push_back(m_name + " taken"); }
    // Returned by Draw; 0 keeps the node's children and its overlay from being drawn.
    int drawResult = 1;
    // Optional; lets a test change the tree in the middle of a drawing pass.
    std::function<void()> onDraw;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// A plain root over a small surface, collected and drawn by hand.
class TreeFixture : public ::testing::Test {
protected:
    TreeFixture() : root(nullptr, "root", &log) {
        RECT r{0, 0, 64, 48};
        root.SetRect(&r);
        target.Create(64, 48, 32);
    }
    // Collecting uses up the changes, so a second call with nothing changed in between returns no
    // rectangles. It does not clear the log, and entries from OnRedrawTaken stay in it.
    std::vector<RECT> Collect() {
        RecordingCollector c;
        root.CollectChanges(&c, &root.GetRect(), 1, 0, 0);
        return c.rects;
    }
    // Draws the tree as it stands, without collecting first. The log is emptied beforehand, so the
    // result holds this pass alone.
    std::vector<std::string> Render() {
        log.clear();
        CGsSprite::RenderTo(nullptr, &target, &root, 0, 0);
        return log;
    }
    // The nodes below the root drawn into one part of the root, in order.
    std::vector<std::string> DrawnIn(const RECT& part) {
        // Drops the root and all overlays, leaving the names of the nodes whose Draw was called.
        // Names must not be empty or end in "+" for this filter to work.
        log.clear();
        CGsSprite::RenderTo(&part, &target, &root, part.left, part.top);
        std::vector<std::string> drawn;
        for (const std::string& entry : log)
            if (entry != "root" && entry.back() != '+') drawn.push_back(entry);
        return drawn;
    }
    // Must stay above the root, which keeps a pointer to it and is destroyed first.
    std::vector<std::string> log;
    LogSprite root;
    CGsSurface target;
};

using Log = std::vector<std::string>;

// The expected log is root at index 0, then sibling i at 1 + 2i with its overlay right after it,
// and the root's overlay at the end.
TEST_F(TreeFixture, HigherPrioritiesDrawFirstAndEqualOnesKeepTheirOrder) {
    std::vector<std::unique_ptr<LogSprite>> kids;
    // 40 siblings of equal priority (more than an unstable sort keeps in order).
    for (int i = 0; i < 40; ++i) kids.push_back(std::make_unique<LogSprite>(&root, std::to_string(i), &log));
    Collect();
    Log expected{"root"};
    for (int i = 0; i < 40; ++i) expected.push_back(std::to_string(i)), expected.push_back(std::to_string(i) + "+");
    expected.push_back("root+");
    EXPECT_EQ(Render(), expected);
    // One sibling goes to the back and returns: the others never swap.
    kids[17]->SetPriority(5);
    Collect();
    Log order = Render();
    EXPECT_EQ(order[1], "17");
    // Removes the pair of sibling 17, at indices 35 and 36, before it is put back straight after
    // the root.
    expected.erase(expected.begin() + 1 + 2 * 17, expected.begin() + 3 + 2 * 17);
    expected.insert(expected.begin() + 1, {"17", "17+"});
    EXPECT_EQ(order, expected);
    // Back among its equals it keeps its place in the list, and so do they.
    kids[17]->SetPriority(0);
    Collect();
    EXPECT_EQ(Render(), expected);
    kids[3]->SetPriority(-1);
    Collect();
    // With 17 in front, sibling 3 has moved one pair along, from index 7 to 9, hence 2 * 4. Its
    // negative priority draws it last, just before the root's overlay.
    expected.erase(expected.begin() + 1 + 2 * 4, expected.begin() + 3 + 2 * 4);
    expected.insert(expected.end() - 1, {"3", "3+"});
    EXPECT_EQ(Render(), expected);
}

// No collection is made by hand between the priority change and the redraw, so the full redraw
// itself has to bring the children into their new order.
TEST_F(TreeFixture, AFullRedrawDrawsANewPriorityAtOnce) {
    CGsSurface buffer{1};
    CGsBufferSprite screen;
    screen.Attach(nullptr, &buffer, 64, 48);
    screen.SetVisible(1);
    LogSprite a(&screen, "a", &log), b(&screen, "b", &log);
    GsRedrawTarget record;
    screen.Redraw(64, 48, record, 0);
    b.SetPriority(1);
    log.clear();
    screen.Redraw(64, 48, record, 1);
    EXPECT_EQ(log, (Log{"b", "b+", "a", "a+"}));
}

TEST_F(TreeFixture, StructureChanges) {
    LogSprite a(&root, "a", &log), b(&a, "b", &log);
    EXPECT_EQ(root.SetPriority(7), 0);  // a root keeps its priority
    EXPECT_EQ(root.GetPriority(), 0);
    EXPECT_EQ(a.SetPriority(3), 0);
    // The setter returns the priority it replaces.
    EXPECT_EQ(a.SetPriority(4), 3);
    EXPECT_EQ(a.SetParent(&a), nullptr);
    EXPECT_EQ(a.GetParent(), &root);
    EXPECT_EQ(a.SetParent(&root), &root);
    // Setting the parent a node already has must not list it twice.
    EXPECT_EQ(root.Children().size(), 1u);
    // Below its own child the tree would be a loop: refused.
    EXPECT_EQ(a.SetParent(&b), nullptr);
    EXPECT_EQ(a.GetParent(), &root);
    EXPECT_EQ(b.GetParent(), &a);
    {
        LogSprite c(&a, "c", &log), d(&a, "d", &log);
        auto parent = std::make_unique<LogSprite>(&root, "p", &log);
        c.SetParent(parent.get());
        d.SetParent(parent.get());
        b.SetParent(parent.get());
        EXPECT_EQ(parent->Children().size(), 3u);
        parent.reset();  // its children stay, without a parent
        EXPECT_EQ(c.GetParent(), nullptr);
        EXPECT_EQ(d.GetParent(), nullptr);
        EXPECT_EQ(b.GetParent(), nullptr);
        EXPECT_EQ(root.Children().size(), 1u);
    }
    // The three nodes that moved to the other parent have left no entries in their old one.
    EXPECT_TRUE(a.Children().empty());
}

// Node b never appears because a refuses its children, while the sibling c is unaffected.
TEST_F(TreeFixture, DrawingStopsWhereANodeSaysSoAndUnderAHiddenRoot) {
    LogSprite a(&root, "a", &log);
    LogSprite b(&a, "b", &log);
    LogSprite c(&root, "c", &log);
    c.SetPriority(-1);
    Collect();
    a.drawResult = 0;  // hides its children and has no overlay
    EXPECT_EQ(Render(), (Log{"root", "a", "c", "c+", "root+"}));
    root.SetVisible(0);  // a root still draws itself, but nothing below
    EXPECT_EQ(Render(), (Log{"root"}));
}

TEST_F(TreeFixture, ChildrenAreSteppedBeforeTheirParentInListOrder) {
    LogSprite a(&root, "a", &log);
    LogSprite a1(&a, "a1", &log), a2(&a, "a2", &log);
    LogSprite b(&root, "b", &log);
    log.clear();
    // A null tick will do because the logging nodes never look at it.
    root.UpdateTree(nullptr);
    EXPECT_EQ(log, (Log{"a1!", "a2!", "a!", "b!", "root!"}));
}

// The child lies at 10 + 30, 10 + 20 on the screen, wholly outside its parent's 10 x 10, so
// whether it can be seen depends on the clipping alone.
TEST_F(TreeFixture, AHiddenNodeReportsWhereItWasAndIsThenSkipped) {
    for (int clip : {1, 0}) {
        LogSprite a(&root, "a", &log);
        a.SetClipChildren(clip);
        a.SetPosition(10, 10);
        LogSprite child(&a, "child", &log);
        child.SetPosition(30, 20);  // outside a's 10 x 10
        Collect();
        // Tracked only inside a parent that clips its children.
        EXPECT_TRUE(SameRect(child.LastDrawn(), clip ? RECT{0, 0, 0, 0} : RECT{40, 30, 50, 40})) << clip;
        log.clear();
        Render();
        EXPECT_EQ(std::count(log.begin(), log.end(), "child"), clip ? 0 : 1) << clip;
        a.SetVisible(0);
        std::vector<RECT> reported = Collect();
        ASSERT_EQ(reported.size(), 1u) << clip;
        // Without clipping the two old places, 10..20 and 40..50 by 30..40, are reported as the
        // one rectangle that encloses both.
        EXPECT_TRUE(SameRect(reported[0], clip ? RECT{10, 10, 20, 20} : RECT{10, 10, 50, 40})) << clip;
        EXPECT_TRUE(Collect().empty()) << clip;
        EXPECT_EQ(Render(), (Log{"root", "root+"})) << clip;
    }
}

// The two parts join into 2,2..60,60, which the sprite's 40 x 40 cuts to 2,2..40,40. Moved by
// 20,10 that is 22,12..60,50 on the screen, whose height of 48 cuts the bottom. One collection
// takes the joined area, so the node is told once.
TEST_F(TreeFixture, InvalidatedPartsAreReportedOnceOnTheScreen) {
    LogSprite a(&root, "a", &log);
    a.SetPosition(20, 10);
    RECT r{0, 0, 40, 40};
    a.SetRect(&r);
    Collect();
    log.clear();
    RECT one{2, 2, 4, 4}, two{30, 30, 60, 60};
    a.Invalidate(&one);
    a.Invalidate(&two);
    EXPECT_TRUE(SameRect(a.RedrawArea(), RECT{2, 2, 40, 40}));
    std::vector<RECT> reported = Collect();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(SameRect(reported[0], RECT{22, 12, 60, 48}));  // cut by the screen
    EXPECT_EQ(log, (Log{"a taken"}));
    EXPECT_TRUE(Collect().empty());
    a.Invalidate(nullptr);
    EXPECT_TRUE(SameRect(a.RedrawArea(), r));
}

// The part of the root that the walking tests draw: 20..30 both ways.
constexpr RECT kPart{20, 20, 30, 30};

// Rectangles are half open: a 10 wide child at 10 ends at 20, where the part begins, and draws
// nothing. Nothing is collected before drawing, so the walk must work from the present positions.
TEST_F(TreeFixture, OnlyTheChildrenThatCanDrawInThePartAreDrawn) {
    // c below the root (10 x 10 unless sized), g below c.
    struct Case {
        const char* what;
        POINT c;
        POINT g;  // {-1, -1}: no g
        // The size and the root's offset apply to both axes: an offset of 15 brings a child at 7
        // to 22, inside the part.
        int cSize = 10, cVisible = 1, cClips = 1, rootOffset = 0;
        Log drawn;
    } cases[] = {
        {"inside", {22, 22}, {-1, -1}, 10, 1, 1, 0, {"c"}},
        {"partly in, from the left", {11, 15}, {-1, -1}, 10, 1, 1, 0, {"c"}},
        {"partly in, from the bottom right", {29, 29}, {-1, -1}, 10, 1, 1, 0, {"c"}},
        {"touching the left edge", {10, 20}, {-1, -1}, 10, 1, 1, 0, {}},
        {"touching the bottom edge", {20, 30}, {-1, -1}, 10, 1, 1, 0, {}},
        {"around the part", {0, 0}, {-1, -1}, 40, 1, 1, 0, {"c"}},
        {"hidden", {22, 22}, {-1, -1}, 10, 0, 1, 0, {}},
        {"empty", {22, 22}, {-1, -1}, 0, 1, 1, 0, {}},
        {"placed by the root's offset", {7, 7}, {-1, -1}, 10, 1, 1, 15, {"c"}},
        {"outside, its child inside and not clipped", {0, 0}, {22, 22}, 10, 1, 0, 0, {"g"}},
        {"outside, its child inside but clipped", {0, 0}, {22, 22}, 10, 1, 1, 0, {}},
        {"hidden, its child inside and not clipped", {0, 0}, {22, 22}, 10, 0, 0, 0, {}},
        // c covers 15..25; g at 25..35 lies in the part but outside c.
        {"partly in, its child outside it", {15, 15}, {10, 0}, 10, 1, 1, 0, {"c"}},
        {"partly in, its child outside it, not clipped", {15, 15}, {10, 0}, 10, 1, 0, 0, {"c", "g"}},
        // g at 21..31 shows through c's 20..25.
        {"partly in, its child partly in both", {15, 15}, {6, 6}, 10, 1, 1, 0, {"c", "g"}},
    };
    for (const Case& k : cases) {
        // The root is shared by all cases, so its offset is set each time, including back to 0.
        root.SetDrawOffset(k.rootOffset, k.rootOffset);
        LogSprite c(&root, "c", &log);
        c.SetSize(k.cSize, k.cSize);
        c.SetPosition(k.c.x, k.c.y);
        c.SetVisible(k.cVisible);
        c.SetClipChildren(k.cClips);
        std::unique_ptr<LogSprite> g;
        if (k.g.x >= 0) {
            g = std::make_unique<LogSprite>(&c, "g", &log);
            g->SetPosition(k.g.x, k.g.y);
        }
        EXPECT_EQ(DrawnIn(kPart), k.drawn) << k.what;
    }
}

TEST_F(TreeFixture, TheDrawingFollowsEveryChangeAtOnce) {
    // c starts outside the part, s inside; each change is made between two
    // drawings of the part, with or without a collection between them.
    struct Case {
        const char* what;
        std::function<void(LogSprite& c, LogSprite& s, LogSprite& root)> change;
        Log before, after;
    } cases[] = {
        {"moved", [](LogSprite& c, LogSprite&, LogSprite&) { c.SetPosition(22, 22); }, {"s"}, {"c", "s"}},
        {"moved unmarked", [](LogSprite& c, LogSprite&, LogSprite&) { c.SetPositionEx(22, 22, 0); }, {"s"}, {"c", "s"}},
        {"offset", [](LogSprite& c, LogSprite&, LogSprite&) { c.SetDrawOffset(22, 22); }, {"s"}, {"c", "s"}},
        {"grown", [](LogSprite& c, LogSprite&, LogSprite&) { c.SetSize(25, 25); }, {"s"}, {"c", "s"}},
        {"given a rectangle",
         [](LogSprite& c, LogSprite&, LogSprite&) {
             // Reaches 30 and so overlaps the part, but is set unmarked: drawing has to follow the
             // geometry even when no change was flagged.
             RECT r{5, 5, 30, 30};
             c.SetRectEx(&r, 0);
         },
         {"s"},
         {"c", "s"}},
        {"shrunk", [](LogSprite&, LogSprite& s, LogSprite&) { s.SetSize(0, 0); }, {"s"}, {}},
        {"hidden", [](LogSprite&, LogSprite& s, LogSprite&) { s.SetVisible(0); }, {"s"}, {}},
        {"moved out", [](LogSprite&, LogSprite& s, LogSprite&) { s.SetPosition(40, 40); }, {"s"}, {}},
        // The list order changes: the first child's place belongs to s now.
        {"raised",
         [](LogSprite&, LogSprite& s, LogSprite& root) {
             // Here the collection is part of the change, so that the list has its new order
             // before the second drawing.
             s.SetPriority(5);
             RecordingCollector none;
             root.CollectChanges(&none, &root.GetRect(), 1, 0, 0);
         },
         {"s"},
         {"s"}},
        {"the first child left", [](LogSprite& c, LogSprite&, LogSprite&) { c.SetParent(nullptr); }, {"s"}, {"s"}},
        {"moved below the first child",
         [](LogSprite& c, LogSprite& s, LogSprite&) {
             // At 0,0 and without clipping, c lies outside the part but still lets s be reached at
             // 22,22.
             c.SetClipChildren(0);
             s.SetParent(&c);
         },
         {"s"},
         {"s"}},
        {"moved below a clipping child", [](LogSprite& c, LogSprite& s, LogSprite&) { s.SetParent(&c); }, {"s"}, {}},
        {"the root moved", [](LogSprite&, LogSprite&, LogSprite& root) { root.SetPosition(30, 30); }, {"s"}, {}},
        // c's drawing moves s out of the part before s is reached.
        {"moved by a sibling's drawing",
         [](LogSprite& c, LogSprite& s, LogSprite&) {
             // The first child is brought into the part so that its hook runs; s then sits at
             // 0..10 by the time the walk comes to it.
             c.SetPosition(22, 22);
             c.onDraw = [&s] { s.SetPosition(0, 0); };
         },
         {"s"},
         {"c"}},
    };
    for (const Case& k : cases) {
        // The order of creation matters: c comes first in the list, ahead of s.
        LogSprite c(&root, "c", &log), s(&root, "s", &log);
        s.SetPosition(22, 22);
        // Drawing once before the change gives the tree the chance to keep something from the old
        // state, which the second drawing must not rely on.
        EXPECT_EQ(DrawnIn(kPart), k.before) << k.what;
        k.change(c, s, root);
        EXPECT_EQ(DrawnIn(kPart), k.after) << k.what;
        // Undoes the one case that moves the root, which outlives the loop.
        root.SetPosition(0, 0);
    }
}

TEST(Sprite, SettersMarkWhatTheyChange) {
    CGsSprite root;
    struct Case {
        const char* what;
        void (*change)(CGsSprite& s);
        // The expected bits: 1 is set by each marked change in the table, 2 is added by a position
        // and 4 by showing. A move is thus 1 + 2 = 3 and showing 1 + 4 = 5.
        uint32_t flags;
    } cases[] = {
        {"shown", [](CGsSprite& s) { s.SetVisible(1); }, 5},
        {"moved", [](CGsSprite& s) { s.SetPosition(3, 4); }, 3},
        {"same place", [](CGsSprite& s) { s.SetPosition(0, 0); }, 0},
        {"moved unmarked", [](CGsSprite& s) { s.SetPositionEx(3, 4, 0); }, 0},
        {"same place marked", [](CGsSprite& s) { s.SetPositionEx(0, 0, 1); }, 3},
        {"offset", [](CGsSprite& s) { s.SetDrawOffset(1, 0); }, 1},
        {"priority", [](CGsSprite& s) { s.SetPriority(2); }, 1},
        {"rectangle", [](CGsSprite& s) { s.SetSize(5, 5); }, 1},
        {"rectangle unmarked",
         [](CGsSprite& s) {
             RECT r{0, 0, 5, 5};
             s.SetRectEx(&r, 0);
         },
         0},
    };
    for (const Case& c : cases) {
        CGsSprite s(&root);
        c.change(s);
        EXPECT_EQ(s.ChangeFlags(), c.flags) << c.what;
    }
    CGsSprite s(&root);
    // The setter returns the former state, so this also shows that a sprite starts hidden.
    EXPECT_EQ(s.SetVisible(1), 0);
    EXPECT_EQ(s.SetVisible(1), 1);
    // Right lies left of left, and the whole rectangle becomes zero, although its height of 10
    // would be valid.
    RECT inverted{10, 10, 5, 20};
    s.SetRect(&inverted);
    EXPECT_TRUE(SameRect(s.GetRect(), RECT{0, 0, 0, 0}));
    s.SetSize(7, 3);
    EXPECT_TRUE(SameRect(s.GetRect(), RECT{0, 0, 7, 3}));
    // Unmarked means unflagged only: the new position is stored all the same.
    s.SetPositionEx(9, 8, 0);
    EXPECT_EQ(s.GetX(), 9);
}

TEST_F(ScreenFixture, ARedrawIntoATargetSurfaceCopiesTheFrameInStrips) {
    auto red = Solid(20, 30, 0xFFFF0000);
    CGsSurfaceSprite s(&root, red.get());
    s.SetPosition(30, 10);
    s.SetVisible(1);
    Frame();
    CGsSurface capture;
    capture.Create(64, 48, 32);
    // A colour found nowhere in the scene, so a strip that was not copied would show up in the
    // comparison.
    capture.FillRect(nullptr, 0xFF123456);
    GsRedrawTarget record;
    record.target = &capture;
    // Six strips of 64 x 8 make up the 48 rows. The sprite's rows 10..40 cross four of them, so a
    // strip copied to the wrong place would break the red block.
    EXPECT_EQ(root.Redraw(64, 8, record, 1), 1);
    EXPECT_EQ(spritetest::FirstDifference(capture, buffer).x, -1);
    EXPECT_TRUE(AllPixels(capture, RECT{30, 10, 50, 40}, 0xFFFF0000));
    // The presenter's frame: drawn into the buffer only.
    s.SetPosition(0, 0);
    EXPECT_EQ(root.PresentFrame(0), 1);
    EXPECT_TRUE(AllPixels(buffer, RECT{0, 0, 20, 30}, 0xFFFF0000));
    EXPECT_TRUE(AllPixels(buffer, RECT{30, 30, 50, 40}, 0xFF000000));
    // The capture still shows the old place, since presenting does not write to the earlier
    // target.
    EXPECT_TRUE(AllPixels(capture, RECT{30, 10, 50, 40}, 0xFFFF0000));
    // A root cannot be attached without a buffer, and says so with 0.
    EXPECT_EQ(root.Attach(nullptr, nullptr, 64, 48), 0);
}

TEST(SurfaceSprite, TheWashColour) {
    struct Case {
        // The sign picks the colour and the magnitude gives the alpha: 128 puts 0x80 above A's
        // 0x0000FF, while -64 takes B and puts 0x40 above 0x102030.
        int alpha;
        uint32_t a, b, colour;
    } cases[] = {
        {128, 0xFFFFFFFF, 0, 0xFFFFFFFF},  // the initial colour A is opaque white at any alpha
        {128, 0x000000FF, 0, 0x800000FF},
        {-64, 0xFFFFFFFF, 0x00102030, 0x40102030},
        {255, 0x00FF0000, 0, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        // The wash colour needs neither a picture nor a parent.
        CGsSurfaceSprite s(nullptr, nullptr);
        s.SetWash(c.alpha, c.a, c.b);
        EXPECT_EQ(s.WashColour(), c.colour) << c.alpha;
    }
}

TEST_F(ScreenFixture, TheWashCoversTheChildrenAndANewSurfaceIsDrawnAtTheSpritesSize) {
    auto red = Solid(8, 8, 0xFFFF0000), blue = Solid(16, 16, 0xFF0000FF), green = Solid(4, 4, 0xFF00FF00);
    CGsSurfaceSprite parent(&root, blue.get());
    parent.SetVisible(1);
    CGsSurfaceSprite child(&parent, red.get());
    child.SetVisible(1);
    EXPECT_TRUE(SameRect(parent.GetRect(), RECT{0, 0, 16, 16}));
    parent.SetWash(255, 0x00FFFF00, 0);
    Frame();
    // The child's 8 x 8 corner is yellow as well: the wash is laid on after the children are
    // drawn.
    EXPECT_TRUE(AllPixels(buffer, RECT{0, 0, 16, 16}, 0xFFFFFF00));
    parent.SetWash(0, 0, 0);
    // Asks for the whole parent again, so the check does not rest on the wash change marking it.
    parent.Invalidate(nullptr);
    Frame();
    EXPECT_TRUE(AllPixels(buffer, RECT{0, 0, 8, 8}, 0xFFFF0000));
    EXPECT_TRUE(AllPixels(buffer, RECT{8, 0, 16, 16}, 0xFF0000FF));

    // Returns the surface it replaces. Without a source rectangle the whole new picture becomes
    // the source, while the sprite keeps its 8 x 8, so the 4 x 4 picture is drawn at twice its
    // size.
    EXPECT_EQ(child.SetSurface(green.get(), nullptr), red.get());
    RECT src;
    child.GetSourceRect(&src);
    EXPECT_TRUE(SameRect(src, RECT{0, 0, 4, 4}));
    EXPECT_TRUE(SameRect(child.GetRect(), RECT{0, 0, 8, 8}));
    // No invalidation comes before this frame: replacing the surface must by itself get the child
    // redrawn.
    Frame();
    EXPECT_TRUE(AllPixels(buffer, RECT{0, 0, 8, 8}, 0xFF00FF00));
    EXPECT_TRUE(AllPixels(buffer, RECT{8, 0, 16, 16}, 0xFF0000FF));
    EXPECT_TRUE(AllPixels(buffer, RECT{16, 0, 64, 48}, 0xFF000000));
}

}  // namespace

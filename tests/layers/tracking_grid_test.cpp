// The dirty-cell grid: marking, merging into rectangles, the limits, and the
// redraw around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layers/tracking_sprite.h"
#include "sprite_fixture.h"

namespace {

using spritetest::RecordingRoot;
using spritetest::SameRect;

// Turns the rectangles into one string, so a comparison checks number, order and edges together
// and a failure prints both lists. An empty list gives "".
std::string Show(const std::vector<RECT>& rects) {
    std::string s;
    for (const RECT& r : rects)
        s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + ")";
    return s;
}

// A root of the given size whose grid starts clean.
struct Root {
    // Tracking and the cell size are set before the rectangle, because a rectangle of a new size
    // makes the grid. The drain then takes away the marks that the setup left.
    Root(int w, int h, int cw = 32, int ch = 32) {
        root.EnableTracking();
        root.SetCellSize(cw, ch);
        RECT r{0, 0, w, h};
        root.SetRect(&r);
        Drain();
    }
    // Walking the dirty rectangles also clears their marks. The limits of 1 << 20 are far larger
    // than the roots here, so they cut nothing.
    void Drain() {
        GsRedrawTarget record;
        root.Grid()->ForEachDirtyRect(1 << 20, 1 << 20, record);
        root.drawn.clear();
    }
    // Adds the marks, walks them within the limits and hands back what was drawn. Pass an empty
    // list to walk marks made on the grid itself, as after MarkAll. Grid and record are both empty
    // afterwards, so calls don't affect each other.
    std::vector<RECT> Merge(const std::vector<RECT>& marks, int wl = 1 << 20, int hl = 1 << 20) {
        for (const RECT& m : marks) root.Grid()->AddRect(&m);
        GsRedrawTarget record;
        root.Grid()->ForEachDirtyRect(wl, hl, record);
        std::vector<RECT> out = root.drawn;
        root.drawn.clear();
        return out;
    }
    RecordingRoot root;
};

TEST(TrackingGrid, TheScreenGridEndsAtTheScreensEdges) {
    Root r(1280, 720);
    CGsTrackingGrid* g = r.root.Grid();
    EXPECT_EQ(g->Columns(), 40);
    // 720 / 32 is 22.5, rounded up to 23 rows; the last one covers 704 to 720.
    EXPECT_EQ(g->Rows(), 23);
    // Whole, and in strips one cell row high (captures): the last row is 16 pixels.
    g->MarkAll();
    EXPECT_EQ(Show(r.Merge({}, 1280, 720)), "(0,0,1280,720)");
    g->MarkAll();
    // A height limit of 8 is less than a cell, yet each strip is still one whole cell row high.
    std::vector<RECT> strips = r.Merge({}, 1280, 8);
    ASSERT_EQ(strips.size(), 23u);
    for (size_t i = 0; i < strips.size(); ++i)
        EXPECT_TRUE(SameRect(strips[i], RECT{0, LONG(i) * 32, 1280, std::min<LONG>(LONG(i) * 32 + 32, 720)}))
            << Show({strips[i]});
    // A width limit cuts runs.
    g->MarkAll();
    // 600 / 32 rounds up to 19 columns, which is 608 pixels. Two such runs reach 1216 and the last
    // two columns make up the rest.
    std::vector<RECT> narrow = r.Merge({}, 600, 720);
    EXPECT_EQ(Show(narrow), "(0,0,608,720)(608,0,1216,720)(1216,0,1280,720)");
}

TEST(TrackingGrid, MarksOnlyTheCellsInsideTheArea) {
    // Right and bottom are exclusive and marks are clipped to the root. Top 700 falls in row 21,
    // which starts at 672, so that mark draws from there. The last five marks lie outside, only
    // touch an edge, or are empty or inverted, and must dirty nothing.
    struct Case {
        RECT mark;
        const char* drawn;
    } cases[] = {
        {{1270, 710, 1280, 720}, "(1248,704,1280,720)"},
        {{1279, 719, 5000, 5000}, "(1248,704,1280,720)"},
        {{-50, -50, 1, 1}, "(0,0,32,32)"},
        {{31, 31, 33, 33}, "(0,0,64,64)"},
        {{-10, 700, 2000, 800}, "(0,672,1280,720)"},
        {{1280, 0, 1400, 10}, ""},
        {{-100, -100, 0, 0}, ""},
        {{0, 720, 10, 730}, ""},
        {{40, 40, 40, 60}, ""},
        {{60, 10, 50, 20}, ""},
    };
    Root r(1280, 720);
    for (const Case& c : cases) EXPECT_EQ(Show(r.Merge({c.mark})), c.drawn) << Show({c.mark});
}

TEST(TrackingGrid, MergesRunsAndEqualRowsIntoRectangles) {
    // One pixel in a cell's corner is enough to dirty the whole cell.
    auto cell = [](int col, int row) { return RECT{col * 32, row * 32, col * 32 + 1, row * 32 + 1}; };
    struct Case {
        const char* what;
        std::vector<RECT> marks;
        const char* drawn;
    } cases[] = {
        {"columns 0 and 2 join through 1", {cell(0, 0), cell(2, 0)}, "(0,0,96,32)"},
        {"columns 1 and 3 stay apart", {cell(1, 0), cell(3, 0)}, "(32,0,64,32)(96,0,128,32)"},
        {"equal runs of following rows", {RECT{32, 32, 96, 128}}, "(32,32,96,128)"},
        {"runs from one column of other lengths", {RECT{0, 0, 64, 32}, RECT{0, 32, 96, 64}}, "(0,0,64,32)(0,32,96,64)"},
        {"a dirty left neighbour keeps the row out", {RECT{64, 0, 96, 64}, cell(1, 1)}, "(64,0,96,32)(32,32,96,64)"},
        {"the last column", {cell(9, 0), cell(9, 1)}, "(288,0,300,64)"},
    };
    for (const Case& c : cases) {
        // A new root per case, 10 columns wide; the last column has only the 12 pixels from 288 to
        // 300.
        Root r(300, 200);
        EXPECT_EQ(Show(r.Merge(c.marks)), c.drawn) << c.what;
    }
}

TEST(TrackingGrid, CellSizesArePowersOfTwo) {
    struct Case {
        int asked, used;
    } cases[] = {{1, 1}, {2, 2}, {3, 4}, {32, 32}, {33, 64}, {100, 128}};
    // Sizes round up to the next power of two, and the existing grid follows at once: asked for
    // 100, it uses 128 and has (300 + 127) / 128 = 3 columns.
    for (const Case& c : cases) {
        Root r(300, 200);
        EXPECT_EQ(r.root.SetCellSize(c.asked, c.asked), 1);
        EXPECT_EQ(r.root.CellWidth(), c.used) << c.asked;
        EXPECT_EQ(r.root.Grid()->Columns(), (300 + c.used - 1) / c.used) << c.asked;
    }
    Root r(300, 200);
    // A size of 0 is refused and the earlier 32 stays in force.
    EXPECT_EQ(r.root.SetCellSize(0, 32), 0);
    EXPECT_EQ(r.root.CellWidth(), 32);
}

TEST(TrackingGrid, AFrameWithoutChangesDrawsNothing) {
    Root r(300, 200);
    GsRedrawTarget record;
    r.root.SetVisible(1);
    EXPECT_EQ(r.root.Redraw(300, 200, record, 0), 1);  // the first frame draws all
    EXPECT_EQ(r.root.begins, 1);
    EXPECT_EQ(Show(r.root.drawn), "(0,0,300,200)");
    r.root.drawn.clear();
    // The result is 1 with or without changes; only the begin count and the record show that
    // nothing was drawn.
    EXPECT_EQ(r.root.Redraw(300, 200, record, 0), 1);
    EXPECT_EQ(r.root.begins, 1);
    EXPECT_TRUE(r.root.drawn.empty());
    // A full redraw draws all whatever changed.
    EXPECT_EQ(r.root.Redraw(300, 200, record, 1), 1);
    EXPECT_EQ(Show(r.root.drawn), "(0,0,300,200)");
}

TEST(TrackingGrid, ANewSizeMakesANewGridAndTheSameSizeDirtiesTheOld) {
    Root r(300, 200);
    CGsTrackingGrid* old = r.root.Grid();
    RECT same{0, 0, 300, 200};
    r.root.SetRect(&same);
    EXPECT_EQ(r.root.Grid(), old);
    // Cell (9, 6) is the last one of a 10 by 7 grid.
    EXPECT_TRUE(old->IsDirty(9, 6));
    // 300 and 320 both round up to 10 columns, so the width is what shows the new grid.
    RECT larger{0, 0, 320, 200};
    r.root.SetRect(&larger);
    EXPECT_EQ(r.root.Grid()->Columns(), 10);
    EXPECT_EQ(r.root.Grid()->Width(), 320);
    r.root.SetRect(nullptr);
    EXPECT_EQ(r.root.Grid(), nullptr);
    // Without a grid a redraw goes through the area in blocks of whole cells.
    RECT area{0, 0, 100, 70};
    RecordingRoot untracked;
    untracked.SetRect(&area);
    GsRedrawTarget record;
    // The 40 pixel limits round up to two cells, 64 pixels, and the last blocks are cut at 100 and
    // 70.
    EXPECT_EQ(untracked.Redraw(40, 40, record, 1), 1);
    EXPECT_EQ(Show(untracked.drawn), "(0,0,64,64)(64,0,100,64)(0,64,64,70)(64,64,100,70)");
}

}  // namespace

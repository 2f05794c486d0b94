// The window surface with its dirty grid, and the display-mode manager, as
// the graphics module's factory makes them.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/dirty_grid.h"
#include "graphics/display_mode.h"
#include "graphics/graphics.h"
#include "graphics/window_surface.h"
#include "gsfake/fake.h"
#include "win32/gdi.h"
#include "win32/window.h"

namespace {

template <class T>
T* Make(CGsGraphics& g, const GUID& id) {
    void* out = nullptr;
    EXPECT_EQ(g.CreateInstance(id, &out), 0);
    return static_cast<T*>(out);
}

std::vector<RECT> Rects(CGsDirtyGrid* grid, int widthLimit, int heightLimit) {
    std::vector<RECT> out;
    grid->ForEachDirtyRect(
        widthLimit, heightLimit,
        [](const RECT* r, void* user) { static_cast<std::vector<RECT>*>(user)->push_back(*r); }, &out);
    return out;
}

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class GraphicsObjects : public ::testing::Test {
protected:
    void SetUp() override { g->Init(); }
    void TearDown() override { g->Release(); }
    gsfake::Fake fake;
    CGsGraphics* g = new CGsGraphics;
};

TEST_F(GraphicsObjects, FactoryGridIsRoundedToPowersOfTwo) {
    CGsDirtyGrid* grid = Make<CGsDirtyGrid>(*g, kGsClsidDirtyGrid);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Columns(), 20);  // 640 / 32
    EXPECT_EQ(grid->Rows(), 15);     // 480 / 32 (20 asked)
    int shift = -1;
    uint32_t mask = 7;
    for (auto [size, wantShift, wantMask] : {std::tuple{1, 0, 0u}, {0, 0, 0u}, {32, 5, 31u}, {33, 6, 63u}}) {
        grid->CellShift(size, &shift, &mask);
        EXPECT_EQ(shift, wantShift) << size;
        EXPECT_EQ(mask, wantMask) << size;
    }
    grid->Release();
}

// Merging: runs per row, odd single gaps filled, equal runs stacked, the
// limits in whole cells, the last cells cut at the pixel edge.
TEST_F(GraphicsObjects, DirtyCellsMergeIntoRectangles) {
    struct {
        const char* name;
        std::vector<RECT> marks;
        int widthLimit, heightLimit;
        std::vector<RECT> want;
    } cases[] = {
        {"columns 0 and 2 merge through 1", {{0, 0, 1, 1}, {64, 0, 65, 1}}, 640, 480, {{0, 0, 96, 8}}},
        {"columns 1 and 3 stay apart", {{32, 0, 33, 1}, {96, 0, 97, 1}}, 640, 480, {{32, 0, 64, 8}, {96, 0, 128, 8}}},
        {"equal runs stack", {{0, 0, 64, 24}}, 640, 480, {{0, 0, 64, 24}}},
        {"unequal runs do not", {{0, 0, 64, 8}, {0, 8, 32, 16}}, 640, 480, {{0, 0, 64, 8}, {0, 8, 32, 16}}},
        {"height limit", {{0, 0, 32, 24}}, 640, 8, {{0, 0, 32, 8}, {0, 8, 32, 16}, {0, 16, 32, 24}}},
        {"width limit", {{0, 0, 96, 8}}, 64, 8, {{0, 0, 64, 8}, {64, 0, 96, 8}}},
        {"edge cells end at the edge", {{620, 465, 700, 500}}, 640, 480, {{608, 464, 630, 470}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGsDirtyGrid grid;
        grid.Setup(630, 470, 32, 8);
        Rects(&grid, 630, 470);  // clean
        for (const RECT& m : c.marks) grid.MarkRect(&m);
        auto got = Rects(&grid, c.widthLimit, c.heightLimit);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(Same(got[i], c.want[i]))
                << i << ": " << got[i].left << "," << got[i].top << "," << got[i].right << "," << got[i].bottom;
        EXPECT_TRUE(Rects(&grid, 630, 470).empty());  // handed out once
    }
}

// A 640x480 window surface: 20 x 60 cells of 32x8; only drawn areas reach
// the target, all of it with `all` in rows of at most 8 pixels.
TEST_F(GraphicsObjects, WindowSurfaceCopiesOnlyWhatWasDrawn) {
    auto* s = Make<CGsWindowSurface>(*g, kGsClsidWindowSurface);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->CreateBuffer(640, 480), 1);
    ASSERT_NE(s->GetDC(), nullptr);
    EXPECT_EQ(s->Grid()->Columns(), 20);
    EXPECT_EQ(s->Grid()->Rows(), 60);

    HDC target = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 640;
    info.bmiHeader.biHeight = -480;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(target, bitmap);
    auto* px = static_cast<uint32_t*>(bits);

    EXPECT_EQ(s->Present(target, 1), 1);  // all of it (still zero), grid clean
    // Pixels written around the grid stay unseen until drawn over.
    auto* own = reinterpret_cast<uint32_t*>(s->GetBits());
    for (int i = 0; i < 640 * 480; ++i) own[i] = 0xFF111111u;
    s->Fill(30, 5, 10, 10, 0xFF00FF00u);
    EXPECT_TRUE(s->Grid()->IsDirty(0, 0) && s->Grid()->IsDirty(1, 1) && !s->Grid()->IsDirty(2, 0) &&
                !s->Grid()->IsDirty(0, 2));
    EXPECT_EQ(s->Present(target, 0), 1);
    EXPECT_EQ(px[0], 0xFF111111u);              // cell (0, 0) copied
    EXPECT_EQ(px[10 * 640 + 35], 0xFF00FF00u);  // the drawn square
    EXPECT_EQ(px[15 * 640 + 63], 0xFF111111u);  // last pixel of the cells
    EXPECT_EQ(px[16 * 640 + 0], 0u);            // row 2 of cells not copied
    EXPECT_EQ(px[0 * 640 + 64], 0u);            // column 2 not copied
    EXPECT_EQ(s->Present(target, 0), 1);        // nothing new
    EXPECT_EQ(px[0 * 640 + 64], 0u);
    s->Grid()->MarkAll();
    auto all = Rects(s->Grid(), 640, 8);
    EXPECT_EQ(all.size(), 60u);
    EXPECT_TRUE(Same(all.back(), {0, 472, 640, 480}));
    EXPECT_EQ(s->Present(target, 1), 1);
    EXPECT_EQ(px[479 * 640 + 639], 0xFF111111u);

    SelectObject(target, old);
    DeleteObject(bitmap);
    DeleteDC(target);
    s->Release();
}

// The display's mode is never switched: the manager lists and chooses the
// desktop's mode; exclusive mode is taken once until restored.
TEST_F(GraphicsObjects, DisplayModeManager) {
    gsfake::SetDisplays({gsfake::MakeDisplay(0, 0, 1920, 1080)});
    int before = CGsDisplayMode::ReferenceCount();
    auto* m = Make<CGsDisplayMode>(*g, kGsClsidDisplayMode);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(CGsDisplayMode::ReferenceCount(), before + 1);
    ASSERT_EQ(m->Init(nullptr), 1);

    EXPECT_EQ(m->FindMode(nullptr, 1920, 1080, 32), 1);
    GsModeSearch found{};
    m->GetSearchResult(&found);
    EXPECT_EQ(found.exactFound, 1u);
    EXPECT_EQ(found.exactWidth, 1920u);
    m->FindMode(nullptr, 1920, 720, 32);
    m->GetSearchResult(&found);
    EXPECT_EQ(found.exactFound, 0u);
    EXPECT_EQ(found.tallerFound, 1u);
    EXPECT_EQ(found.tallerHeight, 1080u);
    EXPECT_EQ(found.widerFound, 0u);

    struct {
        int width, height, bpp;
        int result, outWidth, outHeight;
    } choose[] = {
        {1920, 1080, 32, 1, 1920, 1080},
        {1280, 720, 32, 1, 1920, 1080},  // the smallest mode at least as large
        {2560, 1440, 32, 0, 2560, 1440},
        {1280, 720, 16, 0, 1280, 720},  // no mode of that depth
    };
    for (const auto& c : choose) {
        int w = c.width, h = c.height;
        EXPECT_EQ(m->ChooseMode(nullptr, &w, &h, c.bpp), c.result) << c.width;
        EXPECT_EQ(w, c.outWidth);
        EXPECT_EQ(h, c.outHeight);
    }
    EXPECT_EQ(m->Modes().size(), 1u);

    EXPECT_EQ(m->SetMode(nullptr, 1280, 720, 32), 0);  // not the desktop's mode
    EXPECT_EQ(m->SetMode(nullptr, 1920, 1080, 32), 1);
    EXPECT_EQ(m->SetMode(nullptr, 1920, 1080, 32), 0);  // already exclusive
    EXPECT_EQ(m->RestoreMode(nullptr), 1);
    EXPECT_EQ(m->RestoreMode(nullptr), 0);

    // One reference from the factory: the first release deletes it, a
    // further one fails.
    EXPECT_EQ(m->Release(), S_OK);
    EXPECT_EQ(CGsDisplayMode::ReferenceCount(), 0);
    CGsDisplayMode* again = CGsDisplayMode::GetInstance();
    EXPECT_EQ(again->Release(), E_FAIL);
    EXPECT_EQ(CGsDisplayMode::ReferenceCount(), 0);
    again->AddRef();
    again->Release();
}

}  // namespace

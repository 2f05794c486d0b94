// The in-game menu bar over a game folder in the fake's sandbox: its layers
// made from the demo's "SYSMENUBAR" under the real screen layer, stepped
// frame by frame as the host's tick steps the tree. Where the items come to
// rest is computed here from the motion records and the sine tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "window/app_frame.h"
#include "data/config_manager.h"
#include "data/resource_manager.h"
#include "game_folder.h"
#include "graphics/blit_tables.h"
#include "graphics/pixel_env.h"
#include "gsfake/fake.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "layers/screen_layer.h"
#include "message/menu_bar.h"
#include "script/host.h"
#include "win32/resource.h"

namespace {

using namespace ssmenubar;

// The item numbers that have layers, in focus order. The position k in this list also numbers the
// motion records, so item 8 moves by record 2.
constexpr int kFive[5] = {0, 1, 8, 5, 6};

// RECT has no comparison operator of its own, so the four edges are compared one by one.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT SourceOf(CSsBaseLayer* layer) {
    RECT r{};
    layer->GetSourceRect(&r);
    return r;
}

// Easing curves 0 and 3 of the motions (single precision, toward zero).
int Ease(int curve, int from, int to, int frames, int n) {
    // Curve 0 starts slowly and curve 3 ends slowly: from 0 to 100, frame 15 of 30 gives 25 on the
    // first and 75 on the second. Both give exactly `to` at the last frame, and the int cast drops
    // the fraction toward zero.
    const float p = float(n) / float(frames);
    if (curve == 3) {
        const float q = 1.0f - p;
        return int(float(to) + float(from - to) * (q * q));
    }
    return int(float(from) + float(to - from) * (p * p));
}

// Where item k (0..4 in the order 0, 1, 8, 5, 6) stands n frames into the
// motion of `record` (the 30-frame motions of both layouts).
POINT MotionAt(int strip, const int32_t* r, int n) {
    constexpr int kFrames = 30;  // 500 ms at 60 frames a second
    // A strip record is the curve, the start point and the end point, and the item moves along a
    // straight line between them.
    if (strip) return POINT{Ease(r[0], r[1], r[3], kFrames, n), Ease(r[0], r[2], r[4], kFrames, n)};
    // A block record moves the item along an ellipse: centre in r[0] and r[1], radii in r[2] and
    // r[3], start and end angle in r[4] and r[5], curve in r[7]. A full turn is 1024 steps, so the
    // mask also brings negative angles into the table. The shift by 16 removes the table's
    // fixed-point scale.
    const int angle = Ease(r[7], r[4], r[5], kFrames, n) & 1023;
    return POINT{((GsCosineTable1024[angle] * r[2]) >> 16) + r[0], ((GsSineTable1024[angle] * r[3]) >> 16) + r[1]};
}

POINT RestOf(int strip, int k) {
    int32_t record[8];
    if (strip)
        StripOpenRecord(k, record);
    else
        BlockOpenRecord(k, record);
    // Frame 30 is the end of the motion, where the easing yields the record's end values whatever
    // the curve.
    return MotionAt(strip, record, 30);
}

class MenuBar : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GsBuildTables(); }
    void SetUp() override {
        CGsPixelEnv::GetInstance()->useMmx = 0;
        CGsAppFrame::GetFrame()->SetupInstance(GsModuleHandle(), nullptr, nullptr, SW_SHOWNORMAL);
        CSsConfigManager::GetInstance()->Init();
        ASSERT_TRUE(gstest::WriteGraphicPack());
        // The graphic pack must be on disk before the resource manager starts. A test that needs
        // another pack has to delete the manager, write the pack and call Init again.
        ASSERT_EQ(CSsResourceManager::GetInstance()->Init(), 1);
        m = CSsLayerManager::GetInstance();
        ASSERT_EQ(m->InitScreen(nullptr), 1);
        bar = CSsMenuBar::GetInstance();
    }
    void TearDown() override {
        // The bar goes first, while the layer manager still holds the screen layer that the bar's
        // background is attached to.
        CSsMenuBar::DeleteInstance();
        CSsLayerManager::DeleteInstance();
        CSsResourceManager::DeleteInstance();
        CSsConfigManager::DeleteInstance();
    }
    // Frames as the host's tick steps the tree.
    void Frames(int n) {
        // `frame` runs on across calls, so the odd-frame and third-frame flags keep their rhythm
        // when a test steps in several portions.
        for (int i = 0; i < n; ++i, ++frame) {
            SsFrameTick tick;
            tick.onTime = 1;
            tick.oddFrame = frame & 1;
            tick.thirdFrame = frame % 3 == 0;
            m->GetScreenLayer()->UpdateTree(&tick);
        }
    }
    // The item must have a layer, because the pointer is used unchecked; the numbers in kFive
    // qualify once Init has succeeded.
    POINT At(int item) { return POINT{bar->items[item]->GetX(), bar->items[item]->GetY()}; }
    // Opened in the layout and at rest: the motions take 30 frames, the
    // fades (256 levels in steps of 500 ms) 31.
    void OpenAtRest(int layout) {
        ASSERT_EQ(bar->Init(), 1);
        // The layout is set after Init because Init puts it back to 0. Starting from Init also
        // lets a test call this again for each of its cases.
        bar->SetLayout(layout);
        ASSERT_EQ(bar->Open(), 1);
        Frames(kFadeFrames);
        ASSERT_EQ(bar->IsAnimating(), 0);
    }
    // One frame more than the motions take, so after 30 frames the items are in place but the bar
    // still counts as animating.
    static constexpr int kFadeFrames = 31;
    // A backdrop of one colour over the whole screen (layer 5).
    void Backdrop(uint32_t argb) {
        // Fills slot surface 3 and binds it to layer 5. Larger priorities lie further back, so 100
        // puts it behind the bar's background, which has 10.
        CGsSurface* s = m->GetSlotSurface(3);
        ASSERT_EQ(s->Create(1280, 720, 32), 1);
        s->FillRect(nullptr, argb);
        ASSERT_EQ(m->BindLayerSurfaceFit(3, 5), 1);
        m->SetLayerProperty(5, kSsPropPriority, 100, 1);  // behind the bar
        m->SetLayerProperty(5, kSsPropVisible, 1, 1);
    }
    // Reads the screen layer's composed buffer, so a change to a layer shows here only after the
    // next RenderFrame.
    uint32_t ScreenPixel(int x, int y) { return m->GetScreenLayer()->GetBufferSurface()->GetPixel(x, y, 1); }

    // As a member, the fake is constructed before SetUp and destroyed after TearDown, so it
    // outlives the singletons deleted there.
    gsfake::Fake fake;
    CSsLayerManager* m = nullptr;
    CSsMenuBar* bar = nullptr;
    int frame = 0;
};

TEST_F(MenuBar, InitMakesHiddenLayersForTheFiveItemsAndTheBackground) {
    // Priorities are listed by item number; the zeros stand at numbers without a layer and are not
    // compared.
    struct {
        int layout;
        int priorities[10];
        RECT background;
        POINT backgroundAt;
    } cases[] = {
        {0, {6, 5, 0, 0, 0, 3, 2, 0, 4, 0}, {260, 0, 520, 234}, {1020, 486}},
        {1, {2, 3, 0, 0, 0, 5, 6, 0, 4, 0}, {680, 0, 830, 576}, {1130, 55}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        // Written straight into the field so that Init finds it. Init takes the background's
        // geometry and the priorities from this layout and then resets it to 0, which is why the
        // strip's case also expects layout 0 afterwards.
        bar->layout = c.layout;
        ASSERT_EQ(bar->Init(), 1);
        EXPECT_EQ(bar->initialised, 1);
        EXPECT_EQ(bar->GetOpenState(), -1);
        EXPECT_EQ(bar->layout, 0);
        EXPECT_EQ(bar->IsVisible(), 0);
        EXPECT_EQ(bar->surface.GetWidth(), 830);
        EXPECT_EQ(bar->surface.GetHeight(), 576);

        CSsBaseLayer* bg = bar->background;
        ASSERT_NE(bg, nullptr);
        EXPECT_EQ(bg->GetParent(), m->GetScreenLayer());
        EXPECT_EQ(bg->GetSurface(), &bar->surface);
        EXPECT_EQ(bg->IsVisible(), 0);
        EXPECT_EQ(bg->GetPriority(), 10);
        EXPECT_TRUE(Same(SourceOf(bg), c.background));
        // The layer's rectangle starts at 0, so its right and bottom edges are the width and
        // height of the source cell: 520 - 260 = 260 for the block, 830 - 680 = 150 for the strip.
        EXPECT_EQ(bg->GetRect().right, c.background.right - c.background.left);
        EXPECT_EQ(bg->GetRect().bottom, c.background.bottom - c.background.top);
        EXPECT_EQ(bg->GetX(), c.backgroundAt.x);
        EXPECT_EQ(bg->GetY(), c.backgroundAt.y);
        // Source alpha in both words, so a fade keeps it.
        EXPECT_EQ(bg->GetBlitParam().flags, 0x20);
        EXPECT_EQ(bg->GetDrawFlags(), 0x20);

        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            const bool exists = kItemLayout[i].present;
            EXPECT_EQ(bar->present[i], exists ? 1 : 0);
            ASSERT_EQ(bar->items[i] != nullptr, exists);
            if (!exists) continue;
            CSsBaseLayer* item = bar->items[i];
            EXPECT_EQ(item->IsVisible(), 0);
            EXPECT_EQ(item->GetSurface(), &bar->surface);
            EXPECT_EQ(item->GetPriority(), c.priorities[i]);
            EXPECT_TRUE(Same(SourceOf(item), kItemLayout[i].normal));
            EXPECT_TRUE(Same(item->GetRect(), RECT{0, 0, 170, 40}));
            // Items start at their block positions in both cases; the strip's places are taken
            // only when the bar opens.
            EXPECT_EQ(item->GetX(), kItemLayout[i].block.x);
            EXPECT_EQ(item->GetY(), kItemLayout[i].block.y);
            EXPECT_EQ(item->GetDrawFlags(), 0x20);
        }
    }
}

TEST_F(MenuBar, WithoutItsPictureTheBarHasNoLayersAndDoesNothing) {
    const std::string folder = gsfake::TempRoot() + "/program";
    // The new pack holds only an unrelated picture, so the resource manager starts normally and it
    // is the bar's own Init that fails.
    ASSERT_TRUE(gstest::WritePack(folder + "/Graphic.pak", {{"SYSDUMMY", gstest::SolidPng(folder, 0xFF808080u)}}));
    CSsResourceManager::DeleteInstance();
    ASSERT_EQ(CSsResourceManager::GetInstance()->Init(), 1);

    EXPECT_EQ(bar->Init(), 0);
    EXPECT_EQ(bar->initialised, 0);
    EXPECT_EQ(bar->background, nullptr);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(bar->items[i], nullptr);
        EXPECT_EQ(bar->SetItemFrame(1, i), -1);
    }
    // Open reports success and marks the bar open even though there is nothing to show or move.
    EXPECT_EQ(bar->Open(), 1);
    Frames(30);
    EXPECT_EQ(bar->IsVisible(), 0);
    EXPECT_EQ(bar->IsAnimating(), 0);
    // Starting from (5, 5) shows that GetItemCenter writes (0, 0) on failure and does not leave
    // the point as it was.
    POINT centre{5, 5};
    EXPECT_EQ(bar->GetItemCenter(0, &centre), 0);
    EXPECT_EQ(centre.x, 0);
    EXPECT_EQ(centre.y, 0);
    EXPECT_EQ(bar->PushHide(), 1);
    EXPECT_EQ(bar->PopHide(), 1);
    // A bar open without its layers closes at the next hit test.
    EXPECT_EQ(bar->HitTestPoint(POINT{1100, 600}), -1);
    EXPECT_EQ(bar->GetOpenState(), 0);
}

TEST_F(MenuBar, OpeningFadesTheItemsInAndMovesThemToTheirPlaces) {
    for (int layout : {0, 1}) {
        SCOPED_TRACE(layout);
        // Resetting the counter gives both layouts the same sequence of tick flags.
        frame = 0;
        ASSERT_EQ(bar->Init(), 1);
        bar->SetLayout(layout);
        ASSERT_EQ(bar->Open(), 1);
        EXPECT_EQ(bar->GetOpenState(), 1);
        EXPECT_EQ(bar->IsVisible(), 1);
        EXPECT_EQ(bar->IsAnimating(), 1);
        Frames(30);
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            CSsBaseLayer* item = bar->items[kFive[k]];
            const POINT rest = RestOf(layout, k);
            EXPECT_EQ(item->IsVisible(), 1);
            EXPECT_EQ(item->GetX(), rest.x);
            EXPECT_EQ(item->GetY(), rest.y);
        }
        Frames(1);
        EXPECT_EQ(bar->IsAnimating(), 0);
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            CSsBaseLayer* item = bar->items[kFive[k]];
            EXPECT_EQ(item->GetX(), RestOf(layout, k).x);
            EXPECT_EQ(item->GetOpacity(), 256);
            // The source-alpha flag has to survive the fade; without it the transparent parts of
            // the cells would be drawn as solid at full opacity.
            EXPECT_EQ(item->GetBlitParam().flags & 0x20, 0x20);
        }
        EXPECT_EQ(bar->background->GetX(), kBackgroundPosition[layout].x);
        EXPECT_EQ(bar->background->GetY(), kBackgroundPosition[layout].y);
        EXPECT_EQ(bar->background->GetOpacity(), 256);
        EXPECT_TRUE(Same(SourceOf(bar->background), kBackgroundSource[layout]));
    }
    // The strip's items rest one above the other.
    EXPECT_EQ(RestOf(1, 4).y, 238);
}

TEST_F(MenuBar, TheSaveItemShowsItsDisabledCellUntilItIsSwitchedOn) {
    ASSERT_EQ(bar->Init(), 1);
    EXPECT_EQ(bar->enabled[0], 0);
    bar->Open();
    EXPECT_TRUE(Same(SourceOf(bar->items[0]), kItemLayout[0].disabled));
    EXPECT_TRUE(Same(SourceOf(bar->items[1]), kItemLayout[1].normal));
    // The cell is chosen while opening, so the bar is closed at once before the switches change;
    // an Open on an already open bar would do nothing.
    bar->Close(0, 0);
    bar->enabled[0] = 1;
    bar->enabled[1] = 0;
    bar->Open();
    EXPECT_TRUE(Same(SourceOf(bar->items[0]), kItemLayout[0].normal));
    EXPECT_TRUE(Same(SourceOf(bar->items[1]), kItemLayout[1].disabled));
}

TEST_F(MenuBar, OpeningTwiceOrTogglingWhileAnimatingChangesNothing) {
    ASSERT_EQ(bar->Init(), 1);
    ASSERT_EQ(bar->Open(), 1);
    Frames(10);
    // Item 8 is compared with record 2 at frame 10, which proves that the motion is really under
    // way before the second Open.
    const POINT halfway = At(8);
    int32_t record[8];
    BlockOpenRecord(2, record);
    const POINT expected = MotionAt(0, record, 10);
    EXPECT_EQ(halfway.x, expected.x);
    EXPECT_EQ(halfway.y, expected.y);

    EXPECT_EQ(bar->Open(), 1);
    EXPECT_EQ(bar->Toggle(), -1);
    EXPECT_EQ(bar->GetOpenState(), 1);
    EXPECT_EQ(At(8).x, halfway.x);
    EXPECT_EQ(At(8).y, halfway.y);
    // Only the remaining 21 frames are stepped. Had the second Open or the refused Toggle
    // restarted the motion, the bar would still be animating here.
    Frames(kFadeFrames - 10);  // the first opening ends on time
    EXPECT_EQ(bar->IsAnimating(), 0);
    EXPECT_EQ(At(8).x, RestOf(0, 2).x);
    EXPECT_EQ(At(8).y, RestOf(0, 2).y);

    // Toggle returns the state it has switched to, 0 for closed and 1 for open, or -1 when it
    // refuses.
    EXPECT_EQ(bar->Toggle(), 0);
    EXPECT_EQ(bar->GetOpenState(), 0);
    Frames(kFadeFrames);
    EXPECT_EQ(bar->IsVisible(), 0);
    EXPECT_EQ(bar->Toggle(), 1);
    EXPECT_EQ(bar->GetOpenState(), 1);
}

TEST_F(MenuBar, WithTheLayoutDisabledTheBarNeverToggles) {
    ASSERT_EQ(bar->Init(), 1);
    bar->SetLayout(-1);
    EXPECT_EQ(bar->Toggle(), -1);
    EXPECT_EQ(bar->GetOpenState(), -1);
    EXPECT_EQ(bar->IsVisible(), 0);
    bar->SetLayout(0);
    ASSERT_EQ(bar->Toggle(), 1);
    Frames(kFadeFrames);
    // The field is set directly, because SetLayout with a different value closes an open bar and
    // there would be no open state left to test.
    bar->layout = -1;  // open, then disabled
    EXPECT_EQ(bar->Toggle(), -1);
    EXPECT_EQ(bar->GetOpenState(), 1);
}

TEST_F(MenuBar, ClosingHidesEverythingAtOnceOrAfterItsMotion) {
    struct {
        const char* name;
        // `flag` decides the state left behind, -1 when set and 0 otherwise. `animated` decides
        // whether the layers stay visible until the fade ends or vanish at once.
        int flag, animated, layout;
        int state;
        bool visibleBeforeTheFadeEnds;
    } cases[] = {
        {"block animated", 0, 1, 0, 0, true},    {"strip animated", 0, 1, 1, 0, true},
        {"flagged animated", 1, 1, 0, -1, true}, {"at once", 0, 0, 0, 0, false},
        {"flagged at once", 1, 0, 1, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenAtRest(c.layout);
        EXPECT_EQ(bar->Close(c.flag, c.animated), 1);
        EXPECT_EQ(bar->GetOpenState(), c.state);
        // Stopping one frame short separates the two ways of closing: an animated bar is still
        // visible after 30 frames and gone after the 31st.
        Frames(kFadeFrames - 1);
        EXPECT_EQ(bar->IsVisible() == 1, c.visibleBeforeTheFadeEnds);
        Frames(1);
        EXPECT_EQ(bar->IsVisible(), 0);
        EXPECT_EQ(bar->background->IsVisible(), 0);
        for (int item : kFive) EXPECT_EQ(bar->items[item]->IsVisible(), 0) << item;
        // A second Close returns 0 and does not touch the state, so a bar closed with the flag
        // remains at -1.
        EXPECT_EQ(bar->Close(c.flag, c.animated), 0);  // closed already
        EXPECT_EQ(bar->GetOpenState(), c.state);
    }
}

TEST_F(MenuBar, TheAnimatedCloseRunsTheClosingMotion) {
    OpenAtRest(1);
    bar->Close(0, 1);
    // Half-way is where the curve matters: at frame 30 both curves would give the same end point.
    Frames(15);
    for (int k = 0; k < 5; ++k) {
        int32_t record[8];
        StripCloseRecord(k, record);
        EXPECT_EQ(At(kFive[k]).y, MotionAt(1, record, 15).y) << k;
    }
}

TEST_F(MenuBar, TheChosenItemStaysHalfASecondBeforeItFades) {
    for (int layout : {0, 1}) {
        SCOPED_TRACE(layout);
        OpenAtRest(layout);
        const POINT rest = At(1), other = At(6);
        EXPECT_EQ(bar->CloseOnItem(1), 1);
        EXPECT_EQ(bar->GetOpenState(), 0);
        // The chosen item's fade starts only after 30 frames in place, while the other items leave
        // at once. Its whole exit therefore takes 30 + 31 = 61 frames, stepped below as 15 + 15 +
        // 1 + 30.
        Frames(15);
        EXPECT_EQ(At(1).x, rest.x);
        EXPECT_EQ(At(1).y, rest.y);
        EXPECT_EQ(bar->items[1]->GetOpacity(), 256);
        EXPECT_FALSE(At(6).x == other.x && At(6).y == other.y);  // the others leave
        Frames(15);
        EXPECT_EQ(bar->items[1]->GetOpacity(), 256);  // 30 frames in place
        Frames(1);
        EXPECT_EQ(bar->items[6]->IsVisible(), 0);
        EXPECT_EQ(bar->items[1]->IsVisible(), 1);
        EXPECT_LT(bar->items[1]->GetOpacity(), 256);
        Frames(kFadeFrames - 1);
        EXPECT_EQ(bar->items[1]->IsVisible(), 0);
        EXPECT_EQ(bar->CloseOnItem(1), 0);
    }
}

TEST_F(MenuBar, ChangingTheLayoutWhileOpenClosesAtOnce) {
    OpenAtRest(0);
    bar->SetLayout(0);  // the same: nothing
    EXPECT_EQ(bar->GetOpenState(), 1);
    EXPECT_EQ(bar->IsVisible(), 1);
    bar->SetLayout(1);
    EXPECT_EQ(bar->layout, 1);
    // The closing runs no motion, so the bar is hidden and still without a single frame being
    // stepped.
    EXPECT_EQ(bar->GetOpenState(), 0);
    EXPECT_EQ(bar->IsVisible(), 0);
    EXPECT_EQ(bar->IsAnimating(), 0);
    EXPECT_EQ(bar->background->GetX(), kBackgroundPosition[0].x);  // not laid out
    // Closed: only stored.
    bar->SetLayout(0);
    EXPECT_EQ(bar->layout, 0);
    bar->SetLayout(1);
    EXPECT_EQ(bar->layout, 1);
    EXPECT_EQ(bar->IsVisible(), 0);
    EXPECT_EQ(bar->background->GetX(), kBackgroundPosition[0].x);
    bar->Open();  // the next opening takes the strip
    EXPECT_EQ(bar->background->GetX(), kBackgroundPosition[1].x);
    EXPECT_TRUE(Same(SourceOf(bar->background), kBackgroundSource[1]));
}

TEST_F(MenuBar, HitTestsExcludeTheBordersAndNeedAnOpenStillBar) {
    ASSERT_EQ(bar->Init(), 1);
    EXPECT_EQ(bar->HitTestPoint(POINT{1200, 110}), -1);  // closed
    bar->SetLayout(1);
    bar->Open();
    Frames(5);
    EXPECT_EQ(bar->HitTestPoint(POINT{1200, 110}), -1);  // still moving
    Frames(kFadeFrames - 5);
    // Strip: item 0 at (1133, 98), item 1 at (1133, 133), both 170 x 40.
    struct {
        // Both edges are excluded. Item 0 covers x 1133 to 1303, so 1134 and 1302 are the
        // outermost hits. Neighbours overlap: at y 137 items 0 and 1 both contain the point and
        // item 0 wins, while y 138 is item 0's lower edge and falls to item 1.
        int x, y, item;
    } cases[] = {
        {1133, 110, -1}, {1134, 110, 0},  {1302, 110, 0}, {1303, 110, -1}, {1200, 98, -1},
        {1200, 99, 0},   {1200, 137, 0},  {1200, 138, 1}, {1200, 172, 1},  {1200, 173, 8},
        {1200, 277, 6},  {1200, 278, -1}, {600, 300, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // 7 is an item without a layer, so it cannot result from a hit; finding it unchanged shows
        // that a miss leaves `hovered` alone.
        bar->hovered = 7;
        EXPECT_EQ(bar->HitTestPoint(POINT{c.x, c.y}), c.item);
        EXPECT_EQ(bar->hovered, c.item == -1 ? 7 : c.item);
    }
    POINT centre{};
    EXPECT_EQ(bar->GetItemCenter(8, &centre), 1);
    // The centre is the item's position plus half of its 170 by 40 size.
    EXPECT_EQ(centre.x, 1133 + 85);
    EXPECT_EQ(centre.y, 168 + 20);
    EXPECT_EQ(bar->GetItemCenter(3, &centre), 0);
    EXPECT_EQ(centre.x, 0);
    EXPECT_EQ(bar->GetItemCenter(10, &centre), 0);
    bar->Close(0, 1);
    // The items are still on screen during the closing motion, but a bar that is no longer open
    // gives no centre.
    EXPECT_EQ(bar->GetItemCenter(8, &centre), 0);
}

TEST_F(MenuBar, FocusWalksTheFiveItemsBothWays) {
    struct {
        // From a number outside the five, such as -1 or 3, the next item is the first of the order
        // and the previous one is the last. Init is not called, so the walk depends on `hovered`
        // alone and needs no layers.
        int from, next, prev;
    } cases[] = {
        {0, 1, 6}, {1, 8, 0}, {8, 5, 1}, {5, 6, 8}, {6, 0, 5}, {-1, 0, 6}, {3, 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        bar->hovered = c.from;
        EXPECT_EQ(bar->FocusNext(), c.next);
        EXPECT_EQ(bar->hovered, c.next);
        bar->hovered = c.from;
        EXPECT_EQ(bar->FocusPrev(), c.prev);
        EXPECT_EQ(bar->hovered, c.prev);
    }
}

TEST_F(MenuBar, ItemFramesMoveTheSourceAlongTheStrip) {
    ASSERT_EQ(bar->Init(), 1);
    struct {
        // The frame chooses the column and the item the row: frame 2 starts at x 2 * 170 = 340,
        // and item 8, third in order, has its row at y 234 + 2 * 40 = 314.
        int frame, item, result;
        RECT source;
    } cases[] = {
        {2, 0, 2, {340, 234, 510, 274}},
        {2, 0, 2, {340, 234, 510, 274}},  // unchanged
        {1, 8, 1, {170, 314, 340, 354}},
        {0, 8, 0, {0, 314, 170, 354}},
        {1, 3, -1, {}},
        {1, 9, -1, {}},
        {1, 10, -1, {}},
        {1, -1, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << ", " << c.item);
        EXPECT_EQ(bar->SetItemFrame(c.frame, c.item), c.result);
        // The refused numbers include -1 and 10, which lie outside the arrays, so the item may be
        // looked up only after a success.
        if (c.result >= 0) {
            EXPECT_TRUE(Same(SourceOf(bar->items[c.item]), c.source));
            EXPECT_EQ(bar->frames[c.item], c.frame);
        }
    }
}

TEST_F(MenuBar, NestedHidingShowsTheBarOnlyAtTheOutermostPop) {
    OpenAtRest(0);
    EXPECT_EQ(bar->PushHide(), 1);
    EXPECT_EQ(bar->IsVisible(), 0);
    // The inner push sees an already hidden bar. It must not replace what the outer push
    // remembered, or the last pop would have nothing to show again.
    EXPECT_EQ(bar->PushHide(), 1);  // finds nothing shown
    EXPECT_EQ(bar->hideCount, 2);
    EXPECT_EQ(bar->PopHide(), 1);
    EXPECT_EQ(bar->IsVisible(), 0);  // the outer scope still hides it
    for (int item : kFive) EXPECT_EQ(bar->items[item]->IsVisible(), 0) << item;
    EXPECT_EQ(bar->PopHide(), 1);
    EXPECT_EQ(bar->IsVisible(), 1);
    for (int item : kFive) EXPECT_EQ(bar->items[item]->IsVisible(), 1) << item;
    // A pop without a push leaves the count at 0; a count of -1 would make the next push and pop
    // pair go wrong.
    EXPECT_EQ(bar->PopHide(), 1);  // unbalanced: nothing
    EXPECT_EQ(bar->hideCount, 0);
    EXPECT_EQ(bar->IsVisible(), 1);

    // A closed bar stays hidden through its scopes.
    bar->Close(0, 0);
    {
        CSsMenuBarAutoCapture outer(bar);
        // The scopes end in reverse order, inner before outer, and neither may show a bar that was
        // closed when they began.
        CSsMenuBarAutoCapture inner(bar);
    }
    EXPECT_EQ(bar->IsVisible(), 0);
}

TEST_F(MenuBar, TheBarDrawsWithItsAlphaAndCapturesLeaveItOut) {
    Backdrop(0xFF306090u);
    OpenAtRest(0);
    // Item 0 lies furthest back and no other item covers its top-left part.
    const POINT item = At(0);
    const POINT corner{item.x, item.y}, middle{item.x + 100, item.y + 20};
    // What lies under the items: the bar's background panel over the backdrop.
    for (int i : kFive) bar->items[i]->SetVisible(0);
    m->RenderFrame(1);
    // These pixels are taken with the items hidden and the background panel still drawn, so the
    // later comparison shows what the item alone adds.
    const uint32_t underCorner = ScreenPixel(corner.x, corner.y), underMiddle = ScreenPixel(middle.x, middle.y);
    EXPECT_NE(underMiddle & 0xFFFFFF, 0x306090u);  // the panel is drawn
    EXPECT_EQ(underMiddle >> 24, 0xFFu);           // over the backdrop, with its alpha
    for (int i : kFive) bar->items[i]->SetVisible(1);
    m->RenderFrame(1);
    // The cell's corner is transparent after the fade; its middle is not.
    EXPECT_EQ(ScreenPixel(corner.x, corner.y), underCorner);
    EXPECT_NE(ScreenPixel(middle.x, middle.y), underMiddle);

    EXPECT_EQ(m->CaptureScreenWithoutMenuBar(), 1);
    CGsSurface* capture = m->GetSlotSurface(CSsLayerManager::kSlotFrozen);
    // The plain backdrop colour at a point that the panel covered shows that the capture leaves
    // out the panel as well as the items. The alpha byte is masked off and not compared.
    EXPECT_EQ(capture->GetPixel(middle.x, middle.y, 1) & 0xFFFFFF, 0x306090u);
    EXPECT_EQ(capture->GetPixel(corner.x, corner.y, 1) & 0xFFFFFF, 0x306090u);
    EXPECT_EQ(bar->IsVisible(), 1);  // shown again after the capture
    EXPECT_EQ(bar->hideCount, 0);
}

// The capture without the bar (the save thumbnail's) draws again only what
// changed since the last frame and copies the rest from it; it must equal a
// whole recomposition of the screen without the bar, whether the bar is
// shown or closed and whether a layer changed under it, elsewhere or not at
// all; the next frame shows the bar again as a whole redraw draws it.
TEST_F(MenuBar, TheCaptureWithoutTheBarEqualsAWholeRecompositionWithoutIt) {
    Backdrop(0xFF306090u);
    CGsSurface* pattern = m->GetSlotSurface(4);
    ASSERT_EQ(pattern->Create(240, 90, 32), 1);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 240; ++x)
            pattern->SetPixel(x, y, (uint32_t(x * 37 + y) << 24) | uint32_t(x * 0x10203 + y * 0x30201));
    ASSERT_EQ(m->BindLayerSurfaceFit(4, 6), 1);
    GsBlitParam blend{};
    blend.flags = kGsBlitSourceAlpha;
    m->GetLayer(6)->SetBlitParam(&blend, 0);
    m->GetLayer(6)->SetDrawFlags(kGsBlitSourceAlpha);
    // Priority 50 puts the pattern between the bar (10) and the backdrop (100), so it can lie
    // under the bar and blend with what is behind it.
    m->SetLayerProperty(6, kSsPropPriority, 50, 1);
    m->SetLayerPosition(6, 20, 30);
    m->SetLayerProperty(6, kSsPropVisible, 1, 1);
    OpenAtRest(0);
    const POINT item = At(0);
    const struct {
        // The cases build on each other: the layer stays where the last one moved it, and the bar
        // once closed is not opened again, so those with an open bar must come first.
        const char* name;
        bool open;
        POINT moveTo;  // (-1, -1): the layer stays
    } cases[] = {
        {"bar shown, nothing changed", true, {-1, -1}},
        {"bar shown, a layer moved under it", true, {item.x - 30, item.y - 10}},
        {"bar shown, a layer moved elsewhere", true, {400, 200}},
        {"bar closed, a layer moved", false, {500, 300}},
        {"bar closed, nothing changed", false, {-1, -1}},
    };
    CGsSurface whole, shown;
    ASSERT_EQ(whole.Create(1280, 720, 32), 1);
    ASSERT_EQ(shown.Create(1280, 720, 32), 1);
    auto differing = [](CGsSurface* a, CGsSurface* b) {
        // Compares all 32 bits, so a difference in alpha alone counts too.
        int n = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x) n += a->GetPixel(x, y, 1) != b->GetPixel(x, y, 1);
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.open) bar->Close(0, 0);
        Frames(kFadeFrames);
        // Composing before the move matters: the moved layer is then the only change still waiting
        // when the capture is taken.
        m->RenderFrame(0);  // the frame already composed
        if (c.moveTo.x >= 0) m->SetLayerPosition(6, c.moveTo.x, c.moveTo.y);
        EXPECT_EQ(bar->IsVisible(), c.open ? 1 : 0);
        EXPECT_EQ(m->CaptureScreenWithoutMenuBar(), 1);
        {
            CSsMenuBarAutoCapture hidden(bar);
            ASSERT_EQ(m->CaptureScreen(&whole), 1);
        }
        EXPECT_EQ(differing(m->GetSlotSurface(CSsLayerManager::kSlotFrozen), &whole), 0);
        EXPECT_EQ(bar->IsVisible(), c.open ? 1 : 0);
        m->RenderFrame(0);
        CGsSurface framed;
        ASSERT_EQ(framed.Create(1280, 720, 32), 1);
        // The frame is copied aside first, so the comparison does not depend on what the next
        // capture does to the screen's buffer.
        framed.BltAt(0, 0, m->GetScreenLayer()->GetBufferSurface(), nullptr, nullptr);
        ASSERT_EQ(m->CaptureScreen(&shown), 1);
        EXPECT_EQ(differing(&framed, &shown), 0);
        if (c.open) {
            // Without this check the comparisons above would also hold for a bar that is not drawn
            // at all.
            EXPECT_GT(differing(&whole, &shown), 0);  // the bar is drawn
        }
    }
}

// A still screen's capture draws nothing again: what it copies is the frame
// already composed (a mark no redraw would keep stays in it).
TEST_F(MenuBar, AStillScreensCaptureCopiesTheComposedFrame) {
    Backdrop(0xFF306090u);
    m->RenderFrame(0);
    m->RenderFrame(0);
    // The mark goes straight into the composed buffer and no layer knows of it, so redrawing that
    // place would wipe it out.
    m->GetScreenLayer()->GetBufferSurface()->SetPixel(10, 10, 0xFFABCDEFu);
    // The capture must leave this counter unchanged, which shows that nothing was drawn again even
    // outside the marked pixel.
    const int64_t before = m->GetScreenLayer()->RectsDrawn();
    EXPECT_EQ(m->CaptureScreenWithoutMenuBar(), 1);
    EXPECT_EQ(m->GetScreenLayer()->RectsDrawn(), before);
    CGsSurface* capture = m->GetSlotSurface(CSsLayerManager::kSlotFrozen);
    EXPECT_EQ(capture->GetPixel(10, 10, 1), 0xFFABCDEFu);
    EXPECT_EQ(capture->GetPixel(11, 10, 1) & 0xFFFFFF, 0x306090u);
}

TEST_F(MenuBar, ResetHidesEverythingAndKeepsTheOpenState) {
    OpenAtRest(1);
    bar->SetItemFrame(1, 0);
    bar->hovered = 5;
    // This push is left open on purpose for Reset to discard, together with the record of what was
    // visible.
    bar->PushHide();
    bar->Reset();
    EXPECT_EQ(bar->IsVisible(), 0);
    // Hidden and closed are separate here: the bar still reports open although no layer is shown
    // and the layout is back at 0.
    EXPECT_EQ(bar->GetOpenState(), 1);
    EXPECT_EQ(bar->layout, 0);
    EXPECT_EQ(bar->hovered, 0);
    EXPECT_EQ(bar->frames[0], 0);
    EXPECT_EQ(bar->hideCount, 0);
    bar->PopHide();  // nothing remembered any more
    EXPECT_EQ(bar->IsVisible(), 0);
}

}  // namespace

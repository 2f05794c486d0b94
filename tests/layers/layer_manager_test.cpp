// The layer manager: the fixed layers and slots of the screen, layers made on
// first use, the slots, the frame that redraws only what changed, the
// freeze, the bank hides, and the effect starters with effects on and off.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <vector>

#include "layers/manager_fixture.h"
#include "layers/struct_layer.h"
#include "message/menu_bar.h"

using namespace managertest;

namespace {

// --- the screen ------------------------------------------------------------------------

TEST_F(LayerManagerTest, InitScreenBuildsTheFixedLayersAndSlots) {
    CSsScreenLayer* screen = m->GetScreenLayer();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->IsVisible(), 1);
    EXPECT_EQ(screen->GetBufferSurface()->GetWidth(), 1280);

    const RECT full{0, 0, 1280, 720};
    struct {
        // A slot of -1 stands for a layer without a surface slot. Such layers skip the surface
        // comparison below, because GetSlotSurface(-1) is null and would say nothing about them.
        int layer, slot, priority;
    } fixed[] = {{1020, -1, 16},     {1021, -1, 16},     {1452, -1, 16},  {1453, -1, 16},
                 {1022, 48, 0xFFFE}, {1023, 49, 0xFFFD}, {1454, 50, 256}, {1455, 51, 255}};
    for (const auto& c : fixed) {
        SCOPED_TRACE(c.layer);
        CSsBaseLayer* l = m->FindLayer(c.layer);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->GetSurfaceSlot(), c.slot);
        EXPECT_EQ(l->GetPriority(), c.priority);
        EXPECT_TRUE(Same(l->GetRect(), full));
        EXPECT_EQ(l->IsVisible(), 0);
        EXPECT_EQ(l->GetParent(), screen);
        if (c.slot >= 0) {
            EXPECT_EQ(l->GetSurface(), m->GetSlotSurface(c.slot));
        }
    }
    for (int slot = 48; slot <= 52; ++slot) {
        CGsSurface* s = m->GetSlotSurface(slot);
        EXPECT_EQ(s->GetWidth(), 1280) << slot;
        EXPECT_EQ(s->GetHeight(), 720) << slot;
        EXPECT_EQ(s->GetBitCount(), 32) << slot;
    }
    // Emptiness has to be asked through GetSlotEntry. GetSlotSurface fills an empty slot with a
    // scratch entry when it is read, so it would change what is being checked.
    for (int slot = 0; slot < 48; ++slot) EXPECT_EQ(m->GetSlotEntry(slot), nullptr) << slot;
    for (int slot = 53; slot < 85; ++slot) EXPECT_NE(m->GetSlotEntry(slot), nullptr) << slot;
    for (int i = 0; i < 16; ++i) {
        CSsBaseLayer* l = m->FindLayer(1024 + i);
        ASSERT_NE(l, nullptr);
        // Layers 1024 to 1039 take every second slot: i = 0 gives 53, i = 1 gives 55 and i = 15
        // gives 83. The slots between them, 54 to 84, are filled as well, as the loop above
        // checks, but belong to none of these layers.
        EXPECT_EQ(l->GetSurfaceSlot(), 53 + 2 * i);
        EXPECT_EQ(l->GetSurface(), m->GetSlotSurface(53 + 2 * i));
    }

    // The front layers know their bank; the system layers stay out of the banks.
    auto* front0 = dynamic_cast<CSsStructLayer*>(m->FindLayer(1023));
    auto* front1 = dynamic_cast<CSsStructLayer*>(m->FindLayer(1455));
    ASSERT_NE(front0, nullptr);
    ASSERT_NE(front1, nullptr);
    EXPECT_EQ(front0->GetBankFlag(), 0u);
    EXPECT_EQ(front1->GetBankFlag(), kSsBank1Flag);
    const std::vector<CSsBaseLayer*> system = {m->FindLayer(1022), m->FindLayer(1023), m->FindLayer(1454),
                                               m->FindLayer(1455)};
    // The vectors compare pointers in sequence, so this fixes the order of the list as well as its
    // members.
    EXPECT_EQ(m->SystemLayers(), system);
    const std::vector<CSsBaseLayer*> bank0 = {m->FindLayer(1020), m->FindLayer(1021)};
    EXPECT_EQ(m->Bank0Layers(), bank0);
    // 18 fits layers 1452 and 1453 plus the sixteen from 1024 to 1039; 1454 and 1455 are in the
    // system list instead.
    EXPECT_EQ(m->Bank1Layers().size(), 18u);
    EXPECT_EQ(m->FindLayer(0), nullptr);
}

// Whether every page of the surface's pixels is resident in memory.
bool Resident(CGsSurface* surface) {
    const CGsPixelBuffer* b = surface->Buffer();
    // mincore takes only a page-aligned address, so the start is rounded down: 0x12345 becomes
    // 0x12000. The span then has to include the 0x345 bytes in front of the pixels, or the last
    // page could be missed.
    const uintptr_t first = reinterpret_cast<uintptr_t>(b->bits) / 4096 * 4096;
    const size_t span = reinterpret_cast<uintptr_t>(b->bits) + size_t(b->pitch) * size_t(b->height) - first;
    // One byte per page, rounded up: a span of 4096 needs one entry, 4097 needs two. The 4096 is
    // fixed here and must match the page size of the system.
    std::vector<unsigned char> pages((span + 4095) / 4096);
    if (mincore(reinterpret_cast<void*>(first), span, pages.data()) != 0) return false;
    // Only the lowest bit of a mincore byte tells whether the page is resident; the other bits are
    // not to be relied on.
    for (unsigned char page : pages)
        if (!(page & 1)) return false;
    return true;
}

// The pages of the screen buffer and the full-screen captures left for
// later are taken one surface a call, the screen buffer first; what was
// drawn into them before stays; a new screen or a release forgets the
// surfaces of the old one.
TEST_F(LayerManagerTest, PagesLeftForLaterAreTakenOneSurfaceACall) {
    ASSERT_EQ(m->InitScreen(nullptr, 1), 1);
    ASSERT_EQ(m->InitScreen(nullptr, 1), 1);  // the first screen's surfaces are gone
    CSsSurfaceManager::GetInstance()->SetLoader(LoadPicture);
    Shown(5, 3, "P16_8", 10, 20);
    // The scene is drawn and captured into slot 48 before any page is taken, so that the checks at
    // the end can tell whether taking the pages keeps the pixels.
    m->RenderFrame(1);
    ASSERT_EQ(m->CaptureScreen(nullptr), 1);
    const uint32_t colour = m->GetSlotSurface(3)->GetPixel(0, 0, 1);
    ASSERT_EQ(ScreenPixel(10, 20), colour);

    // The expected order of the calls: the screen buffer, then the capture slots 48, 49 and 52.
    CGsSurface* taken[] = {m->GetScreenLayer()->GetBufferSurface(), m->GetSlotSurface(48), m->GetSlotSurface(49),
                           m->GetSlotSurface(52)};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The result says whether more surfaces are waiting, not whether this call did anything.
        // The first three calls return 1; the fourth still takes slot 52 but returns 0, as does a
        // further call with nothing left.
        EXPECT_EQ(m->TakeLaterPages(), i < 3 ? 1 : 0);
        EXPECT_TRUE(Resident(taken[i]));
    }
    EXPECT_EQ(m->TakeLaterPages(), 0);
    EXPECT_EQ(ScreenPixel(10, 20), colour);
    EXPECT_EQ(m->GetSlotSurface(48)->GetPixel(10, 20, 1), colour);
    // Nothing was captured into slot 49, so its pixel is still 0 after its pages were taken.
    EXPECT_EQ(m->GetSlotSurface(49)->GetPixel(10, 20, 1), 0u);

    // No page is taken between this call and the release, so the surfaces are still waiting when
    // ReleaseAll runs. If they stayed on the list, the next call would reach for surfaces that are
    // gone.
    ASSERT_EQ(m->InitScreen(nullptr, 1), 1);
    m->ReleaseAll();
    EXPECT_EQ(m->TakeLaterPages(), 0);
    ASSERT_EQ(m->InitScreen(nullptr), 1);  // pages taken at once: none left
    EXPECT_EQ(m->TakeLaterPages(), 0);
}

TEST_F(LayerManagerTest, LayersAreMadeOnFirstUseInTheirBank) {
    const size_t bank0 = m->Bank0Layers().size(), bank1 = m->Bank1Layers().size();
    // The highest index is 1455, so 1456 is the first one past the end; the last value is the
    // smallest int.
    for (int bad : {-1, 1456, int(0x80000000)}) {
        EXPECT_EQ(m->GetLayer(bad), nullptr) << bad;
        // A successful call can hand back its last argument, as the delete of layer 7 further down
        // does with 3. Passing 7 keeps a refusal's 0 distinct from that.
        EXPECT_EQ(m->SetLayerProperty(bad, kSsPropVisible, 1, 7), 0) << bad;
        EXPECT_EQ(m->StartLayerTransition(bad, 2, 100, 0, 0, nullptr), 0) << bad;
        // For the layer argument -1 means any layer, not a bad index. That round gives 0 because
        // nothing is running yet; the other two give 0 because the index is out of range.
        EXPECT_EQ(m->IsTrackActive(-1, bad), 0) << bad;
    }
    EXPECT_EQ(m->Bank0Layers().size(), bank0);
    EXPECT_EQ(m->Bank1Layers().size(), bank1);

    CSsBaseLayer* l = m->GetLayer(5);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(m->GetLayer(5), l);
    EXPECT_EQ(l->IsVisible(), 0);
    EXPECT_EQ(l->GetSurface(), nullptr);
    EXPECT_TRUE(GsRectEmpty(l->GetRect()));
    EXPECT_EQ(l->GetSurfaceSlot(), -1);
    EXPECT_EQ(l->GetRuleSlot(), -1);
    EXPECT_EQ(l->GetPriority(), 0);
    EXPECT_EQ(l->GetParent(), m->GetScreenLayer());
    // A new layer is appended to the list of its bank, so the last element identifies it. Index 5
    // goes to bank 0 and 1100 to bank 1.
    EXPECT_EQ(m->Bank0Layers().back(), l);

    CSsBaseLayer* overlay = m->GetLayer(1100);
    EXPECT_EQ(m->Bank1Layers().back(), overlay);
    // Exactly one more, although GetLayer(5) was called twice: the second call found the layer
    // made by the first.
    EXPECT_EQ(m->Bank0Layers().size(), bank0 + 1);
    EXPECT_EQ(m->Bank1Layers().size(), bank1 + 1);
}

TEST_F(LayerManagerTest, DeletingALayerClearsLinksAndSparesTheSystemLayers) {
    CSsBaseLayer* linked = m->GetLayer(7);
    CSsBaseLayer* holder = m->GetLayer(8);
    holder->SetLinkLayer(linked);
    EXPECT_EQ(m->SetLayerProperty(7, kSsPropDelete, 0, 3), 3);
    EXPECT_EQ(m->FindLayer(7), nullptr);
    EXPECT_EQ(holder->GetLinkLayer(), nullptr);
    // The layer is gone by now, so the old pointer may only be compared, never followed.
    for (CSsBaseLayer* l : m->Bank0Layers()) EXPECT_NE(l, linked);

    for (int system : {1022, 1023, 1454, 1455}) {
        CSsBaseLayer* l = m->FindLayer(system);
        m->DeleteLayer(system);
        EXPECT_EQ(m->FindLayer(system), l) << system;
    }
    m->HideAllLayers(1);  // the system list still holds only live layers
}

// --- surface slots ---------------------------------------------------------------------

TEST_F(LayerManagerTest, SlotsHoldOneReferenceOfTheirPicture) {
    // Slots run from 0 to 84, so 85 is the first one outside. Reading and renewing give null
    // there, and loading gives 0.
    EXPECT_EQ(m->GetSlotSurface(-1), nullptr);
    EXPECT_EQ(m->GetSlotSurface(85), nullptr);
    EXPECT_EQ(m->LoadSlotSurface("P4_4", 85, 0), 0);
    EXPECT_EQ(m->RenewSlotSurface(85), nullptr);

    // An empty slot read takes a scratch entry with one reference.
    ASSERT_NE(m->GetSlotSurface(10), nullptr);
    EXPECT_EQ(m->GetSlotEntry(10)->references, 1);

    // Reloading a slot gives its old reference back.
    auto cached = [] {
        // Sums the references over the whole surface cache, so that one left behind by a replaced
        // picture shows up even when no slot points to it any more.
        int sum = 0;
        for (int i = 0; i < CSsSurfaceManager::kEntries; ++i)
            sum += CSsSurfaceManager::GetInstance()->Entry(i)->references;
        return sum;
    };
    ASSERT_EQ(m->LoadSlotSurface("P8_8", 4, 0), 1);
    EXPECT_EQ(m->GetSlotEntry(4)->references, 1);
    EXPECT_EQ(m->GetSlotSurface(4)->GetWidth(), 8);
    ASSERT_EQ(m->LoadSlotSurface("P4_2", 4, 0), 1);
    EXPECT_EQ(m->GetSlotEntry(4)->references, 1);
    EXPECT_EQ(m->GetSlotSurface(4)->GetWidth(), 4);
    // Had the slot kept its reference to P8_8 when P4_2 replaced it, the sum would be 3.
    EXPECT_EQ(cached(), 2);  // slots 10 and 4

    // A picture that cannot be loaded leaves the slot empty.
    EXPECT_EQ(m->LoadSlotSurface("MISSING", 4, 0), 0);
    EXPECT_EQ(m->GetSlotEntry(4), nullptr);
    // The failed load also gave back the reference to P4_2, which leaves slot 10 alone in the sum.
    EXPECT_EQ(cached(), 1);

    ASSERT_EQ(m->LoadSlotSurface("P8_8", 6, 0), 1);
    ASSERT_NE(m->RenewSlotSurface(6), nullptr);
    EXPECT_EQ(m->GetSlotEntry(6)->references, 1);
    // Renewing swaps the loaded picture for an entry without a name. The sum of 2 below is slots
    // 10 and 6, so the reference to P8_8 was returned.
    EXPECT_TRUE(m->GetSlotEntry(6)->name.empty());
    EXPECT_EQ(cached(), 2);
}

// --- the frame -------------------------------------------------------------------------

TEST_F(LayerManagerTest, AFrameRedrawsOnlyWhatChangedAndAStillFrameNothing) {
    Shown(5, 3, "P16_8", 100, 50);
    const uint32_t colour = m->GetSlotSurface(3)->GetPixel(0, 0, 1);
    EXPECT_EQ(m->RenderFrame(0), 0);
    EXPECT_EQ(ScreenPixel(100, 50), colour);
    EXPECT_EQ(ScreenPixel(99, 50), 0u);

    // A still scene presents without drawing a rectangle.
    CGsSurface* buffer = m->GetScreenLayer()->GetBufferSurface();
    // Written straight into the buffer, past the layers, so no change is recorded for this spot
    // and only a redraw covering it can remove the mark.
    buffer->SetPixel(1000, 600, 0xFFABCDEF);  // a mark no redraw would keep
    int64_t before = Rects();
    m->RenderFrame(0);
    m->RenderFrame(0);
    EXPECT_EQ(Rects(), before);

    // A move redraws the old and new places only.
    m->SetLayerProperty(5, kSsPropX, 200, 1);
    m->RenderFrame(0);
    // The still frames added nothing to the count, so the difference from the same starting value
    // belongs to the move alone.
    const int64_t moved = Rects() - before;
    EXPECT_GT(moved, 0);
    // The picture is 16 pixels wide: it leaves columns 100 to 115 and lands on 200 to 215. The two
    // places do not overlap, so the old one must be cleared.
    EXPECT_EQ(ScreenPixel(100, 50), 0u);
    EXPECT_EQ(ScreenPixel(200, 50), colour);
    EXPECT_EQ(ScreenPixel(1000, 600), 0xFFABCDEFu);

    // The paint handler's full frame redraws everything.
    m->RenderFrame(1);
    EXPECT_EQ(ScreenPixel(1000, 600), 0u);
}

TEST_F(LayerManagerTest, CapturesDrawTheWholeScreenIntoTheirSlot) {
    Shown(5, 3, "P16_8", 10, 20);
    const uint32_t colour = m->GetSlotSurface(3)->GetPixel(0, 0, 1);
    // This test calls no RenderFrame first; the capture composes the scene itself.
    EXPECT_EQ(m->CaptureScreen(nullptr), 1);
    EXPECT_EQ(m->GetSlotSurface(48)->GetPixel(10, 20, 1), colour);

    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    EXPECT_EQ(m->CaptureScreenWithoutMenuBar(), 1);
    EXPECT_EQ(bar->hideCount, 0);  // hidden only during the capture
    EXPECT_EQ(m->GetSlotSurface(52)->GetPixel(10, 20, 1), colour);

    CGsSurface thumb(0);
    ASSERT_EQ(thumb.Create(1280, 720, 32), 1);
    // The copy comes from slot 52, filled by the capture just above. The target has the size of
    // the screen, so the coordinates match one to one.
    EXPECT_EQ(m->CopyCapture(&thumb), 1);
    EXPECT_EQ(thumb.GetPixel(10, 20, 1), colour);
    EXPECT_EQ(thumb.GetPixel(9, 20, 1), m->GetSlotSurface(52)->GetPixel(9, 20, 1));
}

TEST_F(LayerManagerTest, TheMenuBarStaysHiddenUntilTheOutermostScopeEnds) {
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    {
        CSsMenuBarAutoCapture outer(bar);
        {
            CSsMenuBarAutoCapture inner(bar);
            EXPECT_EQ(bar->hideCount, 2);
        }
        EXPECT_EQ(bar->hideCount, 1);
    }
    EXPECT_EQ(bar->hideCount, 0);
    // A pop without a matching push leaves the count at 0 instead of taking it to -1, which would
    // swallow the next hide.
    EXPECT_EQ(bar->PopHide(), 1);
    EXPECT_EQ(bar->hideCount, 0);
}

TEST_F(LayerManagerTest, BackgroundClearingNests) {
    CSsScreenLayer* screen = m->GetScreenLayer();
    struct {
        int resume, count, clearing;
    } steps[] = {{1, 0, 1}, {0, 1, 0}, {0, 2, 0}, {1, 1, 0}, {1, 0, 1}, {1, 0, 1}};
    for (const auto& s : steps) {
        m->SuspendBackgroundClear(s.resume);
        EXPECT_EQ(screen->SuspendCount(), s.count);
        EXPECT_EQ(screen->GetClearBackground(), s.clearing);
    }
}

TEST_F(LayerManagerTest, FreezingStopsBank0AndCapturesTheScreenOnce) {
    CSsBaseLayer* story = Shown(5, 3, "P16_8", 4, 4);
    CSsBaseLayer* overlay = m->GetLayer(1100);
    m->FreezeScene();
    EXPECT_EQ(m->IsSceneFrozen(), 1);
    EXPECT_EQ(story->GetFrozen(), 1);
    EXPECT_EQ(m->FindLayer(1020)->GetFrozen(), 1);
    EXPECT_EQ(overlay->GetFrozen(), 0);
    EXPECT_EQ(m->GetSlotSurface(52)->GetPixel(4, 4, 1), m->GetSlotSurface(3)->GetPixel(0, 0, 1));

    // A second freeze captures nothing new.
    m->SetLayerProperty(5, kSsPropX, 300, 1);
    m->FreezeScene();
    EXPECT_EQ(m->GetSlotSurface(52)->GetPixel(4, 4, 1), m->GetSlotSurface(3)->GetPixel(0, 0, 1));

    // Freezes do not nest: one thaw undoes both calls, unlike the suspensions of background
    // clearing.
    EXPECT_EQ(m->ThawScene(), 1);
    EXPECT_EQ(m->IsSceneFrozen(), 0);
    EXPECT_EQ(story->GetFrozen(), 0);
}

// --- effects ---------------------------------------------------------------------------

TEST_F(LayerManagerTest, TrackQueriesCountHiddenLayersIdle) {
    CSsBaseLayer* hidden = m->GetLayer(6);
    // The track is switched on by hand, because starting a transition would also show the layer
    // and spoil the case.
    hidden->Track(kSsTrackMove).Active() = 1;
    EXPECT_EQ(m->IsTrackActive(-1, -1), 0);
    EXPECT_EQ(m->IsTrackActive(kSsTrackMove, 6), 0);

    Shown(5, 3, "P16_8");
    ASSERT_EQ(m->StartLayerTransition(5, 3, 1000, 0, 0, nullptr), 1);
    struct {
        // A -1 in either of the first two columns asks for any track or any layer. Track 10 lies
        // outside the blocks, layer 700 was never made, and layer 1455 exists but is idle.
        int track, layer, active;
    } cases[] = {{-1, -1, 1}, {0, -1, 1}, {1, -1, 0},   {-1, 5, 1},  {0, 5, 1},
                 {1, 5, 0},   {10, 5, 0}, {-1, 700, 0}, {0, 1455, 0}};
    for (const auto& c : cases) EXPECT_EQ(m->IsTrackActive(c.track, c.layer), c.active) << c.track << " " << c.layer;
    EXPECT_EQ(m->FindLayer(700), nullptr);  // queries create nothing
}

TEST_F(LayerManagerTest, FinishAllEffectsSkipsLayersPendingShow) {
    Shown(5, 3, "P16_8");
    Shown(6, 3, "P16_8");
    ASSERT_EQ(m->StartLayerTransition(5, 3, 1000, 0, 0, nullptr), 1);
    ASSERT_EQ(m->StartLayerTransition(6, 3, 1000, 0, 0, nullptr), 1);
    // Both layers run the same transition, so this flag alone accounts for the different outcome.
    m->SetLayerStateFlags(6, kSsLayerPendingShow);
    EXPECT_EQ(m->FinishAllEffects(), 1);
    EXPECT_EQ(m->IsTrackActive(0, 5), 0);
    EXPECT_EQ(m->IsTrackActive(0, 6), 1);
}

TEST_F(LayerManagerTest, StartersRunToTheEndWhenAskedOrWhenEffectsAreOff) {
    struct {
        // The transition ends at once if the caller asks for it (run is 1) or if effects are off.
        // Repeating wins over both, since such an effect has no end to run to.
        int effects, run;
        uint32_t startFlags;
        int running;
    } cases[] = {
        {1, 0, 0, 1},
        {1, 1, 0, 0},
        {0, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 0, kSsStartRepeat, 1},  // a repeating effect is left running
        {1, 1, kSsStartRepeat, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.effects << " " << c.run << " " << c.startFlags);
        Settings().ScreenEffect = c.effects;
        CSsBaseLayer* l = m->GetLayer(5);
        // The cases share layer 5, so what the last one left running is cleared. It is hidden too,
        // so that the visibility check proves the starter shows it.
        l->ResetEffects();
        l->SetVisible(0);
        EXPECT_EQ(m->StartLayerTransition(5, 2, 500, c.startFlags, c.run, nullptr), 1);
        EXPECT_EQ(l->IsVisible(), 1);
        EXPECT_EQ(l->Track(kSsTrackTransition).Active(), c.running);
    }
}

// The geometric starters take the layer's current state as the track's
// start, not the block's value words.
TEST_F(LayerManagerTest, GeometricStartersStartFromTheLayersCurrentState) {
    CSsBaseLayer* l = Shown(5, 3, "P16_8", 30, 40);
    const RECT source{2, 3, 10, 7};
    l->SetSourceRect(&source, 0);
    SsLayerTrack block;  // no end flags: the track holds its start value
    // Values that differ from the layer's own position, size and source rectangle, so that a
    // starter reading them from the block would be noticed.
    block.At(96) = 7 << 16;
    block.At(100) = 7 << 16;
    CSsLayerManager* layers = m;
    auto starts = [&](int layer) {
        // Each starter returns 1 when it accepts, hence 5 in all, and 0 for the index past the
        // end. C++ does not fix the order in which the five calls run, so the checks must not
        // depend on it.
        return layers->StartLayerMove(layer, &block, 0) + layers->StartLayerResize(layer, &block, 0) +
               layers->StartLayerScroll(layer, &block, 0) + layers->StartLayerCrop(layer, &block, 0) +
               layers->StartLayerRotation(layer, &block, 0);
    };
    EXPECT_EQ(starts(5), 5);
    EXPECT_EQ(starts(1456), 0);
    EXPECT_EQ(l->GetX(), 30);
    EXPECT_EQ(l->GetY(), 40);
    EXPECT_TRUE(Same(l->GetRect(), RECT{0, 0, 16, 8}));
    RECT s;
    l->GetSourceRect(&s);
    EXPECT_TRUE(Same(s, source));

    SsLayerTrack move;
    // The target comes first and the start after the block: from (30, 40) to (100, 200). The run
    // flag of the next call puts the layer on the target without any frame being stepped.
    m->MakeMoveTrack(100, 200, &move, 30, 40, 500);
    EXPECT_EQ(m->StartLayerMove(5, &move, 1), 1);
    EXPECT_EQ(l->GetX(), 100);
    EXPECT_EQ(l->GetY(), 200);
}

TEST_F(LayerManagerTest, ActionStartersMarkOrShowByTheirFlags) {
    const int32_t params[32] = {};
    // With flags 0 the layer is shown and keeps its state flags. Bit 0 leaves it hidden and
    // replaces the state with the mark, so 0x400000 is lost, and 3 acts like 1. Bit 1 alone leaves
    // it hidden with its state untouched.
    struct {
        int flags, visibleAfter;
        uint32_t stateAfter;
    } cases[] = {{0, 1, 0x400000}, {1, 0, kSsLayerMarked}, {3, 0, kSsLayerMarked}, {2, 0, 0x400000}};
    for (bool animation : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << animation << " " << c.flags);
            CSsBaseLayer* l = m->GetLayer(9);
            l->SetVisible(0);
            l->SetStateFlags(0x400000);
            const int r = animation ? m->StartLayerAnimation(9, 0, c.flags, 0, params, 0)
                                    : m->StartLayerAction(9, 0, c.flags, 0, params, 0);
            EXPECT_EQ(r, 1);
            EXPECT_EQ(l->IsVisible(), c.visibleAfter);
            EXPECT_EQ(l->GetStateFlags(), c.stateAfter);
        }
    }
}

// --- bank hides ------------------------------------------------------------------------

TEST_F(LayerManagerTest, HidingWithResetLeavesEveryLayerBareUnderTheScreen) {
    // One layer from each list: 3 is in bank 0, 1100 in bank 1 and 1023 among the system layers.
    for (int i : {3, 1100, 1023}) {
        CSsBaseLayer* l = Shown(i, 3, "P16_8");
        l->SetStateFlags(0x400002);
        l->SetStartDelay(4);
        // Moved away from the screen so that the parent check after the reset has something to
        // undo.
        l->SetParent(m->GetLayer(1020));
        m->StartLayerTransition(i, 3, 1000, 0, 0, nullptr);
    }
    m->HideAllLayers(0);
    EXPECT_EQ(m->FindLayer(3)->GetStateFlags(), 0x400002u);  // without reset only hidden
    m->HideAllLayers(1);
    for (const auto* list : {&m->Bank0Layers(), &m->Bank1Layers(), &m->SystemLayers()})
        for (CSsBaseLayer* l : *list) {
            EXPECT_EQ(l->IsVisible(), 0);
            EXPECT_EQ(l->GetStateFlags(), 0u);
            EXPECT_EQ(l->GetStartDelay(), 0);
            EXPECT_EQ(l->GetShowDelay(), 0);
            EXPECT_EQ(l->GetParent(), m->GetScreenLayer());
            for (int t = 0; t < kSsTrackCount; ++t) EXPECT_EQ(l->Track(t).Active(), 0);
        }
}

TEST_F(LayerManagerTest, ResetAllThawsAndResetsTheScreen) {
    Shown(3, 3, "P16_8");
    m->FreezeScene();
    CSsScreenLayer* screen = m->GetScreenLayer();
    // One suspension, an offset and a running fade give each of the screen checks below a state
    // that differs from the expected one.
    m->SuspendBackgroundClear(0);
    screen->SetPosition(5, 7);
    screen->StartFade(1, 500, 0, 0);
    m->ResetAll();
    EXPECT_EQ(m->IsSceneFrozen(), 0);
    EXPECT_EQ(m->GetSavedFrameRate(), 60);
    EXPECT_EQ(screen->SuspendCount(), 0);
    EXPECT_EQ(screen->GetClearBackground(), 1);
    EXPECT_EQ(screen->GetX(), 0);
    EXPECT_EQ(screen->GetY(), 0);
    EXPECT_EQ(m->IsFadeActive(), 0);
    EXPECT_EQ(m->IsLayerVisible(3), 0);
    // The reset hides layer 3 but keeps the object, so it can still be found.
    EXPECT_EQ(m->FindLayer(3)->GetFrozen(), 0);
}

}  // namespace

// The scene-change operations of the layer manager: the marking and
// pending-visibility bits, the captures of marked layers and overlays, the
// front layer that ends its bank's scene change, and the layer state saved
// with a game (written, restored, and damaged blocks refused).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "layers/layer_state.h"
#include "layers/struct_layer.h"
#include "manager_fixture.h"

namespace {

using managertest::LayerManagerTest;
using managertest::OnTime;

constexpr int kBlock = CSsLayerManager::kStateBlockSize;
constexpr int kLayerRecords = 1920;

// The colour the fixture's loader fills "P<w>_<h>" with.
uint32_t Colour(int w, int h) { return 0xFF000000u | uint32_t(w * 0x10101 + h * 0x203); }

uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
size_t Record(int layer) { return kLayerRecords + size_t(layer) * SsLayerState::kBytes; }
bool ZeroRecord(const std::vector<uint8_t>& b, int layer) {
    for (size_t i = 0; i < size_t(SsLayerState::kBytes); ++i)
        if (b[Record(layer) + i]) return false;
    return true;
}

class SceneLayers : public LayerManagerTest {
protected:
    uint32_t Slot(int slot, int x, int y) { return m->GetSlotSurface(slot)->GetPixel(x, y, 1); }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            SsFrameTick tick = OnTime();
            m->GetScreenLayer()->UpdateTree(&tick);
        }
    }
};

TEST_F(SceneLayers, PreparingMarksTheVisibleStoryLayersCapturesThemAndLeavesThemPending) {
    CSsBaseLayer* a = Shown(2, 3, "P16_8", 0, 0);
    CSsBaseLayer* b = Shown(5, 4, "P8_8", 100, 0);
    b->SetStateFlags(kSsLayerStaysShown);
    CSsBaseLayer* hidden = m->GetLayer(6);
    CSsBaseLayer* overlay = Shown(1100, 5, "P4_4", 200, 0);

    EXPECT_EQ(m->PrepareTransition(), 1);
    EXPECT_EQ(Slot(49, 0, 0), Colour(16, 8));
    EXPECT_EQ(Slot(49, 100, 0), Colour(8, 8));
    EXPECT_EQ(Slot(49, 200, 0), Colour(4, 4));  // the whole screen is captured
    EXPECT_EQ(a->GetStateFlags(), uint32_t(kSsLayerPendingShow));
    EXPECT_FALSE(a->IsVisible());
    EXPECT_EQ(b->GetStateFlags(), uint32_t(kSsLayerPendingShow | kSsLayerStaysShown));
    EXPECT_TRUE(b->IsVisible());  // shown again by its bit
    EXPECT_EQ(hidden->GetStateFlags(), 0u);
    EXPECT_TRUE(overlay->IsVisible());  // bank 1 is not touched
    EXPECT_EQ(overlay->GetStateFlags(), 0u);

    m->HideBank0Layers(0);
    EXPECT_EQ(m->PrepareTransition(), 0);  // nothing visible in bank 0
}

TEST_F(SceneLayers, CapturingMarkedLayersComposesThemAloneAndAppliesTheAfterCaptureBits) {
    CSsBaseLayer* marked = Shown(2, 3, "P16_8", 0, 0);
    marked->SetStateFlags(kSsLayerMarked);
    marked->SetVisible(0);
    CSsBaseLayer* unmarked = Shown(3, 4, "P8_8", 20, 0);
    CSsBaseLayer* keptOut = Shown(4, 5, "P4_4", 40, 0);
    keptOut->SetStateFlags(kSsLayerKeptOut);
    CSsBaseLayer* both = Shown(7, 6, "P2_2", 60, 0);
    both->SetStateFlags(kSsLayerMarked | kSsLayerStaysShown | kSsLayerHiddenAfterCapture);

    EXPECT_EQ(m->CaptureMarkedLayers(0), 1);
    EXPECT_EQ(Slot(49, 0, 0), Colour(16, 8));
    EXPECT_EQ(Slot(49, 60, 0), Colour(2, 2));
    EXPECT_EQ(Slot(49, 20, 0), 0u);  // unmarked and kept-out layers are left out
    EXPECT_EQ(Slot(49, 40, 0), 0u);

    EXPECT_FALSE(marked->IsVisible());
    EXPECT_EQ(marked->GetStateFlags(), uint32_t(kSsLayerPendingShow));
    EXPECT_FALSE(unmarked->IsVisible());
    EXPECT_TRUE(keptOut->IsVisible());
    EXPECT_FALSE(both->IsVisible());  // shown, then hidden by the later bit
    EXPECT_EQ(both->GetStateFlags(), uint32_t(kSsLayerPendingShow | kSsLayerStaysShown | kSsLayerHiddenAfterCapture));

    EXPECT_EQ(m->CaptureMarkedLayers(0), 0);  // nothing marked any more

    // Bank 1 composes into its own slot.
    CSsBaseLayer* overlay = Shown(1100, 8, "P4_2", 300, 10);
    overlay->SetStateFlags(kSsLayerMarked);
    EXPECT_EQ(m->CaptureMarkedLayers(kSsBank1Flag), 1);
    EXPECT_EQ(Slot(51, 300, 10), Colour(4, 2));
    EXPECT_EQ(overlay->GetStateFlags(), uint32_t(kSsLayerPendingShow));
}

TEST_F(SceneLayers, PendingVisibilityBitsAreAppliedInTheirOrder) {
    struct Case {
        uint32_t state;
        int visibleBefore;
        int visibleAfter;
        uint32_t stateAfter;
    };
    const Case cases[] = {
        {kSsLayerPendingShow, 0, 1, 0},
        {kSsLayerScriptPendingShow, 0, 1, 0},
        {kSsLayerPendingHide, 1, 0, 0},
        {kSsLayerPendingShow | kSsLayerPendingHide, 0, 0, 0},
        {kSsLayerShownAtEveryEnd, 0, 1, kSsLayerShownAtEveryEnd},
        {kSsLayerPendingHide | kSsLayerShownAtEveryEnd, 1, 1, kSsLayerShownAtEveryEnd},
        {kSsLayerKeptOut, 0, 0, kSsLayerKeptOut},
        {0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        CSsBaseLayer* layer = m->GetLayer(9);
        layer->SetVisible(c.visibleBefore);
        layer->SetStateFlags(c.state);
        m->ApplyPendingVisibility(0);
        EXPECT_EQ(layer->IsVisible(), c.visibleAfter) << std::hex << c.state;
        EXPECT_EQ(layer->GetStateFlags(), c.stateAfter) << std::hex << c.state;
    }
}

TEST_F(SceneLayers, TheFrontLayerEndsItsBanksSceneChange) {
    // Type 1 has nothing to run: the change ends at once.
    for (uint32_t bank : {0u, uint32_t(kSsBank1Flag)}) {
        const int story = bank ? 1100 : 10;
        const int old = bank ? 1454 : 1022;
        const int front = bank ? 1455 : 1023;
        m->GetLayer(story)->SetStateFlags(kSsLayerPendingShow);
        m->GetLayer(old)->SetVisible(1);
        m->GetLayer(front)->SetVisible(1);
        EXPECT_EQ(m->GetLayer(front)->StartTransition(1, 500, 0, 0, nullptr), 0);
        EXPECT_FALSE(m->GetLayer(old)->IsVisible());
        EXPECT_FALSE(m->GetLayer(front)->IsVisible());
        EXPECT_TRUE(m->GetLayer(story)->IsVisible());
        EXPECT_EQ(m->GetLayer(story)->GetStateFlags(), 0u);
    }

    // A fade ends the change at its last step, not before.
    CSsBaseLayer* story = m->GetLayer(11);
    story->SetStateFlags(kSsLayerPendingShow);
    CSsBaseLayer* front = m->GetLayer(1023);
    m->GetLayer(1022)->SetVisible(1);
    front->SetVisible(1);
    EXPECT_EQ(front->StartTransition(6, 100, 0, 0, nullptr), 1);  // 7 steps of 42.66
    Step(6);
    EXPECT_TRUE(front->IsVisible());
    EXPECT_FALSE(story->IsVisible());
    Step(1);
    EXPECT_FALSE(front->IsVisible());
    EXPECT_FALSE(m->GetLayer(1022)->IsVisible());
    EXPECT_TRUE(story->IsVisible());

    // Run to the end at the start: the change ends inside the start.
    story->SetStateFlags(kSsLayerPendingShow);
    story->SetVisible(0);
    front->SetVisible(1);
    EXPECT_EQ(front->StartTransition(6, 1000, 0, 1, nullptr), 1);
    EXPECT_FALSE(front->IsVisible());
    EXPECT_TRUE(story->IsVisible());

    // A loaded block that is already over ends the change as well.
    story->SetStateFlags(kSsLayerPendingShow);
    story->SetVisible(0);
    front->SetVisible(1);
    SsLayerTrack block;
    block.Active() = 1;
    block.Type() = 6;
    EXPECT_EQ(front->LoadTransitionTrack(&block, 0, 1), 1);
    EXPECT_FALSE(front->IsVisible());
    EXPECT_TRUE(story->IsVisible());
}

// A scene change's captures (the screen as it stands, then the marked layers
// of the new scene alone) against whole recompositions of the same layers,
// made from the same scene built afresh: the captures copy the frame
// composed last and draw again only what changed since, with the same
// pixels.
TEST_F(SceneLayers, SceneCapturesEqualWholeRecompositions) {
    enum class Change { kNone, kStoryMoved, kStoryHidden, kOverlayMoved, kFillSuspended };
    const struct {
        const char* name;
        int overlayPriority;  // 10: in front of every story layer; 0x3000: behind them
        Change change;        // made after the last frame, before the captures
    } cases[] = {
        {"nothing changed, overlay in front", 10, Change::kNone},
        {"nothing changed, overlay behind", 0x3000, Change::kNone},
        {"a story layer moved this frame, overlay in front", 10, Change::kStoryMoved},
        {"a story layer moved this frame, overlay behind", 0x3000, Change::kStoryMoved},
        {"a story layer hidden this frame", 10, Change::kStoryHidden},
        {"the overlay moved this frame", 10, Change::kOverlayMoved},
        {"the fill suspended", 10, Change::kFillSuspended},
        {"the fill suspended, overlay behind", 0x3000, Change::kFillSuspended},
    };
    auto blended = [](CSsBaseLayer* layer, int opacity, int priority) {
        GsBlitParam p = layer->GetBlitParam();
        p.flags = kGsBlitOpacityValid | 1;
        p.opacity = opacity;
        layer->SetBlitParam(&p, 1);
        layer->SetPriority(priority);
    };
    // The old scene composed and shown, the change made, then the two
    // captures into `old` and `fresh`: as a scene change takes them, or each
    // by a whole recomposition.
    auto capture = [&](const auto& c, bool whole, CGsSurface* old, CGsSurface* fresh) {
        ASSERT_EQ(m->InitScreen(nullptr), 1);
        CSsSurfaceManager::GetInstance()->SetLoader(managertest::LoadPicture);
        Shown(2, 2, "P640_360", 100, 60)->SetPriority(100);
        blended(Shown(3, 3, "P320_200", 600, 300), 128, 50);
        blended(Shown(1100, 8, "P300_160", 520, 260), 160, c.overlayPriority);
        CSsBaseLayer* back = Shown(5, 5, "P500_300", 40, 380);
        back->SetPriority(90);
        CSsBaseLayer* front = Shown(6, 6, "P200_120", 560, 280);
        blended(front, 200, 40);
        for (CSsBaseLayer* layer : {back, front}) {
            layer->SetVisible(0);
            layer->SetStateFlags(kSsLayerMarked);
        }
        m->RenderFrame(0);
        m->RenderFrame(0);
        switch (c.change) {
            case Change::kNone:
                break;
            case Change::kStoryMoved:
                m->SetLayerPosition(3, 700, 340);
                break;
            case Change::kStoryHidden:
                m->GetLayer(2)->SetVisible(0);
                break;
            case Change::kOverlayMoved:
                m->SetLayerPosition(1100, 20, 30);
                break;
            case Change::kFillSuspended:
                m->SuspendBackgroundClear(0);
                break;
        }
        if (whole) {
            ASSERT_EQ(m->CaptureScreen(old), 1);
            for (CSsBaseLayer* layer : m->Bank0Layers())
                layer->SetVisible((layer->GetStateFlags() & kSsLayerMarked) ? 1 : 0);
            ASSERT_EQ(m->CaptureScreen(fresh), 1);
        } else {
            ASSERT_EQ(m->CaptureScreenChanges(old), 1);
            m->HideBank0Layers(0);
            ASSERT_EQ(m->CaptureMarkedLayers(0), 1);
            fresh->BltAt(0, 0, m->GetSlotSurface(CSsLayerManager::kSlotNewScene0), nullptr, nullptr);
        }
    };
    auto differing = [](CGsSurface* a, CGsSurface* b) {
        int n = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x) n += a->GetPixel(x, y, 1) != b->GetPixel(x, y, 1);
        return n;
    };
    CGsSurface old, fresh, wholeOld, wholeFresh;
    for (CGsSurface* s : {&old, &fresh, &wholeOld, &wholeFresh}) ASSERT_EQ(s->Create(1280, 720, 32), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture(c, true, &wholeOld, &wholeFresh);
        capture(c, false, &old, &fresh);
        EXPECT_EQ(differing(&old, &wholeOld), 0);
        EXPECT_EQ(differing(&fresh, &wholeFresh), 0);
        EXPECT_GT(differing(&old, &fresh), 0);  // two different scenes
    }
}

// The captures of a scene change draw again only what changed: a mark in the
// composed frame where nothing changed stays in them.
TEST_F(SceneLayers, SceneCapturesCopyTheComposedFrameWhereNothingChanged) {
    Shown(2, 2, "P640_360", 100, 60);
    CSsBaseLayer* next = Shown(5, 5, "P200_120", 40, 500);
    m->RenderFrame(0);
    m->RenderFrame(0);
    CGsSurface* buffer = m->GetScreenLayer()->GetBufferSurface();
    buffer->SetPixel(1200, 700, 0xFFABCDEFu);

    EXPECT_EQ(m->PrepareTransition(), 1);
    EXPECT_EQ(Slot(CSsLayerManager::kSlotNewScene0, 1200, 700), 0xFFABCDEFu);
    EXPECT_EQ(Slot(CSsLayerManager::kSlotNewScene0, 100, 60), Colour(640, 360));

    m->ApplyPendingVisibility(0);
    m->RenderFrame(0);
    buffer->SetPixel(1200, 700, 0xFF123456u);
    m->GetLayer(2)->SetStateFlags(0);
    next->SetStateFlags(kSsLayerMarked);
    EXPECT_EQ(m->CaptureMarkedLayers(0), 1);
    const int slot = CSsLayerManager::kSlotNewScene0;
    EXPECT_EQ(Slot(slot, 1200, 700), 0xFF123456u);
    EXPECT_EQ(Slot(slot, 40, 500), Colour(200, 120));
    EXPECT_EQ(Slot(slot, 100, 60), 0u);  // the unmarked layer is left out
}

TEST_F(SceneLayers, OverlayCapturesLeaveOutTheStoryAndCompositeTheOverlays) {
    Shown(0, 0, "P1280_720", 0, 0);
    CSsBaseLayer* overlay = Shown(1060, 5, "P8_8", 100, 100);
    overlay->SetBlitFlags(0x1);
    CSsBaseLayer* other = Shown(1061, 6, "P4_4", 200, 100);
    other->SetStateFlags(kSsLayerKeptOut);

    EXPECT_EQ(m->CaptureOverlayLayers(0), 1);
    EXPECT_EQ(Slot(48, 0, 0), 0u);  // the story layer is not in it
    EXPECT_NE(Slot(48, 100, 100), 0u);
    EXPECT_TRUE(m->GetLayer(0)->IsVisible());
    EXPECT_EQ(overlay->GetBlitParam().flags, 0x1);
    EXPECT_EQ(other->GetBlitParam().flags, 0);

    // The marked form: only marked overlays; unmarked ones keep their flags.
    overlay->SetStateFlags(kSsLayerMarked);
    overlay->SetVisible(0);
    EXPECT_EQ(m->CaptureMarkedOverlayLayers(0), 1);
    EXPECT_NE(Slot(49, 100, 100), 0u);
    EXPECT_EQ(Slot(49, 200, 100), 0u);  // kept out while capturing
    EXPECT_EQ(overlay->GetStateFlags(), uint32_t(kSsLayerPendingShow));
    EXPECT_FALSE(overlay->IsVisible());
    EXPECT_EQ(overlay->GetBlitParam().flags, 0x1);
    EXPECT_EQ(other->GetStateFlags(), 0u);  // loses its bit
    EXPECT_TRUE(other->IsVisible());        // and is shown as before
    EXPECT_EQ(other->GetBlitParam().flags, 0);
    EXPECT_TRUE(m->GetLayer(0)->IsVisible());

    // Flag 0x40000000 captures into the old-scene slot of the bank.
    overlay->SetStateFlags(kSsLayerMarked);
    m->GetSlotSurface(50)->FillRect(nullptr, 0);
    EXPECT_EQ(m->CaptureMarkedOverlayLayers(kSsBank1Flag | 0x40000000u), 1);
    EXPECT_NE(Slot(50, 100, 100), 0u);
}

// --- the saved state ------------------------------------------------------------------

TEST_F(SceneLayers, TheStateKeepsTheStoryLayersAndTheirSlots) {
    for (int i = 0; i < 30; ++i) Shown(i, i % 10, "P4_4", i * 8, 0);
    m->LoadSlotSurface("P16_8", 12, 3);
    CSsBaseLayer* fading = Shown(40, 12, "P16_8", 500, 300);
    fading->SetPriority(7);
    EXPECT_EQ(m->StartLayerTransition(40, 6, 1000, 0, 0, nullptr), 1);
    Step(30);
    const int level = fading->Track(kSsTrackTransition).At(32);
    CSsBaseLayer* pendingHide = Shown(41, 3, "P4_4", 0, 600);
    pendingHide->SetStateFlags(kSsLayerPendingHide);
    Shown(1100, 13, "P8_8", 0, 0);
    m->GetLayer(1022)->SetVisible(1);
    m->Weather().words[3] = 77;

    std::vector<uint8_t> block(kBlock, 0xEE);
    ASSERT_EQ(m->SaveState(block.data(), kBlock), 1);
    int records = 0;
    for (int i = 0; i < 1024; ++i) records += Word(block, Record(i) + SsLayerState::kValid) == 1;
    EXPECT_EQ(records, 34);  // with the start-up layers 1020 and 1021
    EXPECT_TRUE(ZeroRecord(block, 1022));
    EXPECT_TRUE(ZeroRecord(block, 1023));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[12 * 40])), "P16_8");
    EXPECT_EQ(Word(block, 12 * 40 + 32), 3u);
    EXPECT_EQ(block[14 * 40], 0);  // an empty slot
    EXPECT_EQ(Word(block, 2033548 + 12), 77u);
    for (size_t i = 2033536; i < 2033548; ++i) EXPECT_EQ(block[i], 0);

    // Another scene, then the load.
    m->HideAllLayers(1);
    for (int slot = 0; slot < 48; ++slot) m->ReleaseSlot(slot);
    m->Weather().Clear();
    Shown(50, 20, "P2_2", 0, 0);

    ASSERT_EQ(m->LoadState(block.data(), kBlock), 1);
    EXPECT_EQ(m->GetSlotEntry(12)->name, "P16_8");
    EXPECT_EQ(m->GetSlotEntry(12)->flags, 3u);
    EXPECT_EQ(m->Weather().words[3], 77);
    EXPECT_EQ(m->FindLayer(50)->GetStateFlags(), 0u);  // reset: not in the record

    // The loaded scene waits behind its capture, pending show.
    EXPECT_EQ(Slot(49, 8, 0), Colour(4, 4));
    EXPECT_EQ(Slot(49, 0, 600), 0u);  // the layer pending hide stays out
    EXPECT_FALSE(fading->IsVisible());
    EXPECT_EQ(fading->GetStateFlags(), uint32_t(kSsLayerPendingShow));
    EXPECT_EQ(fading->GetX(), 500);
    EXPECT_EQ(fading->GetY(), 300);
    EXPECT_EQ(fading->GetPriority(), 7);
    EXPECT_EQ(fading->GetSurface(), m->GetSlotSurface(12));
    EXPECT_EQ(fading->Track(kSsTrackTransition).At(32), level);
    EXPECT_FALSE(pendingHide->IsVisible());
    EXPECT_EQ(pendingHide->GetStateFlags(), 0u);
    EXPECT_FALSE(m->FindLayer(1100)->IsVisible());  // bank 1 is not in the state

    m->EndSceneTransition(0);
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(m->FindLayer(i)->IsVisible()) << i;
    EXPECT_TRUE(fading->IsVisible());
    // The fade goes on from its saved level.
    Step(1);
    EXPECT_GT(fading->Track(kSsTrackTransition).At(32), level);
    EXPECT_EQ(fading->Track(kSsTrackTransition).Active(), 1);
}

TEST_F(SceneLayers, LoadedRecordsAreShownHiddenOrPendingByTheirBits) {
    struct Case {
        int visible;
        uint32_t state;
        int visibleAfter;  // right after the load
        uint32_t stateAfter;
        int visibleAfterEnd;  // after the next scene change ends
    };
    const Case cases[] = {
        {1, 0, 0, kSsLayerPendingShow, 1},
        {1, kSsLayerShownAtEveryEnd, 0, kSsLayerShownAtEveryEnd, 1},
        {1, kSsLayerPendingHide, 0, 0, 0},
        {0, kSsLayerPendingHide, 0, 0, 0},  // valid record, nothing shown
        {1, kSsLayerHiddenAfterCapture, 0, kSsLayerHiddenAfterCapture, 0},
        {0, kSsLayerStaysShown, 0, kSsLayerStaysShown | kSsLayerPendingShow, 1},
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block(kBlock, 0);
        const size_t r = Record(5);
        PutWord(block, r + SsLayerState::kValid, 1);
        PutWord(block, r + SsLayerState::kVisible, uint32_t(c.visible));
        PutWord(block, r + SsLayerState::kStateFlags, c.state);
        PutWord(block, r + SsLayerState::kSurfaceSlot, uint32_t(-1));
        PutWord(block, r + SsLayerState::kRuleSlot, uint32_t(-1));
        ASSERT_EQ(m->LoadState(block.data(), kBlock), 1);
        CSsBaseLayer* layer = m->FindLayer(5);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->IsVisible(), c.visibleAfter) << c.visible << " " << std::hex << c.state;
        EXPECT_EQ(layer->GetStateFlags(), c.stateAfter) << c.visible << " " << std::hex << c.state;
        m->EndSceneTransition(0);
        EXPECT_EQ(layer->IsVisible(), c.visibleAfterEnd) << c.visible << " " << std::hex << c.state;
    }
    // A record that was never written creates no layer.
    std::vector<uint8_t> empty(kBlock, 0);
    ASSERT_EQ(m->LoadState(empty.data(), kBlock), 1);
    EXPECT_EQ(m->FindLayer(6), nullptr);
}

TEST_F(SceneLayers, DamagedStateBlocksAreRefusedWithNothingChanged) {
    CSsBaseLayer* layer = Shown(3, 4, "P8_8", 10, 10);
    std::vector<uint8_t> block(kBlock + 1, 0);
    ASSERT_EQ(m->SaveState(block.data(), kBlock), 1);
    m->SetLayerPosition(3, 70, 80);

    for (int size : {0, 1, kBlock - 1, kBlock + 1, -kBlock}) {
        EXPECT_EQ(m->LoadState(block.data(), size), 0) << size;
        EXPECT_EQ(m->SaveState(block.data(), size), 0) << size;
    }
    EXPECT_EQ(m->LoadState(nullptr, kBlock), 0);
    EXPECT_EQ(m->SaveState(nullptr, kBlock), 0);
    EXPECT_EQ(layer->GetX(), 70);
    EXPECT_TRUE(layer->IsVisible());
    EXPECT_EQ(m->GetSlotEntry(4)->name, "P8_8");
    EXPECT_EQ(block[kBlock], 0);  // nothing written past the block

    // A slot name that fills its field without a terminator is read within
    // it; a picture that cannot be found leaves the slot empty.
    std::memset(&block[4 * 40], 'Q', 32);
    PutWord(block, 4 * 40 + 32, 0);
    std::memcpy(&block[5 * 40], "P2_2", 5);
    ASSERT_EQ(m->LoadState(block.data(), kBlock), 1);
    // (the layer bound to it then takes a scratch entry without a name)
    EXPECT_TRUE(!m->GetSlotEntry(4) || m->GetSlotEntry(4)->name.empty());
    ASSERT_NE(m->GetSlotEntry(5), nullptr);
    EXPECT_EQ(m->GetSlotEntry(5)->name, "P2_2");
    // A layer bound to a slot number outside the table shows no picture.
    PutWord(block, Record(3) + SsLayerState::kSurfaceSlot, 9999);
    ASSERT_EQ(m->LoadState(block.data(), kBlock), 1);
    EXPECT_EQ(m->FindLayer(3)->GetSurface(), nullptr);
    EXPECT_EQ(m->FindLayer(3)->GetSurfaceSlot(), 9999);
}

TEST_F(SceneLayers, LongSlotNamesAreCutInsideTheirField) {
    // 40 bytes: the record keeps 31 and its terminator, the flags stay intact.
    const std::string name = "P4_4_0_0" + std::string(32, 'x');
    CSsSurfaceManager::GetInstance()->SetLoader([](CGsSurface* s, const char*, int) { return s->Create(4, 4, 32); });
    ASSERT_EQ(m->LoadSlotSurface(name.c_str(), 7, 2), 1);
    // A double-byte character is not cut in half.
    const std::string wide = std::string(30, 'a') + "\x82\xA0" + "zz";
    ASSERT_EQ(m->LoadSlotSurface(wide.c_str(), 8, 0), 1);

    std::vector<uint8_t> block(kBlock, 0);
    ASSERT_EQ(m->SaveState(block.data(), kBlock), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[7 * 40])), name.substr(0, 31));
    EXPECT_EQ(Word(block, 7 * 40 + 32), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[8 * 40])), std::string(30, 'a'));
}

}  // namespace

// Captures after frames whose picture the buffer did not take whole: layers
// moved on late frames (their tracks move them without marking them), or a
// layer moved while the fill was off and the fill turned on again (trails
// left in the buffer). Each capture then equals a whole redraw of the scene,
// whichever way it is taken: the save thumbnail's (slot 48), the menu
// freeze's (slot 52, the in-game menu hidden) and a scene change's.
TEST_F(SceneLayers, CapturesAfterUnmarkedChangesAreWholeRedraws) {
    enum class Before { kLateTicks, kFillSuspendedAndResumed, kLateThenOnTime };
    enum class Kind { kThumbnail, kMenuFreeze, kSceneChange };
    const struct {
        const char* name;
        Before before;
    } befores[] = {
        {"late ticks", Before::kLateTicks},
        {"the fill suspended and resumed", Before::kFillSuspendedAndResumed},
        {"late ticks, then an on-time tick moving nothing", Before::kLateThenOnTime},
    };
    const struct {
        const char* name;
        Kind kind;
    } kinds[] = {
        {"thumbnail", Kind::kThumbnail}, {"menu freeze", Kind::kMenuFreeze}, {"scene change", Kind::kSceneChange}};
    auto differing = [](CGsSurface* a, CGsSurface* b) {
        int n = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x) n += a->GetPixel(x, y, 1) != b->GetPixel(x, y, 1);
        return n;
    };
    CGsSurface whole, taken;
    ASSERT_EQ(whole.Create(1280, 720, 32), 1);
    ASSERT_EQ(taken.Create(1280, 720, 32), 1);
    for (const auto& b : befores) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(testing::Message() << b.name << ", " << k.name);
            ASSERT_EQ(m->InitScreen(nullptr), 1);
            CSsSurfaceManager::GetInstance()->SetLoader(managertest::LoadPicture);
            Shown(2, 2, "P640_360", 100, 60)->SetPriority(100);
            CSsBaseLayer* mover = Shown(3, 3, "P120_80", 40, 500);
            mover->SetPriority(50);
            m->RenderFrame(0);
            m->RenderFrame(0);
            SsFrameTick tick = OnTime();
            tick.oddFrame = tick.thirdFrame = 1;
            switch (b.before) {
                case Before::kLateTicks:
                case Before::kLateThenOnTime: {
                    SsLayerTrack move;
                    ASSERT_EQ(m->MakeMoveTrack(1000, 100, &move, 40, 500, 1000), 1);
                    ASSERT_EQ(mover->StartMove(&move, 0, 0), 1);
                    SsFrameTick late = tick;
                    late.onTime = 0;
                    for (int i = 0; i < 20; ++i) {
                        m->GetScreenLayer()->UpdateTree(&late);
                        m->RenderFrame(0);
                    }
                    if (b.before == Before::kLateThenOnTime) {
                        mover->ResetEffects();  // nothing moves now
                        m->GetScreenLayer()->UpdateTree(&tick);
                        m->RenderFrame(0);
                    }
                    break;
                }
                case Before::kFillSuspendedAndResumed:
                    m->SuspendBackgroundClear(0);
                    for (int i = 1; i <= 5; ++i) {
                        m->SetLayerPosition(3, 40 + 100 * i, 500 - 40 * i);
                        m->RenderFrame(0);
                    }
                    m->SuspendBackgroundClear(1);
                    m->RenderFrame(0);
                    break;
            }
            CGsSurface* got = nullptr;
            switch (k.kind) {
                case Kind::kThumbnail:
                    ASSERT_EQ(m->CaptureScreenChanges(nullptr), 1);
                    got = m->GetSlotSurface(CSsLayerManager::kSlotOldScene0);
                    break;
                case Kind::kMenuFreeze:
                    m->FreezeScene();
                    got = m->GetSlotSurface(CSsLayerManager::kSlotFrozen);
                    m->ThawScene();
                    break;
                case Kind::kSceneChange:
                    ASSERT_EQ(m->PrepareTransition(), 1);
                    got = m->GetSlotSurface(CSsLayerManager::kSlotNewScene0);
                    break;
            }
            ASSERT_NE(got, nullptr);
            taken.BltAt(0, 0, got, nullptr, nullptr);
            if (k.kind == Kind::kSceneChange)  // the change hid the old scene's layers
                for (int i : {2, 3}) m->GetLayer(i)->SetVisible(1);
            ASSERT_EQ(m->CaptureScreen(&whole), 1);
            EXPECT_EQ(differing(&taken, &whole), 0);
        }
    }
}

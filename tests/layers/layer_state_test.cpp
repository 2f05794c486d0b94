// The saved state of one layer: the record's layout, a running effect that
// goes on after a load, the surface slot, the draw flags, and the object
// words of the blit parameters derived again.
#include <gtest/gtest.h>

#include "layers/layer_state.h"
#include "layers/manager_fixture.h"

using namespace managertest;

namespace {

// Each test saves a layer into an SsLayerState, reads or alters words of that record by byte
// offset, and loads it into the same layer or another one. The checks then compare what the layer
// reports with what was stored. Pictures and effect objects are not in the record as pointers: a
// load finds them again through slot numbers in the layer manager, so the slots have to be filled
// before LoadState runs. SetUp therefore puts a 16x8 picture in slot 3 and an 8x4 one in slot 4,
// which serves as rule picture and as second picture of a cross-fade.
class LayerStateTest : public LayerManagerTest {
protected:
    void SetUp() override {
        // Must come first: m is null until the base SetUp has fetched the manager.
        LayerManagerTest::SetUp();
        ASSERT_EQ(m->LoadSlotSurface("P16_8", 3, 0), 1);
        ASSERT_EQ(m->LoadSlotSurface("P8_4", 4, 0), 1);
    }
};

TEST_F(LayerStateTest, TheRecordHoldsEveryFieldAtItsOffset) {
    CSsBaseLayer* l = Shown(5, 3, "P16_8", 12, -7);
    const RECT source{1, 2, 9, 6};
    l->SetSourceRect(&source, 0);
    l->SetPriority(44);
    l->SetStateFlags(0x100001);
    l->SetDrawFlags(0x20);
    l->SetRuleSlot(4);
    l->SetRuleVague(33);
    l->SetStartDelay(3);
    l->SetFillColour(0x123456);
    GsBlitParam p = l->GetBlitParam();
    p.opacity = 99;
    // The object pointers are set on purpose. The zeros expected at 40, 48 and 52 then show that
    // saving writes no addresses into the record.
    p.secondSurface = m->GetSlotSurface(4);
    p.mapper = &l->Mapper();
    l->SetBlitParam(&p, 0);
    // Word 5 is byte 20 of its track. The tracks start at 144 and take 184 bytes each, and this
    // one is second, so the value lands at 144 + 184 + 20 = 348.
    l->Track(kSsTrackMove).words[5] = 0x01020304;
    // Word 45 is the last of a track's 46 words. For the track at index 9 that is 144 + 9 * 184 +
    // 180 = 1980.
    l->Track(kSsTrackSpare).words[45] = -2;

    SsLayerState s;
    // Word 34 is byte 136, which the table below expects to be 0 again.
    s.words[34] = 77;  // the reserved word: the caller clears the record
    s.Clear();
    EXPECT_EQ(l->SaveState(&s), 1);
    const struct {
        int offset;
        int32_t value;
    } fields[] = {
        {8, 99},
        {40, 0},
        {48, 0},
        {52, 0},  // opacity; the three object words hold 0
        {56, 12},
        {60, -7},
        {64, 1},
        {68, 2},
        {72, 9},
        {76, 6},
        {80, 0},
        {84, 0},
        {88, 16},
        {92, 8},
        {96, 1},
        {100, 1},
        {104, 44},
        {108, 0x100001},
        {112, 0x20},
        {116, 3},
        {120, 4},
        {124, 33},
        {128, 3},
        {132, 0},
        {136, 0},
        {140, 0x123456},
        {144 + 184 + 20, 0x01020304},
        {1980, -2},
    };
    for (const auto& f : fields) EXPECT_EQ(s.At(f.offset), f.value) << f.offset;

    uint8_t bytes[SsLayerState::kBytes];
    s.ToBytes(bytes);
    // The byte form is little-endian: 0x01020304 at 348 puts 0x04 first and 0x01 in byte 351.
    EXPECT_EQ(bytes[348], 0x04);
    EXPECT_EQ(bytes[351], 0x01);
    SsLayerState back;
    back.FromBytes(bytes);
    for (int i = 0; i < SsLayerState::kWords; ++i) ASSERT_EQ(back.words[i], s.words[i]) << i;
}

TEST_F(LayerStateTest, AnEffectSavedMidwayGoesOnFromWhereItWas) {
    CSsBaseLayer* a = Shown(5, 3, "P16_8");
    ASSERT_EQ(m->StartLayerTransition(5, 3, 1000, 0, 0, nullptr), 1);
    SsFrameTick tick = OnTime();
    for (int i = 0; i < 20; ++i) a->StepTransition(&tick);
    SsLayerState s;
    a->SaveState(&s);

    // Layer 6 has not been given a picture or shown in this test, so both must come out of the
    // record.
    CSsBaseLayer* b = m->GetLayer(6);
    EXPECT_EQ(b->LoadState(&s), 1);
    EXPECT_EQ(b->GetSurface(), m->GetSlotSurface(3));
    EXPECT_EQ(b->IsVisible(), 1);
    int frames = 0;
    // The cap of 100 keeps a transition that does not end from hanging the test.
    while (a->Track(kSsTrackTransition).Active() && frames < 100) {
        ASSERT_EQ(b->Track(kSsTrackTransition).Active(), 1) << frames;
        EXPECT_EQ(b->GetOpacity(), a->GetOpacity()) << frames;
        EXPECT_EQ(b->GetBlitParam().flags, a->GetBlitParam().flags) << frames;
        // Each layer gets a tick of its own, because StepTransition takes a pointer and a change
        // made for one layer must not reach the other.
        SsFrameTick ta = OnTime(), tb = OnTime();
        a->StepTransition(&ta);
        b->StepTransition(&tb);
        ++frames;
    }
    // 20 of the 60 frames were stepped before the save, so about 40 remain. An effect that started
    // over would need about 60 and break the upper bound.
    EXPECT_GT(frames, 30);
    EXPECT_LT(frames, 50);  // the 60 frames went on, not over again
    EXPECT_EQ(b->Track(kSsTrackTransition).Active(), 0);
    EXPECT_EQ(b->IsVisible(), a->IsVisible());
    EXPECT_EQ(b->GetOpacity(), a->GetOpacity());
}

TEST_F(LayerStateTest, SlotAndDrawFlagsComeBackInLine) {
    // Bit 0x20 of the loaded blit flags follows the draw flags in both directions: 0x101 with draw
    // flags 0x20 loads as 0x121, and 0x121 with draw flags 0 loads as 0x101.
    struct {
        int slot;
        int32_t blitFlags, drawFlags, loadedFlags;
    } cases[] = {
        {-1, 0x101, 0x20, 0x121},  // the draw flags' 0x20 joins the blit flags
        {-1, 0x121, 0, 0x101},
        {4, 0x1, 0, 0x1},
        {90, 0x1, 0, 0x1},  // outside the slots: no picture
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        CSsBaseLayer* l = m->GetLayer(8);
        // Bound again on every pass, since the load of the previous case may have changed the
        // picture.
        m->BindLayerSurface(8, 3, 0);
        SsLayerState s;
        l->SaveState(&s);
        s.At(SsLayerState::kSurfaceSlot) = c.slot;
        s.At(SsLayerState::kBlitParam) = c.blitFlags;
        s.At(SsLayerState::kDrawFlags) = c.drawFlags;
        l->LoadState(&s);
        EXPECT_EQ(l->GetSurfaceSlot(), c.slot);
        // A stored slot of -1 leaves the layer with the picture it already had, here the one from
        // slot 3, although the layer then reports slot -1.
        CGsSurface* expected = c.slot == -1 ? m->GetSlotSurface(3) : m->GetSlotSurface(c.slot);
        EXPECT_EQ(l->GetSurface(), expected);
        EXPECT_EQ(l->GetBlitParam().flags, c.loadedFlags);
        EXPECT_EQ(l->GetDrawFlags(), c.drawFlags);
    }
}

// A record's position and rectangles anywhere in 32 bits come back held to
// +-2^24, and the screen draws them; the track words are kept as stored.
TEST_F(LayerStateTest, PlacesOfARecordAreHeldToARangeTheTreeComputesWith) {
    constexpr int32_t kLimit = 1 << 24;
    const struct {
        // The pairs sit on both sides of each limit: -kLimit - 1 is pulled in to -kLimit, while
        // -kLimit itself and -3 pass unchanged.
        int32_t stored, loaded;
    } cases[] = {{INT32_MIN, -kLimit}, {-kLimit - 1, -kLimit}, {-kLimit, -kLimit}, {-3, -3},
                 {kLimit, kLimit},     {kLimit + 1, kLimit},   {INT32_MAX, kLimit}};
    CSsBaseLayer* l = Shown(9, 3, "P16_8", 4, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SsLayerState s;
        s.Clear();
        l->SaveState(&s);
        s.At(SsLayerState::kX) = c.stored;
        s.At(SsLayerState::kY) = c.stored;
        for (int i = 0; i < 4; ++i) {
            // Words 0 and 1 are left and top and take the case's value. Right and bottom are
            // always INT32_MAX, so they must load as kLimit in every case.
            s.At(SsLayerState::kRect + 4 * i) = i < 2 ? c.stored : INT32_MAX;
            s.At(SsLayerState::kSourceRect + 4 * i) = i < 2 ? c.stored : INT32_MAX;
        }
        SsLayerTrack move;
        // An extreme value inside a track has to survive the load unchanged, unlike the position
        // words.
        move.At(104) = INT32_MIN;
        s.PutTrack(kSsTrackMove, move);
        ASSERT_EQ(l->LoadState(&s), 1);
        EXPECT_EQ(l->GetX(), c.loaded);
        EXPECT_EQ(l->GetY(), c.loaded);
        EXPECT_EQ(l->GetRect().left, c.loaded);
        EXPECT_EQ(l->GetRect().top, c.loaded);
        EXPECT_EQ(l->GetRect().right, kLimit);
        EXPECT_EQ(l->GetRect().bottom, kLimit);
        RECT source;
        l->GetSourceRect(&source);
        EXPECT_EQ(source.top, c.loaded);
        EXPECT_EQ(source.right, kLimit);
        EXPECT_EQ(l->Track(kSsTrackMove).At(104), INT32_MIN);
        SsFrameTick tick = OnTime();
        // Nothing is compared after these two calls; they run the update and drawing arithmetic on
        // the limited coordinates.
        m->GetScreenLayer()->UpdateTree(&tick);
        m->RenderFrame(1);
    }
}

TEST_F(LayerStateTest, ObjectWordsAreDerivedAgainOrTheirEffectEnds) {
    CSsBaseLayer* l = m->GetLayer(9);
    m->BindLayerSurface(9, 3, 0);
    SsLayerState base;
    l->SaveState(&base);
    base.At(SsLayerState::kRuleSlot) = 4;

    // The rule picture comes from the rule slot.
    SsLayerState rule = base;
    rule.At(SsLayerState::kBlitParam) = int32_t(kGsBlitRule);
    l->LoadState(&rule);
    EXPECT_EQ(l->GetBlitParam().secondSurface, m->GetSlotSurface(4));
    rule.At(SsLayerState::kRuleSlot) = 20;  // an empty slot: nothing is made for it
    l->LoadState(&rule);
    EXPECT_EQ(l->GetBlitParam().secondSurface, nullptr);
    EXPECT_EQ(m->GetSlotEntry(20), nullptr);

    // Textured spans need spans this layer has built: none yet.
    SsLayerState spans = base;
    // The lowest bit is set beside the effect's bit to show that only the effect's bit is dropped.
    spans.At(SsLayerState::kBlitParam) = int32_t(kGsBlitTexturedSpans | 1);
    l->LoadState(&spans);
    EXPECT_EQ(l->GetBlitParam().flags, 1);
    EXPECT_EQ(l->GetBlitParam().mapper, nullptr);

    // A cross-fade's second picture is the slot after the layer's own.
    SsLayerState fade = base;
    // The layer's own slot is 3, so the second picture has to be the one in slot 3 + 1 = 4.
    fade.At(SsLayerState::kBlitParam) = int32_t(kGsBlitCrossFade | 1);
    fade.At(SsLayerState::kTracks) = 1;       // active
    fade.At(SsLayerState::kTracks + 4) = 38;  // type
    l->LoadState(&fade);
    EXPECT_EQ(l->GetBlitParam().image, m->GetSlotSurface(4));
    EXPECT_EQ(l->Track(kSsTrackTransition).Active(), 1);

    // Without that slot, or for a map no one can rebuild, the effect ends.
    struct {
        int slot;
        uint32_t flags;
    } ended[] = {{-1, kGsBlitCrossFade},
                 {84, kGsBlitCrossFade},
                 {10, kGsBlitCrossFade},  // slot 11 is empty
                 {3, kGsBlitRefract},
                 {3, kGsBlitDisplace}};
    for (const auto& c : ended) {
        SCOPED_TRACE(testing::Message() << c.slot << " " << std::hex << c.flags);
        // Every case starts from the fade record that has just loaded with its transition active,
        // so only the changed slot or flags can be what ends it.
        SsLayerState s = fade;
        s.At(SsLayerState::kSurfaceSlot) = c.slot;
        s.At(SsLayerState::kBlitParam) = int32_t(c.flags | 1);
        l->LoadState(&s);
        // The effect's bit, its image and its transition track go together; a track left active
        // would go on stepping an effect with no picture.
        EXPECT_EQ(l->GetBlitParam().flags, 1);
        EXPECT_EQ(l->GetBlitParam().image, nullptr);
        EXPECT_EQ(l->Track(kSsTrackTransition).Active(), 0);
    }
}

}  // namespace

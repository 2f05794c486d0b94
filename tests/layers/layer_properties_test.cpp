// Layer properties set by code, surface binding, anchor placement, the copy
// of a layer and the move and size track makers.
#include <gtest/gtest.h>

#include <functional>

#include "layers/manager_fixture.h"

using namespace managertest;

namespace {

// Checks the layer manager's setters and reads the outcome back from the layers. SetUp fills slots
// 3, 4 and 5 with pictures of known size, and the tests bind those slots to layers by number. Most
// of the work is tables of cases: each case puts a layer in a known state, makes one call on the
// manager, then compares the return value and the layer's fields. GetLayer creates a layer that
// does not exist yet, while FindLayer only looks it up, so the tests use FindLayer to prove a
// layer absent.
class LayerPropertyTest : public LayerManagerTest {
protected:
    // The base SetUp has to run first because the loads below go through m. A failed ASSERT here
    // also keeps the test body from running, so no test works with an empty slot.
    void SetUp() override {
        LayerManagerTest::SetUp();
        ASSERT_EQ(m->LoadSlotSurface("P16_8", 3, 0), 1);
        ASSERT_EQ(m->LoadSlotSurface("P200_100_600_300", 4, 0), 1);
        ASSERT_EQ(m->LoadSlotSurface("P201_101_600_300", 5, 0), 1);
    }
};

// Each row runs before on a new layer, sets one property code, compares the answer with result and
// then runs check. Rows expecting R cover codes that hand the caller's fourth argument back; rows
// expecting 1 or 0 cover codes that answer with their own outcome.
TEST_F(LayerPropertyTest, EveryCodeSetsItsPropertyAndAnswersAsItsRowSays) {
    // Differs from 0 and 1, so a passed-through result cannot be mistaken for a code's own success
    // or failure.
    constexpr int R = 7;  // the caller's result
    // Carries the picture pointer from one row's before to its check. Both lambdas capture it by
    // reference, so it must outlive the loop over the cases.
    CGsSurface* pic = nullptr;
    struct Case {
        const char* name;
        int code, value, result;
        std::function<void(CSsBaseLayer*)> before;
        std::function<void(CSsBaseLayer*)> check;
    };
    auto none = [](CSsBaseLayer*) {};
    const RECT sourceRect{1, 1, 5, 5};
    const RECT smallRect{2, 3, 4, 5};
    const Case cases[] = {
        {"visible", 0, 1, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->IsVisible(), 1); }},
        {"state flags", 1, 0x400001, 1, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->GetStateFlags(), 0x400001u); }},
        {"draw flags", 2, 0x20, 1, none,
         [](CSsBaseLayer* l) {
             EXPECT_EQ(l->GetDrawFlags(), 0x20);
             // Setting the draw flags also reaches the blit parameters, unlike copying a layer,
             // which stores the flags without this step.
             EXPECT_EQ(l->GetBlitParam().flags, 0x20);
         }},
        {"surface", 3, 3, 1, none,
         [&](CSsBaseLayer* l) {
             EXPECT_EQ(l->GetSurfaceSlot(), 3);
             EXPECT_EQ(l->GetSurface(), m->GetSlotSurface(3));
             // Binding by code 3 resets the source to the whole 16 by 8 picture; code 41 further
             // down is the variant that leaves the source alone.
             RECT s;
             l->GetSourceRect(&s);
             EXPECT_TRUE(Same(s, RECT{0, 0, 16, 8}));
             EXPECT_TRUE(GsRectEmpty(l->GetRect()));  // the rectangle stays
         }},
        {"surface outside the slots keeps the picture", 3, 90, 1,
         [&](CSsBaseLayer* l) {
             // A real picture is bound first, so the row can show that the slot number changes to
             // 90 while the surface pointer stays the same.
             m->BindLayerSurface(100, 3, 0);
             pic = l->GetSurface();
         },
         [&](CSsBaseLayer* l) {
             EXPECT_EQ(l->GetSurfaceSlot(), 90);
             EXPECT_EQ(l->GetSurface(), pic);
         }},
        {"rule surface", 4, 93, 1, none,
         [](CSsBaseLayer* l) {
             EXPECT_EQ(l->GetRuleSlot(), 93);
             // The rule slot and the picture slot are separate bindings: setting one leaves the
             // other at -1, the value for no slot.
             EXPECT_EQ(l->GetSurfaceSlot(), -1);
         }},
        {"surface fit", 5, 3, 1, [&](CSsBaseLayer* l) { l->SetRect(&smallRect); },
         [](CSsBaseLayer* l) {
             // Code 5 also sizes the rectangle to the picture and keeps its corner: 2 + 16 = 18
             // and 3 + 8 = 11.
             EXPECT_TRUE(Same(l->GetRect(), RECT{2, 3, 18, 11}));
         }},
        {"surface fit outside the slots", 5, 85, 0, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->GetSurfaceSlot(), -1); }},
        {"refit without a slot", 6, 0, 0, none, none},
        {"rule vague", 7, 40, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->GetRuleVague(), 40); }},
        {"x", 8, 12, R, [](CSsBaseLayer* l) { l->SetPosition(1, 5); },
         [](CSsBaseLayer* l) {
             EXPECT_EQ(l->GetX(), 12);
             // The layer starts at (1, 5), so a code that wrote both coordinates or reset the
             // other one would show here.
             EXPECT_EQ(l->GetY(), 5);
         }},
        {"y", 9, 12, R, [](CSsBaseLayer* l) { l->SetPosition(1, 5); },
         [](CSsBaseLayer* l) {
             EXPECT_EQ(l->GetX(), 1);
             EXPECT_EQ(l->GetY(), 12);
         }},
        {"priority", 10, 33, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->GetPriority(), 33); }},
        {"nothing 12", 12, 5, R, none, none},
        {"nothing 13", 13, 5, R, none, none},
        {"add x", 14, -3, R, [](CSsBaseLayer* l) { l->SetPosition(10, 5); },
         [](CSsBaseLayer* l) { EXPECT_EQ(l->GetX(), 7); }},
        {"add y", 15, 4, R, [](CSsBaseLayer* l) { l->SetPosition(10, 5); },
         [](CSsBaseLayer* l) { EXPECT_EQ(l->GetY(), 9); }},
        {"attach to screen", 16, 0, R, [&](CSsBaseLayer* l) { l->SetParent(m->GetLayer(1020)); },
         [&](CSsBaseLayer* l) { EXPECT_EQ(l->GetParent(), m->GetScreenLayer()); }},
        {"fill colour", 17, 0x12345678, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->GetFillColour(), 0x345678u); }},
        {"start delay", 19, 9, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->GetStartDelay(), 9); }},
        {"blit flags", 21, 0x5, R, [](CSsBaseLayer* l) { l->SetDrawFlags(0x20); },
         [](CSsBaseLayer* l) { EXPECT_EQ(l->GetBlitParam().flags, 0x25); }},
        {"opacity", 22, 128, R, [](CSsBaseLayer* l) { l->SetDrawFlags(0x20); },
         [](CSsBaseLayer* l) {
             // Setting the opacity adds bit 0x100 to the flags already there: 0x20 | 0x100 =
             // 0x120.
             EXPECT_EQ(l->GetBlitParam().flags, 0x120);
             EXPECT_EQ(l->GetOpacity(), 128);
         }},
        {"nothing 23", 23, 5, R, none, none},
        {"opacity flag cleared", 24, 0, R,
         [&](CSsBaseLayer* l) {
             l->SetDrawFlags(0x20);
             m->SetLayerProperty(100, kSsPropOpacity, 128, 0);
         },
         [](CSsBaseLayer* l) {
             EXPECT_EQ(l->GetBlitParam().flags, 0x20);
             // Code 24 drops only the 0x100 bit. The opacity value stays stored, and the unrelated
             // 0x20 survives.
             EXPECT_EQ(l->GetOpacity(), 128);
         }},
        {"high level", 25, 200, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->Track(kSsTrackTransition).At(52), 200); }},
        {"low level", 26, 20, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->Track(kSsTrackTransition).At(56), 20); }},
        {"reset levels", 27, 0, R, [](CSsBaseLayer* l) { l->Track(kSsTrackTransition).At(56) = 9; },
         [](CSsBaseLayer* l) {
             // The defaults after a reset are 256 for the high level and 0 for the low one. The
             // low level was set to 9 beforehand because a new layer could already hold 0.
             EXPECT_EQ(l->Track(kSsTrackTransition).At(52), 256);
             EXPECT_EQ(l->Track(kSsTrackTransition).At(56), 0);
         }},
        {"stop all tracks", 28, 0, R,
         [](CSsBaseLayer* l) {
             l->Track(kSsTrackMove).Active() = 1;
             l->Track(kSsTrackAction).Active() = 1;
         },
         [](CSsBaseLayer* l) {
             for (int t = 0; t < kSsTrackCount; ++t) EXPECT_EQ(l->Track(t).Active(), 0);
         }},
        {"reset effects", 29, 0, R,
         [](CSsBaseLayer* l) {
             l->SetStateFlags(3);
             l->SetBlitFlags(0x101);
         },
         [](CSsBaseLayer* l) {
             EXPECT_EQ(l->GetStateFlags(), 0u);
             // The whole flag word goes to zero, bit 0x1 included, whereas code 24 takes out the
             // opacity bit alone.
             EXPECT_EQ(l->GetBlitParam().flags, 0);
         }},
        {"effect parameter", 30, 77, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->GetBlitParam().progress, 77); }},
        {"stop one track", 31, 1, R,
         [](CSsBaseLayer* l) {
             l->Track(kSsTrackMove).Active() = 1;
             l->Track(kSsTrackCrop).Active() = 1;
         },
         [](CSsBaseLayer* l) {
             // The value names the track to stop. The crop track was started as well to prove that
             // its neighbours keep running.
             EXPECT_EQ(l->Track(kSsTrackMove).Active(), 0);
             EXPECT_EQ(l->Track(kSsTrackCrop).Active(), 1);
         }},
        {"stop all by -2", 31, -2, R, [](CSsBaseLayer* l) { l->Track(kSsTrackCrop).Active() = 1; },
         [](CSsBaseLayer* l) { EXPECT_EQ(l->Track(kSsTrackCrop).Active(), 0); }},
        {"stop a track outside -2..9", 31, 10, R,
         [](CSsBaseLayer* l) {
             l->Track(kSsTrackCrop).Active() = 1;
             l->SetStartDelay(4);
         },
         [](CSsBaseLayer* l) {
             EXPECT_EQ(l->Track(kSsTrackCrop).Active(), 1);
             // An unknown track number must be a complete no-op, so the start delay is checked
             // along with the running track.
             EXPECT_EQ(l->GetStartDelay(), 4);
         }},
        {"transition delay", 32, 6, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->Track(0).Delay(), 6); }},
        {"show delay", 33, 1000, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->GetShowDelay(), 60); }},
        {"move delay", 34, 6, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->Track(1).Delay(), 6); }},
        {"resize delay", 35, 6, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->Track(2).Delay(), 6); }},
        {"scroll delay", 36, 6, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->Track(3).Delay(), 6); }},
        {"crop delay", 37, 6, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->Track(4).Delay(), 6); }},
        {"wash colour a", 38, 0x112233, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->GetWashColourA(), 0x112233u); }},
        {"wash colour b", 39, 0x445566, R, none, [](CSsBaseLayer* l) { EXPECT_EQ(l->GetWashColourB(), 0x445566u); }},
        {"wash alpha", 40, -90, R, none,
         [](CSsBaseLayer* l) {
             EXPECT_EQ(l->GetWashAlpha(), -90);
             // The magnitude of the alpha becomes the top byte: 90 is 0x5A. The lower 24 bits are
             // zero because this new layer has no wash colour set.
             EXPECT_EQ(l->WashColour(), 0x5A000000u);
         }},
        {"surface keeping the source", 41, 3, 1, [&](CSsBaseLayer* l) { l->SetSourceRect(&sourceRect, 0); },
         [&](CSsBaseLayer* l) {
             EXPECT_EQ(l->GetSurface(), m->GetSlotSurface(3));
             RECT s;
             l->GetSourceRect(&s);
             EXPECT_TRUE(Same(s, sourceRect));
         }},
        {"redraw", 42, 0, R,
         [&](CSsBaseLayer* l) {
             l->SetVisible(1);
             // A frame is rendered between showing the layer and setting the code, to give marks
             // left by the showing a chance to be used up before the check. That check accepts
             // either the redraw mark or any change flag.
             m->RenderFrame(0);
         },
         [](CSsBaseLayer* l) { EXPECT_NE(l->RedrawPending() | int(l->ChangeFlags()), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting and re-creating layer 100 gives every row default values, so rows do not depend
        // on their order.
        m->DeleteLayer(100);
        CSsBaseLayer* l = m->GetLayer(100);
        c.before(l);
        EXPECT_EQ(m->SetLayerProperty(100, c.code, c.value, R), c.result);
        c.check(l);
    }

    // Codes outside 0..42 and layers outside 0..1455 are refused, and no
    // layer is made for them.
    for (int code : {-1, 43, 1000}) EXPECT_EQ(m->SetLayerProperty(101, code, 1, R), 0) << code;
    // This has to be FindLayer: GetLayer would create the layer and hide the very thing being
    // tested.
    EXPECT_EQ(m->FindLayer(101), nullptr);
    for (int layer : {-1, 1456}) EXPECT_EQ(m->SetLayerProperty(layer, kSsPropX, 1, R), 0) << layer;
}

TEST_F(LayerPropertyTest, DeleteAndCopyActOnTheirLayers) {
    m->GetLayer(100);
    EXPECT_EQ(m->SetLayerProperty(100, kSsPropDelete, 0, 5), 5);
    EXPECT_EQ(m->FindLayer(100), nullptr);

    CSsBaseLayer* from = m->GetLayer(10);
    m->BindLayerSurface(10, 3, 0);
    const RECT source{2, 1, 10, 5};
    from->SetSourceRect(&source, 1);
    // This rectangle is 16 by 8 while the source is 8 by 4, so the copy's rectangle reveals which
    // size it took: 4 + 8 = 12 and 6 + 4 = 10.
    const RECT rect{4, 6, 20, 14};
    from->SetRect(&rect);
    from->SetPosition(30, 40);
    from->SetDrawFlags(0x20);
    from->SetRuleSlot(7);
    from->SetRuleVague(12);
    from->SetFillColour(0xABCDEF);
    from->SetPriority(50);
    from->SetVisible(1);

    // Layer 11 does not exist yet; the copy creates it. The layer number in the call is the target
    // and the value is the one copied from.
    EXPECT_EQ(m->SetLayerProperty(11, kSsPropCopyFrom, 10, 9), 9);
    CSsBaseLayer* to = m->FindLayer(11);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(to->GetSurfaceSlot(), 3);
    EXPECT_EQ(to->GetSurface(), m->GetSlotSurface(3));
    RECT s;
    to->GetSourceRect(&s);
    EXPECT_TRUE(Same(s, source));
    EXPECT_TRUE(Same(to->GetRect(), RECT{4, 6, 12, 10}));  // the source's size from the copied corner
    EXPECT_EQ(to->GetX(), 30);
    EXPECT_EQ(to->GetY(), 40);
    EXPECT_EQ(to->GetDrawFlags(), 0x20);
    EXPECT_EQ(to->GetBlitParam().flags, 0);  // stored, not applied
    EXPECT_EQ(to->GetRuleSlot(), 7);
    EXPECT_EQ(to->GetRuleVague(), 12);
    EXPECT_EQ(to->GetFillColour(), 0xABCDEFu);
    // Priority and visibility are not copied. The source has 50 and 1, so the zeros here are the
    // new layer's own.
    EXPECT_EQ(to->GetPriority(), 0);
    EXPECT_EQ(to->IsVisible(), 0);

    EXPECT_EQ(m->CopyLayer(10, 1456), 0);
    EXPECT_EQ(m->CopyLayer(-1, 11), 0);
}

// Codes 3 and 41 accept a slot number outside the table and keep the old picture, but a refit then
// answers 0, not the caller's 7, because the current slot number no longer leads to a picture.
TEST_F(LayerPropertyTest, AnOutOfRangeSurfaceSlotLeavesNothingToRefit) {
    ASSERT_EQ(m->SetLayerProperty(12, kSsPropSurface, 3, 0), 1);
    ASSERT_EQ(m->SetLayerProperty(12, kSsPropSurface, 90, 0), 1);
    EXPECT_EQ(m->FindLayer(12)->GetSurface(), m->GetSlotSurface(3));
    EXPECT_EQ(m->SetLayerProperty(12, kSsPropRefit, 0, 7), 0);
    EXPECT_EQ(m->SetLayerProperty(12, kSsPropSurfaceKeepSource, 90, 7), 1);
    EXPECT_EQ(m->FindLayer(12)->GetSurface(), m->GetSlotSurface(3));
}

TEST_F(LayerPropertyTest, LevelsChooseTheEndsOfATransitionUntilReset) {
    CSsBaseLayer* l = Shown(13, 3, "P16_8");
    // The fifth argument of 1 runs the transition to its end inside the call, so the opacity read
    // next is the final one and no frames need to be stepped.
    auto endOpacity = [&] {
        m->StartLayerTransition(13, 6, 100, 0x1000000, 1, nullptr);
        return l->GetOpacity();
    };
    m->SetLayerProperty(13, kSsPropResetLevels, 0, 0);
    EXPECT_EQ(endOpacity(), 256);
    // Resetting the effects also discards the levels chosen above, so the identical start now ends
    // at 0 where it ended at 256 before.
    m->SetLayerProperty(13, kSsPropResetEffects, 0, 0);
    EXPECT_EQ(endOpacity(), 0);
}

// The low flags shift x by eighths of the 1280 screen: 0x1 gives 600 - 320 = 280, 0x8 gives 600 -
// 160 = 440. The high flags put the picture outside an edge or half across it: for a width of 200,
// -200 or -100 at the left, 1280 or 1180 at the right. Where flags of one axis compete, one wins
// outright: 0x2000000 beats 0x1000000, which beats 0x20000000. The two axes are independent, as
// the last row shows.
TEST_F(LayerPropertyTest, AnchorsPlaceThePictureByItsPointAndTheFlags) {
    struct {
        int slot;
        uint32_t flags;
        int x, y;
    } cases[] = {
        {4, 0, 600, 300},
        {4, 0x1 | 0x2, 280, 300},  // only the first shift counts
        {4, 0x4, 120, 300},
        {4, 0x8, 440, 300},
        {4, 0x2, 920, 300},
        {4, 0x10, 760, 300},
        {4, 0x20, 1080, 300},
        {4, 0x8 | 0x20, 440, 300},
        {4, 0x10000000, -200, 300},
        {4, 0x20000000, 1280, 300},
        {4, 0x20000000 | 0x1000000, -100, 300},
        {4, 0x2000000 | 0x1000000 | 0x10000000, 1180, 300},
        {4, 0x40000000, 600, -100},
        {4, 0x80000000 | 0x40000000, 600, 720},
        {4, 0x4000000 | 0x80000000, 600, -50},
        {4, 0x8000000 | 0x4000000, 600, 670},
        {5, 0x1000000 | 0x4000000, -100, -50},  // divisions toward zero
        {5, 0x2000000 | 0x8000000, 1180, 670},
        {4, 0x1 | 0x40000000, 280, -100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slot << " " << std::hex << c.flags);
        ASSERT_EQ(m->BindLayerSurface(20, c.slot, 0), 1);
        // Starts at a point no case expects, so a call that leaves it unwritten fails the
        // comparison.
        POINT p{-1, -1};
        EXPECT_EQ(m->GetAnchorPosition(20, c.flags, &p), 1);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        // The layer is moved away first; otherwise the property path could pass on a position left
        // by the previous case.
        m->SetLayerPosition(20, 0, 0);
        // The property value is an int, so flags with the top bit set travel as a negative number
        // with the same bits.
        EXPECT_EQ(m->SetLayerProperty(20, kSsPropAnchor, int(c.flags), 4), 4);
        EXPECT_EQ(m->FindLayer(20)->GetX(), c.x);
        EXPECT_EQ(m->FindLayer(20)->GetY(), c.y);
    }
    POINT p;
    EXPECT_EQ(m->PlaceLayerByAnchor(21, 0), 0);  // no slot
    // Having a slot number is not enough: slot 90 holds no picture, so there is no point to place
    // it by.
    m->BindLayerSurface(21, 90, 0);
    EXPECT_EQ(m->GetAnchorPosition(21, 0, &p), 0);
}

TEST_F(LayerPropertyTest, SettersOfSizeAndRectangles) {
    CSsBaseLayer* l = m->GetLayer(30);
    const RECT r{5, 6, 7, 8};
    EXPECT_EQ(m->SetLayerRect(&r, 30, 0), 1);
    EXPECT_TRUE(Same(l->GetRect(), r));
    // The corner stays and only the far edges move: 5 + 40 = 45 and 6 + 20 = 26.
    EXPECT_EQ(m->SetLayerSize(30, 40, 20), 1);
    EXPECT_TRUE(Same(l->GetRect(), RECT{5, 6, 45, 26}));
    const RECT source{1, 2, 3, 4};
    EXPECT_EQ(m->SetLayerRect(&source, 30, 1), 1);
    RECT s;
    l->GetSourceRect(&s);
    EXPECT_TRUE(Same(s, source));

    // Resizing keeps the edge or the centre the flags name.
    struct {
        // Going from 40 by 30 to 10 by 10 frees 30 and 20 pixels. Flag 0x2 keeps the right edge by
        // adding 30 to x and 0x4 keeps the centre by adding 15; 0x20 and 0x40 do the same for y
        // with 20 and 10. The position takes the shift, and the rectangle still starts at its own
        // corner.
        int flags, x, y;
    } anchored[] = {{0, 100, 50},    {0x2, 130, 50},  {0x4, 115, 50},
                    {0x20, 100, 70}, {0x40, 100, 60}, {0x4 | 0x40, 115, 60}};
    for (const auto& c : anchored) {
        SCOPED_TRACE(c.flags);
        const RECT big{0, 0, 40, 30};
        l->SetRect(&big);
        l->SetPosition(100, 50);
        EXPECT_EQ(m->ResizeLayerAnchored(30, 10, 10, c.flags), 1);
        EXPECT_EQ(l->GetX(), c.x);
        EXPECT_EQ(l->GetY(), c.y);
        EXPECT_TRUE(Same(l->GetRect(), RECT{0, 0, 10, 10}));
    }
    struct {
        // For the source, the rectangle itself moves, since there is no position to shift. Cutting
        // 40 by 40 down to 4 by 2 gives a left edge of 50 - 4 = 46 with 0x2, or 10 + 36 / 2 = 28
        // with 0x4.
        int flags;
        RECT out;
    } sourced[] = {{0, {10, 20, 14, 22}},
                   {0x2, {46, 20, 50, 22}},
                   {0x4, {28, 20, 32, 22}},
                   {0x20, {10, 58, 14, 60}},
                   {0x40, {10, 39, 14, 41}}};
    for (const auto& c : sourced) {
        SCOPED_TRACE(c.flags);
        const RECT wide{10, 20, 50, 60};
        l->SetSourceRect(&wide, 0);
        EXPECT_EQ(m->ResizeLayerSourceAnchored(30, 4, 2, c.flags), 1);
        l->GetSourceRect(&s);
        EXPECT_TRUE(Same(s, c.out));
    }
    // Layer numbers just past either end of the valid range, or well below it, are refused with 0
    // by both functions.
    EXPECT_EQ(m->ResizeLayerAnchored(-5, 1, 1, 0), 0);
    EXPECT_EQ(m->ResizeLayerSourceAnchored(1456, 1, 1, 0), 0);
}

TEST_F(LayerPropertyTest, TrackMakersEndAtTheTargetAfterTheDuration) {
    struct {
        int ms, from, to;
        // Distance in 16.16 fixed point divided by whole frames at 60 per second: 100 << 16 is
        // 6553600, and over 60 frames that is 109226, the fraction dropped.
        int32_t velocity;
    } cases[] = {
        {5, 0, 10, 10 << 16},     // a duration under 20 ms counts as 20: one frame
        {1000, 0, 100, 109226},   // 60 frames
        {1000, 100, 0, -109226},  // toward zero
        {500, -20, -20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        SsLayerTrack move, size;
        // Plants a stale value, so the later zero check proves that the maker clears the block
        // before filling it.
        move.words[40] = 99;
        // The argument orders differ: the move maker takes the target, the track, the start and
        // then the duration, while the size maker takes the duration, the track, the start and
        // then the target. Swapping them still compiles. The second coordinate is one more at both
        // ends, so both axes get the same velocity.
        EXPECT_EQ(m->MakeMoveTrack(c.to, c.to + 1, &move, c.from, c.from + 1, c.ms), 1);
        EXPECT_EQ(m->MakeSizeTrack(c.ms, &size, c.from, c.from + 1, c.to, c.to + 1), 1);
        for (SsLayerTrack* t : {&move, &size}) {
            // Sixty steps of 109226 add up to 6553560, 40 short of the target, so summing
            // velocities alone would not land exactly; the target is stored beside this flag.
            EXPECT_EQ(uint32_t(t->Flags()), kSsTrackEndAtTarget);
            // The shift is done unsigned because the target can be negative, as in the -20 case,
            // and shifting a negative signed value left is not portable.
            EXPECT_EQ(t->At(104), int32_t(uint32_t(c.to) << 16));
            EXPECT_EQ(t->At(108), int32_t(uint32_t(c.to + 1) << 16));
            EXPECT_EQ(t->At(120), c.velocity);
            EXPECT_EQ(t->At(124), c.velocity);
            // Making a track only fills the block; it is not yet marked as running.
            EXPECT_EQ(t->Active(), 0);
            EXPECT_EQ(t->words[40], 0);  // the rest of the block is cleared
        }
    }
}

}  // namespace

// The host's animation slots: finding and reusing slots by name, and the
// frames a running slot draws into its target surface, turning at both ends
// and stopping at the end of a cycle when asked; while skipping, slots at
// rest stay where they are.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "layer_game.h"

namespace {

constexpr uint32_t kFrameColour[4] = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000};

class AnimSlots : public layergame::LayerGame {
protected:
    CSsScript& host = m.host;

    // Slot `index` runs a strip of four 10x10 frames in surface slot 60 into
    // surface slot 61 at (5, 5), shown by layer 30.
    SsAnimSlot& Running(int index, int sourceSlot = 60, int targetSlot = 61) {
        CGsSurface* strip = layers->GetSlotSurface(sourceSlot);
        EXPECT_EQ(strip->Create(10, 40, 32), 1);
        for (int f = 0; f < 4; ++f) strip->Fill(0, f * 10, 10, 10, kFrameColour[f]);
        EXPECT_EQ(layers->GetSlotSurface(targetSlot)->Create(20, 20, 32), 1);
        layers->SetLayerProperty(30, 5, targetSlot, 1);  // fitted to the target slot
        layers->SetLayerProperty(30, 0, 1, 1);
        SsAnimSlot& s = host.animSlots[index];
        std::strcpy(s.name, "strip");
        s.active = 1;
        s.state = 1;
        s.layer = 30;
        s.sourceSlot = sourceSlot;
        s.targetSlot = targetSlot;
        s.lastFrame = 3;
        s.step = 1;
        s.flags = kSsAnimNoDoubleBlink;
        s.period = 2;
        s.countdown = 1;
        s.frameWidth = 10;
        s.frameHeight = 10;
        s.x = 5;
        s.y = 5;
        return s;
    }
    int Drawn(int targetSlot = 61) {
        const uint32_t c = layers->GetSlotSurface(targetSlot)->GetPixel(5, 5, 1);
        for (int f = 0; f < 4; ++f)
            if (c == kFrameColour[f]) return f;
        return -1;
    }
};

TEST_F(AnimSlots, NamesAreFoundByAnyPartInAnyCaseAndFreeSlotsTakenInOrder) {
    std::strcpy(host.animSlots[4].name, "EyeBlink01");
    EXPECT_EQ(host.FindAnimSlot("blink"), &host.animSlots[4]);
    EXPECT_EQ(host.FindAnimSlot("EYEBLINK01"), &host.animSlots[4]);
    EXPECT_EQ(host.FindAnimSlot(""), nullptr);
    EXPECT_EQ(host.FindAnimSlot("mouth"), nullptr);
    EXPECT_EQ(host.FreeAnimSlot(), &host.animSlots[0]);

    // Every slot named: the highest one at rest, else slot 15.
    for (int i = 0; i < kSsAnimSlots; ++i) {
        std::snprintf(host.animSlots[i].name, sizeof host.animSlots[i].name, "slot%d", i);
        host.animSlots[i].state = 1;
    }
    host.animSlots[100].state = 0;
    host.animSlots[7].state = 0;
    EXPECT_EQ(host.FreeAnimSlot(), &host.animSlots[100]);
    host.animSlots[100].state = 1;
    host.animSlots[7].state = 1;
    EXPECT_EQ(host.SetAnimSlot("a name longer than fifteen", 0, 0), 1);
    EXPECT_STREQ(host.animSlots[15].name, "a name longer t");
    EXPECT_EQ(host.animSlots[15].period, 3);
    EXPECT_EQ(host.animSlots[15].active, 1);
}

TEST_F(AnimSlots, ANamedSlotKeepsItsPlaceAndStartsAfterAPauseOnlyAtRest) {
    SsAnimSlot& s = Running(3);
    s.frame = 2;
    s.countdown = 7;
    host.SetAnimSlot("STRIP", 0x1, 4);
    EXPECT_EQ(s.period, 4);
    EXPECT_EQ(s.countdown, 7);  // mid-cycle: unchanged
    s.frame = 0;
    host.SetAnimSlot("strip", 0x1, -2);
    EXPECT_EQ(s.period, 3);
    EXPECT_GE(s.countdown, 32);
    EXPECT_LT(s.countdown, 160);
    EXPECT_EQ(host.animSlots[0].name[0], 0);
}

TEST_F(AnimSlots, FramesGoToTheLastAndBackThenRestAndStopWhenAsked) {
    SsAnimSlot& s = Running(0);
    std::vector<int> drawn;
    for (int i = 0; i < 14; ++i) {
        host.UpdateAnimSlots();
        drawn.push_back(Drawn());
    }
    // Two frames per picture, two more at the last; back at frame 0 it rests.
    EXPECT_EQ(drawn, (std::vector<int>{1, 1, 2, 2, 3, 3, 3, 3, 2, 2, 1, 1, 0, 0}));
    EXPECT_EQ(s.step, 1);
    EXPECT_GE(s.countdown, 128 - 1);
    EXPECT_EQ(s.active, 1);

    // Asked to stop: it ends its cycle and stays at frame 0.
    s.countdown = 1;
    host.StopAnimSlot("strip");
    for (int i = 0; i < 20; ++i) host.UpdateAnimSlots();
    EXPECT_EQ(s.active, 0);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(Drawn(), 0);
}

TEST_F(AnimSlots, AHiddenLayerOrOneInTransitionHoldsTheSlot) {
    SsAnimSlot& s = Running(0);
    layers->SetLayerProperty(30, 0, 0, 1);
    host.UpdateAnimSlots();
    EXPECT_EQ(s.frame, 0);
    layers->StartLayerTransition(30, 6, 1000, 0, 0, nullptr);
    host.UpdateAnimSlots();
    EXPECT_EQ(s.frame, 0);
    layers->FinishAllEffects();
    host.UpdateAnimSlots();
    EXPECT_EQ(s.frame, 1);
}

TEST_F(AnimSlots, WhileSkippingSlotsAtRestArePassedOverAndOthersStillStep) {
    SsAnimSlot& resting = Running(0);
    SsAnimSlot& moving = Running(1, 62, 63);
    moving.frame = 2;
    host.skipBits = kSsSkipMode;
    host.UpdateAnimSlots();
    EXPECT_EQ(resting.frame, 0);
    EXPECT_EQ(moving.frame, 3);
    EXPECT_EQ(Drawn(63), 3);
}

}  // namespace

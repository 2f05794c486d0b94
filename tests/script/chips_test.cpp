// The chip manager of a context: creation and its limits, the layers in
// creation order, the hover pass (priorities, hit shapes, the hover sound,
// links, disabling, animation periods, the animated overlay), keyboard
// steps, picking and cancelling, and the numbers a script may pass that name
// no chip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gsfake/fake.h"
#include "layer_game.h"
#include "message/chips.h"
#include "sound/script_sound.h"
#include "sound/sound.h"

namespace {

using layergame::Game;

// Slot of the opaque plate; the slot after it, 11, holds the fully transparent picture used for
// the per-pixel hit test.
constexpr int kSlot = 10;
// Layers are handed out upward from here, and 1455 is the last one a chip may get, which leaves
// room for 1455 - 1100 + 1 = 356 layers.
constexpr int kFirst = 1100;

// A game with an opaque plate picture in slot 10 and a manager whose chips
// take layers from 1100 on.
struct ChipScreen : Game {
    // The Game base is built before the members, so m.host exists when chips takes its address.
    // The pictures are loaded before Reset names slot 10 as the chips' default.
    ChipScreen() : chips(&m.host) {
        Pattern("PLATE", 400, 400, 3);
        Solid("CLEAR", 400, 400, 0x00000000);
        EXPECT_EQ(layers->LoadSlotSurface("PLATE", kSlot, 0), 1);
        EXPECT_EQ(layers->LoadSlotSurface("CLEAR", kSlot + 1, 0), 1);
        chips.Reset(kFirst, kSlot);
        Settings().MotionEffect = 1;
    }
    // The settings belong to the one shared config manager, so a value left behind would reach the
    // tests that run later.
    ~ChipScreen() { Settings().MotionEffect = savedMotion; }
    static SsSettings& Settings() { return CSsConfigManager::GetInstance()->GetSettings(); }
    // A chip of w x h at (x, y), normal look from (0, 0), hover look from (0, 200).
    void Add(int n, int x, int y, int w = 100, int h = 100, int flags = 1) {
        // A failed ASSERT only returns from Add; the test that called it goes on.
        ASSERT_EQ(chips.CreateChip(n, flags, ("L" + std::to_string(n)).c_str()), 1);
        // Both looks have the same size and differ in the source top, 0 or 200, so Source(n).top
        // tells whether a chip is drawn as hovered.
        ASSERT_EQ(chips.SetChipRects(n, x, y, w, h, 0, 0, 0, 200), 1);
    }
    // Reads what the main layer draws now. The layer must exist, so call this only after ShowChips
    // or another call that creates it.
    RECT Source(int n) {
        RECT r{};
        chips.Chip(n)->Layer(0)->GetSourceRect(&r);
        return r;
    }
    // Member initialisers run before the constructor's body, so this keeps the value from before
    // it is set to 1.
    int savedMotion = Settings().MotionEffect;
    CSsChipManager chips;
};

// The array grows to the highest number plus one, so chip 5 alone gives a count of 6, and 1455 is
// the last number accepted. 0x7FFFFFFF has to be refused before one is added, since the sum does
// not fit an int.
TEST(Chips, CreationGrowsTheArrayAndRefusesNumbersOutsideTheLimit) {
    struct Case {
        int n;
        int result;
        int count;
    } cases[] = {
        {5, 1, 6}, {0, 1, 1}, {1455, 1, 1456}, {-1, 0, 0}, {1456, 0, 0}, {0x7FFFFFFF, 0, 0}, {-0x7FFFFFFF, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        CSsChipManager chips;
        EXPECT_EQ(chips.CreateChip(c.n, 1, "x"), c.result);
        EXPECT_EQ(chips.ChipCount(), c.count);
        // Growing leaves the other entries null, so a number below ChipCount need not name a chip.
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(chips.Chip(i) != nullptr, i == c.n) << i;
    }
}

// CreateChip takes no layer number. The main layer comes with the first call that needs it, so the
// order of those calls counts, not the order of the chips.
TEST(Chips, LayersAreNumberedInCreationOrderAndStopAfterTheLast) {
    ChipScreen s;
    s.Add(0, 0, 0);
    s.Add(1, 0, 0);
    // Chip 1 needs its main layer first, then chip 0's.
    EXPECT_EQ(s.chips.SetChipLayerProperty(1, 0, kSsPropPriority + 1, 7), 1);
    EXPECT_EQ(s.chips.SetChipLayerProperty(0, 0, kSsPropPriority + 1, 8), 1);
    int layer = -1;
    EXPECT_EQ(s.chips.GetChipLayerIndex(1, &layer), 1);
    EXPECT_EQ(layer, kFirst);
    EXPECT_EQ(s.chips.GetChipLayerIndex(0, &layer), 1);
    EXPECT_EQ(layer, kFirst + 1);
    EXPECT_EQ(s.layers->GetLayer(kFirst)->GetPriority(), 7);

    // A reset starts the count again; past layer 1455 no layer is made.
    s.chips.Reset(1455, kSlot);
    // Reset also removed the layers of the old chips.
    EXPECT_EQ(s.layers->FindLayer(kFirst), nullptr);
    s.Add(0, 0, 0);
    // The extra layer takes 1455, the last number, which leaves none for slot 2 or for the chip's
    // main layer.
    EXPECT_EQ(s.chips.SetChipExtraLayer(0, 1, 0, 0, 10, 10, 0, 0, 5, 0), 1);
    EXPECT_EQ(s.chips.SetChipExtraLayer(0, 2, 0, 0, 10, 10, 0, 0, 5, 0), 0);
    EXPECT_EQ(s.chips.GetChipLayerIndex(0, &layer), 0);
    // Showing still succeeds with a chip that could not get its main layer; that chip is just left
    // out of the hover pass.
    EXPECT_EQ(s.chips.ShowChips(0, 0, 1), 1);
    EXPECT_EQ(s.chips.UpdateHover(5, 5), -1);  // no main layer: not in the order
}

TEST(Chips, TheLowerPriorityValueTakesAnOverlapAndTheOtherLeavesItsHover) {
    ChipScreen s;
    s.Add(0, 100, 100);
    s.Add(1, 150, 100);
    s.chips.SetChipLayerProperty(0, 0, kSsPropPriority + 1, 5);
    s.chips.SetChipLayerProperty(1, 0, kSsPropPriority + 1, 3);
    s.chips.ShowChips(0, 0, 1);
    // Chip 0 spans x 100 to 200 and chip 1 spans 150 to 250. So 110 lies in chip 0 alone, and 180
    // in both, where priority 3 wins over 5.
    EXPECT_EQ(s.chips.UpdateHover(110, 150), 0);
    EXPECT_EQ(s.Source(0).top, 200);  // the hover look
    EXPECT_EQ(s.chips.UpdateHover(180, 150), 1);
    EXPECT_EQ(s.chips.Chip(0)->hovered, 0);
    EXPECT_EQ(s.Source(0).top, 0);
    EXPECT_EQ(s.Source(1).top, 200);
    EXPECT_EQ(s.chips.UpdateHover(600, 600), -1);
    EXPECT_EQ(s.Source(1).top, 0);
}

// Shape 0 is the rectangle with its far edges included, so 100 hits and 101 misses. Shape -1 cuts
// a quarter off the top and bottom, -2 off the left and right, -3 off all four sides: of 100
// pixels, 25 to 75 remain. Shape 1 tests the picture's pixels within the rectangle.
TEST(Chips, HitShapes) {
    struct Case {
        int shape;
        int dx, dy;  // from the chip's top-left corner (100 x 100)
        int hit;
    } cases[] = {
        {0, 0, 0, 1},    {0, 100, 100, 1}, {0, 101, 50, 0}, {-1, 50, 10, 0}, {-1, 50, 25, 1},
        {-1, 0, 75, 1},  {-1, 50, 76, 0},  {-2, 10, 50, 0}, {-2, 25, 50, 1}, {-3, 25, 10, 0},
        {-3, 10, 25, 0}, {-3, 25, 25, 1},  {1, 50, 50, 1},  {1, 101, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " at " << c.dx << "," << c.dy);
        ChipScreen s;
        s.Add(0, 100, 100);
        // Command 3 sets the hit shape.
        EXPECT_EQ(s.chips.ChipCommand(0, 3, c.shape), 1);
        s.chips.ShowChips(0, 0, 1);
        EXPECT_EQ(s.chips.UpdateHover(100 + c.dx, 100 + c.dy), c.hit ? 0 : -1);
    }
    // The per-pixel test misses where the picture is clear.
    ChipScreen s;
    s.Add(0, 100, 100);
    s.chips.ChipCommand(0, 3, 1);
    // Command 8 moves the chip to the transparent picture in slot 11. The point tested is the
    // middle of the chip, so the rectangle alone would hit.
    s.chips.ChipCommand(0, 8, kSlot + 1);
    s.chips.ShowChips(0, 0, 1);
    EXPECT_EQ(s.chips.UpdateHover(150, 150), -1);
}

TEST(Chips, TheHoverSoundPlaysOnceOnEnteringAndNotWhileSkipping) {
    gsfake::Fake fake;
    ChipScreen s;
    s.Add(0, 100, 100);
    s.Add(1, 300, 100);
    // Number -1 sets the default, which chip 0 uses as it has no sound of its own. The different
    // channels, 4 and 6, show which of the two was started.
    s.chips.SetChipHoverSound(-1, "SSE004", 4);
    s.chips.SetChipHoverSound(1, "SSE009", 6);
    s.chips.ShowChips(0, 0, 1);
    CSsScriptSoundCtrl* sound = s.m.host.GetSoundCtrl();
    // A started sound leaves its name on the channel. That is why clear runs between the steps: an
    // empty name then means nothing was started since.
    auto name = [&](int channel) { return std::string(sound->FindChannel(channel, SS_SOUND_SE)->name); };
    auto clear = [&]() {
        sound->ClearChannel(SS_SOUND_SE, 4);
        sound->ClearChannel(SS_SOUND_SE, 6);
    };
    s.chips.UpdateHover(150, 150);
    EXPECT_EQ(name(4), "SSE004");  // the default sound
    clear();
    s.chips.UpdateHover(151, 150);
    EXPECT_EQ(name(4), "");  // still on the same chip
    s.chips.UpdateHover(350, 150);
    EXPECT_EQ(name(6), "SSE009");  // the chip's own
    // The chip's own sound replaces the default; they do not play together.
    EXPECT_EQ(name(4), "");
    clear();
    s.chips.UpdateHover(600, 600);
    EXPECT_EQ(name(4), "");  // leaving to empty space
    // The pointer has just left to empty space, so the next move is a real entry that would play
    // the default sound if the game were not skipping.
    s.m.host.skipBits = 1;
    s.chips.UpdateHover(150, 150);
    EXPECT_EQ(name(4), "");
}

TEST(Chips, AShowAndAHideOfOneLinkedChipInOneFrameShowIt) {
    // Chips 0 and 1 show chip 2 while hovered (link flag 8: at once); the
    // pointer goes from 0 to 1 in one frame, in either priority order.
    for (int firstPriority : {1, 9}) {
        SCOPED_TRACE(firstPriority);
        ChipScreen s;
        s.Add(0, 100, 100);
        s.Add(1, 300, 100);
        s.Add(2, 500, 100, 100, 100, 0x10000001);  // hidden
        s.chips.SetChipLink(0, 2, 8, 0);
        s.chips.SetChipLink(1, 2, 8, 0);
        s.chips.SetChipLayerProperty(0, 0, kSsPropPriority + 1, firstPriority);
        s.chips.SetChipLayerProperty(1, 0, kSsPropPriority + 1, 5);
        s.chips.ShowChips(0, 0, 1);
        CSsBaseLayer* linked = s.chips.Chip(2)->NeedLayer(0);
        EXPECT_FALSE(linked->IsVisible());
        s.chips.UpdateHover(150, 150);
        EXPECT_TRUE(linked->IsVisible());
        s.chips.UpdateHover(350, 150);
        EXPECT_TRUE(linked->IsVisible());
        // Beyond chip 2 as well, which ends at x 600, so no chip is left that could keep it shown.
        s.chips.UpdateHover(700, 150);
        EXPECT_FALSE(linked->IsVisible());
    }
}

// Command 0 with value 0 disables the chip and undoes its hover at once, without waiting for the
// next hover pass. Otherwise the overlay would stay up, as the pass no longer considers that chip.
TEST(Chips, ADisabledHoveredChipDropsItsOverlayAndIsNotHoveredAgain) {
    ChipScreen s;
    s.Add(0, 100, 100);
    ASSERT_EQ(s.chips.SetChipExtraLayer(0, 2, 100, 100, 100, 100, 0, 200, 1, 0), 1);
    s.chips.SetChipExtraFade(0, 2, 256, 256, 300);  // equal levels: shown and hidden at once
    s.chips.ShowChips(0, 0, 1);
    s.chips.BeginSelect(0, 0);
    CSsBaseLayer* overlay = s.chips.Chip(0)->Layer(2);
    EXPECT_EQ(s.chips.UpdateHover(150, 150), 0);
    EXPECT_TRUE(overlay->IsVisible());
    EXPECT_EQ(s.chips.ChipCommand(0, 0, 0), 1);
    EXPECT_EQ(s.chips.Chip(0)->hovered, 0);
    EXPECT_FALSE(overlay->IsVisible());
    EXPECT_EQ(s.chips.UpdateHover(150, 150), -1);
    // Starts at 1 so that the 0 below must have been written by the query.
    int enabled = 1;
    EXPECT_EQ(s.chips.QueryChip(0, 1, &enabled), 1);
    EXPECT_EQ(enabled, 0);
}

// The period is divided by 60, giving the number of hover passes per step. 120 steps on every
// second pass: after 4 passes frame 2 (left 200), after 8 frame 4, which wraps to 0. 30 gives 0,
// which means no steps at all.
TEST(Chips, AnimationPeriodsBelowSixtyNeverStep) {
    struct Case {
        int period;
        int frames;
        int left;  // source left after the frames
    } cases[] = {{30, 10, 0}, {120, 1, 0}, {120, 2, 100}, {120, 4, 200}, {120, 8, 0}, {60, 3, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.period << " after " << c.frames);
        ChipScreen s;
        s.Add(0, 100, 100);
        // Four frames side by side from (0, 0), always running.
        EXPECT_EQ(s.chips.SetChipStateAnim(0, 0, RECT{0, 0, 100, 100}, 3, 4, c.period, 4), 1);
        s.chips.ShowChips(0, 0, 1);
        // The point lies off the chip, so it keeps state 0, the one animated here.
        for (int i = 0; i < c.frames; ++i) s.chips.UpdateHover(900, 600);
        EXPECT_EQ(s.Source(0).left, c.left);
    }
}

TEST(Chips, TheAnimatedOverlayStepsWhenItsCountdownReachesZero) {
    // Four frames of 50 rows stacked from (0, 0); the frame shown after some
    // hovered frames. A period of 0 or less never steps.
    struct Case {
        int period;
        int frames;
        int frame;
    } cases[] = {{1, 1, 1}, {1, 3, 3}, {1, 4, 0}, {2, 1, 0}, {2, 2, 1}, {2, 6, 3}, {0, 5, 0}, {-3, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.period << " after " << c.frames);
        ChipScreen s;
        s.Add(0, 100, 100);
        ASSERT_EQ(s.chips.SetChipExtraLayer(0, 3, 100, 100, 100, 50, 0, 0, 1, 0), 1);
        // For slot 3 the two levels are the first and last frame, 0 to 3, and the duration is the
        // number of hovered passes per step. It is not divided by 60: period 2 reaches frame 6 / 2
        // = 3 after 6 passes.
        ASSERT_EQ(s.chips.SetChipExtraFade(0, 3, 0, 3, c.period), 1);
        s.chips.ShowChips(0, 0, 1);
        // Entering the chip shows frame 0 and does not count as a step, so only the passes in the
        // loop are counted.
        EXPECT_EQ(s.chips.UpdateHover(150, 120), 0);  // the hover starts on frame 0
        for (int i = 0; i < c.frames; ++i) EXPECT_EQ(s.chips.UpdateHover(150, 120), 0);
        RECT r{};
        s.chips.Chip(0)->Layer(3)->GetSourceRect(&r);
        EXPECT_EQ(r.top, c.frame * 50);
        EXPECT_EQ(r.bottom - r.top, 50);
    }
}

TEST(Chips, TheFlickerTakesItsBaseWithoutARange) {
    ChipScreen s;
    s.Add(0, 100, 100);
    // State 1: base opacity 90 (direction), range 0 (frame count), every frame.
    s.chips.SetChipStateAnim(0, 1, RECT{}, 90, 0, 60, 8);
    s.chips.ShowChips(0, 0, 1);
    s.chips.UpdateHover(900, 600);
    const GsBlitParam& p = s.chips.Chip(0)->Layer(0)->GetBlitParam();
    EXPECT_EQ(p.opacity, 90);
    EXPECT_TRUE(p.flags & kGsBlitOpacityValid);
}

// Direction 1 reads neighbours[1]. From chip 0 that is chip 1, which is disabled, so the search
// goes on along chip 1's own neighbours[1] and ends at chip 2.
TEST(Chips, KeysFollowNeighboursPastDisabledChips) {
    ChipScreen s;
    s.Add(0, 100, 100);
    s.Add(1, 100, 300, 100, 100, 0);  // disabled
    s.Add(2, 100, 500);
    s.chips.SetChipNeighbours(0, -1, 1, -1, -1);
    s.chips.SetChipNeighbours(1, -1, 2, -1, -1);
    s.chips.ShowChips(0, 0, 1);
    POINT p{0, 0};
    // Nothing hovered: the pointer goes to chip 0.
    EXPECT_EQ(s.chips.NavigateChips(1, &p), 1);
    // The pointer is put in the middle of the chip: 100 + 100 / 2 = 150.
    EXPECT_EQ(p.x, 150);
    EXPECT_EQ(p.y, 150);
    // NavigateChips only moves the point. The hover pass has to run on it before the next key,
    // because the step starts from the hovered chip.
    s.chips.UpdateHover(p.x, p.y);
    EXPECT_EQ(s.chips.NavigateChips(1, &p), 1);
    EXPECT_EQ(p.y, 550);
    EXPECT_EQ(s.chips.NavigateChips(0, &p), 0);  // no neighbour up
    // Only the directions 0 to 3 exist.
    EXPECT_EQ(s.chips.NavigateChips(7, &p), 0);

    // Neighbours outside the array or naming an empty entry are none.
    s.chips.SetChipNeighbours(0, 99, 3, -7, 0x7FFFFFFF);
    // Chip 0 is still the hovered one. The array has 3 entries, so the neighbour 3 is the first
    // number past its end.
    for (int direction = 0; direction < 4; ++direction) EXPECT_EQ(s.chips.NavigateChips(direction, &p), 0) << direction;
}

// The chips form a ring by number, not by creation: 2, 0 and 5 are added in that order but linked
// as 0, 2, 5 and back to 0, over the empty entries 1, 3 and 4. Entries 0 and 2 of neighbours lead
// back, 1 and 3 lead on. Fewer than two chips give 0.
TEST(Chips, LinkingInOrderWrapsOverEmptyEntries) {
    ChipScreen s;
    EXPECT_EQ(s.chips.LinkChipsInOrder(), 0);
    s.Add(2, 0, 0);
    EXPECT_EQ(s.chips.LinkChipsInOrder(), 0);  // one chip
    s.Add(0, 0, 0);
    s.Add(5, 0, 0);
    EXPECT_EQ(s.chips.LinkChipsInOrder(), 1);
    struct Case {
        int chip, up, down;
    } cases[] = {{0, 5, 2}, {2, 0, 5}, {5, 2, 0}};
    for (const Case& c : cases) {
        const CSsChipData* chip = s.chips.Chip(c.chip);
        EXPECT_EQ(chip->neighbours[0], c.up) << c.chip;
        EXPECT_EQ(chip->neighbours[2], c.up) << c.chip;
        EXPECT_EQ(chip->neighbours[1], c.down) << c.chip;
        EXPECT_EQ(chip->neighbours[3], c.down) << c.chip;
    }
}

TEST(Chips, PickingGivesTheLabelAndModeBitZeroDeletesTheChips) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ChipScreen s;
        s.Add(0, 100, 100);
        s.Add(1, 300, 100);
        s.chips.ShowChips(0, 0, 1);
        s.chips.BeginSelect(mode, 0);
        std::string label;
        EXPECT_EQ(s.chips.SelectChip(1, &label), 1);
        // The label is still there with mode 1, where the same call has deleted the chip it came
        // from.
        EXPECT_EQ(label, "L1");
        EXPECT_EQ(s.chips.ChipCount(), mode ? 0 : 2);
        EXPECT_EQ(s.layers->FindLayer(kFirst) != nullptr, mode == 0);
        // Chip 7 does not exist in either mode, and with mode 1 the array is empty by now.
        EXPECT_EQ(s.chips.SelectChip(7, &label), 0);
    }
}

// Cancel mode 1 returns 1 with the label and deletes the chips if bit 0 of the mode is set and
// keep is not. Cancel mode 2 returns 0 and moves the pointer to the default chip, deleting nothing
// even with bit 0 set; a disabled or absent default leaves the pointer alone. Cancel mode 0 does
// nothing.
TEST(Chips, Cancelling) {
    struct Case {
        const char* what;
        int cancelMode, mode, keep;
        int defaultChip;
        int result;
        const char* label;
        int chipsLeft;
        bool moved;
    } cases[] = {
        {"label", 1, 0, 0, -1, 1, "back", 2, false},
        {"label, delete", 1, 1, 0, -1, 1, "back", 0, false},
        {"label, delete, keep", 1, 1, 1, -1, 1, "back", 2, false},
        {"label, confirm cancels", 1, 8, 0, -1, 1, "back", 2, false},
        {"to the default chip", 2, 1, 0, 1, 0, "", 2, true},
        {"to a disabled default chip", 2, 0, 0, 0, 0, "", 2, false},
        {"to no chip", 2, 0, 0, 9, 0, "", 2, false},
        {"none", 0, 1, 0, -1, 0, "", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChipScreen s;
        // Chip 0 is disabled, for the case that names it as the default.
        s.Add(0, 100, 100, 100, 100, 0);
        s.Add(1, 300, 100);
        s.chips.ShowChips(0, 0, 1);
        s.chips.BeginSelect(c.mode, c.keep);
        s.chips.cancelMode = c.cancelMode;
        s.chips.cancelLabel = "back";
        s.chips.defaultChip = c.defaultChip;
        std::string label;
        POINT moved{-1, -1};
        EXPECT_EQ(s.chips.Cancel(&label, &moved), c.result);
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(s.chips.ChipCount(), c.chipsLeft);
        // (350, 150) is the middle of chip 1. The point starts at (-1, -1), so a pointer that was
        // not moved cannot match.
        EXPECT_EQ(moved.x == 350 && moved.y == 150, c.moved);
    }
}

TEST(Chips, NumbersThatNameNoChipChangeNothing) {
    ChipScreen s;
    s.Add(0, 100, 100);
    s.Add(3, 300, 100);
    s.chips.SetChipLink(0, 99, 8, 0);  // a linked chip outside the array
    s.chips.SetChipLink(3, 1, 8, 0);   // an empty entry
    s.chips.ShowChips(0, 0, 1);
    // Hovering sets off the links, so these two passes run into the link to 99 and the one to the
    // empty entry 1. The hover itself must work as usual.
    EXPECT_EQ(s.chips.UpdateHover(150, 150), 0);
    EXPECT_EQ(s.chips.UpdateHover(350, 150), 3);
    // 21 is the highest command; 22 is refused below.
    EXPECT_EQ(s.chips.ChipCommand(0, 21, 1), 1);

    // With chips 0 and 3 the array has 4 entries: 1 and 2 are empty, 4 is the first past the end.
    for (int n : {-1, 1, 2, 4, 1000}) {
        SCOPED_TRACE(n);
        int out = 0;
        std::string label;
        EXPECT_EQ(s.chips.SetChipRects(n, 0, 0, 1, 1, 0, 0, 0, 0), 0);
        EXPECT_EQ(s.chips.ChipCommand(n, 0, 1), 0);
        EXPECT_EQ(s.chips.QueryChip(n, 1, &out), 0);
        EXPECT_EQ(s.chips.GetChipLabel(n, &label), 0);
        EXPECT_EQ(s.chips.SetChipLayerProperty(n, 0, 1, 1), 0);
    }
    // Slots, states, kinds and commands out of range.
    int out = 0;
    // The extra layers are slots 1 to 5. Slot 0 is the main layer and cannot be set through this
    // call.
    EXPECT_EQ(s.chips.SetChipExtraLayer(0, 0, 0, 0, 1, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(s.chips.SetChipExtraLayer(0, 6, 0, 0, 1, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(s.chips.SetChipExtraFade(0, 6, 1, 1, 1), 0);
    // Animations exist for states 0 to 3 only, although captions use the states from 4 on.
    EXPECT_EQ(s.chips.SetChipStateAnim(0, 4, RECT{}, 0, 1, 60, 4), 0);
    EXPECT_EQ(s.chips.SetChipStateAnim(0, -1, RECT{}, 0, 1, 60, 4), 0);
    EXPECT_EQ(s.chips.QueryChip(0, 2, &out), 0);
    EXPECT_EQ(s.chips.ChipCommand(0, 22, 0), 0);
    EXPECT_EQ(s.chips.ChipCommand(0, -1, 0), 0);
    // A valid command can still refuse its value, as command 4 does with 4.
    EXPECT_EQ(s.chips.ChipCommand(0, 4, 4), 0);
    EXPECT_EQ(s.chips.ChipCommand(0, 6, 0), 0);
    // The commands for all chips count from 1, so 0 and 23 stand for -1 and 22.
    EXPECT_EQ(s.chips.ChipCommandAll(0, 1), 0);
    EXPECT_EQ(s.chips.ChipCommandAll(23, 1), 0);
    // Chip codes outside 1..43 never reach the layer.
    CSsBaseLayer* main = s.chips.Chip(0)->Layer(0);
    ASSERT_TRUE(main->IsVisible());
    // The value 0 would hide the layer if code 0 were taken for the visibility, which is code 1.
    // So the layer still being visible afterwards shows that nothing got through.
    EXPECT_EQ(s.chips.SetChipLayerProperty(0, 0, 0, 0), 0);
    EXPECT_EQ(s.chips.SetChipLayerProperty(0, 0, 44, 0), 0);
    EXPECT_EQ(s.chips.SetAllChipsLayerProperty(0, 0, 0), 0);
    EXPECT_TRUE(main->IsVisible());
    EXPECT_EQ(s.chips.SetChipLayerProperty(0, 0, 1, 0), 1);  // code 1: visibility
    EXPECT_FALSE(main->IsVisible());
}

// ChipCommandAll subtracts one and passes the command to each chip. Entry 1 is empty here and has
// to be stepped over without making the call fail.
TEST(Chips, CommandsForAllChipsTakeTheCommandPlusOne) {
    ChipScreen s;
    s.Add(0, 100, 100);
    s.Add(2, 300, 100);
    s.chips.ShowChips(0, 0, 1);
    EXPECT_EQ(s.chips.ChipCommandAll(1, 0), 1);  // command 0: disabled
    int enabled = 1;
    s.chips.QueryChip(2, 1, &enabled);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(s.chips.ChipCommandAll(3, 0), 1);  // command 2: hidden
    EXPECT_FALSE(s.chips.Chip(0)->Layer(0)->IsVisible());
    EXPECT_FALSE(s.chips.Chip(2)->Layer(0)->IsVisible());
}

}  // namespace

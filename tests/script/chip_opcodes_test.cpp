// Every chip command decodes its arguments in the script's order and
// reaches its operation of the context's chip manager: a table of script
// lines, each run on a fresh screen, and what it must have done; then the
// selection run by the wait poll, picking and cancelling by label.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "window/input.h"
#include "data/config_manager.h"
#include "gsfake/fake.h"
#include "layer_game.h"
#include "save_sandbox.h"
#include "message/chips.h"

namespace {

using layergame::Game;

// One table entry: RunRows puts script behind kScreen, runs both for one frame on a Game of its
// own, and hands that game and its chip manager to check. A row that leaves inPlay out gets false,
// which matters to chipend: it writes slot 103 only in play.
struct Row {
    const char* what;
    // Appended as it stands, so a row with several commands carries its own line breaks between
    // them.
    std::string script;
    std::function<void(Game&, CSsChipManager&)> check;
    bool inPlay = false;
};

using gstest::SaveSandbox;

// Slot 103 was written (once its write in flight has ended).
bool Saved103() {
    // The write may still be running when the script has passed chipend. Without this wait the
    // answer would depend on timing, and a false result in the rows that expect no save would
    // prove nothing.
    CSsConfigManager::GetInstance()->WaitForSaves();
    return gstest::SlotWritten(103);
}

// A screen of two chips from slot 10, layers from 1100.
const std::string kScreen =
    "    slotload 10, \"PLATE\", 0\n"
    "    chipscreen 1100, 10\n"
    "    chip 0, 1, \"first\"\n"
    "    chip 1, 1, \"second\"\n"
    "    chiprects 0, 100, 100, 200, 50, 0, 0, 0, 50\n"
    "    chiprects 1, 100, 200, 200, 50, 0, 100, 0, 150\n";

// Runs each row from a fresh game, so chips, locks and variables left by one row cannot reach the
// next.
void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Declared before the game and so destroyed after it: the sandbox still stands while the
        // game shuts down.
        SaveSandbox sandbox;
        Game g;
        g.Pattern("PLATE", 400, 400, 5);
        g.m.host.inPlay = row.inPlay ? 1 : 0;
        // Variable 99 tells whether the script got past the row's commands within the frame: 1 if
        // it did, 0 if one of them is waiting. The huge wait then holds the script in place, so
        // check sees the state the commands left and not that of a finished script.
        g.Script(kScreen + row.script + "\n    eval var[99] = 1\n    waitnoskip 100000000\n");
        g.Frames(1);
        // A failure here returns from RunRows and drops the remaining rows, while an ASSERT inside
        // a check only leaves that lambda.
        ASSERT_NE(g.m.Ctx().ChipManager(), nullptr);
        row.check(g, *g.m.Ctx().ChipManager());
    }
}

// Looks up state s of chip n without any check, so n must name a chip that exists. In the rows
// below states 0 and 1 come from chiprects, 4 and 5 from the first caption, 6 and 7 from the
// second.
const SsChipState& State(CSsChipManager& c, int n, int s) { return c.Chip(n)->states[s]; }

TEST(ChipOpcodes, TheScreenAndItsChips) {
    RunRows({
        {"498", "",
         [](Game& g, CSsChipManager& c) {
             EXPECT_EQ(c.firstLayer, 1100);
             EXPECT_EQ(c.defaultSlot, 10);
             EXPECT_EQ(g.m.Ctx().GetLockAllFlag(), 1);
             EXPECT_EQ(g.Var(99), 1);
         }},
        {"498 twice locks once", "chipscreen 1100, 10",
         [](Game& g, CSsChipManager& c) {
             EXPECT_EQ(c.ChipCount(), 0);  // the second reset
             // kScreen has already run chipscreen once, so a second lock on top of the first would
             // show up here as a count of 2.
             for (int type = 0; type < 4; ++type) EXPECT_LE(g.m.Ctx().GetLockCount(type), 1) << type;
             EXPECT_EQ(g.m.Ctx().GetLockCount(0), 1);
         }},
        {"499", "chipscreenend",
         [](Game& g, CSsChipManager&) {
             EXPECT_EQ(g.m.Ctx().GetLockAllFlag(), 0);
             EXPECT_EQ(g.m.Ctx().GetLockCount(0), 0);
         }},
        {"501, 505", "",
         [](Game&, CSsChipManager& c) {
             ASSERT_EQ(c.ChipCount(), 2);
             std::string label;
             EXPECT_EQ(c.GetChipLabel(1, &label), 1);
             EXPECT_EQ(label, "second");
             EXPECT_EQ(State(c, 1, 0).dest.top, 200);
             // The script passes position and size, the state keeps edges: x 100 plus width 200
             // gives right 300. The last two pairs, (0, 100) and (0, 150), are the source corners
             // of states 0 and 1, both of the same size.
             EXPECT_EQ(State(c, 1, 0).dest.right, 300);
             EXPECT_EQ(State(c, 1, 0).source.top, 100);
             EXPECT_EQ(State(c, 1, 1).source.top, 150);
         }},
        {"501 hidden and disabled", "chip 4, 0x10000000, \"x\"",
         [](Game&, CSsChipManager& c) {
             // Chip 4 on top of chips 0 and 1 makes the count 5: it is the highest number plus
             // one, and the entries 2 and 3 in between stay empty.
             EXPECT_EQ(c.ChipCount(), 5);
             // The flags lack bit 0, which enables a chip; 0x10000000 is what hides it.
             EXPECT_EQ(c.Chip(4)->enabled, 0);
             EXPECT_EQ(c.Chip(4)->visible, 0);
         }},
        {"514", "chipshow 0, 1, 0",
         [](Game& g, CSsChipManager& c) {
             CSsBaseLayer* main = c.Chip(1)->Layer(0);
             ASSERT_NE(main, nullptr);
             EXPECT_TRUE(main->IsVisible());
             EXPECT_EQ(main->GetX(), 100);
             EXPECT_EQ(main->GetY(), 200);
             // chip names no picture, so the layer draws from the default slot given to
             // chipscreen.
             EXPECT_EQ(main->GetSurface(), g.layers->GetSlotSurface(10));
         }},
        {"516", "chipdeleteall", [](Game&, CSsChipManager& c) { EXPECT_EQ(c.ChipCount(), 0); }},
        {"517", "chipcanceldefault 1",
         [](Game&, CSsChipManager& c) {
             // Mode 2 sends a cancel to the default chip, mode 1 in the next row to a label. The
             // two commands share this one field.
             EXPECT_EQ(c.cancelMode, 2);
             EXPECT_EQ(c.defaultChip, 1);
         }},
        {"518", "chipcancellabel \"back\"",
         [](Game&, CSsChipManager& c) {
             EXPECT_EQ(c.cancelMode, 1);
             EXPECT_EQ(c.cancelLabel, "back");
         }},
        {"502", "chiplinkorder",
         [](Game&, CSsChipManager& c) {
             EXPECT_EQ(c.Chip(0)->neighbours[1], 1);
             // With two chips the order wraps at once: the one after chip 1 is chip 0 again.
             EXPECT_EQ(c.Chip(1)->neighbours[1], 0);
         }},
        {"509", "chipneighbours 1, 5, 6, 7, 8",
         [](Game&, CSsChipManager& c) {
             const int32_t* n = c.Chip(1)->neighbours;
             EXPECT_EQ(n[0], 5);
             EXPECT_EQ(n[1], 6);
             EXPECT_EQ(n[2], 7);
             EXPECT_EQ(n[3], 8);
         }},
        {"527", "chiprectsex 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12",
         [](Game&, CSsChipManager& c) {
             EXPECT_EQ(State(c, 0, 0).x, 1);
             // Unlike chiprects, each state has its own position and size here: 1 to 6 are x, y,
             // width, height and source corner of state 0, 7 to 12 the same for state 1. So bottom
             // is 2 + 4 = 6 here, and the last check gives 12 + 10 = 22.
             EXPECT_EQ(State(c, 0, 0).dest.bottom, 2 + 4);
             EXPECT_EQ(State(c, 0, 0).source.left, 5);
             EXPECT_EQ(State(c, 0, 1).x, 7);
             EXPECT_EQ(State(c, 0, 1).dest.right, 7 + 9);
             EXPECT_EQ(State(c, 0, 1).source.bottom, 12 + 10);
         }},
    });
}

TEST(ChipOpcodes, LooksLinksAndSounds) {
    RunRows({
        {"510", "chipextra 0, 2, 10, 20, 30, 40, 50, 60, 7, 0x20",
         [](Game&, CSsChipManager& c) {
             CSsBaseLayer* overlay = c.Chip(0)->Layer(2);
             ASSERT_NE(overlay, nullptr);
             EXPECT_EQ(overlay->GetX(), 10);
             EXPECT_EQ(overlay->GetPriority(), 7);
             EXPECT_EQ(overlay->GetDrawFlags(), 0x20);
             RECT r{};
             overlay->GetSourceRect(&r);
             EXPECT_EQ(r.left, 50);
             // The source takes its size from the destination: top 60 plus height 40 gives 100.
             EXPECT_EQ(r.bottom, 60 + 40);
             EXPECT_EQ(c.Chip(0)->slots[2].active, 1);
         }},
        {"511", "chipextrafade 0, 1, -32, 200, 900",
         [](Game&, CSsChipManager& c) {
             const SsChipLayerSlot& s = c.Chip(0)->slots[1];
             // A negative start level is stored as its magnitude and raises altFade, so -32
             // becomes 32 with altFade 1.
             EXPECT_EQ(s.startLevel, 32);
             EXPECT_EQ(s.endLevel, 200);
             EXPECT_EQ(s.duration, 900);
             EXPECT_EQ(s.altFade, 1);
         }},
        {"512", "chipstateanim 1, 2, 10, 20, 30, 40, 4, 6, 240, 0x10000004",
         [](Game&, CSsChipManager& c) {
             const SsChipState& s = State(c, 1, 2);
             EXPECT_EQ(s.animBase.left, 10);
             EXPECT_EQ(s.animBase.bottom, 60);
             EXPECT_EQ(s.direction, 4);
             EXPECT_EQ(s.frameCount, 6);
             // The script's period is divided by 60 before it is stored: 240 becomes 4.
             EXPECT_EQ(s.period, 4);
             EXPECT_EQ(s.animFlags, 0x10000004);
         }},
        {"523", "chiphoversound 1, 3, \"SSE005\"\n chiphoversound -1, 4, \"SSE004\"",
         [](Game&, CSsChipManager& c) {
             EXPECT_EQ(c.Chip(1)->hoverSound, "SSE005");
             EXPECT_EQ(c.Chip(1)->hoverChannel, 3);
             // Chip number -1 stores the manager's default sound in place of one chip's own.
             EXPECT_EQ(c.defaultHoverName, "SSE004");
             EXPECT_EQ(c.defaultHoverChannel, 4);
         }},
        {"524", "chipcaption 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x20",
         [](Game&, CSsChipManager& c) {
             EXPECT_EQ(State(c, 0, 4).x, 1);
             EXPECT_EQ(State(c, 0, 4).source.left, 5);
             // One caption has two looks of one size: the pair (5, 6) is the source corner of
             // state 4 and (7, 8) that of state 5.
             EXPECT_EQ(State(c, 0, 5).source.top, 8);
             CSsBaseLayer* caption = c.Chip(0)->Layer(4);
             ASSERT_NE(caption, nullptr);
             EXPECT_EQ(caption->GetPriority(), 9);
             EXPECT_EQ(caption->GetDrawFlags(), 0x20);
         }},
        {"526 second caption", "chipcaptionex 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0",
         [](Game&, CSsChipManager& c) {
             // The second argument, 1, picks the second caption, which moves the states from 4 and
             // 5 to 6 and 7 and the layer from 4 to 5.
             EXPECT_EQ(State(c, 0, 6).y, 2);
             EXPECT_EQ(State(c, 0, 7).source.left, 7);
             EXPECT_NE(c.Chip(0)->Layer(5), nullptr);
             // The first caption's layer must not come into being as a side effect.
             EXPECT_EQ(c.Chip(0)->Layer(4), nullptr);
         }},
        {"528", "chipanimflags 0, 11, 12, 13, 2, 99",
         [](Game&, CSsChipManager& c) {
             const int32_t* e = State(c, 0, 0).extra;
             // The stored order is not the script's: the last two arguments, 2 and 99, come first,
             // and the leading 11 and 13 land in entries 2 and 4.
             EXPECT_EQ(e[0], 2);
             EXPECT_EQ(e[1], 99);
             EXPECT_EQ(e[2], 11);
             EXPECT_EQ(e[4], 13);
         }},
        {"529", "chiplink 0, 1, 2, 300",
         [](Game&, CSsChipManager& c) {
             EXPECT_EQ(c.Chip(0)->linkedChip, 1);
             EXPECT_EQ(c.Chip(0)->linkFlags, 2);
             EXPECT_EQ(c.Chip(0)->linkTime, 300);
         }},
        {"530", "chipidle 1, 21, 22, 23, 0",
         [](Game&, CSsChipManager& c) {
             // The bit 0x10000000 is set although the script passed 0 as the last argument.
             EXPECT_EQ(c.Chip(1)->idleFlags, 0x10000000);
             EXPECT_EQ(c.Chip(1)->idleParams[0], 21);
             EXPECT_EQ(c.Chip(1)->idleParams[2], 23);
         }},
        {"504", "chipprop 1, 0, 11, 42",
         [](Game&, CSsChipManager& c) { EXPECT_EQ(c.Chip(1)->Layer(0)->GetPriority(), 42); }},
        {"521", "chippropall 0, 11, 33\n chip 2, 1, \"third\"",
         [](Game&, CSsChipManager& c) {
             EXPECT_EQ(c.Chip(0)->Layer(0)->GetPriority(), 33);
             EXPECT_EQ(c.defaultPriority, 33);
             EXPECT_EQ(c.Chip(2)->Layer(0)->GetPriority(), 33);  // new chips take it
         }},
    });
}

TEST(ChipOpcodes, CommandsQueriesAndTheSelection) {
    RunRows({
        {"503 command 0", "chipcmd 1, 1, 0", [](Game&, CSsChipManager& c) { EXPECT_EQ(c.Chip(1)->enabled, 0); }},
        {"503 with 0 and 23", "chipcmd 1, 0, 0\n chipcmd 1, 23, 0",
         [](Game& g, CSsChipManager& c) {
             // Commands count from 1 in the script and from 0 in ChipCommand, so 0 and 23 become
             // -1 and 22, both just outside its range. They change nothing, and the script runs
             // on.
             EXPECT_EQ(c.Chip(1)->enabled, 1);
             EXPECT_EQ(g.Var(99), 1);
         }},
        {"522", "chipcmdall 4, -1",
         [](Game&, CSsChipManager& c) {
             // The 4 reaches command 3, the hit shape, on both chips.
             EXPECT_EQ(c.Chip(0)->hitShape, -1);
             EXPECT_EQ(c.Chip(1)->hitShape, -1);
         }},
        {"519", "eval var[5] = 7\n chipshow 0, 1, 0\n chiplayer 1, 0, 5\n chiplayer -1, 0, 6\n chiplayer 9, 0, 7",
         [](Game& g, CSsChipManager&) {
             // chipshow gave the chips their main layers in order, chip 0 the layer 1100 and chip
             // 1 the layer 1101. Numbers that name no chip store -1.
             EXPECT_EQ(g.Var(5), 1101);
             EXPECT_EQ(g.Var(6), -1);
             EXPECT_EQ(g.Var(7), -1);
         }},
        {"520", "eval var[5] = 7\n eval var[6] = 7\n chipcmd 1, 1, 0\n chipquery 1, 1, 5\n chipquery 1, 2, 6",
         [](Game& g, CSsChipManager&) {
             // Both variables start at 7, so a written 0 can be told from a variable the query
             // left alone.
             EXPECT_EQ(g.Var(5), 0);
             EXPECT_EQ(g.Var(6), 7);  // another kind: unchanged
         }},
        {"531", "chipbegin 9, 1",
         [](Game& g, CSsChipManager& c) {
             EXPECT_EQ(c.modeWord, 9);
             EXPECT_EQ(c.keepOnCancel, 1);
             // chipbegin stores the mode as chipselect does but does not wait, so the script has
             // already gone on.
             EXPECT_EQ(g.Var(99), 1);
         }},
        {"500 waits, no glide without the settings", "chipshow 0, 1, 0\n chipselect 2, 0",
         [](Game& g, CSsChipManager& c) {
             EXPECT_EQ(c.modeWord, 2);
             // Still 0: chipselect holds the script, and the line behind it has not run.
             EXPECT_EQ(g.Var(99), 0);
             EXPECT_EQ(g.m.Ctx().GetWaitState(), 500);
         }},
        {"541 waits", "chipshow 0, 1, 0\n chipselect541 0, 0",
         [](Game& g, CSsChipManager&) { EXPECT_EQ(g.m.Ctx().GetWaitState(), 541); }},
        {"542 in play with bit 2", "chipbegin 4, 0\n chipend",
         [](Game& g, CSsChipManager&) {
             // The save needs both bit 2 of the mode (the 4 given to chipbegin) and a game in
             // play. The next two rows take away one of them each.
             EXPECT_TRUE(Saved103());
             EXPECT_EQ(g.m.Ctx().GetLockAllFlag(), 0);
             EXPECT_EQ(g.Var(99), 1);
         },
         true},
        {"542 out of play", "chipbegin 4, 0\n chipend",
         [](Game& g, CSsChipManager&) {
             EXPECT_FALSE(Saved103());
             // Without a save, chipend still has to release the lock.
             EXPECT_EQ(g.m.Ctx().GetLockAllFlag(), 0);
         }},
        {"542 without bit 2", "chipbegin 1, 0\n chipend", [](Game&, CSsChipManager&) { EXPECT_FALSE(Saved103()); },
         true},
    });
}

// The wait poll runs the selection: a confirm over a chip jumps to its
// label, a cancel to the cancel label; the poll sees the pointer at (0, 0)
// without a window, so chip 0 lies there.
TEST(ChipOpcodes, ThePollJumpsToThePickedOrTheCancelLabel) {
    struct Case {
        const char* what;
        int vk;
        int mode;
        int var;  // the label's mark
        bool saved;
    } cases[] = {
        {"pick", VK_RETURN, 0, 1, false},
        {"pick, slot 103", VK_RETURN, 4, 1, true},
        {"cancel", VK_RBUTTON, 0, 2, false},
    };
    // Each case presses one key for one frame and reads from variable 1 which label's code ran.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveSandbox sandbox;
        Game g;
        g.Pattern("PLATE", 400, 400, 5);
        // In play for all cases, so between the two picks only the mode, 0 or 4, decides about
        // slot 103.
        g.m.host.inPlay = 1;
        g.Script(
            "    slotload 10, \"PLATE\", 0\n"
            "    chipscreen 1100, 10\n"
            "    chip 0, 1, \"picked\"\n"
            "    chiprects 0, 0, 0, 100, 50, 0, 0, 0, 50\n"
            "    chipcancellabel \"cancelled\"\n"
            "    chipshow 0, 1, 0\n"
            "    chipselect " +
            std::to_string(c.mode) +
            ", 0\n"
            "    eval var[1] = 9\n"
            "picked:\n"
            "    eval var[1] = 1\n"
            "    chipend\n"
            "    waitnoskip 100000000\n"
            "cancelled:\n"
            "    eval var[1] = 2\n"
            "    chipend\n"
            "    waitnoskip 100000000\n");
        g.Frames(2);
        // Chip 0 covers (0, 0) to (100, 50), so the pointer at the origin is already over it
        // before the key goes down. A confirm needs that hovered chip.
        EXPECT_EQ(g.m.Ctx().ChipManager()->hovered, 0);
        EXPECT_EQ(g.Var(1), 0);
        CSsInput* input = CSsInput::GetInstance();
        input->snapshot[c.vk] = 1;
        g.Frame();
        // Released before the next frame, so the press lasts for a single poll.
        input->snapshot[c.vk] = 0;
        g.Frames(1);
        EXPECT_EQ(g.Var(1), c.var);
        EXPECT_EQ(Saved103(), c.saved);
        // Both labels lead through chipend, so the lock is gone whichever way the selection ended.
        EXPECT_EQ(g.m.Ctx().GetLockAllFlag(), 0);
    }
}

}  // namespace

// The hooked opcodes 68-91 and 100-104: which integers the executor decodes
// (assignments in them take effect), which instructions pass over and which
// wait; then the chip selection of wait code 68 with its jumps, and the
// pointer's glide of 87 in the running game.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "window/input.h"
#include "asm_fixture.h"
#include "data/config_manager.h"
#include "game_folder.h"
#include "gsfake/fake.h"
#include "gsfake/fake_window.h"
#include "layer_game.h"
#include "save_sandbox.h"
#include "message/chips.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "script/token.h"

namespace {

using layergame::Game;

// The argument `var[index] = value`, and `var[index] += 1`.
fx::Arg Assign(int index, int value) {
    return fx::Arg{{SsToken{SS_TOKEN_INT, index}, SsToken{SS_TOKEN_BANK_INT, 0}, SsToken{SS_TOKEN_INT, value},
                    SsToken{SS_TOKEN_OPERATOR, SS_OP_ASSIGN}}};
}
fx::Arg Count() {
    return fx::Arg{{SsToken{SS_TOKEN_INT, 50}, SsToken{SS_TOKEN_BANK_INT, 0}, SsToken{SS_TOKEN_INT, 1},
                    SsToken{SS_TOKEN_OPERATOR, SS_OP_ADD_ASSIGN}}};
}

struct Row {
    std::string what;
    int opcode;
    std::vector<fx::Arg> args;
    std::map<int, int> vars;  // per-save integers after the first frame
    bool goesOn;              // the next instruction ran in the same frame
};

std::vector<Row> Rows() {
    std::vector<Row> rows;
    // 68-76 decode nothing: an argument given anyway is not evaluated.
    for (int op = 68; op <= 76; ++op) rows.push_back({"no integer", op, {Assign(1, 5)}, {{1, 0}}, true});
    // 77-86 one integer (68 and 78-86 would otherwise stay on their
    // instruction for ever).
    for (int op = 77; op <= 86; ++op)
        rows.push_back({"one integer", op, {Assign(1, 5), Assign(2, 6)}, {{1, 5}, {2, 0}}, true});
    for (int op = 88; op <= 91; ++op)
        rows.push_back(
            {"two integers", op, {Assign(1, 5), Assign(2, 6), Assign(3, 7)}, {{1, 5}, {2, 6}, {3, 0}}, true});
    // 87 decodes the mode and the flag after its two, and waits.
    rows.push_back({"selection armed",
                    87,
                    {Assign(1, 5), Assign(2, 6), Assign(3, 9), fx::Int(1)},
                    {{1, 5}, {2, 6}, {3, 9}},
                    false});
    for (int op = 100; op <= 104; ++op) {
        std::vector<fx::Arg> args = {Assign(1, 5), fx::Int(2), fx::Int(3), Assign(2, 4)};
        for (int i = 0; i < 32; ++i) args.push_back(Count());
        rows.push_back({"four and 32", op, args, {{1, 5}, {2, 4}, {50, 32}}, true});
        // A 33rd trailing integer is not read, so its assignment never runs.
        args.push_back(Count());
        rows.push_back({"four and 33", op, args, {{1, 5}, {2, 4}, {50, 32}}, true});
    }
    // Fewer than four integers read as 0 where the list ends.
    rows.push_back({"one of four", 100, {Assign(1, 5)}, {{1, 5}}, true});
    return rows;
}

TEST(HookOpcodes, TheExecutorDecodesTheirIntegersAndPassesOverOrWaits) {
    constexpr int kFill = 201, kWaitNoSkip = 689;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::to_string(row.opcode) + " " + row.what);
        Game g;
        fx::Image img;
        img.Args(row.opcode, row.args);
        img.Op(kFill, {1, 99, 1, 1});
        img.Op(kWaitNoSkip, {100000000});
        ASSERT_TRUE(g.m.AddPack(0, {{"Test", img.Build()}}));
        ASSERT_EQ(g.m.Ctx().Load("Test"), 1);
        g.Frames(1);
        for (const auto& [var, value] : row.vars) EXPECT_EQ(g.Var(var), value) << "var[" << var << "]";
        EXPECT_EQ(g.Var(99), row.goesOn ? 1 : 0);
        EXPECT_EQ(g.m.Ctx().GetWaitState(), row.goesOn ? kWaitNoSkip : 87);
        EXPECT_TRUE(g.m.host.Reports().empty());
    }
}

// 87 stores the mode and flag as given and restarts the chips' idle
// effects; its poll does nothing, so only an event armed before it moves
// the script on.
TEST(HookOpcodes, BeginChipSelectWaitsUntilAnArmedEventFires) {
    Game g;
    g.Pattern("PLATE", 400, 400, 5);
    g.Script(
        "    slotload 10, \"PLATE\", 0\n"
        "    chipscreen 1100, 10\n"
        "    chip 0, 1, \"first\"\n"
        "    chiprects 0, 100, 100, 200, 50, 0, 0, 0, 50\n"
        "    chipshow 0, 1, 0\n"
        "    event 1, 0, 0, \"fired\"\n"
        "    beginchipselect 0, 0, -7, 0x7FFFFFFF\n"
        "    eval var[1] = 9\n"
        "fired:\n"
        "    eval var[1] = 1\n"
        "    waitnoskip 100000000\n");
    g.Frames(200);
    EXPECT_EQ(g.m.Ctx().GetWaitState(), 87);
    EXPECT_EQ(g.m.Ctx().GetRunFlag(), 0);
    EXPECT_EQ(g.Var(1), 0);
    CSsChipManager* chips = g.m.Ctx().ChipManager();
    ASSERT_NE(chips, nullptr);
    EXPECT_EQ(chips->modeWord, -7);
    EXPECT_EQ(chips->keepOnCancel, 0x7FFFFFFF);

    CSsInput* input = CSsInput::GetInstance();
    input->snapshot[VK_RETURN] = 1;
    g.Frame();
    input->snapshot[VK_RETURN] = 0;
    g.Frames(1);
    EXPECT_EQ(g.Var(1), 1);
    EXPECT_EQ(g.m.Ctx().GetWaitState(), 689);
}

// A script pushes wait code 68 over a chip screen of two chips; the poll
// sees the pointer at (0, 0) without a window. The chips' labels lie at
// other conditional levels than the selection.
TEST(HookOpcodes, PushedCode68RunsAChipSelectionThatJumpsToTheLabel) {
    struct Case {
        const char* what;
        int vk;
        int mode;
        int chipX;          // 0: chip 0 under the pointer
        const char* label;  // of chip 0
        bool inPlay;
        int var;     // the mark of the label reached, 0 none
        int depth;   // conditional level after the jump
        bool saved;  // slot 103 written
    } cases[] = {
        {"pick", VK_RETURN, 0, 0, "picked", false, 1, 1, false},
        {"pick, slot 103 in play", VK_RETURN, 4, 0, "picked", true, 1, 1, true},
        {"pick, bit 2 out of play", VK_RETURN, 4, 0, "picked", false, 1, 1, false},
        {"pick in play without bit 2", VK_RETURN, 1, 0, "picked", true, 1, 1, false},
        {"cancel to the cancel label", VK_RBUTTON, 0, 0, "picked", false, 2, 0, false},
        {"confirm off the chips, bit 3", VK_RETURN, 8, 300, "picked", false, 2, 0, false},
        {"confirm off the chips", VK_RETURN, 0, 300, "picked", false, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gstest::SaveSandbox sandbox;
        Game g;
        g.Pattern("PLATE", 400, 400, 5);
        g.m.host.inPlay = c.inPlay ? 1 : 0;
        const std::string x = std::to_string(c.chipX);
        g.Script(
            "    slotload 10, \"PLATE\", 0\n"
            "    chipscreen 1100, 10\n"
            "    chip 0, 1, \"" +
            std::string(c.label) +
            "\"\n"
            "    chiprects 0, " +
            x +
            ", 0, 100, 50, 0, 0, 0, 50\n"
            "    chip 1, 1, \"second\"\n"
            "    chiprects 1, " +
            x +
            ", 100, 100, 50, 0, 100, 0, 150\n"
            "    chipcancellabel \"cancelled\"\n"
            "    chipshow 0, 1, 0\n"
            "    chipbegin " +
            std::to_string(c.mode) +
            ", 0\n"
            "    if 1\n"
            "        if 1\n"
            "            pushwait 68\n"
            "            eval var[1] = 9\n"
            "        endif\n"
            "picked:\n"
            "        eval var[1] = 1\n"
            "        waitnoskip 100000000\n"
            "    endif\n"
            "cancelled:\n"
            "    eval var[1] = 2\n"
            "    waitnoskip 100000000\n");
        g.Frames(2);
        EXPECT_EQ(g.m.Ctx().GetWaitState(), 68);
        EXPECT_EQ(g.m.Ctx().CurrentLevel().ifDepth, 2);
        CSsInput* input = CSsInput::GetInstance();
        input->snapshot[c.vk] = 1;
        g.Frame();
        input->snapshot[c.vk] = 0;
        g.Frames(1);
        EXPECT_EQ(g.Var(1), c.var);
        EXPECT_EQ(g.m.Ctx().CurrentLevel().ifDepth, c.depth);
        EXPECT_EQ(g.m.Ctx().GetWaitState(), c.var ? 689 : 68);
        CSsConfigManager::GetInstance()->WaitForSaves();  // the write in flight
        EXPECT_EQ(gstest::SlotWritten(103), c.saved);
        EXPECT_TRUE(g.m.host.Reports().empty());
    }
}

// A chip whose label is not in the file: the report, and the file starts
// again at offset 0.
TEST(HookOpcodes, AMissingChipLabelIsReportedAndRestartsTheFile) {
    Game g;
    g.Pattern("PLATE", 400, 400, 5);
    g.Script(
        "    eval var[5] += 1\n"
        "    slotload 10, \"PLATE\", 0\n"
        "    chipscreen 1100, 10\n"
        "    chip 0, 1, \"nowhere\"\n"
        "    chiprects 0, 0, 0, 100, 50, 0, 0, 0, 50\n"
        "    chipshow 0, 1, 0\n"
        "    pushwait 68\n"
        "    eval var[1] = 9\n"
        "    waitnoskip 100000000\n");
    g.Frames(2);
    EXPECT_EQ(g.Var(5), 1);
    CSsInput* input = CSsInput::GetInstance();
    input->snapshot[VK_RETURN] = 1;
    g.Frame();
    input->snapshot[VK_RETURN] = 0;
    g.Frames(1);
    EXPECT_TRUE(g.m.Reported("チップのジャンプ先が見つかりません : nowhere"));
    EXPECT_EQ(g.Var(5), 2);
    EXPECT_EQ(g.Var(1), 0);
    EXPECT_EQ(g.m.Ctx().GetWaitState(), 68);
}

// In the running game, 87 with mode bit 1 glides the pointer to chip 0's
// middle and waits with 552 on top while it glides, when the settings ask
// for glides; without them there is no glide.
TEST(HookOpcodes, BeginChipSelectGlidesToChipZeroWithSmartMouse) {
    for (bool smart : {true, false}) {
        SCOPED_TRACE(smart ? "SmartMouse on" : "SmartMouse off");
        gstest::GameFake fake;
        const std::string folder = gsfake::TempRoot() + "/program";
        ASSERT_TRUE(gstest::WriteGraphicPack("", {{"PLATE", gstest::SolidPng(folder, 0xFF406080u, 400, 400)}}));
        ASSERT_TRUE(asmtest::WritePack(folder + "/Scr.pak", {{"SysEntry",
                                                              "    waitnoskip 200\n"
                                                              "    slotload 10, \"PLATE\", 0\n"
                                                              "    chipscreen 1100, 10\n"
                                                              "    chip 0, 1, \"first\"\n"
                                                              "    chiprects 0, 600, 400, 200, 50, 0, 0, 0, 50\n"
                                                              "    chipshow 0, 1, 0\n"
                                                              "    beginchipselect 0, 0, 2, 0\n"
                                                              "    waitnoskip 100000000\n"}}));
        bool glided = false;
        int waitAfter = -1;
        gsfake::EveryIdle([&](int frame) {
            if (frame == 0) {
                gsfake::Focus(true);
                CSsConfigManager::GetInstance()->GetSettings().SmartMouse = smart ? 1 : 0;
            }
            CSsScript* host = CSsScript::Peek();
            CSsScriptBin* context = host ? host->GetContext(0) : nullptr;
            if (context && context->GetWaitState() == 552) glided = true;
            if (frame == 110 && context) waitAfter = context->GetWaitState();
        });
        gsfake::QuitAfterFrames(111);
        EXPECT_EQ(gsfake::RunWinMain(), 0);
        EXPECT_EQ(glided, smart);
        EXPECT_EQ(waitAfter, 87);  // the glide over, 552 popped
    }
}

}  // namespace

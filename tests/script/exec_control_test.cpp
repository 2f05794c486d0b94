// The executor and the control-flow commands over hand-laid images:
// conditional blocks nested to the deepest level, jumps into and out of
// blocks, calls and file changes, the opcode map's edges.
#include <gtest/gtest.h>

#include <functional>

#include "exec_fixture.h"

namespace {

enum Op {
    kStop = 9,
    kFill = 201,
    kNop = 218,
    kJump = 445,
    kIf = 447,
    kElseIf = 448,
    kElse = 449,
    kEndIf = 450,
    kMove = 451,
    kMove2 = 452,
    kMoveRet = 454,
    kGoSub = 463,
    kRet = 464,
};

// Per-save integer `index` = value.
int Mark(fx::Image& img, int index, int value = 1, int level = 0) {
    return img.Op(kFill, {1, index, 1, value}, {}, level);
}

int Cond(fx::Image& img, int op, int cond, int level) {
    fx::Ins ins;
    ins.opcode = op;
    ins.ifLevel = level;
    ins.hasIfBlock = true;
    if (op != kElse) ins.args.push_back(fx::Int(cond));
    return img.Add(ins);
}

// Emits, at `depth`, "if (a) {A} elif (b) {B} else {C} endif" with the
// next depth nested in the branch that runs, and marks for every branch:
// variable 1000 + 4 * depth + k, k = 0 (if), 1 (elif), 2 (else), 3 (after).
void Nest(fx::Image& img, int depth, int maxDepth, int a, int b) {
    int taken = a != 0 ? 0 : (b != 0 ? 1 : 2);
    int base = 1000 + 4 * depth;
    std::vector<int> fixups;
    int ifAt = Cond(img, kIf, a, depth);
    for (int k = 0; k < 3; ++k) {
        if (k == 1) fixups.push_back(Cond(img, kElseIf, b, depth + 1));
        if (k == 2) fixups.push_back(Cond(img, kElse, 0, depth + 1));
        Mark(img, base + k, 1, depth + 1);
        if (k == taken && depth + 1 < maxDepth) Nest(img, depth + 1, maxDepth, a, b);
    }
    int endAt = img.Op(kEndIf, {}, {}, depth + 1);
    Mark(img, base + 3, 1, depth);
    // Each record points at the next branch of its level, the else at the end.
    img.At(ifAt).ifTarget = fixups[0];
    img.At(fixups[0]).ifTarget = fixups[1];
    img.At(fixups[1]).ifTarget = endAt;
}

struct Branches {
    int a, b, taken;
};

class NestedConditionals : public ::testing::TestWithParam<Branches> {};

TEST_P(NestedConditionals, EveryDepthTakesExactlyItsBranch) {
    const Branches p = GetParam();
    fx::Machine m;
    fx::Image img;
    Nest(img, 0, 31, p.a, p.b);
    img.Op(kStop);
    ASSERT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
    ASSERT_EQ(m.Ctx().Load("main"), 1);
    m.Frames(1);
    EXPECT_TRUE(m.host.Reports().empty()) << m.host.Reports().front();
    for (int d = 0; d < 31; ++d) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(m.Int(1000 + 4 * d + k), k == p.taken ? 1 : 0) << "depth " << d << " branch " << k;
        EXPECT_EQ(m.Int(1000 + 4 * d + 3), 1) << "after depth " << d;
    }
    EXPECT_EQ(m.Ctx().CurrentLevel().ifDepth, 0);
    EXPECT_EQ(m.Ctx().GetRunFlag(), 0);
}

INSTANTIATE_TEST_SUITE_P(Branches, NestedConditionals,
                         ::testing::Values(Branches{1, 0, 0}, Branches{1, 1, 0}, Branches{0, 1, 1}, Branches{0, 0, 2},
                                           Branches{2, 0, 0}));

TEST(Conditionals, TheThirtySecondLevelOverflowsAndTheScriptGoesOn) {
    fx::Machine m;
    fx::Image img;
    Nest(img, 0, 32, 1, 0);
    Mark(img, 5, 7);
    img.Op(kStop);
    ASSERT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
    ASSERT_EQ(m.Ctx().Load("main"), 1);
    m.Frames(3);
    EXPECT_TRUE(m.Reported("If階層スタックオーバーフロー : 32"));
    EXPECT_EQ(m.Int(1000 + 4 * 31), 1);  // the innermost body ran
    EXPECT_EQ(m.Int(5), 7);              // and the script reached its end
}

TEST(Conditionals, ElseIfEvaluatesItsConditionEvenWhenABranchWasTaken) {
    fx::Machine m;
    fx::Image img;
    int ifAt = Cond(img, kIf, 1, 0);
    Mark(img, 1, 1, 1);
    // elif (per-save 2 = 9): an assignment in the condition.
    fx::Ins elif;
    elif.opcode = kElseIf;
    elif.ifLevel = 1;
    elif.hasIfBlock = true;
    elif.args.push_back(fx::Arg{{SsToken{SS_TOKEN_INT, 2}, SsToken{SS_TOKEN_BANK_INT, 0}, SsToken{SS_TOKEN_INT, 9},
                                 SsToken{SS_TOKEN_OPERATOR, SS_OP_ASSIGN}}});
    int elifAt = img.Add(elif);
    Mark(img, 3, 1, 1);
    int endAt = img.Op(kEndIf, {}, {}, 1);
    img.Op(kStop);
    img.At(ifAt).ifTarget = elifAt;
    img.At(elifAt).ifTarget = endAt;
    ASSERT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
    ASSERT_EQ(m.Ctx().Load("main"), 1);
    m.Frames(1);
    EXPECT_EQ(m.Int(1), 1);
    EXPECT_EQ(m.Int(3), 0);
    EXPECT_EQ(m.Int(2), 9);
}

TEST(Conditionals, IfWithAnUnreadableConditionTakesTheFalseBranch) {
    fx::Machine m;
    fx::Image img;
    fx::Ins bad;
    bad.opcode = kIf;
    bad.hasIfBlock = true;  // no condition block at all
    int ifAt = img.Add(bad);
    Mark(img, 1, 1, 1);
    int elseAt = Cond(img, kElse, 0, 1);
    Mark(img, 2, 1, 1);
    int endAt = img.Op(kEndIf, {}, {}, 1);
    img.Op(kStop);
    img.At(ifAt).ifTarget = elseAt;
    img.At(elseAt).ifTarget = endAt;
    ASSERT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
    ASSERT_EQ(m.Ctx().Load("main"), 1);
    m.Frames(1);
    EXPECT_EQ(m.Int(1), 0);
    EXPECT_EQ(m.Int(2), 1);
}

TEST(Conditionals, JumpsIntoAndOutOfBlocksResetTheDepth) {
    fx::Machine m;
    fx::Image img;
    img.Op(kJump, {}, {"inner"});
    // if (0) { if (0) { inner: mark 1 } else { mark 2 } endif mark 3 }
    // else { mark 4 } endif; mark 5; jump out of a new block; ...
    int if1 = Cond(img, kIf, 0, 0);
    int if2 = Cond(img, kIf, 0, 1);
    img.Label("inner");
    Mark(img, 1, 1, 2);
    int else2 = Cond(img, kElse, 0, 2);
    Mark(img, 2, 1, 2);
    int end2 = img.Op(kEndIf, {}, {}, 2);
    Mark(img, 3, 1, 1);
    int else1 = Cond(img, kElse, 0, 1);
    Mark(img, 4, 1, 1);
    int end1 = img.Op(kEndIf, {}, {}, 1);
    Mark(img, 5, 1, 0);
    int if3 = Cond(img, kIf, 1, 0);
    img.Op(kJump, {}, {"outside"}, 1);
    int end3 = img.Op(kEndIf, {}, {}, 1);
    Mark(img, 6, 1, 0);  // skipped by the jump
    img.Label("outside");
    Mark(img, 7, 1, 0);
    img.Op(kStop);
    img.At(if1).ifTarget = else1;
    img.At(if2).ifTarget = else2;
    img.At(else2).ifTarget = end2;
    img.At(else1).ifTarget = end1;
    img.At(if3).ifTarget = end3;
    ASSERT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
    ASSERT_EQ(m.Ctx().Load("main"), 1);
    m.Frames(1);
    EXPECT_TRUE(m.host.Reports().empty());
    EXPECT_EQ(m.Int(1), 1);
    EXPECT_EQ(m.Int(2), 0);  // both levels counted as taken: the elses skip
    EXPECT_EQ(m.Int(3), 1);
    EXPECT_EQ(m.Int(4), 0);
    EXPECT_EQ(m.Int(5), 1);
    EXPECT_EQ(m.Int(6), 0);
    EXPECT_EQ(m.Int(7), 1);
    EXPECT_EQ(m.Ctx().CurrentLevel().ifDepth, 0);
}

TEST(Calls, GoSubAndRetAcrossFileLevels) {
    fx::Machine m;
    fx::Image a;
    a.Op(kGoSub, {}, {"sub"});
    Mark(a, 1, 1);
    a.Op(kMove2, {}, {"second"});
    Mark(a, 2, 1);
    a.Op(kRet);  // no call pending: reported, the script goes on
    Mark(a, 3, 1);
    a.Op(kMove, {}, {"third"});
    Mark(a, 99, 1);  // never reached
    a.Label("sub");
    Mark(a, 10, 1);
    a.Op(kRet);

    fx::Image b;
    b.Op(kGoSub, {}, {"bsub"});
    Mark(b, 20, 1);
    b.Op(kMoveRet);
    b.Label("bsub");
    Mark(b, 21, 1);
    b.Op(kRet);

    fx::Image c;
    Mark(c, 30, 1);
    c.Op(kMoveRet);  // nothing pushed any more: reported, goes on
    Mark(c, 31, 1);
    c.Op(kStop);

    ASSERT_TRUE(m.AddPack(0, {{"first", a.Build()}, {"second", b.Build()}, {"third", c.Build()}}));
    ASSERT_EQ(m.Ctx().Load("first"), 1);
    for (int i = 0; i < 4; ++i) m.Frames(1);
    for (int v : {1, 2, 3, 10, 20, 21, 30, 31}) EXPECT_EQ(m.Int(v), 1) << v;
    EXPECT_EQ(m.Int(99), 0);
    EXPECT_TRUE(m.Reported("_Ret Callスタックが異常 : 0"));
    EXPECT_TRUE(m.Reported("_MoveRet Zufスタックが0です"));
    EXPECT_EQ(m.host.Reports().size(), 2u);
    EXPECT_STREQ(m.Ctx().GetFileName(), "third");
    EXPECT_EQ(m.Ctx().GetLevelIndex(), 0);
}

TEST(Calls, SixteenNestedMove2ClampAtTheTopLevel) {
    fx::Machine m;
    std::vector<std::pair<std::string, fx::Bytes>> files;
    for (int i = 0; i <= 16; ++i) {
        fx::Image f;
        if (i < 16) f.Op(kMove2, {}, {"f" + std::to_string(i + 1)});
        Mark(f, 100 + i, 1);
        f.Op(kStop);
        files.push_back({"f" + std::to_string(i), f.Build()});
    }
    ASSERT_TRUE(m.AddPack(0, files));
    ASSERT_EQ(m.Ctx().Load("f0"), 1);
    m.Frames(1);
    ASSERT_EQ(m.host.Reports().size(), 1u);
    EXPECT_TRUE(m.Reported("PushZuf スタックオーバーフロー : 15 強制的に最大値に設定します"));
    EXPECT_EQ(m.Ctx().GetLevelIndex(), 15);
    EXPECT_STREQ(m.Ctx().GetFileName(), "f16");
    EXPECT_EQ(m.Ctx().Level(14).positionIndex, 1);  // after the 16th _Move2
    EXPECT_EQ(m.Int(116), 1);

    // Level 14 kept its file and took the 16th position: coming back reads
    // f14 and goes on at that position index.
    ASSERT_EQ(m.Ctx().PopZuf(), 1);
    EXPECT_STREQ(m.Ctx().GetFileName(), "f14");
    m.data.SetIntVar(SS_BANK_INT, 114, 0);
    m.Ctx().SetRunFlag(1);
    m.Frames(1);
    EXPECT_EQ(m.Int(114), 1);
}

TEST(Jumps, MissingLabelsAndFilesReportAndGoOnNextFrame) {
    fx::Machine m;
    fx::Image img;
    img.Op(kJump, {}, {"nowhere"});
    Mark(img, 1, 1);
    img.Op(kGoSub, {}, {"nowhere"});
    Mark(img, 2, 1);
    img.Op(kMove, {}, {"nofile"});
    Mark(img, 3, 1);
    img.Op(kStop);
    ASSERT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
    ASSERT_EQ(m.Ctx().Load("main"), 1);
    m.Frames(1);
    EXPECT_TRUE(m.Reported("_Jump ジャンプ先が見つかりません : nowhere"));
    EXPECT_EQ(m.Int(1), 0);  // the error ends the frame
    m.Frames(1);
    EXPECT_EQ(m.Int(1), 1);
    EXPECT_TRUE(m.Reported("_GoSub ジャンプ先が見つかりません : nowhere"));
    EXPECT_EQ(m.Ctx().CurrentLevel().callDepth, 1);  // the call was pushed
    m.Frames(1);
    EXPECT_EQ(m.Int(2), 1);
    EXPECT_TRUE(m.Reported("ファイルが見つからない(Pack) : nofile"));
    EXPECT_TRUE(m.Reported("_Move ファイル移動失敗 : nofile"));
}

struct Outside {
    int opcode;
    const char* text;
};

class OutsideTheMap : public ::testing::TestWithParam<Outside> {};

TEST_P(OutsideTheMap, StopsTheContextOnTheInstructionWithTheReport) {
    fx::Machine m;
    fx::Image img;
    Mark(img, 1, 1);
    img.Op(GetParam().opcode);
    Mark(img, 2, 1);
    ASSERT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
    ASSERT_EQ(m.Ctx().Load("main"), 1);
    m.Frames(5);
    EXPECT_EQ(m.Int(1), 1);
    EXPECT_EQ(m.Int(2), 0);
    ASSERT_EQ(m.host.Reports().size(), 1u);
    EXPECT_EQ(m.host.Reports()[0], GetParam().text);
    EXPECT_EQ(m.Ctx().GetRunFlag(), 0);
    EXPECT_EQ(m.Ctx().GetCodeOffset(), 76);  // on the instruction after the mark
}

INSTANTIATE_TEST_SUITE_P(Opcodes, OutsideTheMap,
                         ::testing::Values(Outside{0, "解析不明な命令です : 0 [00000000]"},
                                           Outside{692, "解析不明な命令です : 692 [000002b4]"},
                                           Outside{100 - 1, "解析不明な命令です : 99 [00000063]"}));

TEST(Executor, StopStaysOnItsInstructionEveryFrame) {
    fx::Machine m;
    fx::Image img;
    img.Op(kStop);
    Mark(img, 1, 1);
    ASSERT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
    ASSERT_EQ(m.Ctx().Load("main"), 1);
    m.Frames(3);
    EXPECT_EQ(m.Ctx().GetCodeOffset(), 0);
    EXPECT_EQ(m.Int(1), 0);
    EXPECT_TRUE(m.host.Reports().empty());
}

TEST(Executor, CommandsOfLaterFamiliesAndHooksMoveOn) {
    fx::Machine m;
    fx::Image img;
    // 68 and 78 (hooks that would neither advance nor stop), a layer
    // command, a message command and a sound command.
    for (int op : {68, 78, 86, 304, 424, 465}) img.Op(op, {1, 2, 3});
    Mark(img, 1, 1);
    img.Op(kStop);
    ASSERT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
    ASSERT_EQ(m.Ctx().Load("main"), 1);
    m.Frames(1);
    EXPECT_EQ(m.Int(1), 1);
    EXPECT_TRUE(m.host.Reports().empty());
}

TEST(Executor, RunningOffTheEndOfTheCodeStops) {
    fx::Machine m;
    fx::Image img;
    Mark(img, 1, 1);
    ASSERT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
    ASSERT_EQ(m.Ctx().Load("main"), 1);
    m.Frames(2);
    EXPECT_EQ(m.Int(1), 1);
    EXPECT_EQ(m.Ctx().GetRunFlag(), 0);
}

TEST(Loading, NumberedPacksWinFromTenDown) {
    fx::Machine m;
    auto file = [](int v) {
        fx::Image img;
        Mark(img, 1, v);
        img.Op(kStop);
        return img.Build();
    };
    ASSERT_TRUE(m.AddPack(0, {{"a", file(1)}, {"b", file(1)}}));
    ASSERT_TRUE(m.AddPack(3, {{"A", file(3)}, {"b", file(3)}}));
    ASSERT_TRUE(m.AddPack(10, {{"b", file(10)}}));
    ASSERT_EQ(m.Ctx().Load("a"), 1);
    m.Frames(1);
    EXPECT_EQ(m.Int(1), 3);  // pack 3 over "Scr.pak", names without case
    ASSERT_EQ(m.Ctx().Load("b"), 1);
    m.Frames(1);
    EXPECT_EQ(m.Int(1), 10);
    EXPECT_EQ(m.Ctx().Load("missing"), 0);
    EXPECT_TRUE(m.Reported("ファイルが見つからない(Pack) : missing"));
}

// An entry that is found but cannot be read is a failed open: the packs
// below are not searched.
TEST(Loading, AnUnreadableEntryIsNotReplacedByALowerPack) {
    fx::Machine m;
    fx::Image low, high;
    Mark(low, 1, 1);
    low.Op(kStop);
    Mark(high, 1, 3);
    high.Op(kStop);
    ASSERT_TRUE(m.AddPack(0, {{"s", low.Build()}}));
    ASSERT_TRUE(m.AddPack(3, {{"s", high.Build()}}));
    // The pack is cut inside the entry after it was opened.
    CGsPackFile& pack = *m.packs[3];
    ASSERT_EQ(pack.FindEntry("s"), 1);
    const int64_t entryEnd = pack.GetEntryOffset(pack.GetCurrentEntry()) + pack.GetEntry(pack.GetCurrentEntry()).size;
    std::filesystem::resize_file(m.PackPath(3), uint64_t(entryEnd - 1));
    EXPECT_EQ(m.Ctx().Load("s"), 0);
    EXPECT_TRUE(m.Reported("ScVA ファイルオープンに失敗 : s"));
    EXPECT_FALSE(m.Reported("ファイルが見つからない(Pack) : s"));
    EXPECT_STRNE(m.Ctx().GetFileName(), "s");
}

TEST(Loading, ADamagedImageIsRefusedAndTheOldOneStays) {
    fx::Machine m;
    fx::Image good;
    Mark(good, 1, 1);
    good.Op(kStop);
    fx::Image bad;
    int i = bad.Op(kNop);
    bad.At(i).lengthOverride = 4;  // a length word under the header size
    bad.Op(kStop);
    fx::Bytes empty(456, 0);
    ASSERT_TRUE(m.AddPack(0, {{"good", good.Build()}, {"bad", bad.Build()}, {"empty", empty}}));
    ASSERT_EQ(m.Ctx().Load("good"), 1);
    EXPECT_EQ(m.Ctx().LoadFile("bad", 0), 0);
    EXPECT_TRUE(m.Reported("ScVA ファイルオープンに失敗 : bad"));
    EXPECT_EQ(m.Ctx().LoadFile("empty", 0), 0);
    EXPECT_TRUE(m.Reported("ScVA ファイルオープンに失敗 : empty"));
    EXPECT_STREQ(m.Ctx().GetFileName(), "good");
    m.Ctx().SetRunFlag(1);
    m.Frames(1);
    EXPECT_EQ(m.Int(1), 1);
}

}  // namespace

// Variable, string-format, state-word and play-state commands.
#include <gtest/gtest.h>

#include "data/config_manager.h"
#include "exec_fixture.h"
#include "gsfake/fake.h"

namespace {

using fx::Int;
using fx::Text;

// These numbers are encoded into the script image as instruction codes, so they must match what
// the interpreter dispatches on.
enum Op {
    kStop = 9,
    kEval = 200,
    kFill = 201,
    kRandom = 202,
    kClearStrings = 204,
    kStrFmt = 205,
    kSetSystem = 206,
    kGetSystem = 208,
    kSaveSlot = 213,
    kLoadSlot = 216,
    kPushCode = 235,
    kSetWord = 548,
    kGetWord = 549,
};

// Appends the stop to the caller's image, loads it as "main" from pack 0 and runs the frames
// before the test body checks anything. The checks are EXPECT because a fatal ASSERT returns from
// its function, which a constructor does not allow. Passing the same image to a second Runner
// would add a second stop.
struct Runner {
    explicit Runner(fx::Image& img, int frames = 1) {
        img.Op(kStop);
        EXPECT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
        EXPECT_EQ(m.Ctx().Load("main"), 1);
        m.Frames(frames);
    }
    fx::Machine m;
};

struct FormatCase {
    // 1 writes numbers in full-width characters, so -12 becomes －１２; 0 leaves them half-width.
    int fullWidth;
    const char* format;
    std::vector<fx::Arg> values;
    const char* expected;
    const char* report;  // expected report, or null
};

class StrFmt : public ::testing::TestWithParam<FormatCase> {};

TEST_P(StrFmt, FormatsIntoThePerSaveString) {
    const FormatCase& c = GetParam();
    fx::Image img;
    // The order is target string 7, width flag, format text, then the values that the placeholders
    // take from left to right.
    std::vector<fx::Arg> args = {Int(7), Int(c.fullWidth), Text(c.format)};
    args.insert(args.end(), c.values.begin(), c.values.end());
    img.Args(kStrFmt, args);
    Runner r(img);
    EXPECT_EQ(r.m.Str(7), c.expected);
    // Without an expected report the run must have produced none at all, so a stray one fails the
    // case too.
    if (c.report)
        EXPECT_TRUE(r.m.Reported(c.report));
    else
        EXPECT_TRUE(r.m.host.Reports().empty());
}

// Only %d and %s act as placeholders: %%, %x and a lone % at the end come through unchanged.
// Inserting "a%d" leaves a % at its second character, so the search finds it and takes 4, giving
// "a4!". A missing or wrongly typed value is reported and its placeholder becomes empty, while
// text behind it stays, as the closing bracket of "[]" shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrFmt,
    ::testing::Values(
        FormatCase{0, "%d%%", {Int(5)}, "5%%", nullptr}, FormatCase{1, "%d", {Int(-12)}, "－１２", nullptr},
        FormatCase{0, "a%db%sc", {Int(3), Text("xy")}, "a3bxyc", nullptr}, FormatCase{0, "%x", {Int(1)}, "%x", nullptr},
        FormatCase{0, "50%", {}, "50%", nullptr},
        // An inserted text is searched from its second character on.
        FormatCase{0, "%s", {Text("%d"), Int(4)}, "%d", nullptr},
        FormatCase{0, "%s!", {Text("a%d"), Int(4)}, "a4!", nullptr},
        FormatCase{0, "v=%d, w=%d", {Int(1)}, "v=1, w=", "_StrFmt 書式変換中にエラーが発生しました。数値取得でエラー"},
        FormatCase{0, "[%s]", {Int(1)}, "[]", "_StrFmt 書式変換中にエラーが発生しました。文字取得でエラー"}));

TEST(Variables, FillRandomAndClearStayInsideTheBanks) {
    fx::Image img;
    // Arguments are bank selector, first index, count and value. 100 + 0x7FFFFFFF does not fit in
    // a signed 32-bit integer, so a plain sum of index and count would overflow.
    img.Op(kFill, {1, 100, 0x7FFFFFFF, 1});  // a huge run ends at the bank's end
    img.Op(kFill, {1, 9998, 5, 6});          // 9998, 9999 only
    // The run covers -3 to 1. Clipping must drop the part below 0, not shift the run up, so index
    // 2 stays 0.
    img.Op(kFill, {0, -3, 5, 2});            // 0, 1 of the system bank
    img.Op(kRandom, {1, 50, 3, 0});          // range 0 counts as 1: base
    // Base 10 with range 4 gives 10 to 13; the upper end is excluded.
    img.Op(kRandom, {0, 51, 10, 4});
    Runner r(img);
    EXPECT_EQ(r.m.Int(9998), 6);
    EXPECT_EQ(r.m.Int(9999), 6);
    // Still 1 from the first fill, so the second one wrote nothing below 9998.
    EXPECT_EQ(r.m.Int(9997), 1);
    EXPECT_EQ(r.m.Int(0, SS_BANK_SYSINT), 2);
    EXPECT_EQ(r.m.Int(1, SS_BANK_SYSINT), 2);
    EXPECT_EQ(r.m.Int(2, SS_BANK_SYSINT), 0);
    EXPECT_EQ(r.m.Int(5000), 1);
    EXPECT_EQ(r.m.Int(50), 3);
    int v = r.m.Int(51, SS_BANK_SYSINT);
    EXPECT_GE(v, 10);
    EXPECT_LT(v, 14);

    fx::Machine& m = r.m;
    for (int i = 0; i < 4; ++i) m.data.SetStringVar(SS_BANK_STR, 497 + i, "x");
    fx::Image clear;
    clear.Op(kClearStrings, {1, 498, 100});
    clear.Op(kStop);
    // The second script joins the same machine through pack 1, because the strings set above live
    // in that machine's data.
    ASSERT_TRUE(m.AddPack(1, {{"clear", clear.Build()}}));
    ASSERT_EQ(m.Ctx().Load("clear"), 1);
    m.Frames(1);
    EXPECT_EQ(m.Str(497), "x");
    EXPECT_EQ(m.Str(498), "");
    EXPECT_EQ(m.Str(499), "");
}

TEST(Variables, ExpressionCommandsAssign) {
    fx::Image img;
    // Postfix order: index 3, the bank that makes it a variable reference, the value 77, then the
    // assignment.
    fx::Arg assign{{SsToken{SS_TOKEN_INT, 3}, SsToken{SS_TOKEN_BANK_INT, 0}, SsToken{SS_TOKEN_INT, 77},
                    SsToken{SS_TOKEN_OPERATOR, SS_OP_ASSIGN}}};
    img.Args(kEval, {assign});
    Runner r(img);
    EXPECT_EQ(r.m.Int(3), 77);
}

TEST(StateWords, WhichOutsideZeroAndOneMeansZero) {
    fx::Image img;
    // Selector 5 falls back to word 0, so 44 lands there, and the read with selector -1 below
    // copies it to integer 31.
    img.Op(kSetWord, {5, 44});
    img.Op(kSetWord, {1, 9});
    img.Op(kGetWord, {1, 30});
    img.Op(kGetWord, {-1, 31});
    Runner r(img);
    EXPECT_EQ(r.m.host.stateWords[0], 44);
    EXPECT_EQ(r.m.host.stateWords[1], 9);
    EXPECT_EQ(r.m.Int(30), 9);
    EXPECT_EQ(r.m.Int(31), 44);
}

TEST(SystemValues, CodesOutsideTheTablesAreQuietAndTheScriptGoesOn) {
    fx::Image img;
    img.Op(kSetSystem, {12, 1, 2, 3, 4});
    img.Op(kGetSystem, {87, 5});
    // Takes effect only if the two instructions above neither stop nor hold the script.
    img.Op(kFill, {1, 1, 1, 1});
    Runner r(img);
    EXPECT_TRUE(r.m.host.Reports().empty());
    EXPECT_EQ(r.m.Int(1), 1);
}

TEST(Waits, PushedCodeAndLoadHold) {
    fx::Image img;
    img.Op(kPushCode, {0x10000 + 601});
    Runner r(img);
    EXPECT_EQ(r.m.Ctx().GetRunFlag(), 0);
    EXPECT_EQ(r.m.Ctx().GetWaitState(), 601);  // low 16 bits, on top
    // The pushed state sits above the base entry, which has index 0.
    EXPECT_EQ(r.m.Ctx().GetWaitIndex(), 1);

    // The save goes to the fake's sandbox (real clock); slot 3 does not exist.
    gsfake::Fake::Config realClock;
    realClock.virtualClock = false;
    gsfake::Fake fake(realClock);
    // Dropping the singleton here and again after the run keeps its state from passing between
    // this test and others.
    CSsConfigManager::DeleteInstance();
    fx::Image load;
    load.Op(kSaveSlot, {4});  // written: the newest slot
    load.Op(kLoadSlot, {3});
    load.Op(kFill, {1, 1, 1, 1});
    Runner l(load, 2);
    l.m.host.DeliverSaves(true);  // the newest once the write in flight ended
    CSsConfigManager::DeleteInstance();
    EXPECT_EQ(l.m.host.newestSlot, 4);
    // The requested slot is recorded even though loading it fails.
    EXPECT_EQ(l.m.host.slotToLoad, 3);
    // The load failed in the poll: the context moved past 216 and went on.
    EXPECT_EQ(l.m.Int(1), 1);
}

}  // namespace

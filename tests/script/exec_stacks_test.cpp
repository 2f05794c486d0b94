// File-level, call, conditional and wait stacks of an execution context:
// limits, clamping and their reports; the saved layout of the file levels.
#include <gtest/gtest.h>

#include <cstring>

#include "exec_fixture.h"

namespace {

constexpr int kNop = 218;
constexpr int kStop = 9;

// A file of n do-nothing instructions and a stop.
fx::Bytes Nops(int n) {
    fx::Image img;
    for (int i = 0; i < n; ++i) img.Op(kNop);
    img.Op(kStop);
    return img.Build();
}

struct Loaded : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(m.AddPack(0, {{"main", Nops(40)}, {"other", Nops(3)}}));
        ASSERT_EQ(m.Ctx().Load("main"), 1);
        m.host.ClearReports();
    }
    fx::Machine m;
};

TEST_F(Loaded, WaitStackClampsAtBothEnds) {
    CSsScriptBin& c = m.Ctx();
    for (int i = 0; i < 17; ++i) c.PushWaitState(uint16_t(600 + i));
    EXPECT_EQ(c.GetWaitIndex(), 15);
    EXPECT_EQ(c.GetWaitState(), 616);  // the 17th overwrote entry 15
    for (int i = 0; i < 20; ++i) c.PopWaitState();
    EXPECT_EQ(c.GetWaitIndex(), 0);
}

TEST_F(Loaded, CallStackOverflowAndUnderflow) {
    CSsScriptBin& c = m.Ctx();
    for (int i = 0; i < 32; ++i) {
        c.JumpTo(i * 28);  // instruction i (28 bytes each)
        c.PushCall();
    }
    EXPECT_TRUE(m.host.Reports().empty());
    EXPECT_EQ(c.CurrentLevel().callDepth, 32);
    c.JumpTo(33 * 28);
    c.PushCall();  // the 33rd: reported, redone at depth 30
    EXPECT_TRUE(m.Reported("PushCall スタックオーバーフロー : 32 強制的に最大値に設定します"));
    EXPECT_EQ(c.CurrentLevel().callDepth, 31);
    EXPECT_EQ(c.CurrentLevel().callStack[30], 33);
    EXPECT_EQ(c.CurrentLevel().callStack[29], 29);

    // Returns come back in order: 33, then 29, 28, ...
    ASSERT_EQ(c.PopCall(), 1);
    EXPECT_EQ(c.GetCodeOffset(), 33 * 28);
    ASSERT_EQ(c.PopCall(), 1);
    EXPECT_EQ(c.GetCodeOffset(), 29 * 28);
    while (c.CurrentLevel().callDepth > 0) c.PopCall();
    m.host.ClearReports();
    EXPECT_EQ(c.PopCall(), 0);
    EXPECT_TRUE(m.Reported("_Ret Callスタックが異常 : 0"));
}

TEST_F(Loaded, ConditionalStackClampsAndReports) {
    CSsScriptBin& c = m.Ctx();
    for (int i = 0; i < 31; ++i) c.PushIf();
    EXPECT_TRUE(m.host.Reports().empty());
    EXPECT_EQ(c.CurrentLevel().ifDepth, 31);
    c.PushIf();
    EXPECT_TRUE(m.Reported("If階層スタックオーバーフロー : 32"));
    EXPECT_EQ(c.CurrentLevel().ifDepth, 31);
    for (int i = 0; i < 31; ++i) c.PopIf();
    EXPECT_EQ(c.CurrentLevel().ifDepth, 0);
    m.host.ClearReports();
    c.PopIf();
    EXPECT_TRUE(m.Reported("main : If階層スタックアンダーフロー : -1"));
    EXPECT_EQ(c.CurrentLevel().ifDepth, 0);

    // Results at depth 0 and out-of-range levels.
    m.host.ClearReports();
    c.SetIfResult(1);
    EXPECT_TRUE(m.Reported("If結果設定アンダーフロー : -1"));
    EXPECT_EQ(c.GetIfResult(), 1);
    EXPECT_TRUE(m.Reported("If結果参照アンダーフロー : -1"));
    c.SetIfLevel(40);
    EXPECT_TRUE(m.Reported("If階層指定エラー : 40"));
    EXPECT_EQ(c.CurrentLevel().ifDepth, 31);
    for (int i = 0; i < 31; ++i) EXPECT_EQ(c.CurrentLevel().ifResults[i], 1);
    c.SetIfLevel(-2);
    EXPECT_TRUE(m.Reported("If階層指定エラー : -2"));
    EXPECT_EQ(c.CurrentLevel().ifDepth, 0);
}

TEST_F(Loaded, FileLevelOverflowAndPops) {
    CSsScriptBin& c = m.Ctx();
    c.SetDisplayName("caption");
    for (int i = 0; i < 15; ++i) {
        c.JumpTo(i * 28);
        ASSERT_EQ(c.PushZuf(), 1);
    }
    EXPECT_TRUE(m.host.Reports().empty());
    EXPECT_EQ(c.GetLevelIndex(), 15);
    EXPECT_STREQ(c.Level(15).displayName, "caption");  // inherited level by level
    c.JumpTo(20 * 28);
    c.PushZuf();
    EXPECT_TRUE(m.Reported("PushZuf スタックオーバーフロー : 15 強制的に最大値に設定します"));
    EXPECT_EQ(c.GetLevelIndex(), 15);
    EXPECT_EQ(c.Level(14).positionIndex, 20);
    EXPECT_EQ(c.Level(14).codeOffset, 20 * 28);
    EXPECT_EQ(c.Level(15).fileName[0], 0);

    // Levels 0-14 name the file "main" only where it was read; level 14 got
    // no name (it was pushed), so the pop reads the name stored there: none.
    std::strcpy(const_cast<SsFileLevel&>(c.Level(14)).fileName, "main");
    m.host.ClearReports();
    ASSERT_EQ(c.PopZuf(), 1);
    EXPECT_EQ(c.GetLevelIndex(), 14);
    EXPECT_EQ(c.GetCodeOffset(), 20 * 28);

    // Down to level 0, then the pop at 0 is refused with its report.
    while (c.GetLevelIndex() > 0) c.PopZufInside();
    m.host.ClearReports();
    EXPECT_EQ(c.PopZuf(), 0);
    EXPECT_TRUE(m.Reported("_MoveRet Zufスタックが0です"));
    EXPECT_EQ(c.PopZufInside(), 0);
    EXPECT_TRUE(m.Reported("PopZufInside スタックが異常 : 0"));
}

TEST_F(Loaded, PauseAndResumeRestorePositionRunFlagAndEvent) {
    CSsScriptBin& c = m.Ctx();
    c.JumpTo(5 * 28);
    c.SetRunFlag(1);
    c.SetEvent(kSsEventTimeLimit, 7, "somewhere", 500);
    c.MutableEvent().start = 1234;
    c.PauseZuf();
    EXPECT_EQ(c.GetRunFlag(), 0);
    EXPECT_EQ(c.Event().start, 0u);
    EXPECT_EQ(c.PausedEvent().label, "somewhere");

    // Another file runs in the shared store meanwhile.
    c.JumpTo(0);
    c.SetEvent(kSsEventConfirm, 0, "x", 0);
    ASSERT_EQ(c.ResumeZuf(), 1);
    EXPECT_EQ(c.GetCodeOffset(), 5 * 28);
    EXPECT_EQ(c.GetRunFlag(), 1);
    EXPECT_EQ(c.Event().kinds, kSsEventTimeLimit);
    EXPECT_EQ(c.Event().limit, 500u);
}

TEST_F(Loaded, ResumeAfterTheFileVanishedKeepsTheCurrentFile) {
    CSsScriptBin& c = m.Ctx();
    c.PauseZuf();
    std::strcpy(c.CurrentLevel().fileName, "gone");
    m.host.ClearReports();
    EXPECT_EQ(c.ResumeZuf(), 0);
    EXPECT_TRUE(m.Reported("ResumeZuf ファイル移動失敗 : gone"));
    EXPECT_TRUE(m.Reported("ファイルが見つからない(Pack) : gone"));
    EXPECT_NE(c.CodeBase(), nullptr);
}

TEST_F(Loaded, LockCountersTakeAndReleaseTheHostLocksOnce) {
    CSsScriptBin& c = m.Ctx();
    c.UnlockType(2, 2);  // a free counter stays at 0 and releases nothing
    EXPECT_EQ(c.GetLockCount(2), 0);
    m.host.locks[3].count = 1;  // lock type 2 is host counter 3
    c.UnlockType(2, 2);
    EXPECT_EQ(m.host.locks[3].count, 1);

    c.LockAll();
    c.LockAll();
    EXPECT_EQ(m.host.locks[0].count, 1);
    EXPECT_EQ(m.host.locks[1].count, 1);
    EXPECT_EQ(m.host.locks[2].count, 1);  // lock type 3 is host counter 2
    c.LockType(1, 1);                     // counted, but the host lock is already held
    EXPECT_EQ(m.host.locks[1].count, 1);
    c.UnlockAll();
    EXPECT_EQ(m.host.locks[0].count, 0);
    EXPECT_EQ(m.host.locks[1].count, 1);  // counter 1 still at 1
    EXPECT_EQ(m.host.locks[2].count, 0);
    c.UnlockAll();  // the flag is clear: nothing
    EXPECT_EQ(c.GetLockCount(1), 1);

    // Reset releases what the counters still hold and restarts the context.
    c.SetEvent(kSsEventConfirm, 0, "x", 0);
    c.PushWaitState(600);
    c.SetRunFlag(0);
    c.Reset();
    EXPECT_EQ(m.host.locks[1].count, 0);
    EXPECT_EQ(c.GetLockCount(1), 0);
    EXPECT_EQ(c.Event().active, 0);
    EXPECT_EQ(c.GetWaitIndex(), 0);
    EXPECT_EQ(c.GetRunFlag(), 1);
}

TEST(FileLevels, SavedLayoutRoundTripsAndClampsDamagedCounts) {
    SsFileLevel levels[kSsFileLevels];
    std::memset(levels, 0, sizeof levels);
    std::strcpy(levels[3].fileName, "story");
    std::strcpy(levels[3].displayName, "caption");
    levels[3].codeOffset = 0x1234;
    levels[3].positionIndex = 17;
    levels[3].ifDepth = 2;
    levels[3].ifResults[1] = 1;
    levels[3].callDepth = 1;
    levels[3].callStack[0] = 9;
    levels[3].runFlag = 1;
    levels[3].waitCode = 223;
    levels[3].waitParam1 = -5;
    std::vector<BYTE> block(kSsFileLevelsBlockBytes);
    SsWriteFileLevels(levels, 3, block.data());

    const BYTE* rec = block.data() + 3 * 1088;
    EXPECT_STREQ(reinterpret_cast<const char*>(rec), "story");
    EXPECT_STREQ(reinterpret_cast<const char*>(rec + 128), "caption");
    EXPECT_EQ(rec[192], 0x34);
    EXPECT_EQ(rec[193], 0x12);
    EXPECT_EQ(rec[196], 17);
    EXPECT_EQ(rec[200], 2);
    EXPECT_EQ(rec[208], 1);
    EXPECT_EQ(rec[332], 1);
    EXPECT_EQ(rec[336], 9);
    EXPECT_EQ(rec[984], 1);
    EXPECT_EQ(rec[988], 223);
    EXPECT_EQ(rec[992], 0xFB);
    EXPECT_EQ(block[16 * 1088], 3);

    SsFileLevel back[kSsFileLevels];
    int32_t index = -1;
    ASSERT_EQ(SsReadFileLevels(block.data(), block.size(), back, &index), 1);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(std::memcmp(&back[3], &levels[3], sizeof(SsFileLevel)), 0);

    // Damaged counts and names come back inside their ranges.
    std::memset(block.data() + 3 * 1088, 'x', 64);
    block[3 * 1088 + 200] = 99;    // conditional depth
    block[3 * 1088 + 335] = 0x80;  // call depth negative
    block[16 * 1088 + 3] = 0x7F;   // level index huge
    ASSERT_EQ(SsReadFileLevels(block.data(), block.size(), back, &index), 1);
    EXPECT_EQ(index, 15);
    EXPECT_EQ(back[3].ifDepth, 31);
    EXPECT_EQ(back[3].callDepth, 0);
    EXPECT_EQ(std::strlen(back[3].fileName), 63u);
    EXPECT_EQ(SsReadFileLevels(block.data(), block.size() - 1, back, &index), 0);
}

}  // namespace

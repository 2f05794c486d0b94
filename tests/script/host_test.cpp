// The script host: Init over the program folder, a new story, the frame
// tick and its skip keys, and the services the commands and the wait poll
// share (locks, delay counters, the mode stack, skip and auto, the menu-bar
// rule).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/string_util.h"
#include "message/history.h"
#include "message/message.h"
#include "script/host_fixture.h"

namespace {

using fx::HostGame;

fx::Image Waits() {
    fx::Image img;
    img.Op(689, {1000000});
    return img;
}

TEST_F(HostGame, InitOpensThePacksLoadsTheSystemDataAndClearsItsFirstTen) {
    // A first run leaves system integers 3 and 12 in SysFlag.dat.
    fx::Image first;
    first.Op(201, {0, 3, 1, 5});
    first.Op(201, {0, 12, 1, 6});
    first.Op(9);
    Start(first);
    Ticks(1);
    EXPECT_EQ(Int(3, SS_BANK_SYSINT), 5);
    host.reset();  // saves the system data
    ASSERT_TRUE(std::filesystem::exists(gsfake::TempRoot() + "/program/SAVE/SysFlag.dat"));

    // The next start reads them back and clears 0-9; a numbered pack's
    // script is found too.
    fx::Image second;
    second.Op(451, {}, {"Chapter"});  // move
    fx::Image chapter;
    fx::SetVar(chapter, 1, 1);
    chapter.Op(9);
    ASSERT_TRUE(fx::WriteScriptPack(gsfake::TempRoot() + "/program/Scr03.pak", {{"Chapter", chapter.Build()}}));
    Start(second);
    EXPECT_EQ(Int(12, SS_BANK_SYSINT), 6);
    EXPECT_EQ(Int(3, SS_BANK_SYSINT), 0);
    Ticks(1);
    EXPECT_EQ(Int(1), 1);
    EXPECT_TRUE(Story().IsCurrentFile("chapter"));
}

TEST_F(HostGame, WithoutTheScriptPackInitFailsAndWithoutSysEntryStartDoes) {
    CGsAppFrame::GetFrame()->SetupInstance(GsModuleHandle(), nullptr, nullptr, SW_SHOWNORMAL);
    CSsConfigManager::GetInstance()->Init();
    ASSERT_TRUE(gstest::WriteGraphicPack());
    ASSERT_EQ(CSsResourceManager::GetInstance()->Init(), 1);
    // Said on stderr with the pack's path as the system names it, and why.
    const std::string pack = gsfake::TempRoot() + "/program/Scr.pak";
    const struct {
        const char* what;
        std::string said;
    } cases[] = {
        {"missing", ": the script pack " + pack + " is missing\n"},
        {"damaged", ": the script pack " + pack + " cannot be read (damaged, or not a pack)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "damaged") std::ofstream(pack, std::ios::binary) << "not a pack";
        host = std::make_unique<CSsScript>();
        testing::internal::CaptureStderr();
        EXPECT_EQ(host->Init(), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.substr(0, 6), "ziza: ") << said;
        EXPECT_EQ(said.substr(said.size() - std::min(said.size(), c.said.size())), c.said) << said;
        EXPECT_EQ(said.find("C:\\"), std::string::npos) << said;
    }

    ASSERT_TRUE(fx::WriteScriptPack(pack, {{"Other", Waits().Build()}}));
    host = std::make_unique<CSsScript>();
    ASSERT_EQ(host->Init(), 1);
    // The missing script is reported in the error dialog.
    gsfake::ExpectDialog(9, {gsfake::DialogStep::Click(1010)});
    EXPECT_EQ(host->Start(), 0);
    ASSERT_FALSE(host->Reports().empty());
    EXPECT_EQ(host->Reports().back(), "ファイルが見つからない(Pack) : SysEntry");
    Ticks(2);  // nothing runs, nothing breaks
}

// A start-up that fails before the system data are read must not write
// them back over the file.
TEST_F(HostGame, AFailedInitKeepsTheSystemDataFile) {
    fx::Image first;
    first.Op(201, {0, 12, 1, 6});
    first.Op(9);
    Start(first);
    Ticks(1);
    host.reset();
    const std::string pack = gsfake::TempRoot() + "/program/Scr.pak";
    std::filesystem::rename(pack, pack + ".away");
    host = std::make_unique<CSsScript>();
    EXPECT_EQ(host->Init(), 0);
    host.reset();
    std::filesystem::rename(pack + ".away", pack);
    Boot();
    EXPECT_EQ(Int(12, SS_BANK_SYSINT), 6);
}

TEST_F(HostGame, ANewStoryClearsItsVariablesAndNamesTheFourPlayers) {
    fx::Image img;
    for (int n : {90, 93, 107, 108, 109, 110}) fx::SetVar(img, n, 4);
    img.Op(456);  // a new story
    img.Op(9);
    Start(img);
    host->skipBits = kSsSkipMode;
    host->autoMode = 1;
    host->modeStack.index = 3;
    host->locks[9].count = 2;
    host->delays[kSsDelayBacklog].current = 5;
    host->GetMessage()->history->Add(SsVoiceRecord{}, "the last story's line");
    Ticks(1);
    EXPECT_EQ(host->GetMessage()->HasHistory(), 0);  // the history is emptied
    for (int n : {90, 93, 107, 108, 109}) EXPECT_EQ(Int(n), 0) << n;
    EXPECT_EQ(Int(110), 4);
    EXPECT_EQ(Str(1), "デフォルト１");
    EXPECT_EQ(Str(4), "デフォルト４");
    EXPECT_EQ(host->skipBits, 0);
    EXPECT_EQ(host->autoMode, 0);
    EXPECT_EQ(host->modeStack.index, 0);
    EXPECT_EQ(host->locks[9].count, 0);
    EXPECT_EQ(host->delays[kSsDelayBacklog].current, 15);
    EXPECT_EQ(host->faceSync, 1);
}

TEST_F(HostGame, FrameTickFieldsAcrossTheFirstTicks) {
    Start(Waits());
    struct {
        int odd, third, confirm;
        std::initializer_list<std::pair<int, int>> keys;
    } ticks[] = {
        {1, 0, 0, {}},
        {0, 0, 1, {{VK_LBUTTON, 1}}},
        {1, 1, 0, {}},
        {0, 0, 1, {{VK_RETURN, 3}}},
    };
    int n = 0;
    for (const auto& t : ticks) {
        SCOPED_TRACE(++n);
        Tick(t.keys);
        const SsFrameTick& tick = host->LastTick();
        EXPECT_EQ(tick.onTime, 1);
        EXPECT_EQ(tick.oddFrame, t.odd);
        EXPECT_EQ(tick.thirdFrame, t.third);
        EXPECT_EQ(tick.confirm, t.confirm);
        EXPECT_EQ(tick.finishing, 0);
        EXPECT_EQ(tick.changed, 0);
        EXPECT_EQ(tick.skip, 0);
    }
    // While input is suspended a confirm is not reported.
    host->inputSuspended = 1;
    Tick({{VK_LBUTTON, 1}});
    EXPECT_EQ(host->LastTick().confirm, 0);
}

TEST_F(HostGame, HeldSkipKeysSkipForTheFrameAndTheLatchWaitsForRelease) {
    Start(Waits());
    Tick({{VK_CONTROL, 2}});
    EXPECT_EQ(host->LastTick().skip, 1);
    EXPECT_EQ(host->skipBits, kSsSkipHeld);
    Tick({{VK_CONTROL, 2}});
    EXPECT_EQ(host->LastTick().skip, 1);
    Tick();
    EXPECT_EQ(host->LastTick().skip, 0);

    Tick({{VK_MBUTTON, 1}});  // a middle press alone is not held
    EXPECT_EQ(host->LastTick().skip, 0);
    Tick({{VK_MBUTTON, 2}});
    EXPECT_EQ(host->skipBits, kSsSkipHeld);
    Tick({{VK_NUMPAD0, 1}});
    EXPECT_EQ(host->skipBits, kSsSkipForced);

    // Suspended input: held keys set nothing.
    host->inputSuspended = 1;
    Tick({{VK_CONTROL, 2}, {VK_NUMPAD0, 2}});
    EXPECT_EQ(host->LastTick().skip, 0);
    host->inputSuspended = 0;

    // The latch: nothing until Ctrl, the middle button and numpad 0 are up.
    host->SetSkipMode(kSsSkipLatch);
    Tick({{VK_CONTROL, 2}});
    EXPECT_EQ(host->LastTick().skip, 0);
    Tick({{VK_NUMPAD0, 2}});
    EXPECT_EQ(host->LastTick().skip, 0);
    EXPECT_EQ(host->skipBits, kSsSkipLatch);
    Tick();  // all up: the latch opens
    EXPECT_EQ(host->skipBits, 0);
    Tick({{VK_CONTROL, 2}});
    EXPECT_EQ(host->LastTick().skip, 1);

    // Skip mode stays across ticks; the held bit does not.
    host->SetSkipMode(kSsSkipMode);
    Tick();
    Tick();
    EXPECT_EQ(host->LastTick().skip, 1);
    EXPECT_EQ(host->skipBits, kSsSkipMode);
}

TEST(HostLocks, TypesAddressTheirCountersAndFreeCountersStayAtZero) {
    CSsScript host;
    EXPECT_EQ(CSsScript::CounterOfType(2), 3);
    EXPECT_EQ(CSsScript::CounterOfType(3), 2);
    EXPECT_EQ(host.LockByType(2), 1);
    EXPECT_EQ(host.locks[3].count, 1);
    EXPECT_EQ(host.LockByType(3), 1);
    EXPECT_EQ(host.locks[2].count, 1);
    EXPECT_EQ(host.UnlockByType(2), 0);
    EXPECT_EQ(host.locks[3].count, 0);
    EXPECT_EQ(host.UnlockByType(2), -1);  // free: -1, stays 0
    EXPECT_EQ(host.locks[3].count, 0);
    for (int type : {-1, 5, 99}) {
        EXPECT_EQ(host.LockByType(type), 0);
        EXPECT_EQ(host.UnlockByType(type), 0);
    }
    for (const CSsLock& lock : host.locks) EXPECT_GE(lock.count, 0);

    // Two locks of type 0 and one unlock leave counter 0 at 1.
    host.LockByType(0);
    host.Lock();
    EXPECT_EQ(host.Unlock(), 1);
    EXPECT_EQ(host.locks[0].count, 1);
}

TEST(HostReports, AScriptThatErrsEveryFrameKeepsOnlyTheLatestReports) {
    CSsScript host;
    const int reports = int(CSsScript::kKeptReports) + 40;
    for (int i = 0; i < reports; ++i) CSsScript::ReportError(&host, "解析不明な命令です : %d [%08x]", i, i);
    ASSERT_EQ(host.Reports().size(), CSsScript::kKeptReports);
    EXPECT_EQ(host.Reports().front(), GsFormat("解析不明な命令です : %d [%08x]", 40, 40));
    EXPECT_EQ(host.Reports().back(), GsFormat("解析不明な命令です : %d [%08x]", reports - 1, reports - 1));
}

TEST(HostCounters, HeldInputRepeatsAfterTheDelayThenFasterDownToTheMinimum) {
    CSsDelayCounter delay{15, 3, 15, 15};
    std::vector<int> gaps;
    int last = 0;
    for (int frame = 1; frame <= 200 && gaps.size() < 15; ++frame) {
        delay.Step();
        if (delay.countdown == 0) {
            gaps.push_back(frame - last);
            last = frame;
            delay.Accelerate();
        }
    }
    std::vector<int> want = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 3, 3};
    EXPECT_EQ(gaps, want);
    delay.Restart();
    EXPECT_EQ(delay.current, 15);
    EXPECT_EQ(delay.countdown, 15);

    CSsScript host;
    EXPECT_EQ(host.delays[2].initial, 30);
    EXPECT_EQ(host.delays[2].current, 15);
    EXPECT_EQ(host.delays[2].countdown, 30);
}

TEST(HostCounters, ModeStackAtItsBounds) {
    CSsStackType stack;
    EXPECT_EQ(stack.Pop(), -1);
    EXPECT_EQ(stack.index, 0);
    EXPECT_EQ(stack.Push(4), 0);
    EXPECT_EQ(stack.Top(), 4);
    stack.index = 63;
    EXPECT_EQ(stack.Push(7), 63);
    EXPECT_EQ(stack.Top(), 7);
    EXPECT_EQ(stack.Pop(), 62);
    for (int outside : {64, -1, 1000}) {
        stack.index = outside;
        EXPECT_EQ(stack.Top(), -1) << outside;
        EXPECT_EQ(stack.Push(9), 0) << outside;
        EXPECT_EQ(stack.modes[0], 9);
    }
    stack.index = 64;
    EXPECT_EQ(stack.Pop(), 63);  // 64 - 1 is inside again
}

TEST_F(HostGame, SkipAndAutoSwitchTheirButtonLooks) {
    Start(Waits());
    CSsMessage* message = host->GetMessage();
    ASSERT_NE(message, nullptr);
    host->SetSkipMode(kSsSkipMode);
    EXPECT_EQ(message->GetButtonState(0), 2);
    host->SetSkipMode(kSsSkipHeld);  // other bits change nothing visible
    EXPECT_EQ(message->GetButtonState(0), 2);
    host->SetSkipMode(0);
    EXPECT_EQ(message->GetButtonState(0), 0);

    host->inputSuspended = 1;
    host->SetSkipMode(kSsSkipMode);  // ignored while suspended
    EXPECT_EQ(host->skipBits, 0);
    host->skipBits = kSsSkipMode;
    host->SetSkipMode(0);  // switching off still works
    EXPECT_EQ(host->skipBits, 0);
    host->SetAutoMode(1);  // auto is stored while suspended too
    EXPECT_EQ(host->autoMode, 1);
    EXPECT_EQ(message->GetButtonState(1), 2);
    host->SetAutoMode(0);
    EXPECT_EQ(message->GetButtonState(1), 0);

    EXPECT_EQ(host->SetPlayState(1), 0);
    EXPECT_EQ(host->SetPlayState(1), 1);
    EXPECT_EQ(host->IsInPlay(), 1);
}

TEST_F(HostGame, TheMenuBarRuleTestsTheStoryFileTheModeWordAndTheTitleQuery) {
    fx::Image img;
    img.Op(689, {1000000});
    Start(img, {{"Main", Waits().Build()}, {"SysTitle", Waits().Build()}, {"Story", Waits().Build()}});
    EXPECT_EQ(host->IsMenuBarUsable(), 1);
    for (const char* file : {"MAIN", "systitle"}) {
        ASSERT_EQ(Story().LoadFile(file, 0), 1);
        EXPECT_EQ(host->IsMenuBarUsable(), 0) << file;
        host->SetCurrentContext(1);  // the rule reads context 0 only while it runs
        EXPECT_EQ(host->IsMenuBarUsable(), 1) << file;
        host->SetCurrentContext(0);
    }
    ASSERT_EQ(Story().LoadFile("Story", 0), 1);
    EXPECT_EQ(host->IsMenuBarUsable(), 1);
    host->stateWords[0] = 1;
    EXPECT_EQ(host->IsMenuBarUsable(), 0);
    host->stateWords[0] = 0;
    host->modeStack.Push(5);
    EXPECT_EQ(host->IsMenuBarUsable(), 0);
}

}  // namespace

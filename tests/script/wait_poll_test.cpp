// The per-frame poll of the wait codes, driven through the host's tick on
// the virtual clock with the input snapshot set frame by frame.
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "message/history.h"
#include "message/message.h"
#include "gsfake/fake_dialogs.h"
#include "script/host_fixture.h"
#include "script/asm_fixture.h"

namespace {

using fx::HostGame;

constexpr int kPush = 235;  // push a wait code and stop
constexpr int kNothing = 218;

SsSettings& Settings() { return CSsConfigManager::GetInstance()->m_settings; }

// A wait code pushed over an instruction that does nothing, which the wait moves past
// when it ends (as the page's own instruction would be); then per-save
// integer 1 = 1.
fx::Image WaitThenMark(int code) {
    fx::Image img;
    img.Op(kPush, {code});
    img.Op(kNothing);
    fx::SetVar(img, 1, 1);
    img.Op(9);
    return img;
}

TEST_F(HostGame, TimedWaitsEndOnTimeOnConfirmAndWhileSkippingAsTheirCodeSays) {
    enum class In { None, Confirm, SuspendedConfirm, Skip, SuspendedSkip, Time };
    struct {
        const char* name;
        int opcode;
        In input;
        bool ends;
    } cases[] = {
        {"223 waits", 223, In::None, false},
        {"223 confirm", 223, In::Confirm, true},
        {"223 confirm while suspended", 223, In::SuspendedConfirm, false},
        {"223 skip", 223, In::Skip, true},
        {"223 skip while suspended", 223, In::SuspendedSkip, true},
        {"223 time", 223, In::Time, true},
        {"230 confirm", 230, In::Confirm, true},
        {"230 skip", 230, In::Skip, true},
        {"230 time", 230, In::Time, true},
        {"689 confirm", 689, In::Confirm, false},
        {"689 skip", 689, In::Skip, false},
        {"689 time", 689, In::Time, true},
        {"690 confirm", 690, In::Confirm, false},
        {"690 skip", 690, In::Skip, false},
        {"690 time", 690, In::Time, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fx::Image img;
        if (c.opcode == 230 || c.opcode == 690) img.Op(229);  // stopwatch start
        img.Op(c.opcode, {c.input == In::Time ? 100 : 1000000});
        fx::SetVar(img, 1, 1);
        img.Op(9);
        Start(img);
        Tick();  // the command starts its wait
        ASSERT_EQ(Int(1), 0);
        host->inputSuspended = c.input == In::SuspendedConfirm || c.input == In::SuspendedSkip;
        if (c.input == In::Skip || c.input == In::SuspendedSkip) host->skipBits = kSsSkipMode;
        if (c.input == In::Time) Ticks(7);  // 112 ms
        if (c.input == In::Confirm || c.input == In::SuspendedConfirm)
            Tick({{VK_LBUTTON, 1}});
        else
            Tick();
        Tick();  // the executor runs on in the next frame
        EXPECT_EQ(Int(1), c.ends ? 1 : 0);
    }
}

TEST_F(HostGame, AConfirmSwitchesSkipAndAutoOffUnlessLockCounterTwoIsHeld) {
    fx::Image img;
    img.Op(689, {1000000});
    Start(img);
    Tick();
    host->skipBits = kSsSkipMode;
    host->autoMode = 1;
    host->locks[2].count = 1;
    Tick({{VK_RETURN, 1}});
    EXPECT_EQ(host->skipBits, kSsSkipMode);
    EXPECT_EQ(host->autoMode, 1);
    host->locks[2].count = 0;
    Settings().ClickStopsAuto = 0;
    Tick({{VK_RETURN, 1}});
    EXPECT_EQ(host->skipBits, 0);
    EXPECT_EQ(host->autoMode, 1);
    Settings().ClickStopsAuto = 1;
    Tick({{VK_RETURN, 1}});
    EXPECT_EQ(host->autoMode, 0);
}

TEST_F(HostGame, ClickWaitTellsTheButtonsApartAndTheFreeCancelOpensTheMenuBar) {
    struct {
        const char* name;
        int vk;
        bool lockOne;
        int want;  // per-save integer 0, -1 = the wait goes on
    } cases[] = {
        {"left click", VK_LBUTTON, false, 0},
        {"Return", VK_RETURN, false, 0},
        {"right click, interface off", VK_RBUTTON, true, 1},
        {"Escape, interface off", VK_ESCAPE, true, 1},
        {"right click goes to the menu bar", VK_RBUTTON, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fx::Image img;
        fx::SetVar(img, 0, 7);
        img.Op(225);
        fx::SetVar(img, 1, 1);
        img.Op(9);
        Start(img);
        Tick();
        host->locks[1].count = c.lockOne ? 1 : 0;
        Tick({{c.vk, 3}});
        Tick();
        EXPECT_EQ(Int(1), c.want < 0 ? 0 : 1);
        EXPECT_EQ(Int(0), c.want < 0 ? 7 : c.want);
    }
    // Skipping ends it as a confirm.
    fx::Image img;
    img.Op(225);
    fx::SetVar(img, 1, 1);
    Start(img);
    host->skipBits = kSsSkipMode;  // (the command itself goes on at once while skipping)
    Ticks(1);
    EXPECT_EQ(Int(1), 1);
}

TEST_F(HostGame, PseudoCodesOverAWaitPopAndGoOnAsTheirPollSays) {
    struct {
        int code;
        bool goesOn;
        int after;  // wait code on top afterwards
    } cases[] = {
        {552, false, 689}, {555, true, 689}, {600, false, 689}, {603, true, 689},
        {604, true, 689},  {607, true, 689}, {608, false, 607}, {218, true, 218},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        fx::Image img;
        img.Op(689, {1000000});
        fx::SetVar(img, 1, 1);
        img.Op(9);
        Start(img);
        Tick();
        host->locks[1].count = 1;
        host->locks[3].count = 1;
        Story().PushWaitState(uint16_t(c.code));
        Tick();
        EXPECT_EQ(Story().GetWaitState(), c.after);
        if (c.code == 603 || c.code == 607) {
            EXPECT_EQ(host->locks[1].count, 0);
        }
        if (c.code == 600) {
            EXPECT_EQ(host->locks[3].count, 0);
        }
        Tick();
        EXPECT_EQ(Int(1), c.goesOn ? 1 : 0);
    }
}

// A pending cancel-hide over a message page: the first confirm shows the
// window again and does not advance the page; the next one does.
TEST_F(HostGame, CancelHideOverAMessagePageTakesTheFirstConfirm) {
    Start(WaitThenMark(424));
    Tick();
    host->menuBarByCancel = 1;
    host->locks[3].count = 1;
    Story().PushWaitState(601);
    Tick();
    EXPECT_EQ(Story().GetWaitState(), 601);
    Tick({{VK_LBUTTON, 1}});
    EXPECT_EQ(Story().GetWaitState(), 600);
    EXPECT_TRUE(host->GetMessage()->IsAnimating());  // the window fades in
    for (int i = 0; i < 30 && Story().GetWaitState() == 600; ++i) Tick();
    EXPECT_EQ(Story().GetWaitState(), 424);
    EXPECT_EQ(host->menuBarByCancel, 0);
    EXPECT_EQ(host->locks[3].count, 0);
    Tick();
    EXPECT_EQ(Int(1), 0);
    Tick({{VK_LBUTTON, 1}});
    Tick();
    EXPECT_EQ(Int(1), 1);
}

TEST_F(HostGame, SkippingStopsAtAnUnreadPageUnlessUnreadSkipOrForced) {
    struct {
        const char* name;
        int skipUnread;
        bool forced;
        bool advances;
    } cases[] = {
        {"unread page stops the skip", 0, false, false},
        {"unread pages skipped", 1, false, true},
        {"forced skip", 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(WaitThenMark(424));
        Settings().SkipUnread = c.skipUnread;
        host->skipBits = c.forced ? 0 : kSsSkipMode;
        host->messageJustStarted = 1;
        if (c.forced)
            Tick({{VK_NUMPAD0, 2}});
        else
            Tick();
        Tick();
        EXPECT_EQ(Int(1), c.advances ? 1 : 0);
        if (!c.advances) {
            EXPECT_EQ(host->skipBits, 0);
            EXPECT_EQ(Story().GetWaitState(), 424);
        }
    }
}

TEST_F(HostGame, AutoModeWaitsPerTextUnitAndBaseAfterThePage) {
    Start(WaitThenMark(424));
    Settings().AutoWaitPerChar = 2;
    Settings().AutoWaitBase = 1;
    host->GetMessage()->layout.glyphCount = 10;
    host->autoMode = 1;
    Ticks(2);  // the page ends, its wait starts: 10 x 40 + 400 ms
    EXPECT_EQ(host->autoWait, 800u);
    EXPECT_EQ(Story().GetWaitState(), 553);
    Ticks(45);  // 720 ms
    EXPECT_EQ(Int(1), 0);
    Ticks(8);
    EXPECT_EQ(Int(1), 1);

    // Settings a script stored at the ends of the range: the wait is taken
    // in 64 bits and kept to its low 32.
    for (int32_t v : {INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(v);
        Start(WaitThenMark(424));
        Settings().AutoWaitPerChar = v;
        Settings().AutoWaitBase = v;
        host->GetMessage()->layout.glyphCount = 10;
        host->autoMode = 1;
        Ticks(2);
        const uint64_t wait = uint64_t(10) * uint64_t(int64_t(v) * 20) + uint64_t(int64_t(v) * 400);
        EXPECT_EQ(host->autoWait, uint32_t(wait));
    }
    Settings().AutoWaitPerChar = 2;
    Settings().AutoWaitBase = 1;
}

TEST_F(HostGame, AutoWaitEndsAtOnceOnConfirmOrNumpadZeroHeld) {
    for (int vk : {VK_LBUTTON, VK_NUMPAD0}) {
        SCOPED_TRACE(vk);
        Start(WaitThenMark(430));  // a page-end wait
        host->autoMode = 1;
        Tick();
        EXPECT_EQ(Story().GetWaitState(), 553);
        EXPECT_EQ(host->autoWait, 400u);
        Tick();
        Tick({{vk, vk == VK_NUMPAD0 ? 2 : 1}});
        Tick();
        EXPECT_EQ(Int(1), 1);
    }
}

// While a page's automatic wait runs the page is still the story's: its
// instruction is the current one (a save made now keeps the page) and it
// joins the history only when the wait ends.
TEST_F(HostGame, AutoWaitKeepsThePageUntilItEnds) {
    Start(WaitThenMark(424));
    host->autoMode = 1;
    const int before = host->GetMessage()->history->Count();
    Ticks(2);
    ASSERT_EQ(Story().GetWaitState(), 553);
    EXPECT_EQ(Story().CurrentInstruction().opcode, kNothing);  // the page's own instruction
    EXPECT_EQ(host->GetMessage()->history->Count(), before);
    Ticks(30);  // past the 400 ms of the wait
    EXPECT_EQ(Int(1), 1);
    EXPECT_EQ(host->GetMessage()->history->Count(), before + 1);
}

// Auto mode switched off while a page's automatic wait runs (the window's
// button, A, or a load from a play without it): the page stays until the
// reader turns it, as a page without auto mode does, and never ends by the
// wait's time; a load into that wait finds the time of another play.
TEST_F(HostGame, AutoWaitSwitchedOffWaitsForTheReader) {
    struct {
        const char* name;
        int vk;     // the reader's input after the time has run out; 0: none
        int state;  // its snapshot state
        bool skip;  // skip mode switched on instead
        bool ends;
    } cases[] = {
        {"nothing", 0, 0, false, false},        {"a click", VK_LBUTTON, 1, false, true},
        {"Page Down", VK_NEXT, 1, false, true}, {"the wheel", kGsWheelTowards, 1, false, true},
        {"skip mode", 0, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(WaitThenMark(430));
        host->autoMode = 1;
        Tick();
        ASSERT_EQ(Story().GetWaitState(), 553);
        host->SetAutoMode(0);
        Ticks(60);  // a second: past the 400 ms of the wait
        EXPECT_EQ(Int(1), 0);
        EXPECT_EQ(Story().GetWaitState(), 553);
        if (c.skip) host->skipBits = kSsSkipMode;
        if (c.vk)
            Tick({{c.vk, c.state}});
        else
            Tick();
        Tick();
        EXPECT_EQ(Int(1), c.ends ? 1 : 0);
        host->skipBits = 0;
    }

    // A wait restored with the time of another play (the page's end time
    // of this one long past) holds all the same without auto mode.
    Start(WaitThenMark(430));
    host->autoMode = 1;
    Tick();
    host->SetAutoMode(0);
    host->pageEndTime = 0;
    Ticks(3);
    EXPECT_EQ(Int(1), 0);
}

TEST_F(HostGame, AFailedLoadMovesOnAndDelayCountersStepEachFrame) {
    fx::Image img;
    img.Op(216, {5});  // load slot 5: there is none
    fx::SetVar(img, 1, 1);
    img.Op(9);
    Start(img);
    host->delays[kSsDelayBacklog].countdown = 2;
    gsfake::ExpectDialog(9, {gsfake::DialogStep::Click(1010)});
    Tick();
    EXPECT_EQ(host->delays[kSsDelayBacklog].countdown, 1);
    Tick();
    EXPECT_EQ(host->delays[kSsDelayBacklog].countdown, 0);
    Tick();
    EXPECT_EQ(host->delays[kSsDelayBacklog].countdown, 0);
    EXPECT_EQ(Int(1), 1);
    EXPECT_EQ(host->slotToLoad, 5);
    ASSERT_FALSE(host->Reports().empty());
    EXPECT_EQ(host->Reports().front(), "データロードに失敗しました : 006");
}

// A track wait holds while the track of its layer (wait parameter 1) and
// track (parameter 2) runs; a confirm finishes the effects first.
TEST_F(HostGame, TrackWaitsHoldWhileTheirLayersTrackRuns) {
    struct {
        const char* name;
        int layer, track;
        bool confirm;
        bool holds;
    } cases[] = {
        {"the transition runs", 5, kSsTrackTransition, false, true},
        {"any track of the layer", 5, -1, false, true},
        {"any layer", -1, kSsTrackTransition, false, true},
        {"an idle track", 5, kSsTrackMove, false, false},
        {"another layer", 6, -1, false, false},
        {"a track outside -1..9", 5, 10, false, false},
        {"a confirm finishes it", 5, kSsTrackTransition, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(WaitThenMark(342));
        CSsLayerManager* layers = CSsLayerManager::GetInstance();
        ASSERT_EQ(layers->InitScreen(nullptr), 1);
        layers->StartLayerTransition(5, 3, 1000, 0, 0, nullptr);  // 60 frames
        Story().CurrentLevel().waitParam1 = c.layer;
        Story().CurrentLevel().waitParam2 = c.track;
        Tick();
        if (c.confirm)
            Tick({{VK_LBUTTON, 1}});
        else
            Ticks(10);
        Tick();
        EXPECT_EQ(Int(1), c.holds ? 0 : 1);
        if (c.holds) {
            Ticks(60);
            EXPECT_EQ(Int(1), 1);
        }
        CSsLayerManager::DeleteInstance();
    }
}

// Selections of pushed code 68 that jump, one after another, then a page
// hidden and shown again and the backlog opened and closed over it: every
// pushed code is popped by its own poll, so the wait stack is as deep after
// each as before its push and the story reaches its end.
TEST_F(HostGame, HookedSelectionsPopTheirCodeSoLaterWaitsStillEnd) {
    const char* const scene = reinterpret_cast<const char*>(
        u8R"(
    winstyle 0
    slotload 10, "SYSDUMMY", 0
    chipscreen 1100, 10
    chip 0, 1, "picked"
    chiprects 0, 900, 600, 100, 50, 0, 0, 0, 50
    chipcancellabel "picked"
    chipshow 0, 1, 0
again:
    chipbegin 8, 0
    pushwait 68
    eval var[9] = 99
picked:
    eval var[1] += 1
    if var[1] < 20
        jump "again"
    endif
    msgnv #, "一つ目。"
    eval var[2] = 1
    waitnoskip 100000000
)");
    constexpr int kPage = 440;  // the wait of msgnv
    ASSERT_TRUE(asmtest::WritePack(gsfake::TempRoot() + "/program/Scr.pak", {{"SysEntry", scene}}));
    Boot();
    ASSERT_EQ(host->Start(), 1);
    Ticks(2);
    ASSERT_EQ(Story().GetWaitState(), 68);
    const int base = Story().GetWaitIndex() - 1;  // before the first push
    EXPECT_EQ(base, 0);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(Story().GetWaitState(), 68);
        EXPECT_EQ(Story().GetWaitIndex(), base + 1);
        Tick({{VK_RETURN, 1}});
        Tick();
        EXPECT_EQ(Int(1), i + 1);  // the label reached; the next push follows
    }
    EXPECT_EQ(Int(9), 0);
    CSsMessage* window = host->GetMessage();
    for (int i = 0; i < 60 && !(window->IsFrameVisible() && !window->IsAnimating()); ++i) Tick();
    Ticks(40);  // the button guard runs out
    ASSERT_EQ(Story().GetWaitState(), kPage);
    EXPECT_EQ(Story().GetWaitIndex(), base);

    // The window hidden by a cancel and shown again by a confirm.
    Tick({{VK_RBUTTON, 1}});
    EXPECT_EQ(Story().GetWaitState(), 601);
    EXPECT_EQ(Story().GetWaitIndex(), base + 1);
    for (int i = 0; i < 60 && window->IsAnimating(); ++i) Tick();
    Tick({{VK_RETURN, 1}});
    for (int i = 0; i < 60 && Story().GetWaitState() != kPage; ++i) Tick();
    ASSERT_EQ(Story().GetWaitState(), kPage);
    EXPECT_EQ(Story().GetWaitIndex(), base);

    // The backlog opened over the page and closed.
    SsVoiceRecord v;
    v.lineCount = 1;
    for (int i = 0; i < 8; ++i) window->history->Add(v, "\x82\xA0");
    Tick({{VK_PRIOR, 1}});
    ASSERT_EQ(Story().GetWaitState(), 551);
    EXPECT_EQ(Story().GetWaitIndex(), base + 1);
    Tick({{VK_ESCAPE, 1}});
    ASSERT_EQ(Story().GetWaitState(), kPage);
    EXPECT_EQ(Story().GetWaitIndex(), base);

    Tick({{VK_RETURN, 1}});
    Ticks(2);
    EXPECT_EQ(Int(2), 1);
    EXPECT_EQ(Story().GetWaitState(), 689);
    EXPECT_EQ(Story().GetWaitIndex(), base);
}

}  // namespace

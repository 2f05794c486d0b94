// The interface's turn in the wait loop: the message window's buttons (one
// row per branch: the hovered button, the modes, what was pressed, and what
// came of it), the button guard, the hover tick, the close request, the
// backlog view opened and left, the menu bar's items and the arrow keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script/host_fixture.h"  // first: it names the window functions the host's names meet
#include "message/menu_bar.h"
#include "message/message.h"
#include "script/asm_fixture.h"
#include "script/script_bin.h"
#include "layers/base_layer.h"
#include "sound/script_sound.h"
#include "sound/sound.h"

namespace {

using fx::HostGame;

const char* const kScene = reinterpret_cast<const char*>(
    u8R"(
    winstyle 0
    msgnv #, "一つ目。"
    stop
)");

// Where the pointer goes for each button (inside its hit rectangle).
POINT PointOf(int id) {
    switch (id) {
        case 0:
            return {1021, 692};
        case 1:
            return {969, 692};
        case 3:
            return {1108, 696};
        case 5:
            return {799, 692};
        case 6:
            return {836, 692};
        case 7:
            return {874, 692};
        case 8:
            return {917, 692};
        case 10:
            return {1099, 692};
        case 100:
            return {600, 300};  // on no button
        default:
            return {-1, -1};  // off the screen
    }
}

class Interface : public HostGame {
protected:
    void SetUp() override {
        // The screens and queries the interface opens: pages that wait.
        std::vector<std::pair<std::string, std::string>> scripts = {{"SysEntry", kScene}};
        for (const char* page : {"SysSaveMode", "SysLoadMode", "SysConfigMode", "SysQueryTitle", "SysQueryExit",
                                 "SysQueryReturn", "SysQueryQSave", "SysQueryQLoad", "SysQueryQASave"})
            scripts.push_back({page, "    waitnoskip 100000000\n    stop\n"});
        ASSERT_TRUE(asmtest::WritePack(gsfake::TempRoot() + "/program/Scr.pak", scripts));
        Boot();
        // The quick operations ask first, so each opens its query.
        CSsConfigManager::GetInstance()->GetSettings().QuickConfirm = 1;
        ASSERT_EQ(CSsMenuBar::GetInstance()->Init(), 1);
        ASSERT_EQ(host->Start(), 1);
        for (int i = 0; i < 60 && !(Window()->IsFrameVisible() && !Window()->IsAnimating()); ++i) Tick();
        Ticks(20);
        ASSERT_EQ(Window()->HitTestButton(1021, 692), 0);
    }
    void TearDown() override { HostGame::TearDown(); }

    CSsMessage* Window() { return host->GetMessage(); }

    // The pointer on a button, the snapshot set: one turn of the buttons.
    int Buttons(int id, int confirm = 0) {
        const POINT p = PointOf(id);
        host->pointer = (uint32_t(uint16_t(p.x))) | (uint32_t(uint16_t(p.y)) << 16);
        CSsInput* input = CSsInput::GetInstance();
        input->Clear();
        input->snapshot[VK_LBUTTON] = uint8_t(confirm);
        const int result = host->UpdateMessageButtons(&Story());
        input->Clear();
        return result;
    }

    // The effect the interface played last on channel 31 ("" none).
    std::string LastSound() {
        SsSoundChannel* c = host->GetSoundCtrl()->FindChannel(31, SS_SOUND_SE);
        return c ? std::string(c->name) : std::string();
    }
    void ForgetSound() { host->GetSoundCtrl()->ClearChannel(SS_SOUND_SE, 31); }

    // The screens and queries opened since the last reset, by the mode each
    // put on top; each is ended again (606), so the story is current.
    std::string Calls() {
        static const std::pair<int, const char*> kNames[] = {
            {2, "SysSaveMode"},    {3, "SysLoadMode"},    {4, "SysConfigMode"},
            {5, "SysQueryTitle"},  {6, "SysQueryExit"},   {16, "SysQueryReturn"},
            {17, "SysQueryQSave"}, {18, "SysQueryQLoad"}, {19, "SysQueryQASave"}};
        for (const auto& [mode, name] : kNames) {
            if (host->modeStack.Top() == mode) {
                calls += (calls.empty() ? "" : " ") + std::string(name);
                host->EndSystemScreen();
            }
        }
        return calls;
    }
    std::string calls;
};

struct ButtonCase {
    const char* what;
    int id;  // the button under the pointer
    int skip, autoOn, inPlay, slot100, slot101, lock3, suspended, guard, closeRequest, modeWord;
    int confirm;  // snapshot byte of the left button (1 pressed, 3 pressed and held)
    // What came of it.
    int result;  // 1 the frame taken (a press acted on); a hover takes nothing
    int state;   // of the pointed button afterwards (-1: not checked)
    int skipAfter, autoAfter;
    const char* sound;
    const char* calls;
    int guardAfter;  // the guard's countdown
    int position;    // the keyboard position (it starts at 3)
};

const ButtonCase kButtons[] = {
    // what                          id sk au pl 100 101 l3 su gd cr mw cf  res st sk au sound     calls          gd pos
    {"skip hovered", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, "SSE004", "", 0, 1},
    {"skip clicked", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 0, "SSE002", "", 0, 1},
    {"skip clicked while on", 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, "SSE003", "", 0, 1},
    {"skip clicked while auto", 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, "SSE004", "", 0, 1},
    {"skip clicked under lock 3", 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, "SSE004", "", 0, 1},
    {"skip while input suspended", 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, "SSE002", "", 0, 1},
    {"no tick while skipping", 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, "", "", 0, 1},
    {"auto hovered", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, "SSE004", "", 0, 2},
    {"auto clicked", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 1, "SSE002", "", 0, 2},
    {"auto clicked while on", 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, "SSE003", "", 0, 2},
    {"auto clicked while skip", 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, "", "", 0, 2},
    {"quick save out of play", 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, "", "", 0, 3},
    {"quick save hovered", 5, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, "SSE004", "", 0, 6},
    {"quick save clicked", 5, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0, "SSE004", "SysQueryQSave", 30, 6},
    {"quick load without a save", 6, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, "", "", 0, 3},
    {"quick load clicked", 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0, "SSE002", "SysQueryQLoad", 30, 5},
    {"return without a point", 7, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, "", "", 0, 3},
    {"return hovered", 7, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, "SSE004", "", 0, 3},
    {"return clicked", 7, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0, "SSE004", "SysQueryReturn", 30, 3},
    {"guard holds every button", 6, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 1, 0, 0, 0, 0, "", "", 12, 3},
    {"backlog without history", 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, "", "", 0, 3},
    {"menu button hovered", 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, "SSE004", "", 0, 15},
    {"menu button clicked", 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, "SSE002", "", 0, 15},
    {"on no button", 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, 0, 0, "", "", 0, 3},
    {"off the screen", -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, 0, 0, "", "", 0, 3},
    {"close request opens the exit query", 100, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, -1, 0, 0, "", "SysQueryExit", 0, 3},
    {"close request waits under mode word 1", 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, "SSE004", "", 0, 2},
};

TEST_F(Interface, EachButtonBranchAnswersAsItsModesAllow) {
    for (const ButtonCase& c : kButtons) {
        SCOPED_TRACE(c.what);
        // The state of the row.
        host->SetSkipMode(0);
        host->SetAutoMode(0);
        for (int id = 0; id < CSsMessage::kButtons; ++id)
            if (Window()->buttonLayers[id] && id != 0 && id != 1) Window()->SetButtonState(id, 0);
        host->hoveredButton = -1;
        host->keyPosition = 3;
        host->skipBits = c.skip;
        if (c.skip & kSsSkipMode) Window()->SetButtonState(0, 2);
        host->SetAutoMode(c.autoOn);
        host->inPlay = c.inPlay;
        host->quickSavePresent = c.slot100;
        host->returnPointPresent = c.slot101;
        host->locks[3].count = c.lock3;
        host->inputSuspended = c.suspended;
        host->delays[kSsDelayButtons].countdown = c.guard;
        host->closeRequest = c.closeRequest;
        host->stateWords[0] = c.modeWord;
        ForgetSound();
        calls.clear();

        EXPECT_EQ(Buttons(c.id, c.confirm), c.result);
        if (c.state >= 0) {
            EXPECT_EQ(Window()->GetButtonState(c.id), c.state);
        }
        EXPECT_EQ(host->skipBits, c.skipAfter);
        EXPECT_EQ(host->autoMode, c.autoAfter);
        EXPECT_EQ(LastSound(), c.sound);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(host->delays[kSsDelayButtons].countdown, c.guardAfter);
        EXPECT_EQ(host->keyPosition, c.position);
        EXPECT_EQ(host->closeRequest, c.closeRequest && c.modeWord == 1 ? 1 : 0);
    }
}

TEST_F(Interface, TheHoverTickPlaysOnceOnEnteringAndTheLeftButtonReturnsToNormal) {
    EXPECT_EQ(Buttons(0), 0);
    EXPECT_EQ(LastSound(), "SSE004");
    ForgetSound();
    EXPECT_EQ(Buttons(0), 0);
    EXPECT_EQ(LastSound(), "");
    EXPECT_EQ(Window()->GetButtonState(0), 1);
    // Over to auto: skip back to normal, a tick for auto.
    EXPECT_EQ(Buttons(1), 0);
    EXPECT_EQ(Window()->GetButtonState(0), 0);
    EXPECT_EQ(Window()->GetButtonState(1), 1);
    EXPECT_EQ(LastSound(), "SSE004");
    // Auto switched on stays on when the pointer leaves it.
    EXPECT_EQ(Buttons(1, 1), 1);
    EXPECT_EQ(Buttons(100), 0);
    EXPECT_EQ(Window()->GetButtonState(1), 2);
    EXPECT_EQ(host->autoMode, 1);
}

TEST_F(Interface, NoButtonAnswersForThirtyFramesAfterAQuickSaveClick) {
    host->inPlay = 1;
    host->quickSavePresent = 1;
    EXPECT_EQ(Buttons(5, 1), 1);
    EXPECT_EQ(Calls(), "SysQueryQSave");
    int frames = 0;
    while (Buttons(6, 1) == 0 && frames < 100) {
        host->delays[kSsDelayButtons].Step();  // the wait poll's count
        ++frames;
    }
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(Calls(), "SysQueryQSave SysQueryQLoad");
}

TEST_F(Interface, TheBacklogViewHoldsLockThreeAndItsWaitUntilLeft) {
    CSsScriptBin& story = Story();
    const int index = story.GetWaitIndex();
    EXPECT_EQ(host->EnterBacklog(&story), 1);
    EXPECT_EQ(story.GetWaitState(), 551);
    EXPECT_EQ(host->locks[3].count, 1);
    EXPECT_EQ(Window()->backlogActive, 1);
    EXPECT_EQ(Window()->GetButtonState(8), 2);

    // The newer-page button on the newest page closes the view (the view
    // shows its panel and arrows in place of the window's buttons).
    Window()->HideButtons(0);
    Window()->backlogPanel->SetVisible(1);
    Window()->buttonLayers[3]->SetVisible(1);
    EXPECT_EQ(Buttons(3, 1), 1);
    EXPECT_EQ(story.GetWaitIndex(), index);
    EXPECT_EQ(host->locks[3].count, 0);
    EXPECT_EQ(Window()->backlogActive, 0);
    EXPECT_EQ(Window()->GetButtonState(8), 0);
    // Leaving again never takes the lock below 0 nor the wait index below 0.
    host->LeaveBacklog(&story);
    EXPECT_EQ(host->locks[3].count, 0);
    EXPECT_GE(story.GetWaitIndex(), 0);
}

TEST_F(Interface, AnEntrysVoiceIsReplayedOnTheBacklogVoiceChannel) {
    CSsScriptBin& story = Story();
    host->EnterBacklog(&story);
    SsVoiceRecord voice;
    std::snprintf(voice.name, sizeof voice.name, "%s", "xaa0001");
    voice.attenuation = 300;
    voice.pan = -200;
    Window()->backlogEntries[2].present = 1;
    Window()->backlogEntries[2].voice = voice;
    host->ReplayBacklogVoice(voice);
    SsSoundChannel* c = host->GetSoundCtrl()->FindChannel(34, SS_SOUND_VOICE);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "xaa0001");
    EXPECT_EQ(c->attenuation, 300);
    EXPECT_EQ(c->pan, -200);
    EXPECT_EQ(c->playMode, 0);
    EXPECT_STREQ(host->backlogVoice.name, "xaa0001");
    // Leaving the view forgets the record.
    host->LeaveBacklog(&story);
    EXPECT_STREQ(host->backlogVoice.name, "");
}

}  // namespace

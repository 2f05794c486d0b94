// The message, window and choice commands in a running game: typing over
// frames at each text speed, clicks that finish and turn pages, skipping,
// the window that fades in before the first message, showing, hiding,
// styles, the restore after a load, voices and choices.
#include <gtest/gtest.h>

#include <fstream>

#include "message/message.h"
#include "message/message_fixture.h"
#include "message/select_window.h"
#include "script/host_fixture.h"
#include "sound/script_sound.h"

namespace {

enum : int {
    kMessage = 424,
    kTwoVoices = 425,
    kFull = 426,
    kPageWait = 430,
    kClear = 431,
    kWindow = 432,
    kStyle = 434,
    kRestore = 435,
    kNoVoice = 440,
    kChoiceClear = 460,
    kChoice = 461,
    kChoiceAdd = 462
};

class MessageGame : public fx::HostGame {
protected:
    // The game's glyph fonts are the synthetic ones.
    void StartWith(const fx::Image& entry) {
        const std::vector<uint8_t>& font = gstest::SyntheticFont();
        for (const char* name : {"ZIZA1.dat", "ZIZA2.dat"})
            std::ofstream(gsfake::TempRoot() + "/program/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
        Start(entry);
    }
    CSsMessage& Window() { return *host->GetMessage(); }
    SsSettings& Settings() { return CSsConfigManager::GetInstance()->m_settings; }
    // Ticks until the story waits on `code` (at most `limit` frames); the
    // frames taken.
    int TicksUntil(int code, int limit = 60) {
        for (int i = 0; i < limit; ++i) {
            if (Story().GetWaitState() == code && !Story().GetRunFlag()) return i;
            Tick();
        }
        return -1;
    }
    void Click() { Tick({{VK_LBUTTON, 1}}); }
};

// A message, then per-save integer 1 = 1 and a stop.
fx::Image OneMessage(int opcode, const std::string& text, std::vector<std::string> more = {}) {
    fx::Image img;
    std::vector<std::string> texts = {text};
    texts.insert(texts.end(), more.begin(), more.end());
    img.Op(opcode, {0}, texts);
    fx::SetVar(img, 1, 1);
    img.Op(9);
    return img;
}

TEST_F(MessageGame, AHiddenWindowFadesInBeforeTheFirstText) {
    StartWith(OneMessage(kNoVoice, "一二三"));
    Tick();
    EXPECT_EQ(Story().GetWaitState(), 607);
    EXPECT_TRUE(Window().IsVisible());
    EXPECT_TRUE(Window().IsAnimating());
    EXPECT_TRUE(Window().GetText().empty());  // the text waits for the window
    const int frames = TicksUntil(kNoVoice);
    EXPECT_GE(frames, 10);  // 250 ms of fade
    EXPECT_EQ(Window().GetText(), "一二三");
    EXPECT_FALSE(Window().IsAnimating());
}

TEST_F(MessageGame, TypingLaysOutOneStepEverySpeedFrames) {
    for (int speed : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(speed);
        StartWith(OneMessage(kNoVoice, "一二三四五六七八"));
        Settings().TextSpeed = speed;
        ASSERT_GE(TicksUntil(kNoVoice), 0);
        std::vector<int> counts = {Window().CountTextUnits()};
        for (int i = 0; i < 40; ++i) {
            Tick();
            counts.push_back(Window().CountTextUnits());
        }
        if (speed == 0) {
            EXPECT_EQ(counts[1], 8);  // the page at once
            continue;
        }
        // After the first glyph each further one comes `speed` frames later.
        std::vector<int> gaps;
        int last = -1;
        for (int i = 0; i < int(counts.size()); ++i)
            if (i > 0 && counts[i] != counts[i - 1]) {
                if (last >= 0) gaps.push_back(i - last);
                last = i;
            }
        EXPECT_EQ(counts.back(), 8);
        ASSERT_GE(gaps.size(), 5u);
        EXPECT_EQ(gaps, std::vector<int>(gaps.size(), speed));
        host.reset();
    }
}

TEST_F(MessageGame, AClickFinishesThePageAndTheNextTurnsIt) {
    StartWith(OneMessage(kNoVoice, "一\n二\n三\n四\n五六七"));
    Settings().TextSpeed = 4;
    ASSERT_GE(TicksUntil(kNoVoice), 0);
    Tick();
    EXPECT_EQ(Window().GetLayoutState(), kSsTextRunning);
    Click();  // the rest of the page at once
    EXPECT_EQ(Window().GetLayoutState(), kSsTextPageFull);
    EXPECT_EQ(Window().CountTextUnits(), 4);
    Ticks(5);  // the full page waits
    EXPECT_EQ(Window().CountTextUnits(), 4);
    Click();  // the next page
    EXPECT_EQ(Window().GetLayoutState(), kSsTextRunning);
    EXPECT_EQ(Window().CountTextUnits(), 0);
    Click();
    EXPECT_EQ(Window().GetLayoutState(), kSsTextEnded);
    EXPECT_EQ(Window().CountTextUnits(), 3);
    Ticks(3);
    EXPECT_EQ(Int(1), 0);  // the ended page waits for the reader
    Click();
    Tick();
    EXPECT_EQ(Int(1), 1);
}

TEST_F(MessageGame, SkippingRunsThroughPagesWithoutClicks) {
    StartWith(OneMessage(kNoVoice, "一\n二\n三\n四\n五六七"));
    Settings().SkipUnread = 1;
    host->SetSkipMode(kSsSkipMode);
    Tick();
    EXPECT_FALSE(Window().IsAnimating());  // the window appears at once
    Ticks(6);
    EXPECT_EQ(Int(1), 1);
}

TEST_F(MessageGame, FullPageMessagesLayOutAtOnceAndVoicesGoToTheirChannels) {
    StartWith(OneMessage(kFull, "一二三", {"V001"}));
    for (int i = 0; i < 30 && Int(1) == 0; ++i) Tick();
    EXPECT_EQ(Int(1), 1);  // it counts as done: no click needed
    EXPECT_EQ(Window().GetLayoutState(), kSsTextEnded);
    EXPECT_EQ(Window().CountTextUnits(), 3);
    EXPECT_EQ(host->voiceGiven, 1);
    EXPECT_STREQ(host->GetSoundCtrl()->FindChannel(0, 3)->name, "V001");
    EXPECT_STREQ(Window().GetVoice().name, "V001");

    // A voice argument of the message without voice is not read.
    StartWith(OneMessage(kNoVoice, "一", {"V002"}));
    ASSERT_GE(TicksUntil(kNoVoice), 0);
    EXPECT_EQ(host->voiceGiven, 0);
    EXPECT_STREQ(Window().GetVoice().name, "");

    // Two voices: the chosen channel and the silent copy on 33.
    fx::Image two;
    two.Args(kTwoVoices,
             {fx::Int(0), fx::Text("二声"), fx::Text("V003"), fx::Int(2), fx::Int(100), fx::Int(-50), fx::Int(1)});
    fx::SetVar(two, 1, 1);
    two.Op(9);
    StartWith(two);
    ASSERT_GE(TicksUntil(kTwoVoices), 0);
    EXPECT_EQ(host->voiceChannel, 2);
    EXPECT_EQ(host->voiceChannel2, 33);
    EXPECT_EQ(host->twoVoices, 1);
    EXPECT_STREQ(host->GetSoundCtrl()->FindChannel(2, 3)->name, "V003");
    EXPECT_EQ(host->GetSoundCtrl()->FindChannel(2, 3)->attenuation, 100);
    EXPECT_EQ(host->GetSoundCtrl()->FindChannel(33, 3)->attenuation, 10000);
    EXPECT_EQ(Window().GetVoice().channel, 2);
    EXPECT_EQ(Window().GetVoice().playMode, 1);
    EXPECT_EQ(Window().GetText(), "二声");
}

TEST_F(MessageGame, AMessageWithoutSpeakerTakesTheFaceAway) {
    fx::Image img;
    img.Op(kNoVoice, {0}, {"#F【ハル】#Fこんにちは"});
    img.Op(kNoVoice, {1}, {"地の文"});
    img.Op(9);
    StartWith(img);
    host->SetIntVar(SS_BANK_INT, 93, 1);
    ASSERT_GE(TicksUntil(kNoVoice), 0);
    EXPECT_EQ(Int(93), 1);  // a speaker: the face stays
    Click();
    Tick();
    Click();
    ASSERT_GE(TicksUntil(kNoVoice), 0);
    EXPECT_EQ(Window().GetText(), "地の文");
    EXPECT_EQ(Int(93), 0);
    EXPECT_EQ(Window().faceShown, 0);
}

TEST_F(MessageGame, AnUnreadMessageEndsTheReadTextSkip) {
    StartWith(OneMessage(kNoVoice, "未読"));
    Settings().AutoSkipRead = 1;
    host->skipBits = kSsSkipRead | kSsSkipReadStop | kSsSkipHeld;
    Tick();
    ASSERT_GE(TicksUntil(kNoVoice), 0);
    EXPECT_EQ(host->skipBits & (kSsSkipRead | kSsSkipReadStop), 0);
}

TEST_F(MessageGame, WindowShowHideAndStyleCommands) {
    fx::Image img;
    img.Op(kWindow, {0, 0});  // hidden already: nothing
    fx::SetVar(img, 1, 1);
    img.Op(kWindow, {1, 1});  // shown with a fade, waited for
    fx::SetVar(img, 1, 2);
    img.Op(kStyle, {5});      // style 1 (clamped), integer 90 as given
    img.Op(kWindow, {0, 0});  // hidden at once
    fx::SetVar(img, 1, 3);
    img.Op(kPageWait);  // the window is hidden: goes on
    img.Op(kWindow, {1, 0});
    img.Op(kPageWait);  // shown: waits for a click
    fx::SetVar(img, 1, 4);
    img.Op(9);
    StartWith(img);
    Tick();
    EXPECT_EQ(Int(1), 1);
    EXPECT_EQ(Story().GetWaitState(), kWindow);
    EXPECT_TRUE(Window().IsAnimating());
    EXPECT_EQ(host->locks[1].count, 1);
    for (int i = 0; i < 30 && Int(1) == 1; ++i) Tick();
    EXPECT_EQ(Int(1), 3);
    EXPECT_EQ(host->locks[1].count, 0);
    EXPECT_EQ(Window().GetStyle(), 1);
    EXPECT_EQ(Int(90), 5);
    EXPECT_EQ(Story().GetWaitState(), kPageWait);
    EXPECT_TRUE(Window().IsVisible());
    Ticks(3);
    EXPECT_EQ(Int(1), 3);
    Click();
    Tick();
    EXPECT_EQ(Int(1), 4);
}

TEST_F(MessageGame, ShowingWhileSkippingIsAtOnceButStillWaitsOnePoll) {
    fx::Image img;
    img.Op(kWindow, {1, 1});
    fx::SetVar(img, 1, 1);
    img.Op(9);
    StartWith(img);
    host->skipBits = kSsSkipMode;
    Tick();
    EXPECT_TRUE(Window().IsVisible());
    EXPECT_FALSE(Window().IsAnimating());
    EXPECT_EQ(Int(1), 0);
    EXPECT_EQ(Story().GetWaitState(), kWindow);
    Tick();
    EXPECT_EQ(Int(1), 1);
}

TEST_F(MessageGame, RestoreLaysTheSavedPageOutAgainAndShowsTheWindow) {
    fx::Image img;
    img.Op(kRestore, {0});  // nothing saved: the window stays hidden
    fx::SetVar(img, 1, 1);
    img.Op(689, {100000000});
    StartWith(img);
    host->SetIntVar(SS_BANK_INT, 90, 1);
    Tick();
    EXPECT_EQ(Int(1), 1);
    EXPECT_EQ(Window().GetStyle(), 1);
    EXPECT_FALSE(Window().IsVisible());

    fx::Image again;
    again.Op(kRestore, {0});
    fx::SetVar(again, 1, 1);
    again.Op(689, {100000000});
    StartWith(again);
    Window().AppendPageText("保存された頁", 0);
    Tick();
    EXPECT_EQ(Story().GetWaitState(), kRestore);
    EXPECT_TRUE(Window().IsVisible());
    EXPECT_EQ(Window().CountTextUnits(), 6);
    for (int i = 0; i < 30 && Int(1) == 0; ++i) Tick();
    EXPECT_EQ(Int(1), 1);
}

TEST_F(MessageGame, ClearTextAndChoicesAndTheirLimit) {
    fx::Image img;
    img.Op(kNoVoice, {0}, {"一二"});
    img.Op(kClear);
    img.Op(kChoiceClear);
    for (int i = 0; i < 11; ++i) img.Op(kChoiceAdd, {}, {"選択" + std::to_string(i), i == 0 ? "first" : "other"});
    img.Op(kChoice);
    fx::SetVar(img, 1, 9);
    img.Op(9);
    img.Label("first");
    fx::SetVar(img, 1, 1);
    img.Op(9);
    img.Label("other");
    fx::SetVar(img, 1, 2);
    img.Op(9);
    StartWith(img);
    ASSERT_GE(TicksUntil(kNoVoice), 0);
    Click();  // the page at once
    Tick();
    Click();  // on
    Tick();
    EXPECT_EQ(Window().CountTextUnits(), 0);   // cleared
    EXPECT_EQ(Window().GetChoiceCount(), 10);  // the eleventh is refused
    EXPECT_EQ(Story().GetWaitState(), kChoice);
    EXPECT_EQ(host->locks[2].count, 1);
    Ticks(3);
    EXPECT_EQ(Int(1), 0);
    for (int i = 0; i < 60 && host->choiceState == 0; ++i) Tick();  // the items zoom in
    EXPECT_EQ(Int(1), 0);
    host->pointer = 640 | (80 + 22) << 16;  // on the first of ten items (y 80, 44 high)
    Click();
    for (int i = 0; i < 120 && Int(1) == 0; ++i) Tick();  // the items zoom and stretch away first
    EXPECT_EQ(Int(1), 1);
    EXPECT_EQ(Window().GetChoiceCount(), 0);  // and are gone
}

TEST_F(MessageGame, AChoiceWithoutItemsGoesOnAndReleasesTheLockOfTheClear) {
    fx::Image img;
    img.Op(kChoiceClear);
    img.Op(kChoice);
    fx::SetVar(img, 1, 1);
    img.Op(9);
    StartWith(img);
    for (int i = 0; i < 5 && Int(1) == 0; ++i) Tick();
    EXPECT_EQ(Int(1), 1);
    for (int counter : {0, 1, 2, 4}) EXPECT_EQ(host->locks[counter].count, 0) << "lock counter " << counter;
}

// A question, then three answers; answer i sets per-save integer 1 to i + 1.
fx::Image ThreeAnswers() {
    fx::Image img;
    img.Op(kNoVoice, {0}, {"どうする"});
    img.Op(kChoiceClear);
    for (int i = 0; i < 3; ++i) img.Op(kChoiceAdd, {}, {"答え" + std::to_string(i), "a" + std::to_string(i)});
    img.Op(kChoice);
    fx::SetVar(img, 1, 9);
    img.Op(9);
    for (int i = 0; i < 3; ++i) {
        img.Label("a" + std::to_string(i));
        fx::SetVar(img, 1, i + 1);
        img.Op(9);
    }
    return img;
}

class ChoiceGame : public MessageGame {
protected:
    // The question typed and clicked on, the answers zoomed in.
    void ToTheAnswers() {
        StartWith(ThreeAnswers());
        ASSERT_GE(TicksUntil(kNoVoice), 0);
        Click();
        Tick();
        Click();
        for (int i = 0; i < 60 && host->choiceState == 0; ++i) Tick();
        ASSERT_EQ(host->choiceState, 1);
        ASSERT_EQ(Window().GetChoiceCount(), 3);
    }
    // Ticks until the story has taken its answer: per-save integer 1.
    int Answer() {
        for (int i = 0; i < 150 && Int(1) == 0; ++i) Tick();
        return Int(1);
    }
};

TEST_F(ChoiceGame, KeysAndTheWheelMoveThePointerAndEnterChooses) {
    struct Case {
        std::vector<int> keys;
        int answer;
    };
    const Case cases[] = {
        {{VK_DOWN}, 1},
        {{VK_DOWN, VK_DOWN}, 2},
        {{VK_UP}, 1},
        {{VK_UP, VK_UP}, 3},
        {{kGsWheelTowards, kGsWheelTowards, kGsWheelTowards, kGsWheelTowards}, 1},
        {{VK_DOWN, kGsWheelAway}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ToTheAnswers();
        for (int key : c.keys) Tick({{key, 1}});
        // The pointer rests inside the hovered item's corner.
        const CSsBaseLayer* f = Window().GetChoice(c.answer - 1)->frame;
        EXPECT_EQ(host->pointer, uint32_t(f->GetX() + 600 - 8) | uint32_t(f->GetY() + 44 - 8) << 16);
        EXPECT_EQ(Window().choiceHovered, c.answer - 1);
        Tick({{VK_RETURN, 1}});
        EXPECT_EQ(Story().GetWaitState(), 603);
        EXPECT_EQ(Answer(), c.answer);
        EXPECT_EQ(Window().GetChoiceCount(), 0);  // 603 cleared them after their effects
        host.reset();
    }
}

TEST_F(ChoiceGame, AClickOutsideEveryItemChoosesNothing) {
    ToTheAnswers();
    host->pointer = 640 | 100 << 16;  // above the first item (y 180)
    Click();
    Ticks(20);
    EXPECT_EQ(Int(1), 0);
    EXPECT_EQ(Story().GetWaitState(), kChoice);
    host->pointer = 640 | 280 << 16;  // inside the second (y 265)
    Click();
    EXPECT_EQ(Answer(), 2);
}

TEST_F(ChoiceGame, TheRightClickHidesTheAnswersWithTheWindowAndAClickBringsThemBack) {
    ToTheAnswers();
    Tick({{VK_RBUTTON, 1}});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Window().GetChoice(i)->frame->Track(kSsTrackTransition).Type(), 11);
    Ticks(30);
    EXPECT_FALSE(Window().IsVisible());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Window().GetChoice(i)->frame->IsVisible());
    host->pointer = 640 | 280 << 16;
    Click();  // brings the window back, chooses nothing
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Window().GetChoice(i)->frame->IsVisible());
    Ticks(30);
    EXPECT_EQ(Int(1), 0);
    Click();
    EXPECT_EQ(Answer(), 2);
}

}  // namespace

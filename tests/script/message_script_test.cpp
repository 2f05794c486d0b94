// A scene's messages written as a game author writes them (the assembler's
// text form): a speaker name, a voiced line, a colour, a size change and
// ruby, typed and paged by clicks.
#include <gtest/gtest.h>

#include "script/host_fixture.h"  // first: it names the window functions the host's names meet
#include "data/config_manager.h"
#include "message/message.h"
#include "script/asm_fixture.h"
#include "sound/script_sound.h"

namespace {

using fx::HostGame;

// UTF-8, as the assembler reads its sources.
const char* const kScene = reinterpret_cast<const char*>(
    u8R"(
    winstyle 0
    msg #, "#F【ハル】#F\nこんにちは。今日は#CF00F晴れ#C$です。", "xaa0001"
    msgnv #, "#S24大きな#S$文字と、漢#<かん>字のルビ。"
    eval var[1] = 1
    stop
)");

TEST_F(HostGame, AScenesSpeakerVoiceColourSizeAndRuby) {
    ASSERT_TRUE(asmtest::WritePack(gsfake::TempRoot() + "/program/Scr.pak", {{"SysEntry", kScene}}));
    Boot();
    ASSERT_EQ(host->Start(), 1);
    CSsMessage& window = *host->GetMessage();
    for (int i = 0; i < 40 && window.GetText().empty(); ++i) Tick();  // the window fades in first
    EXPECT_EQ(window.GetSpeakerName(), "ハル");
    EXPECT_STREQ(window.GetVoice().name, "xaa0001");
    EXPECT_STREQ(host->GetSoundCtrl()->FindChannel(0, 3)->name, "xaa0001");
    EXPECT_EQ(host->voiceGiven, 1);

    Tick({{VK_LBUTTON, 1}});  // the page at once: 【ハル】 and 14 more
    EXPECT_EQ(window.GetLayoutState(), kSsTextEnded);
    EXPECT_EQ(window.CountTextUnits(), 4 + 14);
    Tick();
    Tick({{VK_LBUTTON, 1}});  // the next message
    Tick();
    Tick({{VK_LBUTTON, 1}});
    EXPECT_EQ(window.CountTextUnits(), 14);  // 13 glyphs and one ruby
    EXPECT_EQ(window.size, 17);
    Tick();
    Tick({{VK_LBUTTON, 1}});
    Tick();
    EXPECT_EQ(Int(1), 1);
}

// A line of six: its first four fill the page.
const char* const kLongLine = reinterpret_cast<const char*>(
    u8R"(
    winstyle 0
    msgnv #, "一行目。\n二行目。\n三行目。\n四行目。\n五行目。\n六行目。"
    eval var[1] = 1
    stop
)");

TEST_F(HostGame, AutoModeTurnsAFullPageAfterThePagesWaitAndTheReaderTurnsItOtherwise) {
    struct {
        const char* what;
        int autoOn;
        bool turns;
    } cases[] = {
        {"auto mode turns the page by itself", 1, true},
        {"without auto mode the page waits for the reader", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(asmtest::WritePack(gsfake::TempRoot() + "/program/Scr.pak", {{"SysEntry", kLongLine}}));
        Boot();
        CSsConfigManager::GetInstance()->m_settings.AutoWaitPerChar = 2;
        CSsConfigManager::GetInstance()->m_settings.AutoWaitBase = 1;
        ASSERT_EQ(host->Start(), 1);
        host->SetAutoMode(c.autoOn);
        CSsMessage& window = *host->GetMessage();
        for (int i = 0; i < 600 && window.GetLayoutState() != kSsTextPageFull; ++i) Tick();
        ASSERT_EQ(window.GetLayoutState(), kSsTextPageFull);
        // The page's wait: 40 ms per counted unit and 400 ms, in 16 ms frames.
        const int frames = (window.CountTextUnits() * 40 + 400) / 16;
        Ticks(frames - 2);
        EXPECT_EQ(window.GetLayoutState(), kSsTextPageFull);
        Ticks(4);
        EXPECT_EQ(window.GetLayoutState() != kSsTextPageFull, c.turns);
        if (!c.turns) {
            Ticks(120);
            EXPECT_EQ(window.GetLayoutState(), kSsTextPageFull);
            Tick({{VK_NEXT, 1}});  // Page Down turns it
            EXPECT_NE(window.GetLayoutState(), kSsTextPageFull);
            host->SetAutoMode(1);
        }
        // The second page is typed and paged by the automatic advance too.
        for (int i = 0; i < 600 && Int(1) == 0; ++i) Tick();
        EXPECT_EQ(Int(1), 1);
        EXPECT_EQ(host->autoMode, 1);
        TearDown();
    }
}

}  // namespace

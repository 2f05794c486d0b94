// Skipping runs through text read in an earlier play and stops at the first
// unread message, whose voice then starts: two plays of one game, the read
// marks carried between them by SysMsgFlag.dat.
#include <gtest/gtest.h>

#include <filesystem>

#include "script/host_fixture.h"  // first: it names the window functions the host's names meet
#include "message/message.h"
#include "message/read_flags.h"
#include "script/asm_fixture.h"
#include "sound/script_sound.h"

namespace {

using fx::HostGame;

const char* const kScene = reinterpret_cast<const char*>(
    u8R"(
    winstyle 0
    msgnv #, "一つ目。"
    msgnv #, "二つ目。"
    eval var[1] = 1
    msg #, "三つ目。", "xaa0001"
    eval var[1] = 2
    stop
)");

class ReadSkip : public HostGame {
protected:
    // A new play of the game: the window writes its marks as it goes.
    void Play() {
        host.reset();
        CSsLayerManager::DeleteInstance();
        CSsResourceManager::DeleteInstance();
        Boot();
        ASSERT_EQ(host->Start(), 1);
    }
    // Ticks until the window shows `text` (at most n ticks).
    bool WaitForText(const std::string& text, int n, std::initializer_list<std::pair<int, int>> keys = {}) {
        for (int i = 0; i < n; ++i) {
            if (host->GetMessage()->GetText() == text) return true;
            Tick(keys);
        }
        return host->GetMessage()->GetText() == text;
    }
};

TEST_F(ReadSkip, TheSecondPlaySkipsReadTextAndStopsAtTheFirstUnread) {
    ASSERT_TRUE(asmtest::WritePack(gsfake::TempRoot() + "/program/Scr.pak", {{"SysEntry", kScene}}));
    const std::filesystem::path file =
        std::filesystem::path(gsfake::TempRoot()) / "program" / "SAVE" / "SysMsgFlag.dat";

    // The first play pages through the first two messages by clicks.
    Play();
    ASSERT_TRUE(WaitForText("一つ目。", 60));
    CSsMessageFlag* flags = host->GetReadFlags();
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->GetCount(), 1);  // SysEntry, registered as it loaded
    EXPECT_EQ(flags->IsRead(0), 0);
    Ticks(30);
    Tick({{VK_LBUTTON, 1}});
    ASSERT_TRUE(WaitForText("二つ目。", 60));
    EXPECT_EQ(flags->IsRead(0), 1);  // marked as its page went
    Ticks(30);
    Tick({{VK_LBUTTON, 1}});
    ASSERT_TRUE(WaitForText("三つ目。", 60));
    EXPECT_EQ(Int(1), 1);
    EXPECT_EQ(flags->IsRead(1), 1);
    EXPECT_EQ(flags->IsRead(2), 0);
    EXPECT_FALSE(std::filesystem::exists(file));  // written when the window goes
    host.reset();
    ASSERT_TRUE(std::filesystem::exists(file));

    // The second play skips (the skip switch, as its button sets it; Ctrl
    // would depend on the window's focus): the two read messages go by with
    // no click, the unread third stops the skip with its voice on its channel.
    Play();
    host->SetSkipMode(kSsSkipMode);
    int frames = 0;
    while (host->GetMessage()->GetText() != "三つ目。" && frames < 200) {
        Tick();
        ++frames;
    }
    ASSERT_EQ(host->GetMessage()->GetText(), "三つ目。");
    Ticks(30);
    EXPECT_EQ(host->GetMessage()->GetText(), "三つ目。");  // held there
    EXPECT_EQ(Int(1), 1);
    EXPECT_EQ(host->IsSkipping(), 0);
    EXPECT_STREQ(host->GetSoundCtrl()->FindChannel(0, 3)->name, "xaa0001");
    Tick({{VK_LBUTTON, 1}});
    Ticks(5);
    Tick({{VK_LBUTTON, 1}});
    Ticks(5);
    EXPECT_EQ(Int(1), 2);
}

// A play without a window of its own (the reads of a bare context) marks
// nothing and counts every message as unread.
TEST_F(ReadSkip, WithoutAWindowNothingIsMarked) {
    CSsScript bare;
    EXPECT_EQ(bare.GetReadFlags(), nullptr);
    bare.SetCurrentMessage(3);
    EXPECT_EQ(bare.IsMessageRead(), 0);
}

}  // namespace

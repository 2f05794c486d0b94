// The backlog view through the wait poll: Page Up opens it over a waiting
// page, the keys page it (held: faster), Page Down on the newest page and
// Escape close it, and the page comes back whole.
#include <gtest/gtest.h>

#include "script/host_fixture.h"  // first: it names the window functions the host's names meet
#include "message/history.h"
#include "message/message.h"
#include "script/asm_fixture.h"
#include "script/script_bin.h"

namespace {

using fx::HostGame;

const char* const kScene = reinterpret_cast<const char*>(
    u8R"(
    winstyle 0
    msgnv #, "一つ目。"
    stop
)");

class BacklogPoll : public HostGame {
protected:
    void SetUp() override {
        ASSERT_TRUE(asmtest::WritePack(gsfake::TempRoot() + "/program/Scr.pak", {{"SysEntry", kScene}}));
        Boot();
        ASSERT_EQ(host->Start(), 1);
        for (int i = 0; i < 60 && !(Window()->IsFrameVisible() && !Window()->IsAnimating()); ++i) Tick();
        Ticks(40);  // the button guard of the start runs out
        SsVoiceRecord v;
        v.lineCount = 1;
        for (int i = 0; i < 256; ++i) Window()->history->Add(v, "\x82\xA0");
    }
    CSsMessage* Window() { return host->GetMessage(); }
};

TEST_F(BacklogPoll, KeysOpenPageAndCloseTheView) {
    const int glyphs = Window()->CountTextUnits();
    ASSERT_GT(glyphs, 0);
    Tick({{VK_PRIOR, 1}});
    ASSERT_EQ(Story().GetWaitState(), 551);
    EXPECT_EQ(Window()->backlogActive, 1);
    EXPECT_EQ(Window()->backlogPageCount, 51);
    Tick({{VK_PRIOR, 1}});
    EXPECT_EQ(Window()->backlogPage, 1);
    Tick({{VK_NEXT, 1}});
    EXPECT_EQ(Window()->backlogPage, 0);
    Tick({{VK_NEXT, 1}});  // the newest page: the view closes
    EXPECT_EQ(Window()->backlogActive, 0);
    EXPECT_NE(Story().GetWaitState(), 551);
    EXPECT_EQ(Window()->CountTextUnits(), glyphs);
    EXPECT_TRUE(Window()->IsFrameVisible());

    Tick({{VK_PRIOR, 1}});
    ASSERT_EQ(Window()->backlogActive, 1);
    Tick({{VK_ESCAPE, 1}});
    EXPECT_EQ(Window()->backlogActive, 0);
    EXPECT_EQ(Window()->CountTextUnits(), glyphs);
}

TEST_F(BacklogPoll, AHeldKeyPagesFasterDownToTheMinimum) {
    Tick({{VK_PRIOR, 1}});
    ASSERT_EQ(Window()->backlogActive, 1);
    Tick({{VK_PRIOR, 1}});  // one page; the repeat counter starts over
    ASSERT_EQ(Window()->backlogPage, 1);
    std::vector<int> gaps;
    int last = 0, page = 1;
    for (int frame = 1; frame <= 200 && gaps.size() < 16; ++frame) {
        Tick({{VK_PRIOR, 2}});
        if (Window()->backlogPage != page) {
            page = Window()->backlogPage;
            gaps.push_back(frame - last);
            last = frame;
        }
    }
    ASSERT_EQ(gaps.size(), 16u);
    // Each page one frame sooner than the one before, until the minimum.
    for (size_t i = 1; i < gaps.size(); ++i) EXPECT_EQ(gaps[i], std::max(gaps[i - 1] - 1, gaps.back())) << i;
    EXPECT_EQ(gaps[0] - gaps.back(), 15 - 3);
}

}  // namespace

// The music page and the font list of the system screens: the music
// player moving on after a whole pass of the piece only as its switches
// say, its cancel and picks; the wait for chip 339's slide; the font list's
// selection from the stored face and its preview on surface slot 47.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/input.h"
#include "data/config_manager.h"
#include "gsfake/fake.h"
#include "host_fixture.h"
#include "layer_game.h"
#include "layers/layer_manager.h"
#include "message/chips.h"
#include "message/font_list.h"
#include "message/menu_bar.h"
#include "message/message.h"
#include "sound/sound_fixture.h"
#include "stored_picture.h"

namespace {

using layergame::Game;

// A music page: chip 7 (under the pointer, which lies at (0, 0) without a
// window) leads to "picked", chip 100 to "next", the cancel to "cancelled";
// each label marks per-save integer 1. The piece "m01" loops.
std::string MusicPage(int autoAdvance, int always, int held, bool withNext, int hovered = 7)
{
    auto set = [](int n, int v) { return "    eval var[" + std::to_string(n) + "] = " + std::to_string(v) + "\n"; };
    std::string s = set(301, autoAdvance) + set(303, always) + set(304, held) +
                    "    bgm 0, \"m01\", 0, 0, 1, 0\n"
                    "    slotload 10, \"PLATE\", 0\n"
                    "    chipscreen 1100, 10\n"
                    "    chip " + std::to_string(hovered) + ", 1, \"picked\"\n"
                    "    chiprects " + std::to_string(hovered) + ", 0, 0, 100, 50, 0, 0, 0, 50\n";
    if (withNext)
        s += "    chip 100, 1, \"next\"\n"
             "    chiprects 100, 200, 200, 100, 50, 0, 0, 0, 50\n";
    s += "    chipcancellabel \"cancelled\"\n"
         "    chipshow 0, 1, 0\n"
         "    musicplayer\n"
         "    eval var[1] = 9\n"
         "picked:\n"
         "    eval var[1] = 1\n"
         "    waitnoskip 100000000\n"
         "next:\n"
         "    eval var[1] = 3\n"
         "    waitnoskip 100000000\n"
         "cancelled:\n"
         "    eval var[1] = 2\n"
         "    waitnoskip 100000000\n";
    return s;
}

class MusicPlayer : public soundfx::SoundManager {
protected:
    // The piece lasts 2 s, longer than the voice's queue of buffers, so its
    // first pass ends (is decoded to its end) only after a second of play.
    void SetUp() override
    {
        soundfx::SoundManager::SetUp();
        CSsSound::DeleteInstance();
        Pack(gsfake::TempRoot() + "/program/Bgm.pak", {{"m01", Ogg("piece", 2, 96000)}});
        sound = CSsSound::GetInstance();
        ASSERT_EQ(sound->Init(), 1);
    }
    void TearDown() override
    {
        CSsInput::GetInstance()->Clear();
        CSsMenuBar::DeleteInstance();
        soundfx::SoundManager::TearDown();
    }
    // The music piece stopped between cases.
    void Halt()
    {
        for (int channel = 0; channel < 2; ++channel)
            sound->Stop(SS_SOUND_BGM, channel);
    }
    // One frame with a key pressed.
    void Press(Game& g, int vk)
    {
        CSsInput* input = CSsInput::GetInstance();
        input->snapshot[vk] = 1;
        g.Frame();
        input->snapshot[vk] = 0;
    }
};

TEST_F(MusicPlayer, MovesOnAfterAWholePassOnlyAsItsSwitchesSay)
{
    struct Case {
        const char* what;
        int autoAdvance, always, held;
        bool looped;
        bool withNext;
        int mark;  // per-save integer 1 afterwards (0: still waiting)
    } cases[] = {
        {"on, not held", 1, 0, 0, true, true, 3},
        {"on, always, held", 1, 1, 1, true, true, 3},
        {"on, always", 1, 1, 0, true, true, 3},
        {"on, held", 1, 0, 1, true, false, 0},
        {"on, held (chip 100 there)", 1, 0, 1, true, true, 0},
        {"off", 0, 1, 0, true, true, 0},
        {"not yet a whole pass", 1, 1, 0, false, true, 0},
        {"no chip 100: the page waits", 1, 1, 0, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        g.Pattern("PLATE", 400, 400, 5);
        g.Script(MusicPage(c.autoAdvance, c.always, c.held, c.withNext));
        g.Frames(2);
        int channel = -1;
        ASSERT_EQ(g.m.host.GetActiveBgmChannel(&channel), 1);
        EXPECT_EQ(g.m.Ctx().GetWaitState(), 658);
        Run(500);
        g.Frames(2);
        EXPECT_EQ(g.Var(1), 0);  // a quarter of the piece
        if (c.looped)
            Run(2500);
        g.Frames(2);  // the poll jumps; the next frame runs the label's code
        EXPECT_EQ(g.Var(1), c.mark);
        EXPECT_EQ(g.m.Ctx().GetLockAllFlag(), 1);  // the advance keeps the locks
        EXPECT_TRUE(g.m.host.Reports().empty());
        Halt();
    }
}

TEST_F(MusicPlayer, CancelAndPicksLeadToTheirLabels)
{
    struct Case {
        const char* what;
        int chip;        // the chip under the pointer
        int vk;
        int bar;         // the menu bar shown in this open state (9: not shown)
        int mark;
        int lockAll;
        int barAfter;
    } cases[] = {
        {"chip 40 selects and unlocks", 40, VK_RETURN, 9, 1, 0, 9},
        {"another chip jumps with the locks", 7, VK_RETURN, 9, 1, 1, 9},
        {"cancel unlocks", 7, VK_RBUTTON, 9, 2, 0, 9},
        {"the open bar takes the cancel and closes", 7, VK_RBUTTON, 1, 0, 1, 0},
        {"the bar closed with the flag takes it too", 7, VK_RBUTTON, -1, 0, 1, -1},
        {"a shown bar that is closed leaves it", 7, VK_RBUTTON, 0, 2, 0, 0},
        {"nothing pressed", 7, 0, 9, 0, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        g.Pattern("PLATE", 400, 400, 5);
        g.Script(MusicPage(0, 0, 0, true, c.chip));
        g.Frames(2);
        // The bar's background shown (the bar owns the layer).
        CSsMenuBar* bar = CSsMenuBar::GetInstance();
        if (c.bar != 9) {
            bar->background = new CSsBaseLayer(&bar->surface, g.layers->GetScreenLayer());
            bar->background->SetVisible(1);
            bar->initialised = 1;
            bar->openState = c.bar;
            ASSERT_EQ(bar->IsVisible(), 1);
        }
        if (c.vk)
            Press(g, c.vk);
        g.Frame();
        EXPECT_EQ(g.Var(1), c.mark);
        EXPECT_EQ(g.m.Ctx().GetLockAllFlag(), c.lockAll);
        if (c.bar != 9) {
            EXPECT_EQ(bar->GetOpenState(), c.barAfter);
            // Closing from the open state fades the bar out.
            EXPECT_EQ(bar->background->IsAnyTrackActive() != 0, c.bar == 1);
        }
        CSsMenuBar::DeleteInstance();
        Halt();
    }
}

// The wait for the slide of chip 339's main layer.
TEST_F(MusicPlayer, TheSlideWaitEndsWhenChip339StopsOrAtOnceWithoutIt)
{
    struct Case {
        const char* what;
        int chip;      // the one chip made
        int moveMs;    // a move of its main layer before the wait (0 none)
        int framesWaiting;
    } cases[] = {
        {"a sliding list", 339, 500, 20},
        {"chip 339 standing still", 339, 0, 0},
        {"no chip 339", 338, 500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        g.Pattern("PLATE", 400, 400, 5);
        const std::string chip = std::to_string(c.chip);
        std::string s = "    slotload 10, \"PLATE\", 0\n"
                        "    chipscreen 1100, 10\n"
                        "    chip " + chip + ", 1, \"x\"\n"
                        "    chiprects " + chip + ", 600, 0, 100, 50, 0, 0, 0, 50\n"
                        "    chipshow 0, 1, 0\n"
                        "    chipquery " + chip + ", 17, 5\n";
        if (c.moveMs)
            s += "    movelayer var[5], 600, 300, " + std::to_string(c.moveMs) + "\n";
        s += "    chipmovewait\n"
             "    eval var[1] = 1\n"
             "    waitnoskip 100000000\n"
             "x:\n"
             "    waitnoskip 100000000\n";
        g.Script(s);
        g.Frame();
        EXPECT_EQ(g.m.Ctx().GetWaitState(), 659);
        int frames = 0;
        for (; frames < 200 && g.Var(1) == 0; ++frames)
            g.Frame();
        EXPECT_EQ(g.Var(1), 1);
        // The frame that finds the track stopped ends the wait; the next
        // runs the script on.
        if (c.framesWaiting)
            EXPECT_GT(frames, c.framesWaiting);
        else
            EXPECT_EQ(frames, 1);
        Halt();
    }
}

} // namespace

// The interface inside the running game, with the main window's pointer:
// the Left key walks the pointer over the window's buttons (or, where warps
// fail, only the keyboard position), and the menu button opens the bar,
// whose items start their screens as their conditions allow (none while
// lock 6 is held) and whose focus Up and Down move, the pointer following
// while the window's buttons stay put.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "window/app_frame.h"
#include "window/input.h"
#include "app/main_window.h"
#include "game_folder.h"
#include "gsfake/fake.h"
#include "layers/base_layer.h"
#include "message/history.h"
#include "message/menu_bar.h"
#include "message/message.h"
#include "script/asm_fixture.h"
#include "script/host.h"

namespace {

const char* const kScene = reinterpret_cast<const char*>(
    u8R"(
    winstyle 0
    msgnv #, "一つ目。"
    stop
)");

POINT Pointer() {
    POINT p{-1, -1};
    CGsAppFrame::GetFrame()->GetMainWindow()->GetMousePosLogical(&p);
    return p;
}

// Runs the scene; `step` is called at every idle turn from the first one at
// which the window's buttons answer (k = 0, 1, ...), until it returns false.
// With `pages`, the screens and queries the menu bar opens are there too:
// pages that wait, so the mode each put on top stays.
void RunScene(const std::function<bool(CSsScript* host, int k)>& step, bool pages = false) {
    std::vector<std::pair<std::string, std::string>> scripts = {{"SysEntry", kScene}};
    if (pages)
        for (const char* page : {"SysSaveMode", "SysLoadMode", "SysConfigMode", "SysQueryTitle", "SysQueryExit"})
            scripts.push_back({page, "    waitnoskip 100000000\n    stop\n"});
    ASSERT_TRUE(asmtest::WritePack(gsfake::TempRoot() + "/program/Scr.pak", scripts));
    int ready = -1;
    bool done = false;
    gsfake::EveryIdle([&](int frame) {
        if (frame == 0) gsfake::Focus(true);
        CSsScript* host = CSsScript::Peek();
        CSsMessage* message = host ? host->GetMessage() : nullptr;
        // The buttons answer once the window is there and the guard that
        // starts with the play has run out.
        if (ready < 0 && message && message->HitTestButton(1021, 692) == 0 &&
            host->delays[kSsDelayButtons].countdown == 0)
            ready = frame;
        if (ready >= 0 && !done) done = !step(host, frame - ready);
    });
    gsfake::QuitAfterFrames(400);
    EXPECT_EQ(gsfake::RunWinMain(), 0);
    EXPECT_GE(ready, 0) << "the window never answered";
    EXPECT_TRUE(done) << "the steps never ended";
}

struct Walk {
    std::vector<int> positions;
    std::vector<POINT> pointers;
};

// Presses Left eight times, five frames apart, noting the keyboard position
// and the pointer four frames after each press.
Walk WalkLeft() {
    Walk walk;
    RunScene([&](CSsScript* host, int k) {
        if (k % 5 == 1) {
            gsfake::Key(VK_LEFT, true);
            gsfake::Key(VK_LEFT, false);
        }
        if (k % 5 == 0 && k > 0) {
            walk.positions.push_back(host->keyPosition);
            walk.pointers.push_back(Pointer());
        }
        return walk.positions.size() < 8;
    });
    return walk;
}

TEST(InterfaceWindow, LeftWalksThePointerOverTheButtonsPastMenuAndAuto) {
    gstest::GameFake fake;
    const Walk walk = WalkLeft();
    const std::vector<int> positions = {15, 1, 2, 3, 4, 5, 6, 0};
    const std::vector<POINT> centres = {{1099, 692}, {1021, 692}, {969, 692}, {917, 692},
                                        {874, 692},  {836, 692},  {799, 692}, {1279, 719}};
    EXPECT_EQ(walk.positions, positions);
    ASSERT_EQ(walk.pointers.size(), centres.size());
    for (size_t i = 0; i < centres.size(); ++i) {
        EXPECT_EQ(walk.pointers[i].x, centres[i].x) << "step " << i;
        EXPECT_EQ(walk.pointers[i].y, centres[i].y) << "step " << i;
    }
}

TEST(InterfaceWindow, WhereWarpsFailTheKeysMoveOnlyThePosition) {
    gstest::GameFake fake;
    gsfake::SetWarpWorks(false);
    gsfake::MouseMove(600, 300);
    const Walk walk = WalkLeft();
    EXPECT_EQ(walk.positions, (std::vector<int>{15, 1, 2, 3, 4, 5, 6, 0}));
    for (const POINT& p : walk.pointers) {
        EXPECT_EQ(p.x, 600);
        EXPECT_EQ(p.y, 300);
    }
}

// The backlog's thumb dragged with the left button held, past the bottom
// edge of the game screen and then past its right edge at the height it
// started from: the view goes to the newest page, then back to the page the
// drag started on.
TEST(InterfaceWindow, TheBacklogThumbDraggedOffTheScreenFollowsThePointer) {
    gstest::GameFake fake;
    POINT thumb{0, 0};
    int start = -1, below = -1, beside = -1;
    RunScene([&](CSsScript* host, int k) {
        CSsMessage* message = host->GetMessage();
        CGsGameWindow* window = CGsAppFrame::GetFrame()->GetMainWindow();
        if (k == 0) {
            SsVoiceRecord v;
            v.lineCount = 1;
            for (int i = 0; i < 256; ++i) message->history->Add(v, "\x82\xA0");
            gsfake::Key(VK_PRIOR, true);
            gsfake::Key(VK_PRIOR, false);
        } else if (k == 3) {
            EXPECT_EQ(message->backlogActive, 1);
            for (int i = 0; i < 5; ++i) message->BacklogOlderPage();
            const CSsBaseLayer* layer = message->buttonLayers[13];
            thumb = {layer->GetX() + (layer->GetRect().right - layer->GetRect().left) / 2,
                     layer->GetY() + (layer->GetRect().bottom - layer->GetRect().top) / 2};
            gsfake::MouseMove(thumb.x, thumb.y);
        } else if (k == 5) {
            gsfake::MouseButton(1, true);
        } else if (k == 7) {
            EXPECT_EQ(window->HoldsCapture(), 1);
            start = message->backlogDragStart;
            gsfake::MouseMove(thumb.x, 900);
        } else if (k == 9) {
            below = message->backlogPage;
            gsfake::MouseMove(1400, thumb.y);
        } else if (k == 11) {
            beside = message->backlogPage;
            gsfake::MouseButton(1, false);
            return false;
        }
        return true;
    });
    EXPECT_EQ(start, 5);
    EXPECT_EQ(below, 0);
    EXPECT_EQ(beside, 5);
}

void Click() {
    gsfake::MouseButton(1, true);
    gsfake::MouseButton(1, false);
}

// The menu button clicked; `open` is called at each idle turn once the bar
// has opened and come to rest (j = 0, 1, ...), until it returns false.
void WithOpenBar(const std::function<bool(CSsScript* host, CSsMenuBar* bar, int j)>& open) {
    int rest = -1;
    RunScene(
        [&](CSsScript* host, int k) {
            CSsMenuBar* bar = CSsMenuBar::GetInstance();
            if (k == 0)
                gsfake::MouseMove(1099, 692);
            else if (k == 2)
                Click();
            else if (k > 2 && rest < 0 && bar->IsOpen() && !bar->IsAnimating())
                rest = k;
            return rest < 0 || open(host, bar, k - rest);
        },
        true);
}

// The centre of an item's layer where its opening motion left it.
POINT ItemCentre(int item) {
    const CSsBaseLayer* layer = CSsMenuBar::GetInstance()->items[item];
    return {layer->GetX() + ssmenubar::kItemWidth / 2, layer->GetY() + ssmenubar::kItemHeight / 2};
}

struct BarCase {
    const char* what;
    int item;
    int inPlay, modeWord, lock6;
    // What came of a hover and a click.
    int frame;  // the item's cell while hovered
    int mode;   // the mode on top afterwards (0: nothing started)
    int open;   // the bar's state afterwards
};

const BarCase kBarItems[] = {
    // what                              item pl mw l6  fr mode open
    {"save in play", 0, 1, 0, 0, 1, 2, 0},
    {"save out of play", 0, 0, 0, 0, 0, 0, 1},
    {"load", 1, 0, 0, 0, 1, 3, 0},
    {"load under mode word 1", 1, 0, 1, 0, 0, 0, 1},
    {"settings", 8, 0, 0, 0, 1, 4, 0},
    {"title", 5, 0, 0, 0, 1, 5, 0},
    {"title under mode word 1", 5, 0, 1, 0, 0, 0, 1},
    {"exit", 6, 0, 0, 0, 1, 6, 0},
    {"exit under mode word 1", 6, 0, 1, 0, 0, 0, 1},
    {"lock 6 closes the bar, starts nothing", 1, 0, 0, 1, 0, 0, 0},
};

TEST(InterfaceWindow, EachMenuItemStartsItsScreenAsItsConditionAllows) {
    for (const BarCase& c : kBarItems) {
        SCOPED_TRACE(c.what);
        gstest::GameFake fake;
        int frame = -1, mode = -1, open = -1;
        WithOpenBar([&](CSsScript* host, CSsMenuBar* bar, int j) {
            if (j == 0) {
                host->inPlay = c.inPlay;
                host->stateWords[0] = c.modeWord;
                if (c.lock6) host->locks[6].Lock();
                const POINT at = ItemCentre(c.item);
                gsfake::MouseMove(at.x, at.y);
            } else if (j == 3) {
                frame = bar->frames[c.item];
                Click();
            } else if (j == 6) {
                mode = host->modeStack.Top();
                open = bar->GetOpenState();
                return false;
            }
            return true;
        });
        EXPECT_EQ(frame, c.frame);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(open, c.open);
    }
}

TEST(InterfaceWindow, UpAndDownPutThePointerOnTheFocusedItemAndTheButtonsStayThatFrame) {
    gstest::GameFake fake;
    std::vector<POINT> pointers;
    std::vector<int> positions;
    int mode = -1;
    std::vector<POINT> centres;
    WithOpenBar([&](CSsScript* host, CSsMenuBar*, int j) {
        // Off the buttons and the bar first; then Down, Down, Up, each with
        // Left in the same frame: the bar's keys take the frame, so the
        // window's keyboard position stays.
        if (j == 0) {
            gsfake::MouseMove(600, 300);
            centres = {ItemCentre(1), ItemCentre(8), ItemCentre(1)};
        } else if (j == 2 || j == 7 || j == 12) {
            host->keyPosition = 3;
            const int vk = j == 12 ? VK_UP : VK_DOWN;
            gsfake::Key(vk, true);
            gsfake::Key(VK_LEFT, true);
            gsfake::Key(vk, false);
            gsfake::Key(VK_LEFT, false);
        } else if (j == 6 || j == 11 || j == 16) {
            pointers.push_back(Pointer());
            positions.push_back(host->keyPosition);
            if (j == 16) Click();
        } else if (j == 19) {
            mode = host->modeStack.Top();
            return false;
        }
        return true;
    });
    // The focus starts at the save item: Down gives load, then settings; Up load again.
    ASSERT_EQ(pointers.size(), centres.size());
    for (size_t i = 0; i < centres.size(); ++i) {
        EXPECT_EQ(pointers[i].x, centres[i].x) << "step " << i;
        EXPECT_EQ(pointers[i].y, centres[i].y) << "step " << i;
    }
    EXPECT_EQ(positions, (std::vector<int>{3, 3, 3}));
    // A click where the keys left the pointer starts that item's screen.
    EXPECT_EQ(mode, 3);
}

}  // namespace

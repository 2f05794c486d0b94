// The message window itself: a missing picture, its styles, its opacity,
// showing and hiding its pieces, the buttons' states and hit test, and the
// page-wait icons.
#include <gtest/gtest.h>

#include "message/message_fixture.h"

namespace {

using gstest::MessageWindow;

// Reads back the rectangle of its picture that a layer shows. The tests tell a style or a button's
// look by this rectangle, so no pixels have to be drawn.
RECT Source(CSsBaseLayer* layer) {
    RECT r{};
    layer->GetSourceRect(&r);
    return r;
}

// Win32's RECT has no operator== of its own, so the four edges are compared one by one.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Each pass rebuilds the graphic pack without one picture and makes a fresh window on it. Leaving
// out any of the first three makes Init return 0; without SysMsgChar it still returns 1.
TEST_F(MessageWindow, InitNeedsTheFrameAndChoicePicturesButNotTheIcon) {
    for (const char* missing : {"SYSMSGWND", "SYSSELWND1", "SYSSELWND2", "SysMsgChar"}) {
        SCOPED_TRACE(missing);
        std::vector<GsPackBuildEntry> entries = gstest::WindowPictureEntries(gsfake::TempRoot() + "/program");
        std::erase_if(entries, [&](const GsPackBuildEntry& e) { return e.name == missing; });
        ASSERT_TRUE(gstest::WritePack(gsfake::TempRoot() + "/program/Graphic.pak", entries));
        // SetUp has already initialised the resource manager from the full pack. The instance is
        // dropped so that the next one's Init works from the pack just written.
        CSsResourceManager::DeleteInstance();
        ASSERT_EQ(CSsResourceManager::GetInstance()->Init(), 1);
        CSsMessage window;
        // The window is made by hand instead of with Make, which asserts that Init succeeds. The
        // parent is set before Init, as Make does it.
        window.parent = root.get();
        window.parentSet = true;
        EXPECT_EQ(window.Init(), std::string(missing) == "SysMsgChar" ? 1 : 0);
    }
}

// The picture that stops the window is named on stderr with what is wrong
// with it: not in any pack, an entry of no bytes, bytes that are no picture.
TEST_F(MessageWindow, APictureThatDoesNotLoadIsNamedWithItsFault) {
    // An absent entry and an entry of no bytes both have an empty vector here, so `present` is
    // what tells the two cases apart.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;  // none: no entry
        bool present;
        const char* said;
    } cases[] = {
        {"not in a pack", {}, false, "ziza: the message window's picture SYSMSGWND is not in the graphic packs\n"},
        {"empty", {}, true, "ziza: the message window's picture SYSMSGWND is empty in Graphic.pak\n"},
        {"not a picture",
         {'G', 'I', 'F', '8'},
         true,
         "ziza: the message window's picture SYSMSGWND in Graphic.pak is not a picture that can be read\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GsPackBuildEntry> entries = gstest::WindowPictureEntries(gsfake::TempRoot() + "/program");
        // The good picture goes first, so that the entry pushed next is the sole one under that
        // name.
        std::erase_if(entries, [&](const GsPackBuildEntry& e) { return e.name == "SYSMSGWND"; });
        if (c.present) entries.push_back({"SYSMSGWND", c.bytes});
        ASSERT_TRUE(gstest::WritePack(gsfake::TempRoot() + "/program/Graphic.pak", entries));
        CSsResourceManager::DeleteInstance();
        ASSERT_EQ(CSsResourceManager::GetInstance()->Init(), 1);
        CSsMessage window;
        window.parent = root.get();
        window.parentSet = true;
        // Capturing starts right before Init because the text is compared whole: a line from the
        // pack's set-up would break the match.
        testing::internal::CaptureStderr();
        EXPECT_EQ(window.Init(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    }
}

// Out-of-range styles go to the nearest end: -3 gives 0 and 9 gives 1. The frames lie one above
// the other in the picture, 220 rows each, so style 1 starts at row 220.
TEST_F(MessageWindow, StylesClampAndKeepTheOnLookOfSkipAndAuto) {
    Make();
    EXPECT_EQ(message->SetStyle(-3), 0);
    EXPECT_EQ(message->SetStyle(9), 1);
    EXPECT_TRUE(Same(Source(message->frame), RECT{0, 220, 1280, 440}));
    // The state is set in style 1 and must outlive the change to style 0. There button 0 shows its
    // row at 490, while button 1, left alone, shows the one at 470.
    EXPECT_EQ(message->SetButtonState(0, 2), 2);  // skip on
    EXPECT_EQ(message->SetStyle(1), 1);           // the same style changes nothing
    EXPECT_EQ(message->SetStyle(0), 0);
    EXPECT_TRUE(Same(Source(message->frame), RECT{0, 0, 1280, 220}));
    EXPECT_EQ(message->GetButtonState(0), 2);
    EXPECT_TRUE(Same(Source(message->buttonLayers[0]), RECT{206, 490, 252, 510}));
    EXPECT_TRUE(Same(Source(message->buttonLayers[1]), RECT{152, 470, 206, 490}));
}

// The expected alpha is the setting in tenths of 256, cut to a whole number: 8 gives 2048 / 10 =
// 204. For 100000000 the result would be 2560000000, past INT32_MAX, so it stops at that limit.
TEST_F(MessageWindow, TheFramesAlphaComesFromTheSettings) {
    // Settings a script stored outside 0..10 do not overflow.
    for (const auto& [setting, alpha] :
         {std::pair{8, 204}, std::pair{10, 256}, std::pair{0, 0}, std::pair{INT32_MAX, INT32_MAX},
          std::pair{INT32_MIN, INT32_MIN}, std::pair{100000000, INT32_MAX}}) {
        // The setting has to be stored before Make, since the new window takes its opacity from
        // the settings as they stand.
        Settings().WindowOpacity = setting;
        Make();
        EXPECT_EQ(message->windowOpacity, alpha);
        EXPECT_EQ(message->frame->GetOpacity(), alpha);
    }
    // This runs on the window left by the last pass, whose alpha is INT32_MAX, so 100 is a change.
    // Repeating the value returns -1.
    EXPECT_EQ(message->SetWindowAlpha(100, 1), 100);
    EXPECT_EQ(message->frame->GetOpacity(), 100);
    EXPECT_EQ(message->SetWindowAlpha(100, 1), -1);  // unchanged
}

// Show(0) and Hide(1) are the two ways to change visibility: 0 takes effect at once, 1 starts a
// fade that needs Step to finish.
TEST_F(MessageWindow, ShowingAndHidingThePiecesOfEachStyle) {
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        Make();
        message->SetStyle(style);
        Lay(style, "あい");
        message->Show(0);
        EXPECT_TRUE(message->IsVisible());
        EXPECT_EQ(message->buttonStrip->IsVisible(), style == 0 ? 1 : 0);
        for (int id : {0, 1, 5, 6, 7, 8, 10, 14}) EXPECT_TRUE(message->buttonLayers[id]->IsVisible()) << id;
        EXPECT_FALSE(message->buttonLayers[2]->IsVisible());  // the backlog's arrows stay hidden
        // The two characters laid out take slots 0 and 1, so slot 2 has no glyph and must stay
        // hidden when the window shows its pieces.
        EXPECT_TRUE(message->slots[1].layer->IsVisible());
        EXPECT_FALSE(message->slots[2].layer->IsVisible());
        EXPECT_FALSE(message->IsAnimating());
        message->Show(1);  // already shown: nothing
        EXPECT_FALSE(message->IsAnimating());

        // One call brings up the first icon, which gives the Hide below something to reset.
        message->AnimateWaitIcon();
        EXPECT_TRUE(message->waitIcons[0]->IsVisible());
        message->Hide(1);
        EXPECT_FALSE(message->waitIcons[0]->IsVisible());  // hiding resets the icons
        EXPECT_TRUE(message->IsAnimating());
        // Twenty frames are enough for the fade to end; the window and its pieces count as hidden
        // after that.
        Step(20);
        EXPECT_FALSE(message->IsAnimating());
        EXPECT_FALSE(message->IsVisible());
        EXPECT_FALSE(message->slots[0].layer->IsVisible());
        EXPECT_FALSE(message->buttonLayers[0]->IsVisible());
        message->Hide(1);  // hidden: nothing
        EXPECT_FALSE(message->IsAnimating());
    }
}

// States above 2 are cut to 2, so 7 is stored as 2. Ids without a button return -1, whether in a
// gap (4) or past the end (26).
TEST_F(MessageWindow, ButtonsTakeTheirLooksAndAreHitOnlyWhenStill) {
    Make();
    EXPECT_EQ(message->SetButtonState(5, 7), 2);
    EXPECT_TRUE(Same(Source(message->buttonLayers[5]), RECT{0, 490, 36, 510}));
    EXPECT_EQ(message->SetButtonState(4, 1), -1);  // no such button
    EXPECT_EQ(message->SetButtonState(26, 1), -1);
    message->ResetButton(5);
    EXPECT_EQ(message->GetButtonState(5), 0);
    EXPECT_TRUE(Same(Source(message->buttonLayers[5]), RECT{0, 470, 36, 490}));

    EXPECT_EQ(message->HitTestButton(1000, 690), -1);  // hidden
    message->Show(1);
    EXPECT_EQ(message->HitTestButton(1000, 690), -1);  // fading in
    Step(20);
    EXPECT_EQ(message->HitTestButton(1000, 690), 0);
    EXPECT_EQ(message->HitTestButton(1044, 690), -1);  // right edges are outside
    EXPECT_EQ(message->HitTestButton(1100, 690), 10);
    EXPECT_EQ(message->HitTestButton(1100, 70), -1);  // the arrows only with the backlog
    // The same buttons stand elsewhere in style 1, so the hit test must follow the style in force.
    message->SetStyle(1);
    message->Show(0);
    EXPECT_EQ(message->HitTestButton(800, 690), 5);
}

// Runs the icons through one full cycle and records the frame of each state change. The states go
// 1 to 6 and then 0, and the gaps between the records give the lengths of the phases.
TEST_F(MessageWindow, WaitIconsComeOneAfterAnotherRestShrinkAndStartAgain) {
    Make();
    message->Show(0);
    std::vector<std::pair<int, int>> states;  // (frame, state) at each change
    int last = -1;
    int shrinkFrom = 0;  // the first icon's width as it starts to shrink
    // The limit of 400 frames ends the loop if the cycle gets stuck; the size check below then
    // fails instead of the test hanging.
    for (int frame = 0; frame < 400; ++frame) {
        message->AnimateWaitIcon();
        if (message->waitIconState != last) {
            states.push_back({frame, message->waitIconState});
            last = message->waitIconState;
        }
        // The second condition holds just on the frame where state 5 begins, before Step has run
        // down the delays.
        if (message->waitIconState == 5 && states.back().first == frame) {
            EXPECT_EQ(message->waitIcons[0]->GetStartDelay(), 0);
            EXPECT_EQ(message->waitIcons[1]->GetStartDelay(), 12);
            EXPECT_EQ(message->waitIcons[2]->GetStartDelay(), 24);
            // Each shrinks from its own size about its centre.
            for (CSsBaseLayer* icon : message->waitIcons) EXPECT_EQ(icon->Track(kSsTrackResize).Active(), 1);
            shrinkFrom = message->waitIcons[0]->GetRect().right;
        }
        if (message->waitIconState == 6 && states.back().first == frame) {
            EXPECT_GT(shrinkFrom, 0);
            EXPECT_LT(message->waitIcons[0]->GetRect().right, shrinkFrom);
        }
        // The icon logic and the layers' effects advance in step, one call of each per frame;
        // without Step the resize effects would never progress.
        Step();
        if (states.size() > 7) break;
    }
    ASSERT_GE(states.size(), 8u);
    // Record i holds state i + 1, except record 6, which holds 0. So records 3 to 4 span state 4,
    // and records 5 to 6 span state 6.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(states[size_t(i)].second, i + 1 == 7 ? 0 : i + 1) << i;
    EXPECT_EQ(states[4].first - states[3].first, 60);  // the rest
    EXPECT_EQ(states[6].first - states[5].first, 30);  // the pause
    EXPECT_GE(states[5].first - states[4].first, 24);  // the last icon shrinks 24 frames late

    message->ResetWaitIcons();
    for (CSsBaseLayer* icon : message->waitIcons) EXPECT_FALSE(icon->IsVisible());
    EXPECT_EQ(message->waitIconState, 0);
    EXPECT_EQ(message->waitIconCounter, 30);
}

}  // namespace

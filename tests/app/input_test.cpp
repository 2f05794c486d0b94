// CSsInput: the per-frame snapshot, pressed and held bits, the wheel
// pseudo-keys, the inactive window and the confirm and cancel queries.
#include <gtest/gtest.h>

#include "window/input.h"
#include "data/config_manager.h"
#include "gsfake/fake.h"

namespace {

// Bit 30 of a WM_KEYDOWN lParam is the previous key state: set on auto-repeat, clear on a first
// press.
constexpr LPARAM kRepeat = 1 << 30;

class Input : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops any instance an earlier test left, so the pointer taken next belongs to a fresh
        // object; it must not be used after TearDown.
        CSsInput::DeleteInstance();
        in = CSsInput::GetInstance();
        CSsConfigManager::GetInstance()->m_settings = SsSettings();
    }
    void TearDown() override {
        CSsInput::DeleteInstance();
        // The settings singleton outlives a test, so it is dropped here or the values written
        // through Settings() would carry over.
        CSsConfigManager::DeleteInstance();
    }
    // Calls the handlers directly, with no window or message queue. Whatever is not WM_KEYDOWN or
    // WM_KEYUP goes to the mouse handler, so a new kind of key message needs its own branch.
    void Send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        GsWindowMessage msg{nullptr, nullptr, message, wParam, lParam, 0};
        if (message == WM_KEYDOWN)
            in->OnKeyDown(&msg);
        else if (message == WM_KEYUP)
            in->OnKeyUp(&msg);
        else
            in->OnMouseMessage(&msg);
    }
    // The wheel delta sits in the high word, 120 to a notch and positive away from the user. A
    // negative count survives the WORD cast as two's complement: -2 gives -240, sent as 0xFF10.
    void Wheel(int steps) { Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(steps * 120))); }
    SsSettings& Settings() { return CSsConfigManager::GetInstance()->m_settings; }

    gsfake::Fake fake;
    CSsInput* in = nullptr;
};

// Each step: the messages between two frames, then the snapshot byte of
// the frame that follows.
TEST_F(Input, SnapshotBitsAcrossFrames) {
    struct Step {
        std::vector<std::pair<UINT, LPARAM>> messages;  // for VK_RETURN
        // Bit 1 is pressed and bit 2 is held. A first key-down gives 1, a repeat gives 2, and a
        // new press during a hold gives 1 | 2 = 3.
        uint8_t snapshot;
    };
    struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"pressed and released between frames", {{{{WM_KEYDOWN, 0}, {WM_KEYUP, 0}}, 1}, {{}, 0}}},
        {"held: pressed once, held from the first repeat until released",
         {{{{WM_KEYDOWN, 0}}, 1},
          {{}, 0},
          {{{WM_KEYDOWN, kRepeat}}, 2},
          {{{WM_KEYDOWN, kRepeat}}, 2},
          {{}, 2},
          {{{WM_KEYUP, 0}}, 0}}},
        {"press during a hold", {{{{WM_KEYDOWN, kRepeat}}, 2}, {{{WM_KEYDOWN, 0}}, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one input object, so bits left by the previous row must go first.
        in->Clear();
        int frame = 0;
        for (const Step& s : c.steps) {
            for (const auto& [m, lp] : s.messages) Send(m, VK_RETURN, lp);
            in->RollOver(true);
            EXPECT_EQ(in->snapshot[VK_RETURN], s.snapshot) << "frame " << frame;
            ++frame;
        }
    }
}

TEST_F(Input, OnlyTheGameKeysAreKept) {
    // 96 and 105 are the ends of the numpad digits, and 106 below lies just past them. K is
    // dropped as a plain key-down although its skip command sets the pressed bit.
    const int kept[] = {13, 16, 17, 27, 32, 33, 34, 37, 38, 39, 40, 96, 100, 105};
    const int dropped[] = {'A', 'K', 'S', VK_F5, VK_TAB, VK_HOME, VK_END, 106};
    for (int k : kept) Send(WM_KEYDOWN, static_cast<WPARAM>(k));
    for (int k : dropped) Send(WM_KEYDOWN, static_cast<WPARAM>(k));
    in->RollOver(true);
    for (int k : kept) EXPECT_EQ(in->snapshot[k], 1) << k;
    for (int k : dropped) EXPECT_EQ(in->snapshot[k], 0) << k;
}

TEST_F(Input, MouseButtonsAndTheMiddleButtonAsLeft) {
    Send(WM_RBUTTONDOWN, 0);
    in->RollOver(true);
    // A mouse button sends no repeat, so its down message sets pressed and held at once: 3, where
    // a key gives 1.
    EXPECT_EQ(in->snapshot[VK_RBUTTON], 3);
    Send(WM_RBUTTONUP, 0);
    in->RollOver(true);
    EXPECT_EQ(in->snapshot[VK_RBUTTON], 0);
    Send(WM_MBUTTONDOWN, 0);
    in->RollOver(true);
    EXPECT_EQ(in->snapshot[VK_MBUTTON], 3);
    EXPECT_EQ(in->snapshot[VK_LBUTTON], 3);
    EXPECT_EQ(in->IsConfirmPressed(), 1);
    EXPECT_EQ(in->IsConfirmHeld(), 1);
    Send(WM_MBUTTONUP, 0);
    in->RollOver(true);
    // The middle button's release must clear the left slot too, or the left button would stay
    // held.
    EXPECT_EQ(in->snapshot[VK_LBUTTON], 0);
}

TEST_F(Input, WheelIsAnArrowAndAPseudoKeyForOneFrame) {
    Wheel(1);
    in->RollOver(true);
    EXPECT_EQ(in->snapshot[kGsWheelAway], 1);
    EXPECT_EQ(in->snapshot[VK_UP], 1);
    EXPECT_EQ(in->snapshot[kGsWheelTowards], 0);
    // The wheel has no release message, so the next frame has to drop its bits unaided.
    in->RollOver(true);
    EXPECT_EQ(in->snapshot[kGsWheelAway], 0);
    EXPECT_EQ(in->snapshot[VK_UP], 0);
    // Two notches in one frame still give 1: the byte is a flag, not a count.
    Wheel(-2);
    in->RollOver(true);
    EXPECT_EQ(in->snapshot[kGsWheelTowards], 1);
    EXPECT_EQ(in->snapshot[VK_DOWN], 1);
    Wheel(0);
    in->RollOver(true);
    EXPECT_EQ(in->snapshot[kGsWheelTowards] | in->snapshot[kGsWheelAway], 0);
}

TEST_F(Input, InactiveWindowSeesNothingAndKeepsTheLiveState) {
    Send(WM_KEYDOWN, VK_RETURN);
    Send(WM_LBUTTONDOWN, 0);
    // An inactive frame empties the snapshot but must not consume the live press.
    in->RollOver(false);
    EXPECT_EQ(in->IsConfirmPressed(), 0);
    EXPECT_EQ(in->IsConfirmHeld(), 0);
    EXPECT_EQ(in->snapshot[VK_RETURN], 0);
    in->RollOver(true);  // active again: the press is still there
    EXPECT_EQ(in->snapshot[VK_RETURN], 1);
}

TEST_F(Input, ConfirmAndCancelFollowTheSettings) {
    struct {
        const char* name;
        int spaceCancels;
        int escMinimizes;
        WPARAM key;
        int confirm;
        int cancel;
    } cases[] = {
        {"Enter", 0, 0, VK_RETURN, 1, 0},         {"Space confirms", 0, 0, VK_SPACE, 1, 0},
        {"Space cancels", 1, 0, VK_SPACE, 0, 1},  {"Esc cancels", 0, 0, VK_ESCAPE, 0, 1},
        {"Esc minimises", 0, 1, VK_ESCAPE, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings().SpaceCancels = c.spaceCancels;
        Settings().EscMinimizes = c.escMinimizes;
        in->Clear();
        Send(WM_KEYDOWN, c.key);
        in->RollOver(true);
        EXPECT_EQ(in->IsConfirmPressed(), c.confirm);
        EXPECT_EQ(in->IsCancelPressed(), c.cancel);
    }
    // The last row's settings still apply, so the right button cancels even while Esc is set to
    // minimise.
    in->Clear();
    Send(WM_RBUTTONDOWN, 0);
    in->RollOver(true);
    EXPECT_EQ(in->IsCancelPressed(), 1);
    EXPECT_EQ(in->IsConfirmPressed(), 0);
}

}  // namespace

// Key mapping, the seam's auto-repeat, mouse and wheel messages.
#include <functional>
#include <vector>

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include "window_fixture.h"

namespace {

// Feeds made-up SDL key, mouse, wheel and focus events to the seam and checks the window messages
// that come out. Tests queue events, let Drain pump them through the window procedure, keep the
// kinds of interest with Only, and then compare order, wParam and lParam. Where timing matters
// they move the fake clock with gsfake::Advance, so repeats fall due at exact times. Keys and
// buttons stay down until they are let go, so a loop over cases has to release what it pressed.
constexpr LPARAM kExtended = 1 << 24;
constexpr LPARAM kContext = 1 << 29;
constexpr LPARAM kPrevious = 1 << 30;

// bits is compared for equality after masking, so a flag that should be absent is checked as well
// as one that should be set.
struct KeyCase {
    const char* name;
    int scancode;
    int keycode;
    uint16_t mod;
    UINT message;
    WPARAM vk;
    LPARAM bits;  // of 24, 29, 30 expected set
};

class KeyMapping : public WindowSeamTest {};

TEST_F(KeyMapping, SdlKeysBecomeVirtualKeys) {
    // The virtual key follows the keycode, not the scancode: "a" on the Q position gives 0x41.
    // Keypad digits are 0x60 plus the digit with NumLock on, so KP_9 is 0x69, and navigation keys
    // with it off, where KP_9 is 0x21, Page Up. Keypad Enter shares 0x0D with Return and differs
    // only in the extended bit.
    const KeyCase cases[] = {
        {"a on the Q scancode", SDL_SCANCODE_Q, SDLK_a, 0, WM_KEYDOWN, 0x41, 0},
        {"z", SDL_SCANCODE_Z, SDLK_z, 0, WM_KEYDOWN, 0x5A, 0},
        {"7 main row", SDL_SCANCODE_7, SDLK_7, 0, WM_KEYDOWN, 0x37, 0},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, 0, WM_KEYDOWN, 0x7B, 0},
        {"Return", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, WM_KEYDOWN, 0x0D, 0},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, WM_KEYDOWN, 0x0D, kExtended},
        {"KP_0 NumLock on", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, WM_KEYDOWN, 0x60, 0},
        {"KP_0 NumLock off", SDL_SCANCODE_KP_0, SDLK_KP_0, 0, WM_KEYDOWN, 0x2D, 0},
        {"KP_8 NumLock off", SDL_SCANCODE_KP_8, SDLK_KP_8, 0, WM_KEYDOWN, 0x26, 0},
        {"KP_9 NumLock off", SDL_SCANCODE_KP_9, SDLK_KP_9, 0, WM_KEYDOWN, 0x21, 0},
        {"KP_5 NumLock off", SDL_SCANCODE_KP_5, SDLK_KP_5, 0, WM_KEYDOWN, 0x0C, 0},
        {"KP_9 NumLock on", SDL_SCANCODE_KP_9, SDLK_KP_9, KMOD_NUM, WM_KEYDOWN, 0x69, 0},
        {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, WM_KEYDOWN, 0x1B, 0},
        {"Page Down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, WM_KEYDOWN, 0x22, 0},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, WM_KEYDOWN, 0x25, 0},
        {"F10 is a system key", SDL_SCANCODE_F10, SDLK_F10, 0, WM_SYSKEYDOWN, 0x79, 0},
        {"left Alt alone", SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, WM_SYSKEYDOWN, 0x12, kContext},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        gsfake::SdlKey(c.scancode, c.keycode, c.mod, true);
        // Released in the same round, so that no key is still held, and repeating, when the next
        // case starts.
        gsfake::SdlKey(c.scancode, c.keycode, c.mod, false);
        auto got = Only(Drain(), {WM_KEYDOWN, WM_SYSKEYDOWN, WM_KEYUP, WM_SYSKEYUP});
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].message, c.message);
        EXPECT_EQ(got[0].wParam, c.vk);
        EXPECT_EQ(got[0].lParam & (kExtended | kContext | kPrevious), c.bits);
        // The low 16 bits hold the repeat count, which is 1 for a fresh press.
        EXPECT_EQ(got[0].lParam & 0xFFFF, 1);
        EXPECT_EQ(got[1].wParam, c.vk);
        // Bit 31 marks a key going up.
        EXPECT_NE(got[1].lParam & (1u << 31), 0);
    }
}

TEST_F(KeyMapping, KeysNotUsedAreNotDelivered) {
    gsfake::SdlKey(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 0, true);
    gsfake::SdlKey(SDL_SCANCODE_MODE, SDLK_MODE, KMOD_MODE, true);  // Alt Gr is not Alt
    EXPECT_TRUE(Only(Drain(), {WM_KEYDOWN, WM_SYSKEYDOWN}).empty());
}

TEST_F(KeyMapping, LeftAndRightModifiersShareOneKey) {
    // Both Ctrl keys map to one virtual key that is down while either is held. The second press
    // and the first release therefore give no message, and the WM_KEYUP comes only when the right
    // key goes too.
    gsfake::SdlKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, true);
    gsfake::SdlKey(SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_CTRL, true);
    gsfake::SdlKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_RCTRL, false);
    auto got = Only(Drain(), {WM_KEYDOWN, WM_KEYUP});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(VK_CONTROL));
    EXPECT_NE(GetAsyncKeyState(VK_CONTROL), 0);
    gsfake::SdlKey(SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0, false);
    got = Only(Drain(), {WM_KEYDOWN, WM_KEYUP});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
    // Both Shift keys: one press, held back (below) until the last is let go.
    gsfake::SdlKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, true);
    gsfake::SdlKey(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_SHIFT, true);
    gsfake::SdlKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_RSHIFT, false);
    EXPECT_TRUE(Only(Drain(), {WM_KEYDOWN, WM_KEYUP}).empty());
    // The key state already shows Shift as down although its WM_KEYDOWN is still held back: state
    // and messages part ways here.
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT), 0);
    gsfake::SdlKey(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0, false);
    // Letting go of the last Shift sets the waiting press free, so press and release arrive in one
    // drain and in that order.
    got = Only(Drain(), {WM_KEYDOWN, WM_KEYUP});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
}

// Shift alone is a game key (it hides the message window) and begins the
// about key, Shift+F1: a Shift press waits until it is no part of the about
// key, so the about dialog leaves no Shift press behind for the game (whose
// first click would only bring its window back). It arrives before the
// next key, button or wheel step, when Shift is let go, and when its
// repeats begin; the about key drops it.
TEST_F(KeyMapping, AShiftPressWaitsUntilItIsNoPartOfTheAboutKey) {
    // The first case below expects Shift+F1 to arrive as WM_SYSCOMMAND with no WM_KEYDOWN for
    // either key; the two releases still come through.
    InsertMenuA(GetSystemMenu(hwnd, FALSE), 0, MF_BYPOSITION | MF_STRING, 40024, "about");
    struct Case {
        const char* name;
        std::function<void()> after;  // after Shift went down and 100 ms passed
        std::vector<UINT> messages;   // the key, button and command messages, in order
    } cases[] = {
        {"the about key",
         [] {
             gsfake::Key(VK_F1, true);
             gsfake::Key(VK_F1, false);
             gsfake::Key(VK_SHIFT, false);
         },
         {WM_SYSCOMMAND, WM_KEYUP, WM_KEYUP}},
        {"let go", [] { gsfake::Key(VK_SHIFT, false); }, {WM_KEYDOWN, WM_KEYUP}},
        {"another key", [] { gsfake::Key('Z', true); }, {WM_KEYDOWN, WM_KEYDOWN}},
        {"a click", [] { gsfake::MouseButton(1, true); }, {WM_KEYDOWN, WM_LBUTTONDOWN}},
        {"held until it repeats", [] { gsfake::Advance(450); }, {WM_KEYDOWN, WM_KEYDOWN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gsfake::Key(VK_SHIFT, true);
        // Drained halfway, at 50 ms, to show that nothing has arrived yet. The case's action runs
        // at 100 ms, and the held case then goes on to 550 ms, past the 500 ms at which repeats
        // begin.
        gsfake::Advance(50);
        EXPECT_TRUE(Only(Drain(), {WM_KEYDOWN, WM_KEYUP, WM_SYSCOMMAND}).empty());
        gsfake::Advance(50);
        c.after();
        // Hides the fixture's member of the same name, which Drain clears on every call; results
        // have to be kept in a copy like this one.
        std::vector<UINT> got;
        for (const Got& g : Only(Drain(), {WM_KEYDOWN, WM_KEYUP, WM_SYSCOMMAND, WM_LBUTTONDOWN}))
            got.push_back(g.message);
        EXPECT_EQ(got, c.messages);
        // Everything let go for the next case.
        gsfake::Key(VK_SHIFT, false);
        gsfake::Key('Z', false);
        gsfake::MouseButton(1, false);
        Drain();
    }
}

TEST_F(KeyMapping, AltMakesSystemKeysWithTheContextBit) {
    gsfake::Key(VK_MENU, true);
    gsfake::Key(VK_F4, true);
    // The first message is the press of Alt itself. The second is F4, which becomes a system key
    // with the context bit only because Alt is still held.
    auto got = Only(Drain(), {WM_KEYDOWN, WM_SYSKEYDOWN});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_SYSKEYDOWN));
    EXPECT_EQ(got[1].wParam, static_cast<WPARAM>(VK_F4));
    EXPECT_NE(got[1].lParam & kContext, 0);
}

// Held keys repeat by the seam's clock: first after 500 ms, then every 33 ms;
// SDL's own repeats are ignored; releasing or losing focus stops them.
TEST_F(KeyMapping, SeamRepeatsHeldKeys) {
    // Read before the press, so the message times below can be compared as offsets from it.
    DWORD t0 = timeGetTime();
    gsfake::Key(VK_CONTROL, true);
    std::vector<Got> downs;
    for (int ms = 0; ms < 580; ms += 10) {
        // This sends a repeat flagged by SDL in each of the 58 steps. If they counted, there would
        // be far more than the four presses expected.
        gsfake::SdlKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, true, /*repeat=*/true);
        for (const Got& g : Only(Drain(), {WM_KEYDOWN})) downs.push_back(g);
        gsfake::Advance(10);
    }
    ASSERT_EQ(downs.size(), 4u);
    // The times are those at which the repeats fell due, not those at which they were fetched: the
    // one for 533 is picked up by the step at 540.
    const DWORD due[] = {0, 500, 533, 566};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(downs[i].time - t0, due[i]);
        // Bit 30 tells a repeat from the first press: clear on the initial message and set on the
        // three after it.
        EXPECT_EQ((downs[i].lParam & kPrevious) != 0, i > 0);
    }

    // SDL sends no release here, so the seam has to make the WM_KEYUP itself, or the key would
    // stay down for a window that no longer gets input.
    gsfake::Focus(false);
    auto got = Drain();
    auto ups = Only(got, {WM_KEYUP});
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].wParam, static_cast<WPARAM>(VK_CONTROL));
    gsfake::Advance(1000);
    EXPECT_TRUE(Only(Drain(), {WM_KEYDOWN}).empty());
}

class MouseInput : public WindowSeamTest {};

TEST_F(MouseInput, WheelStepsAndDirection) {
    // A whole step is 120, and flipped reverses the sign. Fractions add up, so two halves give one
    // message of 120 and not two of 60, while a zero step gives no message.
    struct {
        const char* name;
        std::vector<float> steps;
        bool flipped;
        std::vector<int> deltas;
    } cases[] = {
        {"one step away", {1.0f}, false, {120}},    {"flipped", {1.0f}, true, {-120}},
        {"towards", {-2.0f}, false, {-240}},        {"zero", {0.0f}, false, {}},
        {"two halves", {0.5f, 0.5f}, false, {120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (float s : c.steps) gsfake::Wheel(s, c.flipped);
        auto got = Only(Drain(), {WM_MOUSEWHEEL});
        ASSERT_EQ(got.size(), c.deltas.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[i].wParam), c.deltas[i]);
    }
}

TEST_F(MouseInput, MotionKeepsNegativeCoordinatesUnderCapture) {
    // Under capture the window also receives positions outside its client area, which is where
    // negative coordinates come from.
    SetCapture(hwnd);
    gsfake::MouseButton(1, true);
    gsfake::MouseMove(-5, -10);
    auto got = Only(Drain(), {WM_MOUSEMOVE, WM_LBUTTONDOWN});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_MOUSEMOVE));
    // As 16-bit words, -5 is 0xFFFB and -10 is 0xFFF6. LOWORD returns the bare word, and
    // GET_X_LPARAM restores the sign; reading the position with LOWORD would give 65531.
    EXPECT_EQ(LOWORD(got[1].lParam), 0xFFFB);
    EXPECT_EQ(HIWORD(got[1].lParam), 0xFFF6);
    EXPECT_EQ(GET_X_LPARAM(got[1].lParam), -5);
    // A move carries the buttons held at that moment in wParam.
    EXPECT_EQ(got[1].wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
    ReleaseCapture();
}

TEST_F(MouseInput, AdjacentMotionsCoalesceAndButtonsMapToMessages) {
    gsfake::MouseMove(1, 1);
    gsfake::MouseMove(2, 2);
    gsfake::MouseMove(3, 4);
    gsfake::MouseButton(3, true);
    gsfake::MouseButton(3, false);
    gsfake::MouseButton(2, true);
    gsfake::MouseButton(8, true);  // X1: dropped
    // The filter includes WM_LBUTTONDOWN although no left press is sent, so an X1 press wrongly
    // turned into a left click would show up as a fifth message.
    auto got = Only(Drain(), {WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN, WM_LBUTTONDOWN});
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_MOUSEMOVE));
    // The three moves arrive as one, with the last position.
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 3);
    EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 4);
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_RBUTTONDOWN));
    EXPECT_EQ(got[2].message, static_cast<UINT>(WM_RBUTTONUP));
    EXPECT_EQ(got[3].message, static_cast<UINT>(WM_MBUTTONDOWN));
    // Button messages carry the latest pointer position, although the button events here name
    // none.
    EXPECT_EQ(GET_X_LPARAM(got[3].lParam), 3);
}

TEST_F(MouseInput, SetCursorPosGivesOneMoveAtTheTarget) {
    RECT rc;
    GetWindowRect(hwnd, &rc);
    ASSERT_TRUE(SetCursorPos(rc.left + 40, rc.top + 30));
    auto got = Only(Drain(), {WM_MOUSEMOVE});
    ASSERT_EQ(got.size(), 1u);
    // The target was given in screen coordinates and the message reports client ones, so the
    // window's origin has dropped out.
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 40);
    EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 30);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, rc.left + 40);
    EXPECT_EQ(p.y, rc.top + 30);

    gsfake::SetWarpWorks(false);  // as on Wayland: nothing moves, nothing arrives
    SetCursorPos(rc.left + 5, rc.top + 5);
    EXPECT_TRUE(Only(Drain(), {WM_MOUSEMOVE}).empty());
    GetCursorPos(&p);
    // After a move that did not happen, the position must still be the old one and not the one
    // asked for; callers can tell that the pointer stayed.
    EXPECT_EQ(p.x, rc.left + 40);
}

TEST_F(MouseInput, FocusAndMinimiseGiveActivation) {
    gsfake::Focus(true);
    gsfake::Minimise();
    auto got = Only(Drain(), {WM_ACTIVATE});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(LOWORD(got[0].wParam), WA_ACTIVE);
    EXPECT_EQ(LOWORD(got[1].wParam), WA_INACTIVE);
    // The high word of WM_ACTIVATE says whether the window is minimised, which sets this loss of
    // activation apart from a plain change of focus.
    EXPECT_EQ(HIWORD(got[1].wParam), 1);
    EXPECT_TRUE(IsIconic(hwnd));
    gsfake::Restore();
    Drain();
    EXPECT_FALSE(IsIconic(hwnd));
}

}  // namespace

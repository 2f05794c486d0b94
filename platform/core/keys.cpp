// Back-end events -> window messages: key mapping (SDL keycodes and
// scancodes to virtual keys), the seam's own key auto-repeat, mouse
// messages with signed coordinates, wheel steps, activation.
#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <algorithm>
#include <cmath>

#include "core/window_state.h"
#include "ui/dialog_host.h"

namespace gs::win {

namespace {

// Both times are in the unit of SeamNow(): a key pressed at 1000 first repeats at 1500, then at
// 1533 and 1566.
constexpr DWORD kRepeatDelay = 500;
constexpr DWORD kRepeatInterval = 33;
// The cap holds for one key in one QueueDueRepeats call, not for all keys together.
constexpr int kMaxRepeatsPerPump = 8;

// Keypad digits 0-9 with NumLock off.
constexpr int kKeypadOff[10] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                                VK_CLEAR,  VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};

// SDL places the keypad's 0 after its 9, so 0 needs its own test before the range 1 to 9.
int KeypadDigit(int scancode) {
    if (scancode == SDL_SCANCODE_KP_0) return 0;
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return scancode - SDL_SCANCODE_KP_1 + 1;
    return -1;
}

}  // namespace

// The virtual key of an SDL key, or 0 for keys that are not delivered.
int MapKey(int scancode, int keycode, uint16_t mod, bool* extended) {
    *extended = false;
    // Keypad digits are settled by scancode before the keycode is looked at, since NumLock picks
    // their meaning: keypad 7 is VK_NUMPAD7 with it on and VK_HOME with it off.
    int digit = KeypadDigit(scancode);
    if (digit >= 0) return (mod & KMOD_NUM) ? VK_NUMPAD0 + digit : kKeypadOff[digit];
    switch (scancode) {
        case SDL_SCANCODE_KP_ENTER:
            *extended = true;
            return VK_RETURN;
        // Left and right keys share one virtual key, so its physicalDown can reach 2; KeyEvent
        // counts on this.
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return VK_SHIFT;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return VK_CONTROL;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            return VK_MENU;
        default:
            break;
    }
    // SDL letter keycodes are lower-case ASCII while virtual keys are upper-case, so SDLK_c
    // becomes 'C'.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return '0' + (keycode - SDLK_0);
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return VK_F1 + (keycode - SDLK_F1);
    switch (keycode) {
        case SDLK_RETURN:
        case SDLK_RETURN2:
            return VK_RETURN;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_END:
            return VK_END;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_INSERT:
            return VK_INSERT;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_DOWN:
            return VK_DOWN;
        default:
            return 0;
    }
}

namespace {

bool Held(int vk) { return S().keys[vk].physicalDown > 0; }

// An input message, with the pointer's place on the screen.
MSG Message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer's place is read from lastClient, so mouse handlers must store the new position
    // before they build a message.
    MSG m = MakeMessage(hwnd, message, wParam, lParam);
    m.pt = S().lastClient;
    ClientToScreen(hwnd, &m.pt);
    return m;
}

// Expects physicalDown to be updated already. An Alt press finds Alt held and gets lParam
// 0x20000001; its release finds Alt up and gets 0xC0000001, yet stays a WM_SYSKEYUP because vk
// itself is tested too.
MSG KeyMessage(HWND target, int vk, bool down, bool previouslyDown, bool extended) {
    bool alt = Held(VK_MENU);
    bool sys = alt || vk == VK_F10 || vk == VK_MENU;
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    DWORD lp = 1;
    if (extended) lp |= 1u << 24;
    if (alt && (down || vk != VK_MENU)) lp |= 1u << 29;
    if (previouslyDown || !down) lp |= 1u << 30;
    if (!down) lp |= 1u << 31;
    return Message(target, message, static_cast<WPARAM>(vk), static_cast<LPARAM>(static_cast<LONG>(lp)));
}

void QueueKey(HWND target, int vk, bool down, bool previouslyDown, bool extended) {
    S().input.push_back(KeyMessage(target, vk, down, previouslyDown, extended));
}

// Shift alone is a key of the game (it hides the message window), and the
// about key begins with it: a first Shift press outside the dialogs is held
// back until it is known to be no part of the about key. It is delivered
// before any other key, button or wheel step, when Shift is let go, and
// when its auto-repeat begins; the about key drops it, so the game never
// sees a Shift press the about dialog was opened with.
void HoldBackShift(HWND target) {
    // The message is built at the press, so it keeps the pointer position of that moment however
    // late it is delivered.
    State& s = S();
    s.heldShift = KeyMessage(target, VK_SHIFT, true, false, false);
    s.shiftHeldBack = true;
}

// Does nothing when no Shift is waiting, so callers need no test. They must call it before
// queueing their own message, or Shift would arrive after the key or click it modifies.
void DeliverHeldShift() {
    State& s = S();
    if (!s.shiftHeldBack) return;
    s.shiftHeldBack = false;
    s.input.push_back(s.heldShift);
}

// Shift+F1 (first press, Shift alone) is the about key: the first item
// inserted into the window's system menu arrives as WM_SYSCOMMAND.
bool AboutKey(HWND target, int vk) {
    // The value 1 means Shift without Ctrl or Alt; Ctrl+Shift+F1 gives 3 and goes on as an
    // ordinary key. So does Shift+F1 when the system menu has no items.
    if (vk != VK_F1 || ModifierBits() != 1) return false;
    HWND__* w = Valid(target);
    if (!w || w->systemMenu.items.empty()) return false;
    S().shiftHeldBack = false;  // the about key's own Shift
    S().input.push_back(Message(target, WM_SYSCOMMAND, static_cast<WPARAM>(w->systemMenu.items.front().id), 0));
    return true;
}

WPARAM MouseFlags() {
    State& s = S();
    WPARAM f = static_cast<WPARAM>(s.buttons);
    if (Held(VK_SHIFT)) f |= MK_SHIFT;
    if (Held(VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

// The 16-bit casts keep the sign bits of a point left of or above the client area: x = -5 is
// stored as 0xFFFB, which the reader must sign-extend.
LPARAM ClientLParam(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(x)), static_cast<WORD>(static_cast<int16_t>(y)));
}

void KeyEvent(const Event& ev, HWND target) {
    State& s = S();
    if (ev.repeat) return;  // the seam repeats keys itself
    bool extended = false;
    int vk = MapKey(ev.scancode, ev.keycode, ev.mod, &extended);
    // The result indexes s.keys below, so unmapped keys (0) and values over 255 stop here.
    if (vk <= 0 || vk > 255) return;
    // downScancodes tracks physical keys, so a second press without a release changes nothing, nor
    // does a release whose press is unknown, such as one arriving after ReleaseAllKeys.
    auto it = std::find(s.downScancodes.begin(), s.downScancodes.end(), ev.scancode);
    KeyState& k = s.keys[vk];
    if (ev.type == EventType::KeyDown) {
        if (it != s.downScancodes.end()) return;
        s.downScancodes.push_back(ev.scancode);
        // With left and then right Shift the count goes 1, 2 and only the first press queues a
        // message; on release only the step to 0 does.
        if (k.physicalDown++ > 0) return;  // the other key of a pair
        k.nextRepeat = SeamNow() + kRepeatDelay;
        // Must come before DeliverHeldShift, which would queue the very Shift press that the about
        // key drops.
        if (AboutKey(target, vk)) return;
        DeliverHeldShift();
        if (vk == VK_SHIFT && gs::ui::OpenDialogs().empty()) {
            HoldBackShift(target);
            return;
        }
        QueueKey(target, vk, true, false, extended);
    } else {
        if (it == s.downScancodes.end()) return;
        s.downScancodes.erase(it);
        if (--k.physicalDown > 0) return;
        k.physicalDown = 0;
        // Puts the waiting press in the queue first, so a short tap of Shift still arrives as
        // down, then up.
        if (vk == VK_SHIFT) DeliverHeldShift();
        QueueKey(target, vk, false, true, extended);
    }
}

void MotionEvent(const Event& ev, HWND target) {
    State& s = S();
    s.lastClient = {ev.x, ev.y};
    MSG m = Message(target, WM_MOUSEMOVE, MouseFlags(), ClientLParam(ev.x, ev.y));
    // Adjacent motions coalesce.
    if (!s.input.empty() && s.input.back().message == WM_MOUSEMOVE && s.input.back().hwnd == target) {
        // Only the last queued message is replaced, so a move, a click and another move stay three
        // messages in order.
        s.input.back() = m;
        return;
    }
    s.input.push_back(m);
}

void ButtonEvent(const Event& ev, HWND target) {
    State& s = S();
    int flag = 0;
    UINT downMsg = 0, upMsg = 0;
    switch (ev.button) {
        case 1:
            flag = MK_LBUTTON;
            downMsg = WM_LBUTTONDOWN;
            upMsg = WM_LBUTTONUP;
            break;
        case 2:
            flag = MK_MBUTTON;
            downMsg = WM_MBUTTONDOWN;
            upMsg = WM_MBUTTONUP;
            break;
        case 3:
            flag = MK_RBUTTON;
            downMsg = WM_RBUTTONDOWN;
            upMsg = WM_RBUTTONUP;
            break;
        default:
            return;  // X1, X2 dropped
    }
    s.lastClient = {ev.x, ev.y};
    DeliverHeldShift();
    // The button state changes before MouseFlags reads it: a left press carries MK_LBUTTON, and
    // its release does not.
    bool down = ev.type == EventType::MouseButtonDown;
    if (down)
        s.buttons |= flag;
    else
        s.buttons &= ~flag;
    s.input.push_back(Message(target, down ? downMsg : upMsg, MouseFlags(), ClientLParam(ev.x, ev.y)));
}

void WheelEvent(const Event& ev, HWND target) {
    State& s = S();
    float v = ev.flipped ? -ev.wheelY : ev.wheelY;
    // Fractions add up across events: three turns of 0.4 give 0.4, 0.8 and 1.2, so the third sends
    // one step and leaves about 0.2. Truncation towards zero treats both directions alike.
    s.wheelRemainder += v;
    int steps = static_cast<int>(std::trunc(s.wheelRemainder));
    s.wheelRemainder -= static_cast<float>(steps);
    if (steps == 0) return;
    DeliverHeldShift();
    // A wheel message carries screen coordinates in lParam, unlike the other mouse messages here,
    // which use client ones.
    POINT screen = s.lastClient;
    ClientToScreen(target, &screen);
    WPARAM wp =
        MAKEWPARAM(static_cast<WORD>(MouseFlags()), static_cast<WORD>(static_cast<int16_t>(steps * WHEEL_DELTA)));
    s.input.push_back(Message(target, WM_MOUSEWHEEL, wp, ClientLParam(screen.x, screen.y)));
}

}  // namespace

DWORD ModifierBits() {
    DWORD bits = 0;
    if (Held(VK_SHIFT)) bits |= 1;
    if (Held(VK_CONTROL)) bits |= 2;
    if (Held(VK_MENU)) bits |= 4;
    return bits;
}

// Forgets held keys without queueing releases, unlike ReleaseAllKeys; mouse buttons and the wheel
// remainder are left alone.
void ResetKeys() {
    State& s = S();
    for (KeyState& k : s.keys) k = KeyState{};
    s.downScancodes.clear();
    s.shiftHeldBack = false;
}

void ReleaseAllKeys(HWND target) {
    State& s = S();
    s.shiftHeldBack = false;  // a press the focus took away acts as none
    for (int vk = 1; vk < 256; ++vk) {
        if (s.keys[vk].physicalDown > 0) {
            // Cleared before QueueKey so that KeyMessage sees the key as up. A null target still
            // clears the state but queues nothing.
            s.keys[vk].physicalDown = 0;
            if (target) QueueKey(target, vk, false, true, false);
        }
    }
    // Without this, a key still held through the focus loss would have its next press ignored as
    // already down.
    s.downScancodes.clear();
}

void QueueDueRepeats(HWND target) {
    State& s = S();
    if (!target) return;
    DWORD now = SeamNow();
    for (int vk = 1; vk < 256; ++vk) {
        KeyState& k = s.keys[vk];
        if (k.physicalDown <= 0) continue;
        // A Shift held long enough to repeat is delivered here, so its first press precedes the
        // repeats.
        if (vk == VK_SHIFT && static_cast<int32_t>(now - k.nextRepeat) >= 0) DeliverHeldShift();
        int n = 0;
        // The signed difference survives the clock wrapping round: now = 5 and nextRepeat =
        // 0xFFFFFFF0 give 21, which is due.
        while (static_cast<int32_t>(now - k.nextRepeat) >= 0) {
            // After eight repeats the remaining backlog is dropped and the schedule restarts from
            // now.
            if (n++ == kMaxRepeatsPerPump) {  // after a stall: catch up, do not flood
                k.nextRepeat = now + kRepeatInterval;
                break;
            }
            QueueKey(target, vk, true, true, false);
            // Stamps the repeat with the time it was due, not the time of this pump; relies on
            // QueueKey having appended at the back.
            s.input.back().time = k.nextRepeat;
            k.nextRepeat += kRepeatInterval;
        }
    }
}

void TranslateEvent(const Event& ev, HWND target) {
    State& s = S();
    HWND__* w = Valid(target);
    if (!w) return;
    switch (ev.type) {
        case EventType::KeyDown:
        case EventType::KeyUp:
            KeyEvent(ev, target);
            break;
        case EventType::MouseMotion:
            MotionEvent(ev, target);
            break;
        case EventType::MouseButtonDown:
        case EventType::MouseButtonUp:
            ButtonEvent(ev, target);
            break;
        case EventType::MouseWheel:
            WheelEvent(ev, target);
            break;
        case EventType::FocusGained:
            s.input.push_back(Message(target, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, w->iconic ? 1 : 0), 0));
            break;
        case EventType::FocusLost:
            // Key releases are queued ahead of the deactivation message, so the window sees its
            // keys go up first.
            ReleaseAllKeys(target);
            s.input.push_back(Message(target, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, w->iconic ? 1 : 0), 0));
            break;
        case EventType::Minimised:
            w->iconic = true;
            break;
        case EventType::Restored:
            w->iconic = false;
            break;
        case EventType::Close:
            s.input.push_back(Message(target, WM_CLOSE, 0, 0));
            break;
        case EventType::Expose:
            w->paintPending = true;
            break;
        case EventType::TextInput:
        case EventType::TextEditing:
            // Text input runs only while a dialog's edit has focus.
            if (gs::ui::OpenDialogs().empty()) break;
            // The message carries only the number in wParam; the text waits in s.typed under it,
            // so it is stored before the number advances.
            s.typed[s.nextTyped] = ev.text;
            s.input.push_back(
                Message(target, ev.type == EventType::TextInput ? kTypedText : kComposingText, s.nextTyped++, 0));
            break;
    }
}

// Messages and stored texts go together, so no queued number is left without its text. nextTyped
// runs on, so old numbers are not reused at once.
void DropTypedText() {
    State& s = S();
    auto& q = s.input;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [](const MSG& m) { return m.message == kTypedText || m.message == kComposingText; }),
            q.end());
    s.typed.clear();
}

}  // namespace gs::win

using namespace gs::win;

SHORT GetAsyncKeyState(int vk) {
    if (vk <= 0 || vk > 255) return 0;
    PumpEvents();  // the state as of now, not as of the last message
    State& s = S();
    bool down = false;
    switch (vk) {
        case VK_LBUTTON:
            down = s.buttons & MK_LBUTTON;
            break;
        case VK_RBUTTON:
            down = s.buttons & MK_RBUTTON;
            break;
        case VK_MBUTTON:
            down = s.buttons & MK_MBUTTON;
            break;
        default:
            down = s.keys[vk].physicalDown > 0;
            break;
    }
    // Only the high bit is reported, which makes the SHORT negative while the key or button is
    // down.
    return down ? static_cast<SHORT>(0x8000) : 0;
}

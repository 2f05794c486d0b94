/*
 * Collects key and mouse messages into live state and answers confirm and cancel queries from a
 * per-frame snapshot. Handlers write between frames, RollOver copies and clears the press bits,
 * and the queries read only the snapshot, so their key state stays the same throughout a frame.
 */
#include "window/input.h"

#include <cstring>

#include "window/app_frame.h"
#include "window/game_window.h"

namespace {

CSsInput* g_input = nullptr;
GsInputSettingsReader g_settingsReader = nullptr;

// Besides filtering, this bounds the index: the accepted codes are all below 256, the size of
// live.
bool Kept(WPARAM key) {
    switch (key) {
        case VK_RETURN:
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_ESCAPE:
        case VK_SPACE:
        case VK_PRIOR:
        case VK_NEXT:
            return true;
        default:
            return (key >= VK_LEFT && key <= VK_DOWN) || (key >= VK_NUMPAD0 && key <= VK_NUMPAD9);
    }
}

GsInputSettings Settings() { return g_settingsReader ? g_settingsReader() : GsInputSettings{}; }

}  // namespace

CSsInput::CSsInput() { Clear(); }

void CSsInput::SetSettingsReader(GsInputSettingsReader reader) { g_settingsReader = reader; }

CSsInput* CSsInput::GetInstance() {
    if (!g_input) g_input = new CSsInput();
    return g_input;
}

void CSsInput::DeleteInstance() {
    delete g_input;
    g_input = nullptr;
}

void CSsInput::Clear() {
    std::memset(snapshot, 0, sizeof snapshot);
    std::memset(live, 0, sizeof live);
}

void CSsInput::OnKeyDown(GsWindowMessage* msg) {
    WPARAM key = msg->wParam;
    if (!Kept(key)) return;
    if (key == VK_ESCAPE && Settings().EscMinimizes) {
        CGsGameWindow* main = GsMainWindow();
        if (main && !main->IsIconic()) main->PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
    // Bit 30 of lParam tells that the key was already down. The first message sets pressed, and
    // held comes only with auto-repeat.
    live[key] |= (msg->lParam & (1 << 30)) ? 2 : 1;
}

void CSsInput::OnKeyUp(GsWindowMessage* msg) {
    WPARAM key = msg->wParam;
    if (!Kept(key)) return;
    // The press bit stays, so a tap that begins and ends between two frames is still seen.
    live[key] &= static_cast<uint8_t>(~2);
}

void CSsInput::OnMouseMessage(GsWindowMessage* msg) {
    switch (msg->message) {
        case WM_LBUTTONDOWN:
            // Mouse buttons have no auto-repeat, so pressed and held are set together.
            live[VK_LBUTTON] |= 3;
            break;
        case WM_LBUTTONUP:
            live[VK_LBUTTON] &= static_cast<uint8_t>(~2);
            break;
        case WM_RBUTTONDOWN:
            live[VK_RBUTTON] |= 3;
            break;
        case WM_RBUTTONUP:
            live[VK_RBUTTON] &= static_cast<uint8_t>(~2);
            break;
        case WM_MBUTTONDOWN:
            live[VK_LBUTTON] |= 3;  // the middle button also acts as the left
            live[VK_MBUTTON] |= 3;
            break;
        case WM_MBUTTONUP:
            live[VK_LBUTTON] &= static_cast<uint8_t>(~2);
            live[VK_MBUTTON] &= static_cast<uint8_t>(~2);
            break;
        case WM_MOUSEWHEEL: {
            short delta = GET_WHEEL_DELTA_WPARAM(msg->wParam);
            if (delta < 0) {
                // The wheel sends no release, so only the press bit is set and RollOver ends it
                // after one frame. The arrow key is set too, so a notch also reads as an arrow
                // press.
                live[kGsWheelTowards] |= 1;
                live[VK_DOWN] |= 1;
            } else if (delta > 0) {
                live[kGsWheelAway] |= 1;
                live[VK_UP] |= 1;
            }
            break;
        }
        default:
            break;
    }
}

// While inactive, live keeps its press bits, and they show up in the first active frame.
void CSsInput::RollOver(bool active) {
    if (!active) {
        std::memset(snapshot, 0, sizeof snapshot);
        return;
    }
    for (int i = 0; i < 256; ++i) {
        snapshot[i] = live[i];
        live[i] &= static_cast<uint8_t>(~1);
    }
}

int CSsInput::IsConfirmPressed() const {
    int space = Settings().SpaceCancels == 0 ? snapshot[VK_SPACE] : 0;
    return (snapshot[VK_RETURN] | snapshot[VK_LBUTTON] | space) & 1;
}

int CSsInput::IsConfirmHeld() const {
    int space = Settings().SpaceCancels == 0 ? snapshot[VK_SPACE] : 0;
    // Moves bit 1 down to give 0 or 1: a snapshot byte of 2 reads as held here but not as pressed.
    return ((snapshot[VK_RETURN] | snapshot[VK_LBUTTON] | space) >> 1) & 1;
}

int CSsInput::IsCancelPressed() const {
    int space = Settings().SpaceCancels == 1 ? snapshot[VK_SPACE] : 0;
    int esc = Settings().EscMinimizes == 0 ? snapshot[VK_ESCAPE] : 0;
    return (snapshot[VK_RBUTTON] | space | esc) & 1;
}

// The chip hover of a waiting context: arrow keys and the wheel step the
// chips while the menu bar is hidden, then the hover pass at the pointer.
#include "window/app_frame.h"
#include "window/input.h"
#include "window/game_window.h"
#include "message/chips.h"
#include "message/menu_bar.h"
#include "script/script_bin.h"
#include "win32/window.h"

int CSsScriptBin::UpdateChipHover() {
    if (!m_chips) return -1;
    CSsInput* input = CSsInput::GetInstance();
    auto pressed = [input](int vk) { return (input->snapshot[vk] & 1) != 0; };
    if (!CSsMenuBar::GetInstance()->IsVisible()) {
        int direction = -1;
        if (pressed(VK_UP) || pressed(kGsWheelAway))
            direction = 0;
        else if (pressed(VK_DOWN) || pressed(kGsWheelTowards))
            direction = 1;
        else if (pressed(VK_LEFT))
            direction = 2;
        else if (pressed(VK_RIGHT))
            direction = 3;
        if (direction != -1) m_chips->NavigateChips(direction);
    }
    POINT at{0, 0};
    if (CGsGameWindow* window = GsMainWindow()) window->GetMousePosLogical(&at);
    return m_chips->UpdateHover(at.x, at.y);
}

// The displays and display modes the windowing seam reports, shared by the
// back ends and the fake's test hooks.
#pragma once

#include <vector>

#include "win32/types.h"

namespace gs::win {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    int refresh = 60;
};

struct Display {
    RECT bounds{};
    RECT usable{};
    DisplayMode desktop;
    std::vector<DisplayMode> modes;
};

}  // namespace gs::win

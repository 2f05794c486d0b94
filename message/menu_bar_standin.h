// Stand-in for the menu bar: a bar that is never shown.
#pragma once

#include "win32/types.h"

class CSsMenuBar {
public:
    static CSsMenuBar* GetInstance();
    static void DeleteInstance();
    int Init();

    // What the script host and its wait poll use until the bar is built:
    // a bar that never opens, animates or takes input.
    void Reset() {}
    int Open() { return 1; }
    int Toggle() { return 1; }
    // Records "CSsMenuBar::Close FLAG ANIMATED"; the bar is never open: 0.
    int Close(int flag, int animated);
    int IsAnimating() { return 0; }
    int IsVisible() { return 0; }
    int IsOpen() { return 0; }

    // Item switches: 0 save, 1 load, 8 settings.
    int enabled[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
};

// Stand-in for the menu bar.
#pragma once

#include "win32/types.h"

class CSsMenuBar {
public:
    static CSsMenuBar* GetInstance();
    static void DeleteInstance();
    int Init();
};

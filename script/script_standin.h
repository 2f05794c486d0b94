// Stand-in for the script host: no script runs; each tick is an empty frame.
#pragma once

#include "win32/types.h"

class CSsScript {
public:
    static CSsScript* GetInstance();
    static void DeleteInstance();
    int Init();
    int Start();
    // One frame of the game: 1 to go on, -1 to quit.
    int Tick();
    int IsInPlay();
    int SaveSlot(int slot);
    void RequestClose();
};

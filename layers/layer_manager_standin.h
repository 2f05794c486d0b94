// Stand-in for the layer manager: no layers, nothing drawn.
#pragma once

#include "win32/types.h"

class CSsLayerManager {
public:
    static CSsLayerManager* GetInstance();
    static void DeleteInstance();
    int InitScreen(HWND hwnd);
    int RenderFrame(int fullRedraw);
};

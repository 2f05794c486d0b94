// Stand-in for the layer manager: no layers; each rendered frame presents a
// black 1280x720 buffer, so the window shows the letterboxed game screen.
#pragma once

#include "win32/types.h"

class CGsSurface;

class CSsLayerManager {
public:
    static CSsLayerManager* GetInstance();
    static void DeleteInstance();
    ~CSsLayerManager();
    int InitScreen(HWND hwnd);
    int RenderFrame(int fullRedraw);

private:
    CGsSurface* m_screen = nullptr;  // the black screen buffer
};

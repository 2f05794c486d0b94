// Stand-in for the layer manager: no layers, nothing drawn.
#pragma once

#include "win32/types.h"

class CGsSprite;

class CSsLayerManager {
public:
    static CSsLayerManager* GetInstance();
    static void DeleteInstance();
    int InitScreen(HWND hwnd);
    int RenderFrame(int fullRedraw);

    // What the script host and the wait poll use until the layers exist: no
    // layer, no effect running, no screen layer.
    void ResetAll() {}
    void FinishAllEffects() {}
    int IsTrackActive(int, int) { return 0; }
    int IsLayerVisible(int) { return 0; }
    int IsFadeActive() { return 0; }
    int IsQuakeActive() { return 0; }
    CGsSprite* GetScreenLayer() { return nullptr; }
};

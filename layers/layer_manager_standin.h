// Stand-in for the layer manager: no layers; each rendered frame presents a
// black 1280x720 buffer, so the window shows the letterboxed game screen.
#pragma once

#include "win32/types.h"

class CGsSurface;
class CGsSprite;

class CSsLayerManager {
public:
    static CSsLayerManager* GetInstance();
    static void DeleteInstance();
    ~CSsLayerManager();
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

private:
    CGsSurface* m_screen = nullptr;  // the black screen buffer
};

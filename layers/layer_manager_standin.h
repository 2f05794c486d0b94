// Stand-in for the layer manager: no layers of its own; each rendered frame
// presents a black 1280x720 buffer, so the window shows the letterboxed game
// screen. Its screen layer is a bare root that is stepped every frame but
// never drawn, so the effects of layers put under it run and end.
// The surface slots are a plain table that callers fill with SetSlotSurface.
#pragma once

#include "win32/types.h"

class CGsSurface;
class CGsSprite;
struct SsLayerTrack;

class CSsLayerManager {
public:
    static constexpr int kSlots = 85;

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
    CGsSprite* GetScreenLayer();

    // The slot's surface; null when the slot is not 0..84 or holds none.
    CGsSurface* GetSlotSurface(int slot);
    void SetSlotSurface(int slot, CGsSurface* surface);
    // A size track from (fromW, fromH) to (toW, toH) over ms that ends at
    // its target. -> 1
    int MakeSizeTrack(int ms, SsLayerTrack* block, int fromW, int fromH, int toW, int toH);

private:
    CGsSurface* m_screen = nullptr;  // the black screen buffer
    CGsSprite* m_root = nullptr;     // the screen layer's stand-in
    CGsSurface* m_slots[kSlots] = {};
};

// Stand-in for the layer manager: no layers, nothing drawn. The surface
// slots are a plain table that callers fill with SetSlotSurface.
#pragma once

#include "win32/types.h"

class CGsSurface;
struct SsLayerTrack;

class CSsLayerManager {
public:
    static constexpr int kSlots = 85;

    static CSsLayerManager* GetInstance();
    static void DeleteInstance();
    int InitScreen(HWND hwnd);
    int RenderFrame(int fullRedraw);

    // The slot's surface; null when the slot is not 0..84 or holds none.
    CGsSurface* GetSlotSurface(int slot);
    void SetSlotSurface(int slot, CGsSurface* surface);
    // A size track from (fromW, fromH) to (toW, toH) over ms that ends at
    // its target. -> 1
    int MakeSizeTrack(int ms, SsLayerTrack* block, int fromW, int fromH, int toW, int toH);

private:
    CGsSurface* m_slots[kSlots] = {};
};

// Stand-in for the presenter: no frame is drawn; the game and window
// coordinates are the same.
#pragma once

#include "win32/types.h"

class CGsSurface;

class CGsD3D9Device {
public:
    static CGsD3D9Device* GetInstance();
    static void DeleteInstance();
    int Init(HWND hwnd, int width, int height);
    int CreateTemporarySurface(int width, int height);
    int Resize(int allowScaleUp, int fill, int width, int height);
    int ChooseDisplayMode(SIZE* size, int sameAspectOnly);
    int SetDisplayMode(int bitsPerPixel, int width, int height);
    int RestoreDisplayMode();
    void WindowToGame(POINT* point);
    void GameToWindow(POINT* point);
    // Nothing is shown; the frame is taken (1).
    int DrawSurface(CGsSurface* frame);
};

// CGsDisplayMode: the library's display-mode manager on DirectDraw 7 (loaded
// at run time from "DDRAW.DLL"): lists the display modes, searches and
// chooses one, and switches to exclusive full screen. A singleton with a
// process-wide reference count; the engine itself does not use it.
#pragma once

#include <cstdint>
#include <vector>

#include "win32/directdraw7.h"

// The result of CGsDisplayMode::FindMode (80 bytes).
struct GsModeSearch {
    DWORD width, height, bitsPerPixel;  // asked for
    DWORD exactWidth, exactHeight, exactBitsPerPixel, exactFound;
    DWORD tallerWidth, tallerHeight, tallerFound;  // same width and depth, greater height
    DWORD widerWidth, widerHeight, widerFound;     // same height and depth, greater width
    DWORD spare[7];
};
static_assert(sizeof(GsModeSearch) == 80, "the search record is 80 bytes");

// One entry of the mode lists.
struct GsModeEntry {
    DWORD width, height, reserved, bitsPerPixel;
};

class CGsDisplayMode {
public:
    static CGsDisplayMode* GetInstance();

    /* 0 */ virtual int AddRef();       // count + 1; 0
    /* 1 */ virtual HRESULT Release();  // count - 1, deleted at 0; E_FAIL below 0
    /* 2 */ virtual int Init(HWND window);
    /* 3 */ virtual int SetMode(HWND window, int width, int height, int bitsPerPixel);
    /* 4 */ virtual int RestoreMode(HWND window);
    /* 5 */ virtual int FindMode(void* unused, int width, int height, int bitsPerPixel);  // 1
    /* 6 */ virtual int ChooseMode(void* unused, int* width, int* height, int bitsPerPixel);
    /* 7 */ virtual void GetSearchResult(GsModeSearch* out);
    /* 8 */ virtual ~CGsDisplayMode();

    static int ReferenceCount();
    const std::vector<GsModeEntry>& Modes() const { return m_modes; }

private:
    CGsDisplayMode() = default;
    CGsDisplayMode(const CGsDisplayMode&) = delete;
    CGsDisplayMode& operator=(const CGsDisplayMode&) = delete;
    static HRESULT OnFoundMode(LPDDSURFACEDESC2 mode, void* self);
    static HRESULT OnListedMode(LPDDSURFACEDESC2 mode, void* self);
    void ReleaseDevice();

    int m_exclusive = 0;
    DDDEVICEIDENTIFIER2 m_identifier{};
    DDCAPS m_driverCaps{};
    DDCAPS m_emulationCaps{};
    IDirectDraw* m_draw = nullptr;
    IDirectDraw2* m_draw2 = nullptr;
    IDirectDraw7* m_draw7 = nullptr;
    GsModeSearch m_search{};
    int m_aspectWidth = 4;
    int m_aspectHeight = 3;
    std::vector<GsModeEntry> m_modes;
    std::vector<GsModeEntry> m_filtered;
};

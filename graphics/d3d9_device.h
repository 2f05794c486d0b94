// CGsD3D9Device: the presenter. The game image is composed in software into
// one 1280x720 surface; the presenter copies each finished frame (or only
// its changed parts) into an off-screen surface of the game size (the
// temporary surface) and stretches
// it with linear filtering into the destination rectangle of the back
// buffer, which keeps the game's aspect (the letterbox). It survives lost
// devices, keeps the display-mode lists, switches the display mode for full
// screen and maps points between window and game. A singleton created on
// first use; the main window deletes it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "win32/direct3d9.h"
#include "win32/kernel.h"
#include "win32/window.h"

class CGsSurface;

// A width:height pair reduced by their greatest common divisor.
struct GsAspectRatio {
    int numerator;
    int denominator;
};
GsAspectRatio GsReduceAspect(int width, int height);  // 0:0 for a zero size

// A run-time library: its module and the procedures resolved by name.
class CGsDllLoader {
public:
    CGsDllLoader() = default;
    ~CGsDllLoader();
    CGsDllLoader(const CGsDllLoader&) = delete;
    CGsDllLoader& operator=(const CGsDllLoader&) = delete;
    int Load(const char* name);         // 1/0
    int ResolveProc(const char* name);  // 1 when found (the address is kept)
    FARPROC GetProc(const char* name) const;
    void Free();

private:
    HMODULE m_module = nullptr;
    std::map<std::string, FARPROC> m_procs;
};

class CGsD3D9Device {
public:
    static CGsD3D9Device* GetInstance();
    static void DeleteInstance();
    virtual ~CGsD3D9Device();

    int Init(HWND window, int width, int height);
    int CreateTemporarySurface(int width, int height);
    int DrawSurface(CGsSurface* frame);
    // As DrawSurface, copying only the given rectangles of the frame (the
    // parts changed since it was last drawn), when the temporary surface
    // holds that frame; the whole frame when it does not: at the first
    // frame, after a reset, a resize or a failed copy, or after another
    // frame was drawn.
    int DrawSurface(CGsSurface* frame, const RECT* changed, int count);
    // As DrawSurface(frame), for a frame that is being composed: the whole
    // temporary surface is locked at the start, each part of the frame is
    // copied as soon as it is final (CopyFrameBand, while it still sits in
    // the cache), and EndFrameCopy copies the rows no full-width band
    // reached in order from the top, then stretches. 0 when nothing can be
    // drawn (no device or surface, or no scene); EndFrameCopy is then not
    // to be called.
    int BeginFrameCopy(CGsSurface* frame);
    void CopyFrameBand(const RECT& band);
    int EndFrameCopy();
    int Clear();
    int Present();
    void ResetDevice();
    int Resize(int allowScaleUp, int fill, int width, int height);
    int SetDisplayMode(int bitsPerPixel, int width, int height);
    int RestoreDisplayMode();
    int ChooseDisplayMode(SIZE* size, int sameAspectOnly);
    int WindowToGame(POINT* point);
    int GameToWindow(POINT* point);
    void ReleaseDevice();

    // Where the frame goes in the back buffer (the movie window uses it too).
    const RECT& GetDestination() const { return m_destination; }
    // Where the frame shows in the window's client area: the destination,
    // or, in a window sized otherwise than the back buffer, the destination
    // within the back buffer fitted into the client area as the presenter
    // draws it.
    RECT ShownDestination() const;
    SIZE GetBackBufferSize() const { return {m_backWidth, m_backHeight}; }
    const std::vector<D3DDISPLAYMODE>& GetAdapterModes() const { return m_adapterModes; }
    const std::vector<DEVMODEA>& GetDisplaySettings() const { return m_displaySettings; }
    int IsModeChanged() const { return m_modeChanged; }

    // One mode reported by the adapter, merged into the list: an entry of the
    // same format and size is replaced only by a higher refresh rate that
    // does not exceed the desktop's; otherwise the mode is appended.
    static void AddAdapterMode(std::vector<D3DDISPLAYMODE>* list, const D3DDISPLAYMODE& mode, UINT desktopRefresh);

private:
    CGsD3D9Device();
    CGsD3D9Device(const CGsD3D9Device&) = delete;
    CGsD3D9Device& operator=(const CGsD3D9Device&) = delete;

    int CreateDevice(const D3DPRESENT_PARAMETERS& params);
    D3DPRESENT_PARAMETERS PresentParameters(int width, int height) const;
    void SetGameSize(int width, int height);
    void ReleaseTemporarySurface();
    // The rectangle (null: all) of the frame into the temporary surface.
    bool CopyFrame(CGsSurface* frame, const RECT* rect);
    // The part of the frame the temporary surface shows (the frame cut to
    // the game size); false for a frame that cannot be copied.
    bool CopiedArea(CGsSurface* frame, RECT* area) const;
    void StretchFrame();
    void ShowError(const char* text);

    // The back buffer, the game and the client area all of one size.
    bool MapsOneToOne() const;

    HWND m_window = nullptr;
    int m_backWidth = 0;
    int m_backHeight = 0;
    int m_gameWidth = 0;
    int m_gameHeight = 0;
    GsAspectRatio m_gameAspect{4, 3};
    GsAspectRatio m_desktopAspect{4, 3};
    RECT m_destination{0, 0, 0, 0};
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DSurface9* m_temporary = nullptr;
    const CGsSurface* m_shown = nullptr;  // the frame the temporary surface holds
    // The frame copy in progress (BeginFrameCopy): the frame, the locked
    // pixels (null when the lock failed) and the rows copied from the top.
    CGsSurface* m_copying = nullptr;
    uint8_t* m_copyBits = nullptr;
    int m_copyPitch = 0;
    RECT m_copyArea{0, 0, 0, 0};
    LONG m_copiedRows = 0;
    D3DPRESENT_PARAMETERS m_params{};
    D3DDISPLAYMODE m_desktopMode{};
    std::vector<D3DDISPLAYMODE> m_adapterModes;
    std::vector<DEVMODEA> m_displaySettings;
    int m_modeChanged = 0;
    CGsDllLoader m_library;
    bool m_comStarted = false;
};

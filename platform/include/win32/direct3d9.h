// Direct3D 9 as the presenter calls it: the module object, one windowed
// device per game window, off-screen plain surfaces, the back buffer as
// render target, StretchRect, Clear, Present and the lost-device protocol.
// The seam runs it over the window's SDL renderer (accelerated where it
// exists, software otherwise); it is reached through the pseudo-module
// "D3D9.DLL" and its procedure "Direct3DCreate9". ASCII only, standard
// headers only.
#pragma once

#include "win32/types.h"

#define D3D_SDK_VERSION 32
#define D3DADAPTER_DEFAULT 0

typedef DWORD D3DCOLOR;

enum D3DFORMAT : DWORD {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
};

enum D3DDEVTYPE : DWORD {
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
};

enum D3DPOOL : DWORD {
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
};

enum D3DSWAPEFFECT : DWORD {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
};

enum D3DMULTISAMPLE_TYPE : DWORD {
    D3DMULTISAMPLE_NONE = 0,
};

enum D3DTEXTUREFILTERTYPE : DWORD {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
};

enum D3DRENDERSTATETYPE : DWORD {
    D3DRS_LIGHTING = 137,
};

#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L

#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000L
#define D3DPRESENT_INTERVAL_ONE 0x00000001L
#define D3DPRESENT_INTERVAL_IMMEDIATE 0x80000000L

#define D3DLOCK_READONLY 0x00000010L
#define D3DLOCK_DISCARD 0x00002000L

#define D3DCLEAR_TARGET 0x00000001L
#define D3DCLEAR_ZBUFFER 0x00000002L
#define D3DCLEAR_STENCIL 0x00000004L

#define D3DBACKBUFFER_TYPE_MONO 0

#define D3D_OK S_OK
#define D3DERR_DRIVERINTERNALERROR ((HRESULT)0x88760827)
#define D3DERR_NOTAVAILABLE ((HRESULT)0x8876086A)
#define D3DERR_DEVICELOST ((HRESULT)0x88760868)
#define D3DERR_DEVICENOTRESET ((HRESULT)0x88760869)
#define D3DERR_INVALIDCALL ((HRESULT)0x8876086C)
#define D3DERR_OUTOFVIDEOMEMORY ((HRESULT)0x8876017C)

struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct D3DLOCKED_RECT {
    INT Pitch;
    void* pBits;
};

struct D3DRECT {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

// A surface: an off-screen plain surface (pixels the engine writes) or the
// device's back buffer (the render target; it cannot be locked).
struct IDirect3DSurface9 : IUnknown {
    // The whole surface (rect null) or a part of it; D3DERR_INVALIDCALL for
    // the back buffer or a surface that is already locked.
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

struct IDirect3DDevice9 : IUnknown {
    // D3D_OK, D3DERR_DEVICELOST while the device is lost and cannot be reset
    // yet, D3DERR_DEVICENOTRESET once Reset may be called.
    virtual HRESULT TestCooperativeLevel() = 0;
    // Takes new parameters (the back-buffer size); a lost device gets its
    // renderer made anew. Every off-screen surface must have been released
    // (D3DERR_INVALIDCALL otherwise).
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
    // Shows the back buffer (the rectangles, window and region must be null).
    virtual HRESULT Present(const RECT* source, const RECT* dest, HWND override, const void* dirtyRegion) = 0;
    virtual HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** out) = 0;
    // A8R8G8B8 or X8R8G8B8 in the default pool.
    virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** out, HANDLE* shared) = 0;
    // An off-screen surface (whole, source rect null) stretched into a
    // rectangle of the render target (null: all of it), with linear or
    // point filtering.
    virtual HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* target,
                                const RECT* targetRect, D3DTEXTUREFILTERTYPE filter) = 0;
    // The whole target (count 0, rects null) to a colour.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
};

struct IDirect3D9 : IUnknown {
    // The desktop's mode of the display (adapter 0 only).
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    // Full screen always keeps the desktop's mode, so a format lists at most
    // that one mode (X8R8G8B8 for a 32-bit desktop, R5G6B5 or X1R5G5B5 for
    // a 16-bit one).
    virtual UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
    virtual HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* mode) = 0;
    // HAL takes the window's accelerated renderer, REF its software renderer;
    // only windowed devices exist.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** out) = 0;
};

// The module's entry (also reachable by GetProcAddress on "D3D9.DLL").
IDirect3D9* Direct3DCreate9(UINT sdkVersion);
typedef IDirect3D9* (*GsDirect3DCreate9Proc)(UINT sdkVersion);

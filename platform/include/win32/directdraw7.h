// DirectDraw 7 as the library's display-mode manager calls it: the device,
// its identifier and capabilities, the cooperative level, display modes and
// their enumeration. The display's mode is never switched: the list holds
// the desktop's mode only, SetDisplayMode accepts only that mode and
// changes nothing, and the exclusive level is recorded without effect.
// Reached through the pseudo-module "DDRAW.DLL" and its procedure
// "DirectDrawCreate". ASCII only, standard headers only.
#pragma once

#include "win32/types.h"

#define DD_OK S_OK
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_INVALIDMODE ((HRESULT)0x88760078)
#define DDERR_UNSUPPORTEDMODE ((HRESULT)0x8876024E)

#define DDSCL_FULLSCREEN 0x00000001L
#define DDSCL_ALLOWREBOOT 0x00000002L
#define DDSCL_NORMAL 0x00000008L
#define DDSCL_EXCLUSIVE 0x00000010L

#define DDEDM_REFRESHRATES 0x00000001L

#define DDENUMRET_CANCEL 0
#define DDENUMRET_OK 1

#define DDSD_HEIGHT 0x00000002L
#define DDSD_WIDTH 0x00000004L
#define DDSD_PIXELFORMAT 0x00001000L
#define DDSD_REFRESHRATE 0x00040000L
#define DDPF_RGB 0x00000040L

#define DDCAPS_BLT 0x00000040L

struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};

struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD dwRefreshRate;
    DDPIXELFORMAT ddpfPixelFormat;
};
typedef DDSURFACEDESC2* LPDDSURFACEDESC2;

// The capability block: its size field says 380 bytes; the seam fills the
// size and reports blitting only.
struct DDCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    BYTE reserved[360];
};
static_assert(sizeof(DDCAPS) == 380, "DDCAPS is 380 bytes");

struct DDDEVICEIDENTIFIER2 {
    char szDriver[512];
    char szDescription[512];
    LARGE_INTEGER liDriverVersion;
    DWORD dwVendorId;
    DWORD dwDeviceId;
    DWORD dwSubSysId;
    DWORD dwRevision;
    GUID guidDeviceIdentifier;
    DWORD dwWHQLLevel;
};

// {B3A6F3E0-2B43-11CF-A2DE-00AA00B93356}
constexpr IID IID_IDirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
// {15E65EC0-3B9C-11D2-B92F-00609797EA5B}
constexpr IID IID_IDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

typedef HRESULT (*LPDDENUMMODESCALLBACK2)(LPDDSURFACEDESC2 mode, void* context);

// The first device answers QueryInterface for IDirectDraw2; that one for
// IDirectDraw7, which carries the operations.
struct IDirectDraw : IUnknown {};
struct IDirectDraw2 : IUnknown {};
struct IDirectDraw7 : IUnknown {
    virtual HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* out, DWORD flags) = 0;
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
    // Either block may be null; each needs dwSize 380.
    virtual HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refresh, DWORD flags) = 0;
    // Calls back once per mode until the callback answers DDENUMRET_CANCEL.
    virtual HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC2 filter, void* context,
                                     LPDDENUMMODESCALLBACK2 callback) = 0;
};

// guid null: the default display device. outer must be null.
HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, IUnknown* outer);
typedef HRESULT (*GsDirectDrawCreateProc)(GUID* guid, IDirectDraw** out, IUnknown* outer);

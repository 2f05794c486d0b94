// DirectDraw 7 over the windowing seam's displays: the desktop's mode is the
// only mode; setting it or the exclusive level changes nothing.
#include <cstring>
#include <vector>

#include "core/com_object.h"
#include "core/window_backend.h"
#include "win32/directdraw7.h"

namespace {

using gs::ComRefCounted;

// Asks the windowing back end at each call, so a changed desktop mode is seen at once. Without a
// display it returns false and leaves *out alone.
bool Desktop(gs::win::DisplayMode* out) {
    std::vector<gs::win::Display> displays = gs::win::CurrentBackend()->Displays();
    if (displays.empty()) return false;
    *out = displays[0].desktop;
    return true;
}

// The interface that does the work. It keeps no state besides its reference count, so each answer
// depends only on the arguments and the current desktop.
class Draw7 final : public ComRefCounted<IDirectDraw7> {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!(iid == IID_IDirectDraw7)) return E_NOINTERFACE;
        AddRef();
        *out = this;
        return S_OK;
    }
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* out, DWORD) override {
        if (!out) return DDERR_INVALIDPARAMS;
        // Fields not filled below, such as the ids, read as 0.
        std::memset(out, 0, sizeof *out);
        std::strcpy(out->szDriver, "ziza-seam");
        std::strcpy(out->szDescription, "Desktop display");
        return DD_OK;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
        // At least one of the two levels must be named; the choice is not stored.
        if (!(flags & (DDSCL_NORMAL | DDSCL_EXCLUSIVE))) return DDERR_INVALIDPARAMS;
        return DD_OK;
    }
    HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation) override {
        for (DDCAPS* caps : {driver, emulation}) {
            if (!caps) continue;
            // Checked before the memset, which erases dwSize. The driver's structure is handled
            // first, so it is already filled when the emulation one is refused for its size.
            if (caps->dwSize != sizeof(DDCAPS)) return DDERR_INVALIDPARAMS;
            std::memset(caps, 0, sizeof *caps);
            caps->dwSize = sizeof(DDCAPS);
            caps->dwCaps = DDCAPS_BLT;
        }
        return DD_OK;
    }
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refresh, DWORD) override {
        gs::win::DisplayMode m;
        if (!Desktop(&m)) return DDERR_UNSUPPORTEDMODE;
        // A refresh of 0 accepts any rate: on a 1920 x 1080 desktop with 32 bits at 60 Hz, a
        // request with 0 or 60 succeeds and one with 75 fails.
        bool same = int(width) == m.width && int(height) == m.height && int(bitsPerPixel) == m.bitsPerPixel &&
                    (refresh == 0 || int(refresh) == m.refresh);
        return same ? DD_OK : DDERR_INVALIDMODE;
    }
    HRESULT EnumDisplayModes(DWORD, LPDDSURFACEDESC2, void* context, LPDDENUMMODESCALLBACK2 callback) override {
        if (!callback) return DDERR_INVALIDPARAMS;
        gs::win::DisplayMode m;
        // Without a display the enumeration succeeds without calling back.
        if (!Desktop(&m)) return DD_OK;
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
        d.dwWidth = static_cast<DWORD>(m.width);
        d.dwHeight = static_cast<DWORD>(m.height);
        d.dwRefreshRate = static_cast<DWORD>(m.refresh);
        // Bytes per row: 1920 pixels at 32 bits give 1920 * 4 = 7680.
        d.lPitch = m.width * (m.bitsPerPixel / 8);
        d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(m.bitsPerPixel);
        // There is just one mode to report, so the callback's wish to go on or stop has nothing to
        // decide. The caller's filter description is not consulted.
        callback(&d, context);
        return DD_OK;
    }
};

class Draw2 final : public ComRefCounted<IDirectDraw2> {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The new object starts with a count of 1, which is the caller's reference, so no AddRef
        // is needed. It is independent of this one, and either may be released first.
        if (iid == IID_IDirectDraw7) {
            *out = static_cast<IDirectDraw7*>(new Draw7);
            return S_OK;
        }
        if (iid == IID_IDirectDraw2) {
            AddRef();
            *out = this;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
};

// Answers only IDirectDraw2, so a caller reaches version 7 in two steps: Draw gives Draw2, and
// Draw2 gives Draw7.
class Draw final : public ComRefCounted<IDirectDraw> {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IDirectDraw2) {
            *out = static_cast<IDirectDraw2*>(new Draw2);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
};

}  // namespace

HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, IUnknown* outer) {
    // Only the default device is offered, which a null GUID stands for, and aggregation is
    // refused.
    if (!out || outer || guid) return DDERR_INVALIDPARAMS;
    *out = new Draw;
    return DD_OK;
}

// Direct3D 9 over the presenter back end: the module object with the
// desktop's one display mode, windowed devices on the game window, off-screen
// plain surfaces as streaming textures, the back buffer as render target,
// and the lost-device protocol (Present -> D3DERR_DEVICELOST,
// TestCooperativeLevel -> D3DERR_DEVICENOTRESET, Reset makes the renderer
// anew).
#include "core/com_object.h"
#include "core/present_backend.h"
#include "core/seam.h"
#include "core/window_backend.h"
#include "win32/direct3d9.h"

namespace gs::present {

// Chosen anew at each call, whereas a Device keeps the back end it was created with until it is
// destroyed.
Backend* Current() { return gs::seam::FakeActive() ? FakeBackend() : SdlBackend(); }

}  // namespace gs::present

namespace {

using gs::present::Backend;
using gs::present::Texture;

// The desktop's mode of the first display, as Direct3D names it.
bool DesktopMode(D3DDISPLAYMODE* out) {
    std::vector<gs::win::Display> displays = gs::win::CurrentBackend()->Displays();
    if (displays.empty()) return false;
    const gs::win::DisplayMode& m = displays[0].desktop;
    out->Width = static_cast<UINT>(m.width);
    out->Height = static_cast<UINT>(m.height);
    out->RefreshRate = static_cast<UINT>(m.refresh);
    // Any depth other than 16 or 15 is reported as X8R8G8B8, so a 24-bit desktop looks like a
    // 32-bit one.
    out->Format = m.bitsPerPixel == 16 ? D3DFMT_R5G6B5 : m.bitsPerPixel == 15 ? D3DFMT_X1R5G5B5 : D3DFMT_X8R8G8B8;
    return true;
}

// The Direct3D objects answer no QueryInterface.
template <class Interface>
class RefCounted : public gs::ComRefCounted<Interface> {
public:
    HRESULT QueryInterface(REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
};

class Device;

// One class serves both kinds of surface, and m_texture tells them apart. Only a surface with a
// texture can be locked, be the source of StretchRect and count in the device's m_surfaces; only
// one without can be the target.
class Surface final : public RefCounted<IDirect3DSurface9> {
public:
    // An off-screen surface (texture given) or the back buffer (null).
    Surface(Device* device, Texture* texture, int width, int height);
    ~Surface() override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override {
        if (!locked || !m_texture || m_locked) return D3DERR_INVALIDCALL;
        RECT r = rect ? *rect : RECT{0, 0, m_width, m_height};
        // The rectangle must be non-empty and lie wholly inside: on a 640 x 480 surface {0, 0,
        // 640, 480} passes and {600, 0, 641, 10} is refused.
        if (r.left < 0 || r.top < 0 || r.right > m_width || r.bottom > m_height || r.left >= r.right ||
            r.top >= r.bottom)
            return D3DERR_INVALIDCALL;
        // A rectangle given: the rest of the surface keeps its pixels.
        void* bits = nullptr;
        int pitch = 0;
        if (!Backend()->Lock(m_texture, rect ? &r : nullptr, &bits, &pitch)) return D3DERR_INVALIDCALL;
        m_locked = true;
        locked->Pitch = pitch;
        locked->pBits = bits;
        return D3D_OK;
    }
    HRESULT UnlockRect() override {
        if (!m_locked) return D3DERR_INVALIDCALL;
        Backend()->Unlock(m_texture);
        m_locked = false;
        return D3D_OK;
    }

    Texture* GetTexture() const { return m_texture; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    gs::present::Backend* Backend();
    Device* m_device;
    Texture* m_texture;
    int m_width;
    int m_height;
    bool m_locked = false;
};

// A windowed device on one window. The back end keeps the lost state under m_hwnd; this object
// keeps the parameters, which give the back buffer's size, the scene flag and the number of live
// off-screen surfaces.
class Device final : public RefCounted<IDirect3DDevice9> {
public:
    Device(HWND hwnd, const D3DPRESENT_PARAMETERS& params)
        : m_hwnd(hwnd), m_params(params), m_backend(gs::present::Current()) {}
    ~Device() override { m_backend->Close(m_hwnd); }

    HRESULT TestCooperativeLevel() override {
        // Reset reads the same codes: 0 is usable, 1 is still lost, 2 is ready for a Reset.
        switch (m_backend->LostState(m_hwnd)) {
            case 0:
                return D3D_OK;
            case 1:
                return D3DERR_DEVICELOST;
            default:
                return D3DERR_DEVICENOTRESET;
        }
    }
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override {
        if (!params || !params->Windowed) return D3DERR_INVALIDCALL;
        // Only surfaces with a texture are counted, so a back-buffer surface the caller still
        // holds does not stand in the way.
        if (m_surfaces > 0) return D3DERR_INVALIDCALL;  // off-screen surfaces still exist
        int lost = m_backend->LostState(m_hwnd);
        if (lost == 1) return D3DERR_DEVICELOST;
        // A device that is not lost skips the back end and only takes over the new parameters.
        // They are stored after this step, so a failed Reset leaves the old back buffer size in
        // force.
        if (lost == 2 && !m_backend->Reset(m_hwnd)) return D3DERR_DEVICELOST;
        m_params = *params;
        m_inScene = false;
        return D3D_OK;
    }
    // The rectangles and the window argument are ignored; the device's own window is presented.
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override {
        return m_backend->Present(m_hwnd) ? D3D_OK : D3DERR_DEVICELOST;
    }
    // Each call makes a new surface object, so two calls give different pointers for the same back
    // buffer. The caller owns the reference the object starts with and has to release it.
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** out) override {
        if (!out || index != 0) return D3DERR_INVALIDCALL;
        *out = new Surface(this, nullptr, BackWidth(), BackHeight());
        return D3D_OK;
    }
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL, IDirect3DSurface9** out,
                                        HANDLE*) override {
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        // The upper bound also keeps the casts to int below in range.
        if (width == 0 || height == 0 || width > 16384 || height > 16384) return D3DERR_INVALIDCALL;
        if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
        // The texture comes before the surface and the count, so a failure leaves *out null and
        // m_surfaces unchanged.
        Texture* t = m_backend->CreateTexture(m_hwnd, static_cast<int>(width), static_cast<int>(height),
                                              format == D3DFMT_A8R8G8B8);
        if (!t) return D3DERR_OUTOFVIDEOMEMORY;
        *out = new Surface(this, t, static_cast<int>(width), static_cast<int>(height));
        ++m_surfaces;
        return D3D_OK;
    }
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* target,
                        const RECT* targetRect, D3DTEXTUREFILTERTYPE filter) override {
        // The casts rely on both surfaces having been made by this implementation.
        auto* src = static_cast<Surface*>(source);
        auto* dst = static_cast<Surface*>(target);
        if (!src || !dst || !src->GetTexture() || dst->GetTexture()) return D3DERR_INVALIDCALL;
        RECT s = sourceRect ? *sourceRect : RECT{0, 0, src->Width(), src->Height()};
        RECT d = targetRect ? *targetRect : RECT{0, 0, BackWidth(), BackHeight()};
        // The source must lie inside its surface, but the target only has to be non-empty: {-10,
        // 0, 650, 480} on a 640 x 480 back buffer goes to the back end as it is.
        if (s.left < 0 || s.top < 0 || s.right > src->Width() || s.bottom > src->Height() || s.left >= s.right ||
            s.top >= s.bottom || d.left >= d.right || d.top >= d.bottom)
            return D3DERR_INVALIDCALL;
        if (m_backend->LostState(m_hwnd) != 0) return D3D_OK;  // drawing while lost does nothing
        m_backend->Stretch(m_hwnd, src->GetTexture(), s, d, BackWidth(), BackHeight(), filter == D3DTEXF_LINEAR);
        return D3D_OK;
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float, DWORD) override {
        if (count != 0 || rects) return D3DERR_INVALIDCALL;  // only the whole target
        if (!(flags & D3DCLEAR_TARGET)) return D3D_OK;
        // A lost device still gets D3D_OK, as in StretchRect; the caller learns of the loss from
        // Present or TestCooperativeLevel.
        if (m_backend->LostState(m_hwnd) == 0) m_backend->Clear(m_hwnd, color);
        return D3D_OK;
    }
    HRESULT BeginScene() override {
        // Scenes do not nest. The flag only checks that BeginScene and EndScene alternate; Clear,
        // StretchRect and Present do not consult it, and a successful Reset clears it.
        if (m_inScene) return D3DERR_INVALIDCALL;
        m_inScene = true;
        return D3D_OK;
    }
    HRESULT EndScene() override {
        if (!m_inScene) return D3DERR_INVALIDCALL;
        m_inScene = false;
        return D3D_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return D3D_OK; }

    // Called by the destructor of a surface with a texture, to balance the increment in
    // CreateOffscreenPlainSurface.
    void SurfaceGone() { --m_surfaces; }
    gs::present::Backend* GetBackend() { return m_backend; }

private:
    int BackWidth() const { return static_cast<int>(m_params.BackBufferWidth); }
    int BackHeight() const { return static_cast<int>(m_params.BackBufferHeight); }

    HWND m_hwnd;
    D3DPRESENT_PARAMETERS m_params;
    gs::present::Backend* m_backend;
    int m_surfaces = 0;
    bool m_inScene = false;
};

// Defined here because Device has to be a complete type.
gs::present::Backend* Surface::Backend() { return m_device->GetBackend(); }

Surface::Surface(Device* device, Texture* texture, int width, int height)
    : m_device(device), m_texture(texture), m_width(width), m_height(height) {
    // Keeps the device, and with it the back end pointer, alive as long as the surface, even if
    // the caller releases the device first.
    m_device->AddRef();
}

Surface::~Surface() {
    if (m_texture) {
        // The order matters: unlock, then destroy the texture, then let go of the device. The back
        // end is reached through the device, and the last Release may delete it and close the
        // window's presentation.
        if (m_locked) Backend()->Unlock(m_texture);
        Backend()->DestroyTexture(m_texture);
        m_device->SurfaceGone();
    }
    m_device->Release();
}

// Offers the default adapter with the desktop's mode as its single mode. Devices keep no reference
// to this object, so it may be released while they live.
class Direct3D final : public RefCounted<IDirect3D9> {
public:
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        if (adapter != D3DADAPTER_DEFAULT || !mode) return D3DERR_INVALIDCALL;
        return DesktopMode(mode) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        D3DDISPLAYMODE m;
        if (adapter != D3DADAPTER_DEFAULT || !DesktopMode(&m)) return 0;
        // A mode exists only for the desktop's own format: a 32-bit desktop answers 1 for X8R8G8B8
        // and 0 for A8R8G8B8. EnumAdapterModes accepts index 0 under the same condition.
        return m.Format == format ? 1 : 0;
    }
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* mode) override {
        D3DDISPLAYMODE m;
        if (adapter != D3DADAPTER_DEFAULT || !mode || index != 0 || !DesktopMode(&m) || m.Format != format)
            return D3DERR_INVALIDCALL;
        *mode = m;
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice9** out) override {
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        if (adapter != D3DADAPTER_DEFAULT || !params || !params->Windowed) return D3DERR_INVALIDCALL;
        // The device window takes precedence; the focus window serves only when none is given.
        HWND hwnd = params->hDeviceWindow ? params->hDeviceWindow : focus;
        if (!hwnd || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF)) return D3DERR_INVALIDCALL;
        // Open comes before the Device because the Device's destructor calls Close: when Open
        // fails, no Device exists and no Close follows.
        if (!gs::present::Current()->Open(hwnd, type == D3DDEVTYPE_REF)) return D3DERR_NOTAVAILABLE;
        *out = new Device(hwnd, *params);
        return D3D_OK;
    }
};

}  // namespace

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    // Any other SDK version gets null. Otherwise the caller owns the object's first reference.
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    return new Direct3D();
}

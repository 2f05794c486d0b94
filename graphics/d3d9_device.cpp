/*
 * Shows finished 32-bit frames in a window through Direct3D 9, which is loaded at run time. A
 * frame's pixels are copied into an off-screen temporary surface of the game's size, StretchRect
 * scales that surface into m_destination on the back buffer, and Present puts the result on
 * screen. Init has to succeed first, then CreateTemporarySurface; after that a frame goes in
 * either through DrawSurface or through BeginFrameCopy, CopyFrameBand and EndFrameCopy. m_shown
 * names the frame the temporary surface currently holds, which is what allows a redraw to copy
 * changed rectangles alone. Init and Resize set m_destination, and the window-to-game conversions
 * read the same rectangle, so mouse positions follow the picture.
 */
#include "graphics/d3d9_device.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "graphics/surface.h"
#include "win32/dialog.h"
#include "win32/ole.h"

namespace {

// Created by the first GetInstance. The destructor clears it as well, so a direct delete of the
// object leaves no dangling pointer here.
CGsD3D9Device* g_device = nullptr;

// Compares the terms as they stand, so both ratios must already be reduced: 16:9 and 1920:1080
// count as different.
bool SameAspect(const GsAspectRatio& a, const GsAspectRatio& b) {
    return a.numerator == b.numerator && a.denominator == b.denominator;
}

// A w x h rectangle centred in an outer one of the given size.
RECT Centred(int outerWidth, int outerHeight, int w, int h) {
    // An odd remainder goes to the right or bottom: a width of 50 in 101 starts at 25 and leaves
    // 26 pixels after it.
    const int left = (outerWidth - w) / 2, top = (outerHeight - h) / 2;
    return {left, top, left + w, top + h};
}

}  // namespace

// 1280 x 720 has the divisor 80 and gives 16:9. Two zeros give {0, 0}, and a zero height alone
// gives {1, 0}, so callers test the denominator before they keep a result.
GsAspectRatio GsReduceAspect(int width, int height) {
    int g = std::gcd(width, height);
    if (g == 0) return {0, 0};
    return {width / g, height / g};
}

// --- the run-time library ------------------------------------------------------

CGsDllLoader::~CGsDllLoader() { Free(); }

// The previous module goes first, together with the addresses resolved from it; after a failed
// load the loader is therefore empty.
int CGsDllLoader::Load(const char* name) {
    Free();
    m_module = LoadLibraryA(name);
    return m_module ? 1 : 0;
}

// Stores the address under its name for GetProc, which looks in this table and does not ask the
// module itself. A name must be resolved here before GetProc can return it.
int CGsDllLoader::ResolveProc(const char* name) {
    if (!m_module) return 0;
    FARPROC address = GetProcAddress(m_module, name);
    if (!address) return 0;
    m_procs[name] = address;
    return 1;
}

FARPROC CGsDllLoader::GetProc(const char* name) const {
    auto it = m_procs.find(name);
    return it == m_procs.end() ? nullptr : it->second;
}

// The addresses point into the module's code, so the table is emptied together with it. Calling
// this with nothing loaded is harmless.
void CGsDllLoader::Free() {
    if (m_module) FreeLibrary(m_module);
    m_module = nullptr;
    m_procs.clear();
}

// --- the presenter ------------------------------------------------------------------

CGsD3D9Device* CGsD3D9Device::GetInstance() {
    if (!g_device) g_device = new CGsD3D9Device();
    return g_device;
}

void CGsD3D9Device::DeleteInstance() {
    delete g_device;
    g_device = nullptr;
}

CGsD3D9Device::CGsD3D9Device() {
    CoInitialize(nullptr);
    m_comStarted = true;
}

CGsD3D9Device::~CGsD3D9Device() {
    // The device and the Direct3D object are released before the library is freed, because their
    // Release code lives in D3D9.DLL.
    ReleaseDevice();
    if (m_modeChanged) RestoreDisplayMode();
    m_library.Free();
    if (g_device == this) g_device = nullptr;
}

void CGsD3D9Device::ShowError(const char* text) { MessageBoxA(m_window, text, "Error", MB_ICONERROR); }

// The device is windowed in every case, which is why the refresh rate is 0 and the back buffer
// format may be D3DFMT_UNKNOWN, meaning the desktop's current format. With the immediate interval,
// Present does not wait for the vertical retrace.
D3DPRESENT_PARAMETERS CGsD3D9Device::PresentParameters(int width, int height) const {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = static_cast<UINT>(width);
    p.BackBufferHeight = static_cast<UINT>(height);
    p.BackBufferFormat = D3DFMT_UNKNOWN;
    p.BackBufferCount = 1;
    p.MultiSampleType = D3DMULTISAMPLE_NONE;
    p.MultiSampleQuality = 0;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = m_window;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = FALSE;
    p.Flags = 0;
    p.FullScreen_RefreshRateInHz = 0;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

// Keeps one entry for each format and size, raising its refresh rate as far as the desktop's. On a
// 60 Hz desktop a listed 50 Hz mode is replaced by the 60 Hz one, and a 75 Hz one is then passed
// over. The first mode of a size is entered whatever its rate.
void CGsD3D9Device::AddAdapterMode(std::vector<D3DDISPLAYMODE>* list, const D3DDISPLAYMODE& mode, UINT desktopRefresh) {
    for (D3DDISPLAYMODE& m : *list) {
        if (m.Format == mode.Format && m.Width == mode.Width && m.Height == mode.Height) {
            if (m.RefreshRate < mode.RefreshRate && mode.RefreshRate <= desktopRefresh) m = mode;
            return;
        }
    }
    list->push_back(mode);
}

// Returns 0 while a Direct3D object exists, so a second call changes nothing. The failures in
// loading the library and creating the objects are reported to the user by a message box before
// the 0 is returned.
int CGsD3D9Device::Init(HWND window, int width, int height) {
    // 1, 2.
    if (m_d3d) return 0;
    m_window = window;
    m_backWidth = width;
    m_backHeight = height;
    // 3.
    if (!m_library.Load("D3D9.DLL")) {
        ShowError("D3D9.DLLのロードに失敗しました");
        return 0;
    }
    if (!m_library.ResolveProc("Direct3DCreate9")) {
        ShowError("Direct3DCreate9の取得に失敗しました");
        return 0;
    }
    // GetProc cannot return null here, since ResolveProc has just stored this very name.
    auto create =
        reinterpret_cast<GsDirect3DCreate9Proc>(reinterpret_cast<void (*)()>(m_library.GetProc("Direct3DCreate9")));
    m_d3d = create(D3D_SDK_VERSION);
    if (!m_d3d) {
        ShowError("Direct3Dの作成に失敗しました");
        return 0;
    }
    // 4.
    m_destination = {0, 0, width, height};
    if (!CreateDevice(PresentParameters(width, height))) return 0;
    // 5.
    if (m_d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &m_desktopMode) == D3D_OK) {
        // This ratio is what ChooseDisplayMode compares with when only modes of the desktop's
        // shape are wanted. If the mode cannot be read, the earlier value stays.
        GsAspectRatio a = GsReduceAspect(static_cast<int>(m_desktopMode.Width), static_cast<int>(m_desktopMode.Height));
        if (a.denominator != 0) m_desktopAspect = a;
    }
    // 6.
    m_adapterModes.clear();
    // Needs the desktop refresh rate read in step 5 as the upper limit. The format is part of an
    // entry's identity, so one size can be listed once per format.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5}) {
        UINT count = m_d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, format);
        for (UINT i = 0; i < count; ++i) {
            D3DDISPLAYMODE mode{};
            if (m_d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, format, i, &mode) != D3D_OK) continue;
            AddAdapterMode(&m_adapterModes, mode, m_desktopMode.RefreshRate);
        }
    }
    // 7.
    m_displaySettings.clear();
    for (DWORD i = 0;; ++i) {
        DEVMODEA mode{};
        // EnumDisplaySettingsA requires the structure size to be set beforehand. The index runs
        // until the call fails, which marks the end of the list.
        mode.dmSize = sizeof mode;
        if (!EnumDisplaySettingsA(nullptr, i, &mode)) break;
        m_displaySettings.push_back(mode);
    }
    return 1;
}

// Tries hardware vertex processing, then software vertex processing, then the reference
// rasterizer, and keeps the first device that is created. An existing device is released first; a
// temporary surface made by it has to be released by the caller, as Resize does.
int CGsD3D9Device::CreateDevice(const D3DPRESENT_PARAMETERS& params) {
    if (m_device) {
        m_device->Release();
        m_device = nullptr;
    }
    m_params = params;
    const struct {
        D3DDEVTYPE type;
        DWORD behaviour;
    } attempts[] = {
        {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    };
    for (const auto& a : attempts) {
        // Each attempt gets a fresh copy because CreateDevice writes the values actually used back
        // into the structure. m_params keeps the request itself for later resets.
        D3DPRESENT_PARAMETERS p = m_params;
        if (m_d3d->CreateDevice(D3DADAPTER_DEFAULT, a.type, m_window, a.behaviour, &p, &m_device) == D3D_OK &&
            m_device) {
            m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
            return 1;
        }
        m_device = nullptr;
    }
    ShowError("Direct3D Deviceの作成に失敗しました");
    return 0;
}

// The surface lives in the default pool, and Reset fails while such a surface exists, so this runs
// before every Reset. Clearing m_shown makes the next DrawSurface copy the whole frame into the
// new surface.
void CGsD3D9Device::ReleaseTemporarySurface() {
    if (m_temporary) m_temporary->Release();
    m_temporary = nullptr;
    m_shown = nullptr;
}

void CGsD3D9Device::SetGameSize(int width, int height) {
    m_gameWidth = width;
    m_gameHeight = height;
    GsAspectRatio a = GsReduceAspect(width, height);
    // With a height of 0 the previous aspect stays, since Resize divides by its terms.
    if (a.denominator != 0) m_gameAspect = a;
}

int CGsD3D9Device::CreateTemporarySurface(int width, int height) {
    ReleaseTemporarySurface();
    if (m_device) {
        // Both formats have four bytes per pixel, so CopyRows serves either one.
        for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
            if (m_device->CreateOffscreenPlainSurface(static_cast<UINT>(width), static_cast<UINT>(height), format,
                                                      D3DPOOL_DEFAULT, &m_temporary, nullptr) == D3D_OK &&
                m_temporary)
                break;
            m_temporary = nullptr;
        }
    }
    if (!m_temporary) {
        ShowError("Direct3D TemporarySurfaceの作成に失敗しました(1)");
        return 0;
    }
    // Recorded only after the surface exists. A failed attempt leaves the earlier size in place,
    // and ResetDevice and Resize use it to build the surface again.
    SetGameSize(width, height);
    return 1;
}

namespace {

// One row of bytes written past the caches: the presenter's surface is
// read by the display, not by the next frame's drawing, so its stores
// neither fetch its old lines first nor push the frame's pictures out of
// the cache. The bytes before the first 16-byte boundary and after the
// last whole vector go the ordinary way.
void StreamRow(uint8_t* dst, const uint8_t* src, size_t bytes) {
    // The streaming store faults on an address that is not a multiple of 16. An address ending in
    // 4 gives a head of 12 bytes, an aligned one gives 16 & 15 = 0, and a row shorter than the
    // head is copied whole here.
    const size_t head = std::min(bytes, (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15);
    std::memcpy(dst, src, head);
    size_t at = head;
    for (; at + 64 <= bytes; at += 64) {
        // The source is loaded unaligned, because the head was chosen for the destination and the
        // two buffers may be aligned differently. For 1024 bytes with a head of 12, this loop
        // moves 960, the next one 48, and the last memcpy 4.
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + at), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + at + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + at + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + at + 48), d);
    }
    for (; at + 16 <= bytes; at += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + at),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at)));
    std::memcpy(dst + at, src + at, bytes - at);
}

// Rows of 32-bit pixels from one buffer to another (the pitches may differ).
// `whole`: the copy of a whole frame, larger than a core's cache, whose
// rows of at least a few cache lines are streamed (StreamRow); the changed
// parts of a frame, which the back end may read again at once, go through
// the cache.
void CopyRows(uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, LONG width, LONG rows, bool whole) {
    // In bytes, so 256 pixels: a row of 200 pixels is 800 bytes and takes the memcpy path even in
    // a whole copy.
    constexpr size_t kStreamedRow = 1024;
    const size_t bytes = static_cast<size_t>(width) * 4;
    if (!whole || bytes < kStreamedRow) {
        for (LONG y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch) std::memcpy(dst, src, bytes);
        return;
    }
    for (LONG y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch) StreamRow(dst, src, bytes);
    _mm_sfence();  // the streamed stores are seen before the surface is unlocked
}

}  // namespace

bool CGsD3D9Device::CopiedArea(CGsSurface* frame, RECT* area) const {
    // Frames of another depth are refused because the row copy counts four bytes per pixel.
    if (!frame || frame->GetBitCount() != 32 || !frame->GetBits()) return false;
    // A frame larger than the temporary surface is cut to it.
    *area = {0, 0, std::min(frame->GetWidth(), m_gameWidth), std::min(frame->GetHeight(), m_gameHeight)};
    return true;
}

bool CGsD3D9Device::CopyFrame(CGsSurface* frame, const RECT* rect) {
    RECT r;
    if (!CopiedArea(frame, &r)) return false;
    if (rect) {
        // An intersection with the copied area, so a rectangle reaching past the frame or the
        // surface cannot lead to reads or writes outside them. An empty result is a success, not a
        // failure, and m_shown stays valid.
        r = {std::max(r.left, rect->left), std::max(r.top, rect->top), std::min(r.right, rect->right),
             std::min(r.bottom, rect->bottom)};
        if (r.left >= r.right || r.top >= r.bottom) return true;  // nothing of it is shown
    }
    // The whole surface is locked with discard (the driver need not keep
    // its old pixels); a part of it keeping the rest.
    const bool whole = !rect || (r.left == 0 && r.top == 0 && r.right == m_gameWidth && r.bottom == m_gameHeight);
    D3DLOCKED_RECT locked{};
    // With a rectangle given, pBits already points to that rectangle's top left pixel. That is why
    // only the source pointer below is offset by r.top and r.left; for a whole copy both are 0.
    if (m_temporary->LockRect(&locked, whole ? nullptr : &r, whole ? D3DLOCK_DISCARD : 0) != D3D_OK) return false;
    CopyRows(static_cast<uint8_t*>(locked.pBits), locked.Pitch,
             frame->GetBits() + static_cast<ptrdiff_t>(r.top) * frame->GetPitch() + r.left * 4, frame->GetPitch(),
             r.right - r.left, r.bottom - r.top, whole);
    m_temporary->UnlockRect();
    return true;
}

// Opens the scene and keeps the surface locked until EndFrameCopy, so each call that returns 1
// must be followed by that one. It returns 1 even when the lock fails: m_copyBits is then null,
// the bands do nothing, and EndFrameCopy still shows the surface's earlier contents.
int CGsD3D9Device::BeginFrameCopy(CGsSurface* frame) {
    if (!m_device || !m_temporary || !frame) return 0;
    if (m_device->BeginScene() != D3D_OK) return 0;
    m_copying = frame;
    m_copyBits = nullptr;
    m_copiedRows = 0;
    D3DLOCKED_RECT locked{};
    if (CopiedArea(frame, &m_copyArea) && m_temporary->LockRect(&locked, nullptr, D3DLOCK_DISCARD) == D3D_OK) {
        m_copyBits = static_cast<uint8_t*>(locked.pBits);
        m_copyPitch = locked.Pitch;
    }
    return 1;
}

void CGsD3D9Device::CopyFrameBand(const RECT& band) {
    if (!m_copyBits) return;
    const RECT& a = m_copyArea;
    const RECT r{std::max(a.left, band.left), std::max(a.top, band.top), std::min(a.right, band.right),
                 std::min(a.bottom, band.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return;
    // Here the entire surface is locked, unlike in CopyFrame with a part, so the destination needs
    // the same row and column offset as the source.
    CopyRows(m_copyBits + static_cast<ptrdiff_t>(r.top) * m_copyPitch + r.left * 4, m_copyPitch,
             m_copying->GetBits() + static_cast<ptrdiff_t>(r.top) * m_copying->GetPitch() + r.left * 4,
             m_copying->GetPitch(), r.right - r.left, r.bottom - r.top, true);
    // Rows are counted as copied only in order from the top and across the
    // whole width: anything else is copied again at the end.
    if (r.left == a.left && r.right == a.right && r.top <= m_copiedRows)
        m_copiedRows = std::max(m_copiedRows, r.bottom);
}

// Copies what the bands left out, unlocks, stretches and closes the scene. Without a preceding
// successful BeginFrameCopy it returns 0 and touches nothing.
int CGsD3D9Device::EndFrameCopy() {
    if (!m_copying) return 0;
    if (m_copyBits) {
        const RECT& a = m_copyArea;
        // With bands 0-100, 200-300 and 100-200 in that order, the second starts below the counted
        // rows and is not counted, and the third brings the count to 200. Everything from row 200
        // down is then copied once more, which costs time but leaves no gap.
        if (m_copiedRows < a.bottom)
            CopyRows(m_copyBits + static_cast<ptrdiff_t>(m_copiedRows) * m_copyPitch, m_copyPitch,
                     m_copying->GetBits() + static_cast<ptrdiff_t>(m_copiedRows) * m_copying->GetPitch(),
                     m_copying->GetPitch(), a.right, a.bottom - m_copiedRows, true);
        // The surface must be unlocked before StretchFrame, since StretchRect cannot read a locked
        // surface.
        m_temporary->UnlockRect();
        m_shown = m_copying;
    } else {
        // The surface does not hold this frame, so the next DrawSurface with changed rectangles
        // has to fall back to a full copy.
        m_shown = nullptr;
    }
    m_copying = nullptr;
    m_copyBits = nullptr;
    StretchFrame();
    m_device->EndScene();
    return 1;
}

// Scales the entire temporary surface into m_destination and leaves the back buffer outside it
// alone. GetRenderTarget adds a reference to the target, hence the Release.
void CGsD3D9Device::StretchFrame() {
    IDirect3DSurface9* target = nullptr;
    if (m_device->GetRenderTarget(0, &target) == D3D_OK && target) {
        m_device->StretchRect(m_temporary, nullptr, target, &m_destination, D3DTEXF_LINEAR);
        target->Release();
    }
}

int CGsD3D9Device::DrawSurface(CGsSurface* frame) {
    if (!m_device || !m_temporary) return 0;
    if (m_device->BeginScene() != D3D_OK) return 0;
    // A frame that could not be copied does not stop the drawing: the surface's earlier contents
    // are stretched and the result is still 1, but m_shown is cleared.
    m_shown = CopyFrame(frame, nullptr) ? frame : nullptr;
    StretchFrame();
    m_device->EndScene();
    return 1;
}

// Copies only the given rectangles if the surface already holds this very frame; otherwise the
// whole frame is copied. The caller must list every area altered since the last copy, because
// nothing here compares pixels. A count of 0 shows the held picture again.
int CGsD3D9Device::DrawSurface(CGsSurface* frame, const RECT* changed, int count) {
    if (!frame || frame != m_shown) return DrawSurface(frame);
    if (!m_device || !m_temporary) return 0;
    if (m_device->BeginScene() != D3D_OK) {
        m_shown = nullptr;  // the changes are not in the temporary surface
        return 0;
    }
    // Ends at the first failed copy, as the surface is then no longer a true image of the frame.
    for (int i = 0; i < count && m_shown; ++i)
        if (!CopyFrame(frame, &changed[i])) m_shown = nullptr;
    StretchFrame();
    m_device->EndScene();
    return 1;
}

int CGsD3D9Device::Clear() {
    if (!m_device) return 0;
    // Fills the whole target with opaque black. StretchFrame does not paint outside m_destination,
    // and the discard swap effect does not preserve the back buffer across Present, so the borders
    // get their colour from here.
    return m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0) == D3D_OK ? 1 : 0;
}

// A lost device still yields 1, because it is dealt with here over repeated calls: while it cannot
// be reset the thread sleeps for a second, and once it can, ResetDevice runs. Only a missing
// device or an internal driver error gives 0.
int CGsD3D9Device::Present() {
    if (!m_device) return 0;
    HRESULT hr = m_device->Present(nullptr, nullptr, nullptr, nullptr);
    if (hr == D3DERR_DRIVERINTERNALERROR) return 0;
    if (hr == D3DERR_DEVICELOST) {
        HRESULT level = m_device->TestCooperativeLevel();
        if (level == D3DERR_DEVICELOST)
            SleepEx(1000, TRUE);
        else if (level == D3DERR_DEVICENOTRESET)
            ResetDevice();
    }
    return 1;
}

void CGsD3D9Device::ResetDevice() {
    if (!m_device) return;
    ReleaseTemporarySurface();
    // Reset may write into the structure, so it gets a copy. If it fails, the temporary surface
    // stays released and the draw functions return 0 until a later Present leads to a successful
    // reset.
    D3DPRESENT_PARAMETERS p = m_params;
    if (m_device->Reset(&p) != D3D_OK) return;
    if (m_gameWidth > 0) CreateTemporarySurface(m_gameWidth, m_gameHeight);
}

// Fits the back buffer to a new window size and chooses where the game's picture goes in it. A
// nonzero fill overrides the aspect and covers the whole area.
int CGsD3D9Device::Resize(int allowScaleUp, int fill, int width, int height) {
    if (!m_d3d || !m_device) return 0;
    // A size without area, or one too small for a single step of the game's
    // aspect, leaves everything as it was.
    if (width <= 0 || height <= 0) return 0;
    const int a = m_gameAspect.numerator, b = m_gameAspect.denominator;
    // Whole steps of the aspect that fit both ways. For 4:3 in 1000 x 700 this is min(250, 233) =
    // 233, giving a picture of 932 x 699 placed at left 34 and top 0.
    const int k = std::min(width / a, height / b);
    if (!fill && k == 0) return 0;
    // 1.
    ReleaseTemporarySurface();
    m_backWidth = width;
    m_backHeight = height;
    D3DPRESENT_PARAMETERS p = PresentParameters(width, height);
    // Reset works on q so that p keeps the requested values for m_params, or for CreateDevice if a
    // new device has to replace the old one.
    D3DPRESENT_PARAMETERS q = p;
    if (m_device->Reset(&q) == D3D_OK)
        m_params = p;
    else if (!CreateDevice(p))
        return 0;
    if (m_gameWidth > 0) CreateTemporarySurface(m_gameWidth, m_gameHeight);
    auto centreGame = [&] { m_destination = Centred(width, height, m_gameWidth, m_gameHeight); };
    if (SameAspect(GsReduceAspect(width, height), m_gameAspect)) {
        // 2.
        m_destination = {0, 0, width, height};
        // Without scaling up, a game smaller both ways keeps its own size: 640 x 480 in 1280 x 960
        // goes to 320, 240, 960, 720. A larger game is still scaled down.
        if (!allowScaleUp && m_gameWidth < width && m_gameHeight < height) centreGame();
    } else {
        // 3. The largest whole multiple of the aspect, centred.
        const int w = k * a, h = k * b;
        m_destination = Centred(width, height, w, h);
        if (!allowScaleUp && m_gameWidth < w && m_gameHeight < h) centreGame();
    }
    // 4.
    if (fill) m_destination = {0, 0, width, height};
    return 1;
}

int CGsD3D9Device::SetDisplayMode(int bitsPerPixel, int width, int height) {
    bool listed = false;
    for (const DEVMODEA& m : m_displaySettings) {
        if (static_cast<int>(m.dmBitsPerPel) == bitsPerPixel && static_cast<int>(m.dmPelsWidth) == width &&
            static_cast<int>(m.dmPelsHeight) == height)
            listed = true;
    }
    // Only modes collected by Init are tried; anything else is refused before the display is
    // touched.
    if (!listed) return 0;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmBitsPerPel = static_cast<DWORD>(bitsPerPixel);
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    // A refused change is a failure: full screen then covers the monitor
    // in its own mode.
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) return 0;
    // Tells RestoreDisplayMode, which the destructor also calls, that there is a change to undo.
    m_modeChanged = 1;
    return 1;
}

int CGsD3D9Device::RestoreDisplayMode() {
    if (m_modeChanged == 1) {
        // A null mode returns the display to the settings stored in the registry. The flag keeps
        // this from running when no change was made here.
        ChangeDisplaySettingsA(nullptr, 0);
        m_modeChanged = 0;
    }
    return 1;
}

// Replaces the wanted size with that of a listed mode at the screen's present colour depth. An
// exact match ends the search at once. If no mode qualifies the result is 0 and the size is left
// as it was.
int CGsD3D9Device::ChooseDisplayMode(SIZE* size, int sameAspectOnly) {
    if (!size) return 0;
    // 1.
    HDC dc = GetDC(m_window);
    int depth = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(m_window, dc);
    // Holds a mode at least as large as the wanted size both ways; fallBack holds one that is too
    // small in some direction and counts only if no such choice turns up. Both point into
    // m_displaySettings, which the loop does not alter.
    const DEVMODEA* choice = nullptr;
    const DEVMODEA* fallBack = nullptr;
    for (const DEVMODEA& m : m_displaySettings) {
        // 2.
        if (static_cast<int>(m.dmBitsPerPel) != depth) continue;
        const int w = static_cast<int>(m.dmPelsWidth), h = static_cast<int>(m.dmPelsHeight);
        if (sameAspectOnly && !SameAspect(GsReduceAspect(w, h), m_desktopAspect)) continue;
        // 3.
        if (w == size->cx && h == size->cy) {
            choice = &m;
            break;
        }
        if (w >= size->cx && h >= size->cy) {
            // 4.
            if (!choice || w < static_cast<int>(choice->dmPelsWidth) || h < static_cast<int>(choice->dmPelsHeight))
                choice = &m;
        } else {
            // 5.
            if (!fallBack ||
                !(w < static_cast<int>(fallBack->dmPelsWidth) && h < static_cast<int>(fallBack->dmPelsHeight)))
                fallBack = &m;
        }
    }
    // 6.
    const DEVMODEA* result = choice ? choice : fallBack;
    if (!result) return 0;
    size->cx = static_cast<LONG>(result->dmPelsWidth);
    size->cy = static_cast<LONG>(result->dmPelsHeight);
    return 1;
}

// Gives m_destination in client coordinates. It is returned unchanged if the client size is
// unknown, empty or equal to the back buffer's.
RECT CGsD3D9Device::ShownDestination() const {
    RECT client{0, 0, 0, 0};
    if (!m_window || !GetClientRect(m_window, &client)) return m_destination;
    const int64_t cw = client.right - client.left, ch = client.bottom - client.top;
    const int64_t bw = m_backWidth, bh = m_backHeight;
    if (cw <= 0 || ch <= 0 || bw <= 0 || bh <= 0 || (cw == bw && ch == bh)) return m_destination;
    // The window was sized without the back buffer (a window manager's
    // tiling, for one): the presenter fits the back buffer into the client
    // area as far as its shape allows, centred, and the destination with it.
    int64_t fitW = cw, fitH = ch;
    // Compares the two shapes by cross-multiplying, in 64 bits and without fractions. A back
    // buffer of 800 x 600 in a client area of 1600 x 900 gives 960000 > 720000, so the height
    // limits: fitW is 1200, offX is 200, and x = 400 lands at 200 + 400 * 1200 / 800 = 800.
    if (cw * bh > ch * bw)
        fitW = bw * ch / bh;
    else
        fitH = bh * cw / bw;
    const int64_t offX = (cw - fitW) / 2, offY = (ch - fitH) / 2;
    auto sx = [&](LONG v) { return static_cast<LONG>(offX + static_cast<int64_t>(v) * fitW / bw); };
    auto sy = [&](LONG v) { return static_cast<LONG>(offY + static_cast<int64_t>(v) * fitH / bh); };
    const RECT& d = m_destination;
    return RECT{sx(d.left), sy(d.top), sx(d.right), sy(d.bottom)};
}

// True when game, back buffer and client area agree in size, so that the conversions can leave a
// point untouched. If the client area cannot be read, the first two decide.
bool CGsD3D9Device::MapsOneToOne() const {
    if (m_backWidth != m_gameWidth || m_backHeight != m_gameHeight) return false;
    RECT client{0, 0, 0, 0};
    if (!m_window || !GetClientRect(m_window, &client)) return true;
    return client.right - client.left == m_backWidth && client.bottom - client.top == m_backHeight;
}

int CGsD3D9Device::WindowToGame(POINT* point) {
    if (MapsOneToOne()) return 1;
    const RECT d = ShownDestination();
    const LONG width = d.right - d.left, height = d.bottom - d.top;
    if (width <= 0 || height <= 0) {
        point->x = point->y = 0;  // nothing is shown
        return 1;
    }
    // With the picture from 200 to 1400 and a game width of 640, v = 800 gives 600 * 640 / 1200 =
    // 320. Both edges count as inside, so v = 1400 gives 640, one past the last game pixel.
    auto axis = [](LONG v, LONG low, LONG high, LONG size, LONG game) -> LONG {
        if (v >= low && v <= high) return static_cast<LONG>(static_cast<int64_t>(v - low) * game / size);
        return v < low ? -low : game;
    };
    const bool insideX = point->x >= d.left && point->x <= d.right;
    const bool insideY = point->y >= d.top && point->y <= d.bottom;
    if (insideX && insideY) {
        point->x = axis(point->x, d.left, d.right, width, m_gameWidth);
        point->y = axis(point->y, d.top, d.bottom, height, m_gameHeight);
    } else {
        point->x = insideX ? 0 : axis(point->x, d.left, d.right, width, m_gameWidth);
        point->y = insideY ? 0 : axis(point->y, d.top, d.bottom, height, m_gameHeight);
    }
    return 1;
}

// The reverse mapping, without clamping: a point outside the game lands outside the picture. With
// the picture from 200 to 1400 and a game width of 640, x = 320 gives 800. Division truncates, so
// a round trip may be off by a pixel.
int CGsD3D9Device::GameToWindow(POINT* point) {
    if (MapsOneToOne()) return 1;
    // Guards the divisions below; without a game size the point stays as it is.
    if (m_gameWidth <= 0 || m_gameHeight <= 0) return 1;
    const RECT d = ShownDestination();
    point->x = d.left + static_cast<LONG>(static_cast<int64_t>(d.right - d.left) * point->x / m_gameWidth);
    point->y = d.top + static_cast<LONG>(static_cast<int64_t>(d.bottom - d.top) * point->y / m_gameHeight);
    return 1;
}

// Releases in reverse order of creation: the surface, the device that made it, the Direct3D
// object, and COM last. Each pointer and the flag are cleared, so the destructor may run this
// again after an explicit call.
void CGsD3D9Device::ReleaseDevice() {
    ReleaseTemporarySurface();
    if (m_device) m_device->Release();
    m_device = nullptr;
    if (m_d3d) m_d3d->Release();
    m_d3d = nullptr;
    if (m_comStarted) CoUninitialize();
    m_comStarted = false;
}

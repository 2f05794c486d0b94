/*
 * Chooses and switches display modes through DirectDraw for a shared, reference-counted object.
 * Init must succeed first: it stores the screen's aspect and obtains the one interface that the
 * other methods use. FindMode and ChooseMode enumerate modes through static callbacks that get the
 * object as their context pointer and leave their results in its members. SetMode and RestoreMode
 * are paired by the m_exclusive flag.
 */
#include "graphics/display_mode.h"

#include <cstring>
#include <numeric>

#include "win32/kernel.h"
#include "win32/window.h"

namespace {

CGsDisplayMode* g_instance = nullptr;
int g_references = 0;

// Aspects are later compared for exact equality: 1920x1080 becomes 16:9, but 1366x768 becomes
// 683:384 and does not match it. The zero test avoids dividing by zero when both sizes are 0.
void Reduce(int width, int height, int* a, int* b) {
    int g = std::gcd(width, height);
    *a = g ? width / g : 0;
    *b = g ? height / g : 0;
}

}  // namespace

// Takes no reference; a caller that will call Release must call AddRef itself.
CGsDisplayMode* CGsDisplayMode::GetInstance() {
    if (!g_instance) g_instance = new CGsDisplayMode();
    return g_instance;
}

int CGsDisplayMode::ReferenceCount() { return g_references; }

int CGsDisplayMode::AddRef() {
    ++g_references;
    return 0;
}

HRESULT CGsDisplayMode::Release() {
    --g_references;
    // A Release without a matching AddRef resets the count to 0 and fails without deleting the
    // object.
    if (g_references < 0) {
        g_references = 0;
        return E_FAIL;
    }
    if (g_references == 0) delete this;
    return S_OK;
}

CGsDisplayMode::~CGsDisplayMode() {
    ReleaseDevice();
    // Lets the next GetInstance build a new object instead of returning a dangling pointer.
    if (g_instance == this) g_instance = nullptr;
}

void CGsDisplayMode::ReleaseDevice() {
    if (m_draw7) m_draw7->Release();
    if (m_draw2) m_draw2->Release();
    if (m_draw) m_draw->Release();
    m_draw7 = nullptr;
    m_draw2 = nullptr;
    m_draw = nullptr;
}

int CGsDisplayMode::Init(HWND window) {
    ReleaseDevice();
    // Taken once here, so ChooseMode keeps using this aspect even after the screen size changes.
    Reduce(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), &m_aspectWidth, &m_aspectHeight);
    HMODULE module = LoadLibraryA("DDRAW.DLL");  // stays loaded
    if (!module) return 0;
    auto create = reinterpret_cast<GsDirectDrawCreateProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "DirectDrawCreate")));
    if (!create || create(nullptr, &m_draw, nullptr) != DD_OK || !m_draw) return 0;
    if (m_draw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&m_draw2)) != S_OK || !m_draw2) {
        ReleaseDevice();
        return 0;
    }
    if (m_draw2->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void**>(&m_draw7)) != S_OK || !m_draw7) {
        ReleaseDevice();
        return 0;
    }
    // Only the last interface is kept.
    m_draw2->Release();
    // Each interface holds its own reference, so m_draw7 outlives the older two; nulling them
    // keeps ReleaseDevice from releasing them again.
    m_draw2 = nullptr;
    m_draw->Release();
    m_draw = nullptr;
    m_draw7->GetDeviceIdentifier(&m_identifier, 0);
    m_draw7->SetCooperativeLevel(window, DDSCL_NORMAL);
    // DirectDraw requires dwSize to be filled in before GetCaps.
    m_driverCaps.dwSize = sizeof(DDCAPS);
    m_emulationCaps.dwSize = sizeof(DDCAPS);
    m_draw7->GetCaps(&m_driverCaps, &m_emulationCaps);
    return 1;
}

int CGsDisplayMode::SetMode(HWND window, int width, int height, int bitsPerPixel) {
    if (!m_draw7 || m_exclusive) return 0;
    if (m_draw7->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT) != DD_OK) return 0;
    // The refresh rate of 0 leaves that choice to the driver.
    if (m_draw7->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height), static_cast<DWORD>(bitsPerPixel),
                                0, 0) != DD_OK)
        return 0;
    // Set only once both calls have succeeded; until RestoreMode clears it, another SetMode
    // returns 0.
    m_exclusive = 1;
    return 1;
}

int CGsDisplayMode::RestoreMode(HWND window) {
    if (!m_draw7 || !m_exclusive) return 0;
    m_draw7->SetCooperativeLevel(window, DDSCL_NORMAL);
    m_exclusive = 0;
    return 1;
}

// An exact match ends the enumeration. Otherwise the taller and wider candidates are overwritten
// by each later match, so they hold the last one reported, not the nearest: for 1280x720,
// 1280x1024 followed by 1280x800 leaves 1280x800.
HRESULT CGsDisplayMode::OnFoundMode(LPDDSURFACEDESC2 mode, void* self) {
    GsModeSearch& s = static_cast<CGsDisplayMode*>(self)->m_search;
    const DWORD w = mode->dwWidth, h = mode->dwHeight, bpp = mode->ddpfPixelFormat.dwRGBBitCount;
    if (w == s.width && h == s.height && bpp == s.bitsPerPixel) {
        s.exactWidth = w;
        s.exactHeight = h;
        s.exactBitsPerPixel = bpp;
        s.exactFound = 1;
        return DDENUMRET_CANCEL;
    }
    if (w == s.width && bpp == s.bitsPerPixel && h > s.height) {
        s.tallerWidth = w;
        s.tallerHeight = h;
        s.tallerFound = 1;
    }
    if (h == s.height && bpp == s.bitsPerPixel && w > s.width) {
        s.widerWidth = w;
        s.widerHeight = h;
        s.widerFound = 1;
    }
    return DDENUMRET_OK;
}

// Returns 1 whether or not a mode matched, even without a device; the found flags read through
// GetSearchResult tell the outcome.
int CGsDisplayMode::FindMode(void*, int width, int height, int bitsPerPixel) {
    std::memset(&m_search, 0, sizeof m_search);
    m_search.width = static_cast<DWORD>(width);
    m_search.height = static_cast<DWORD>(height);
    m_search.bitsPerPixel = static_cast<DWORD>(bitsPerPixel);
    if (m_draw7) m_draw7->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, this, &OnFoundMode);
    return 1;
}

void CGsDisplayMode::GetSearchResult(GsModeSearch* out) {
    if (out) *out = m_search;
}

HRESULT CGsDisplayMode::OnListedMode(LPDDSURFACEDESC2 mode, void* self) {
    auto& modes = static_cast<CGsDisplayMode*>(self)->m_modes;
    GsModeEntry e{mode->dwWidth, mode->dwHeight, 0, mode->ddpfPixelFormat.dwRGBBitCount};
    // Modes that agree in size and depth are listed once; returning DDENUMRET_OK continues the
    // enumeration.
    for (const GsModeEntry& m : modes)
        if (m.width == e.width && m.height == e.height && m.bitsPerPixel == e.bitsPerPixel) return DDENUMRET_OK;
    modes.push_back(e);
    return DDENUMRET_OK;
}

// Accepts a listed mode of the screen's aspect as asked, otherwise picks the narrowest mode of
// that aspect and depth that holds the requested size. On a 16:9 screen, 1024x768 skips 1280x720
// as too low and takes 1600x900 before 1920x1080. On failure the caller's sizes stay unchanged.
int CGsDisplayMode::ChooseMode(void*, int* width, int* height, int bitsPerPixel) {
    if (!width || !height) return 0;
    m_modes.clear();
    if (m_draw7) m_draw7->EnumDisplayModes(0, nullptr, this, &OnListedMode);
    const DWORD w = static_cast<DWORD>(*width), h = static_cast<DWORD>(*height), bpp = static_cast<DWORD>(bitsPerPixel);
    int a = 0, b = 0;
    Reduce(*width, *height, &a, &b);
    const bool screenAspect = a == m_aspectWidth && b == m_aspectHeight;
    if (screenAspect) {
        for (const GsModeEntry& m : m_modes)
            if (m.width == w && m.height == h && m.bitsPerPixel == bpp) return 1;
    }
    m_filtered.clear();
    bool anyOfDepth = false;
    for (const GsModeEntry& m : m_modes) {
        if (m.bitsPerPixel != bpp) continue;
        anyOfDepth = true;
        int ma = 0, mb = 0;
        Reduce(static_cast<int>(m.width), static_cast<int>(m.height), &ma, &mb);
        if (ma == m_aspectWidth && mb == m_aspectHeight) m_filtered.push_back(m);
    }
    // Also the way out when there is no device, since the list is then empty.
    if (!anyOfDepth) return 0;
    const GsModeEntry* best = nullptr;
    for (const GsModeEntry& m : m_filtered) {
        if (m.width == w && m.height == h) return 1;
        if (m.width < w || m.height < h) continue;
        // Equal widths are decided by the smaller height. The pointer stays valid because
        // m_filtered no longer changes.
        if (!best || m.width < best->width || (m.width == best->width && m.height < best->height)) best = &m;
    }
    if (!best) return 0;
    *width = static_cast<int>(best->width);
    *height = static_cast<int>(best->height);
    return 1;
}

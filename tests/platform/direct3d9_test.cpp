// The Direct3D 9 names over the SDL back end (dummy video driver, software
// renderer): pixels read back bit-exact at 1:1, and SDL's render reset as
// the lost-device protocol.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "gs/present_readback.h"
#include "sdl/sdl_window.h"
#include "win32/direct3d9.h"
#include "win32/kernel.h"
#include "win32/window.h"

namespace {

// Drives a Direct3D 9 device, obtained through LoadLibraryA and GetProcAddress, and checks what
// reaches the window. The fixture holds the window, the device and one offscreen surface, which
// some tests release and make again. Frame fills that surface from a formula and a seed, then
// presents it; Wrong reads the window back and counts the pixels that differ from the same
// formula, so both must get the same seed. Between frames, tests push SDL's render reset or resize
// the window to see how the device follows.
LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// The products outgrow their bytes (x = 319 gives 2233 for the red part), but the overflow only
// mixes into the channels above by OR, so the result stays repeatable. Bit 0 comes from x ^ y ^
// seed alone: two seeds that differ by 1 give a different colour at every pixel.
uint32_t Pattern(int x, int y, int seed = 0) {
    return 0xFF000000u | static_cast<uint32_t>((x * 7 + seed) << 16 | (y * 5) << 8 | (x ^ y ^ seed));
}

class Direct3D9Seam : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "Direct3D9Seam";
        RegisterClassExA(&wc);
        hwnd = CreateWindowExA(0, "Direct3D9Seam", "d3d", WS_POPUP, 0, 0, kW, kH, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        HMODULE module = LoadLibraryA("d3d9.dll");
        ASSERT_NE(module, nullptr);
        auto create = reinterpret_cast<GsDirect3DCreate9Proc>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "Direct3DCreate9")));
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(GetProcAddress(module, "Direct3DCreate8"), nullptr);
        // A version other than D3D_SDK_VERSION must yield no object.
        EXPECT_EQ(create(31), nullptr);
        d3d = create(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        params.BackBufferWidth = kW;
        params.BackBufferHeight = kH;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = hwnd;
        params.Windowed = TRUE;
        params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        // The dummy driver has only the software renderer: no HAL device.
        EXPECT_NE(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
                  D3D_OK);
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device),
                  D3D_OK);
        ASSERT_EQ(device->CreateOffscreenPlainSurface(kW, kH, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &surface, nullptr),
                  D3D_OK);
    }
    // The pointers start as null and a failed ASSERT leaves SetUp early, so each one is tested
    // here. A test that releases the surface itself must set it to null, or it would be released
    // twice.
    void TearDown() override {
        if (surface) surface->Release();
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (hwnd) DestroyWindow(hwnd);
    }
    // Returns the result of Present for the caller to judge; the steps before it are checked here.
    HRESULT Frame(int seed = 0) {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
        for (int y = 0; y < kH; ++y) {
            // Rows are found by Pitch, in bytes, because a locked row may be longer than kW * 4.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (int x = 0; x < kW; ++x) row[x] = Pattern(x, y, seed);
        }
        EXPECT_EQ(surface->UnlockRect(), D3D_OK);
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
        IDirect3DSurface9* target = nullptr;
        EXPECT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        // Null rectangles take both surfaces whole. They are the same size, so the linear filter
        // has nothing to blend and the pixels can be compared exactly.
        EXPECT_EQ(device->StretchRect(surface, nullptr, target, nullptr, D3DTEXF_LINEAR), D3D_OK);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        // GetRenderTarget hands out a reference, which has to be given back on every frame.
        target->Release();
        return device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    // The top byte is masked off, so the count holds for surfaces with alpha and without.
    int Wrong(int seed = 0) {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(GsReadWindowPixels(hwnd, &px, &w, &h));
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        int wrong = 0;
        // With another width the pattern would not line up; the loop is skipped and the size check
        // above has already failed the test.
        for (int y = 0; y < h && w == kW; ++y)
            for (int x = 0; x < w; ++x)
                if ((px[y * w + x] & 0xFFFFFFu) != (Pattern(x, y, seed) & 0xFFFFFFu)) ++wrong;
        return wrong;
    }

    static constexpr int kW = 320;
    static constexpr int kH = 180;
    HWND hwnd = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* surface = nullptr;
    // Kept after SetUp because Reset takes the same parameters again.
    D3DPRESENT_PARAMETERS params{};
};

TEST_F(Direct3D9Seam, OneToOneIsBitExact) {
    ASSERT_EQ(Frame(), D3D_OK);
    EXPECT_EQ(Wrong(), 0);
    D3DLOCKED_RECT locked{};
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    EXPECT_EQ(target->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);  // the back buffer
    target->Release();
    // Frame has closed its scene, so a second EndScene has none to end.
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
}

TEST_F(Direct3D9Seam, RenderResetIsTheLostDeviceProtocol) {
    ASSERT_EQ(Frame(), D3D_OK);
    SDL_Event ev{};
    ev.type = SDL_RENDER_DEVICE_RESET;
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it. The message
    // loop below must run before the device can notice the reset.
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);  // the surface still exists
    surface->Release();
    surface = nullptr;
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    // The other format this time: the unused top byte does not matter to Wrong.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(kW, kH, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &surface, nullptr), D3D_OK);
    ASSERT_EQ(Frame(), D3D_OK);
    EXPECT_EQ(Wrong(), 0);
}

// A surface let go and made again at once (the presenter's resize) shows
// what is drawn into it next, in either format, and so does one made after
// the renderer was made anew in between.
TEST_F(Direct3D9Seam, ASurfaceMadeAgainShowsWhatIsDrawnNext) {
    ASSERT_EQ(Frame(), D3D_OK);
    int seed = 0;
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
        surface->Release();
        surface = nullptr;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(kW, kH, format, D3DPOOL_DEFAULT, &surface, nullptr), D3D_OK);
        // The new seed changes every pixel, so a stale picture would count 320 * 180 = 57600 wrong
        // ones.
        ASSERT_EQ(Frame(++seed), D3D_OK);
        EXPECT_EQ(Wrong(seed), 0) << seed;
    }
    surface->Release();
    surface = nullptr;
    SDL_Event ev{};
    ev.type = SDL_RENDER_DEVICE_RESET;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // Accepted at once, since the surface was released before the event was pushed.
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(kW, kH, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &surface, nullptr), D3D_OK);
    ASSERT_EQ(Frame(++seed), D3D_OK);
    EXPECT_EQ(Wrong(seed), 0);
}

// The picture follows the window's drawable as it is at each present: a
// drawable of another shape than the back buffer gets black bars, never a
// cropped or distorted picture.
TEST_F(Direct3D9Seam, TheLetterboxFollowsTheDrawableSize) {
    SDL_SetWindowSize(gs::sdl::WindowOf(hwnd), 400, 300);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    ASSERT_EQ(Frame(), D3D_OK);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(GsReadWindowPixels(hwnd, &px, &w, &h));
    ASSERT_EQ(w, 400);
    ASSERT_EQ(h, 300);
    // 320 x 180 at 1.25: 400 x 225 from row 37 to row 262.
    auto lit = [&](int y) {
        int n = 0;
        for (int x = 0; x < w; ++x) n += (px[static_cast<size_t>(y * w + x)] & 0xFFFFFFu) != 0;
        return n;
    };
    // The bars are (300 - 225) / 2 = 37.5 rows high; the rows tested stay clear of the edge, where
    // rounding decides.
    for (int y : {0, 20, 35, 264, 280, 299}) EXPECT_EQ(lit(y), 0) << y;
    // Rows 40 and 259 prove the scaling: a centred picture left at 180 rows would cover 60 to 239
    // and leave both black.
    for (int y : {40, 150, 259}) EXPECT_GT(lit(y), 300) << y;
}

}  // namespace

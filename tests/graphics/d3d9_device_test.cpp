// The presenter on the fake back end: the letterbox at window and display
// sizes, the mapping of points between window and game, lost devices and
// their reset, the mode lists and the full-screen switch of the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "window/app_frame.h"
#include "app/main_window.h"
#include "graphics/d3d9_device.h"
#include "graphics/graphics.h"
#include "graphics/surface.h"
#include "gsfake/fake.h"
#include "game_folder.h"
#include "win32/window.h"

namespace {

constexpr int kGameWidth = 1280;
constexpr int kGameHeight = 720;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

void ExpectRect(const RECT& got, const RECT& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
}

class Presenter : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "PresenterTest";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        graphics->Init();
        frame.Create(kGameWidth, kGameHeight, 32);
        for (int y = 0; y < kGameHeight; ++y)
            for (int x = 0; x < kGameWidth; ++x)
                frame.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 65536 + y));
    }
    void TearDown() override {
        CGsD3D9Device::DeleteInstance();
        graphics->Release();
    }

    // A window of that client size with a presenter at the game size.
    CGsD3D9Device* Open(int width = kGameWidth, int height = kGameHeight) {
        hwnd =
            CreateWindowExA(0, "PresenterTest", "t", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        CGsD3D9Device* d = CGsD3D9Device::GetInstance();
        EXPECT_EQ(d->Init(hwnd, kGameWidth, kGameHeight), 1);
        EXPECT_EQ(d->CreateTemporarySurface(kGameWidth, kGameHeight), 1);
        return d;
    }
    // The window's client area and the back buffer to one size, as the main
    // window's switches make them.
    int SizeBoth(CGsD3D9Device* d, int scaleUp, int fill, int width, int height) {
        SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
        return d->Resize(scaleUp, fill, width, height);
    }
    int Frame(CGsD3D9Device* d) {
        d->Clear();
        d->DrawSurface(&frame);
        return d->Present();
    }

    gsfake::Fake fake;
    CGsGraphics* graphics = new CGsGraphics;  // deleted by its Release
    CGsSurface frame{0};
    HWND hwnd = nullptr;
};

TEST_F(Presenter, FrameIsCopiedWholeAt1To1) {
    CGsD3D9Device* d = Open();
    EXPECT_EQ(Frame(d), 1);
    EXPECT_EQ(gsfake::PresentCount(), 1);
    ASSERT_EQ(gsfake::LastFrameSize().cx, kGameWidth);
    ASSERT_EQ(gsfake::LastFrameSize().cy, kGameHeight);
    const auto& got = gsfake::LastFrame();
    std::vector<uint32_t> want(frame.GetWidth() * frame.GetHeight());
    std::copy_n(reinterpret_cast<const uint32_t*>(frame.GetBits()), want.size(), want.begin());
    EXPECT_TRUE(got == want);
    ExpectRect(gsfake::LastDestination(), {0, 0, kGameWidth, kGameHeight});
}

// However a frame reaches the presenter (at once, in bands of whole rows
// from the top, in parts of rows at odd places) and whatever the length of
// its rows (a frame narrower than the game's is copied where it lies), what
// is presented is the frame's pixels: the rows streamed past the caches
// start and end at any pixel.
TEST_F(Presenter, AFrameArrivesWholeHoweverItIsCopied) {
    struct Case {
        const char* what;
        int width, height;
        bool banded;
        std::vector<RECT> bands;
    };
    const Case cases[] = {
        {"at once", kGameWidth, kGameHeight, false, {}},
        {"bands of whole rows",
         kGameWidth,
         kGameHeight,
         true,
         {{0, 0, 1280, 64}, {0, 64, 1280, 128}, {0, 128, 1280, 720}}},
        {"parts of rows at odd places",
         kGameWidth,
         kGameHeight,
         true,
         {{0, 0, 1280, 7}, {3, 7, 1001, 70}, {1279, 70, 1280, 720}}},
        {"no band", kGameWidth, kGameHeight, true, {}},
        {"a narrower frame of odd rows", 1001, 719, true, {{0, 0, 1001, 33}, {5, 33, 6, 40}}},
        {"a narrower frame at once", 257, 3, false, {}},
    };
    CGsD3D9Device* d = Open();
    uint32_t seed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++seed;  // each frame unlike the one before it
        CGsSurface f{0};
        ASSERT_EQ(f.Create(c.width, c.height, 32), 1);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                f.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 7919 + y * 131) * seed);
        d->Clear();
        if (c.banded) {
            ASSERT_EQ(d->BeginFrameCopy(&f), 1);
            for (const RECT& band : c.bands) d->CopyFrameBand(band);
            EXPECT_EQ(d->EndFrameCopy(), 1);
        } else {
            EXPECT_EQ(d->DrawSurface(&f), 1);
        }
        EXPECT_EQ(d->Present(), 1);
        const auto& got = gsfake::LastFrame();
        ASSERT_EQ(got.size(), size_t(kGameWidth) * kGameHeight);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) wrong += got[size_t(y) * kGameWidth + size_t(x)] != f.GetPixel(x, y, 1);
        EXPECT_EQ(wrong, 0);
    }
}

// The destination for each back-buffer size, scale-up and fill.
TEST_F(Presenter, ResizeKeepsTheGameAspect) {
    struct {
        int scaleUp, fill, width, height;
        RECT want;
    } cases[] = {
        {1, 0, 1280, 720, {0, 0, 1280, 720}},       {1, 0, 1920, 1080, {0, 0, 1920, 1080}},
        {1, 0, 1024, 768, {0, 96, 1024, 672}},      {1, 0, 800, 1000, {0, 275, 800, 725}},
        {1, 0, 1920, 1200, {0, 60, 1920, 1140}},    {0, 0, 1920, 1200, {320, 240, 1600, 960}},
        {0, 0, 2560, 1440, {640, 360, 1920, 1080}}, {0, 1, 2560, 1440, {0, 0, 2560, 1440}},
        {0, 0, 1024, 768, {0, 96, 1024, 672}},  // smaller than the game: scaled down
    };
    CGsD3D9Device* d = Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " up " << c.scaleUp << " fill " << c.fill);
        ASSERT_EQ(d->Resize(c.scaleUp, c.fill, c.width, c.height), 1);
        ExpectRect(d->GetDestination(), c.want);
        EXPECT_EQ(d->GetBackBufferSize().cx, c.width);
        EXPECT_EQ(Frame(d), 1);  // the temporary surface was made anew
    }
}

// A size without area or below one step of 16:9 keeps the previous state.
TEST_F(Presenter, DegenerateSizesKeepThePreviousState) {
    CGsD3D9Device* d = Open();
    ASSERT_EQ(SizeBoth(d, 1, 0, 1024, 768), 1);
    for (SIZE s : {SIZE{0, 0}, SIZE{0, 768}, SIZE{10, 5}, SIZE{15, 200}}) {
        SCOPED_TRACE(s.cx);
        EXPECT_EQ(d->Resize(1, 0, s.cx, s.cy), 0);
        ExpectRect(d->GetDestination(), {0, 96, 1024, 672});
        EXPECT_EQ(d->GetBackBufferSize().cx, 1024);
        POINT p{512, 384};
        d->WindowToGame(&p);
        EXPECT_EQ(p.x, 640);
        EXPECT_EQ(p.y, 360);
    }
    EXPECT_EQ(Frame(d), 1);
    ExpectRect(gsfake::LastDestination(), {0, 96, 1024, 672});
}

TEST_F(Presenter, PointsMapBetweenWindowAndGame) {
    struct {
        int width, height;
        POINT window, game;  // window -> game
    } toGame[] = {
        {1280, 720, {10, 50}, {10, 50}},
        {1280, 720, {-5, 800}, {-5, 800}},
        {1024, 768, {10, 50}, {0, -96}},  // above the picture
        {1024, 768, {512, 384}, {640, 360}},
        {1024, 768, {1023, 700}, {0, 720}},  // below: the game height; x inside: 0
        {1024, 768, {1100, 700}, {1280, 720}},
        {1024, 768, {0, 96}, {0, 0}},
        {1024, 768, {1024, 672}, {1280, 720}},  // edges belong to the picture
        {1920, 1080, {960, 540}, {640, 360}},
        {1920, 1080, {1919, 1079}, {1279, 719}},
        {800, 1000, {400, 500}, {640, 360}},
        {800, 1000, {400, 100}, {0, -275}},
        {800, 1000, {400, 900}, {0, 720}},
    };
    // A display larger than every window: none of them covers it (a popup
    // covering its display is full screen).
    gsfake::SetDisplays({gsfake::MakeDisplay(0, 0, 3840, 2160)});
    CGsD3D9Device* d = Open();
    for (const auto& c : toGame) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.window.x << "," << c.window.y);
        if (c.width != d->GetBackBufferSize().cx || c.height != d->GetBackBufferSize().cy) {
            ASSERT_EQ(SizeBoth(d, 1, 0, c.width, c.height), 1);
        }
        POINT p = c.window;
        EXPECT_EQ(d->WindowToGame(&p), 1);
        EXPECT_EQ(p.x, c.game.x);
        EXPECT_EQ(p.y, c.game.y);
    }
    struct {
        int width, height;
        POINT game, window;  // game -> window
    } toWindow[] = {
        {1280, 720, {100, 200}, {100, 200}},     {1024, 768, {640, 360}, {512, 384}}, {1024, 768, {0, 0}, {0, 96}},
        {1920, 1080, {1280, 720}, {1920, 1080}}, {800, 1000, {640, 360}, {400, 500}},
    };
    for (const auto& c : toWindow) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        ASSERT_EQ(SizeBoth(d, 1, 0, c.width, c.height), 1);
        POINT p = c.game;
        EXPECT_EQ(d->GameToWindow(&p), 1);
        EXPECT_EQ(p.x, c.window.x);
        EXPECT_EQ(p.y, c.window.y);
    }
}

// A window the desktop sized without the game asking (a tiling window
// manager): the back buffer stays as it was and is fitted into the client
// area, centred, and points map through the rectangle the frame is drawn
// into, both ways, also with a back buffer of another size (full screen
// left for a window that stayed large).
TEST_F(Presenter, PointsMapThroughTheFrameAsDrawnInADesktopSizedWindow) {
    struct {
        int backWidth, backHeight;  // 0: the game size
        int width, height;          // the client area
        RECT shown;                 // where the frame lands
    } cases[] = {
        {0, 0, 1000, 700, {0, 69, 1000, 631}},        {0, 0, 1600, 720, {160, 0, 1440, 720}},
        {0, 0, 1920, 1080, {0, 0, 1920, 1080}},       {0, 0, 640, 480, {0, 60, 640, 420}},
        {1920, 1200, 1280, 720, {64, 36, 1216, 684}},  // 16:10 full screen's back buffer
    };
    gsfake::SetDisplays({gsfake::MakeDisplay(0, 0, 3840, 2160)});  // no window covers it
    CGsD3D9Device* d = Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        if (c.backWidth)
            ASSERT_EQ(d->Resize(1, 0, c.backWidth, c.backHeight), 1);
        else
            ASSERT_EQ(d->Resize(1, 0, kGameWidth, kGameHeight), 1);
        // The window sized as a window manager sizes it: the presenter is
        // not told.
        SetWindowPos(hwnd, nullptr, 0, 0, c.width, c.height, SWP_NOZORDER | SWP_NOMOVE);
        ASSERT_EQ(Frame(d), 1);
        ExpectRect(gsfake::LastDestination(), c.shown);
        ExpectRect(d->ShownDestination(), c.shown);
        const RECT& r = c.shown;
        const LONG w = r.right - r.left, h = r.bottom - r.top;
        struct {
            POINT window, game;
        } points[] = {
            {{r.left, r.top}, {0, 0}},
            {{r.left + w / 2, r.top + h / 2}, {640, 360}},
            {{r.right, r.bottom}, {1280, 720}},
            {{static_cast<LONG>(r.left + 780 * w / 1280), static_cast<LONG>(r.top + 348 * h / 720)}, {780, 348}},
        };
        for (const auto& p : points) {
            POINT q = p.window;
            EXPECT_EQ(d->WindowToGame(&q), 1);
            EXPECT_NEAR(q.x, p.game.x, 1);
            EXPECT_NEAR(q.y, p.game.y, 1);
            POINT back = p.game;
            EXPECT_EQ(d->GameToWindow(&back), 1);
            EXPECT_EQ(back.x, p.window.x);
            EXPECT_EQ(back.y, p.window.y);
        }
    }
}

// A high-DPI window has more renderer pixels than client units: the
// destination is scaled only at the stretch.
TEST_F(Presenter, HighDpiScalesOnlyTheStretch) {
    gsfake::SetOutputScale(2);
    CGsD3D9Device* d = Open(1024, 768);
    ASSERT_EQ(d->Resize(1, 0, 1024, 768), 1);
    ExpectRect(d->GetDestination(), {0, 96, 1024, 672});
    EXPECT_EQ(Frame(d), 1);
    ExpectRect(gsfake::LastDestination(), {0, 192, 2048, 1344});
    POINT p{512, 384};
    d->WindowToGame(&p);
    EXPECT_EQ(p.x, 640);
    EXPECT_EQ(p.y, 360);
}

// Lost: each present that finds the device still lost waits a second; once
// it may be reset, the device and the temporary surface are made anew and
// frames show again.
TEST_F(Presenter, LostDeviceWaitsThenResets) {
    for (int stillLost : {0, 2}) {
        SCOPED_TRACE(stillLost);
        CGsD3D9Device* d = CGsD3D9Device::GetInstance();
        if (!hwnd) d = Open();
        ASSERT_EQ(Frame(d), 1);
        int shown = gsfake::PresentCount();
        int resets = gsfake::ResetCount();
        size_t sleeps = gsfake::SleepLog().size();
        gsfake::InjectDeviceLost(stillLost);
        for (int i = 0; i <= stillLost; ++i) EXPECT_EQ(Frame(d), 1);
        EXPECT_EQ(gsfake::PresentCount(), shown);
        EXPECT_EQ(gsfake::ResetCount(), resets + 1);
        auto log = gsfake::SleepLog();
        std::vector<uint32_t> waits(log.begin() + static_cast<long>(sleeps), log.end());
        EXPECT_EQ(waits, std::vector<uint32_t>(static_cast<size_t>(stillLost), 1000u));
        EXPECT_EQ(Frame(d), 1);
        EXPECT_EQ(gsfake::PresentCount(), shown + 1);
        EXPECT_EQ(gsfake::LastFrameSize().cx, kGameWidth);
    }
}

TEST_F(Presenter, DeviceFallsBackToTheSoftwareRenderer) {
    gsfake::SetRenderers(false, true);
    CGsD3D9Device* d = Open();
    EXPECT_EQ(Frame(d), 1);
    EXPECT_TRUE(gsfake::MessageBoxLog().empty());
}

TEST_F(Presenter, WithoutDeviceNothingIsDrawn) {
    gsfake::SetRenderers(false, false);
    hwnd = CreateWindowExA(0, "PresenterTest", "t", WS_POPUP, 0, 0, 1280, 720, nullptr, nullptr, nullptr, nullptr);
    CGsD3D9Device* d = CGsD3D9Device::GetInstance();
    gsfake::ExpectMessageBox();
    EXPECT_EQ(d->Init(hwnd, kGameWidth, kGameHeight), 0);
    ASSERT_EQ(gsfake::MessageBoxLog().size(), 1u);
    EXPECT_EQ(gsfake::MessageBoxLog()[0].text, "Direct3D Deviceの作成に失敗しました");
    EXPECT_EQ(d->Clear(), 0);
    EXPECT_EQ(d->DrawSurface(&frame), 0);
    EXPECT_EQ(d->Present(), 0);
    EXPECT_EQ(d->Resize(1, 0, 1920, 1080), 0);
}

// The display's mode is never switched: the lists hold the desktop's mode,
// the chooser finds it, and only it can be "set".
TEST_F(Presenter, ModeListsHoldTheDesktopMode) {
    gsfake::SetDisplays({gsfake::MakeDisplay(0, 0, 1920, 1200)});
    CGsD3D9Device* d = Open();
    ASSERT_EQ(d->GetDisplaySettings().size(), 1u);
    EXPECT_EQ(d->GetDisplaySettings()[0].dmPelsWidth, 1920u);
    ASSERT_EQ(d->GetAdapterModes().size(), 1u);
    EXPECT_EQ(d->GetAdapterModes()[0].Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(d->GetAdapterModes()[0].Height, 1200u);
    for (int sameAspect : {0, 1}) {
        SIZE s{1280, 720};
        EXPECT_EQ(d->ChooseDisplayMode(&s, sameAspect), 1);
        EXPECT_EQ(s.cx, 1920);
        EXPECT_EQ(s.cy, 1200);
    }
    EXPECT_EQ(d->SetDisplayMode(32, 1280, 720), 0);
    EXPECT_EQ(d->SetDisplayMode(16, 1920, 1200), 0);
    EXPECT_EQ(d->IsModeChanged(), 0);
    EXPECT_EQ(d->SetDisplayMode(32, 1920, 1200), 1);
    EXPECT_EQ(d->IsModeChanged(), 1);
    EXPECT_EQ(d->RestoreDisplayMode(), 1);
    EXPECT_EQ(d->IsModeChanged(), 0);
    // A listed mode the display refuses (the desktop changed since) is a
    // failure, and nothing is marked changed.
    gsfake::SetDisplays({gsfake::MakeDisplay(0, 0, 2560, 1440)});
    EXPECT_EQ(d->SetDisplayMode(32, 1920, 1200), 0);
    EXPECT_EQ(d->IsModeChanged(), 0);
}

TEST(PresenterModes, AdapterModesKeepTheBestRefreshUpToTheDesktops) {
    auto mode = [](UINT w, UINT h, UINT hz, D3DFORMAT f = D3DFMT_X8R8G8B8) { return D3DDISPLAYMODE{w, h, hz, f}; };
    struct {
        std::vector<D3DDISPLAYMODE> reported;
        UINT desktopHz;
        std::vector<UINT> kept;  // refresh rates of the list, in order
    } cases[] = {
        {{mode(1024, 768, 60), mode(1024, 768, 75)}, 60, {60}},
        {{mode(1024, 768, 75), mode(1024, 768, 60)}, 60, {75}},
        {{mode(1024, 768, 60), mode(1024, 768, 75)}, 75, {75}},
        {{mode(1024, 768, 60), mode(1024, 768, 75, D3DFMT_R5G6B5)}, 60, {60, 75}},
        {{mode(1024, 768, 60), mode(800, 600, 75)}, 60, {60, 75}},
    };
    for (const auto& c : cases) {
        std::vector<D3DDISPLAYMODE> list;
        for (const auto& m : c.reported) CGsD3D9Device::AddAdapterMode(&list, m, c.desktopHz);
        std::vector<UINT> got;
        for (const auto& m : list) got.push_back(m.RefreshRate);
        EXPECT_EQ(got, c.kept);
    }
}

// The game as a player starts it: below 1280x720 it goes full screen and the
// black game screen is letterboxed into the display; switched to full
// screen on a 16:10 display, bands above and below.
TEST(PresenterInGame, FullScreenIsLetterboxed) {
    struct {
        int width, height;
        bool switchOn;  // switch full screen on at the first frame
        RECT want;
    } cases[] = {
        {1024, 768, false, {0, 96, 1024, 672}},
        {1920, 1200, true, {0, 60, 1920, 1140}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        gstest::GameFake fake;
        gsfake::SetDisplays({gsfake::MakeDisplay(0, 0, c.width, c.height)});
        gsfake::EveryIdle([&](int frame) {
            if (frame == 0 && c.switchOn) CGsAppFrame::GetFrame()->GetMainWindow()->SetFullScreen(1);
        });
        RECT shown{};
        std::vector<uint32_t> picture;
        gsfake::EveryIdle([&](int frame) {
            if (frame != 3) return;
            shown = gsfake::LastDestination();
            picture = gsfake::LastFrame();
        });
        gsfake::QuitAfterFrames(4);
        EXPECT_EQ(gsfake::RunWinMain(), 0);
        ExpectRect(shown, c.want);
        ASSERT_EQ(picture.size(), static_cast<size_t>(kGameWidth * kGameHeight));
        EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](uint32_t p) { return (p & 0xFFFFFFu) == 0; }));
    }
}

}  // namespace

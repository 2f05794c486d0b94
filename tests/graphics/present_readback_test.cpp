// The presenter through the SDL back end (dummy video driver, software
// renderer): the window's pixels read back after a present, against the
// game buffer, also when only the changed parts of a frame are copied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "graphics/d3d9_device.h"
#include "graphics/graphics.h"
#include "graphics/surface.h"
#include "gs/present_readback.h"
#include "win32/window.h"

namespace {

constexpr int kGameWidth = 1280;
constexpr int kGameHeight = 720;

// A smooth picture without black (blue is never 0), so linear filtering
// stays close to the source and every bar pixel is told apart.
uint32_t Pattern(int x, int y) {
    uint32_t r = static_cast<uint32_t>(x * 255 / (kGameWidth - 1));
    uint32_t g = static_cast<uint32_t>(y * 255 / (kGameHeight - 1));
    return 0xFF000000u | (r << 16) | (g << 8) | 0x80u;
}

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class PresentReadback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "PresentReadback";
        RegisterClassExA(&wc);
    }
    void SetUp() override {
        graphics->Init();
        frame.Create(kGameWidth, kGameHeight, 32);
        for (int y = 0; y < kGameHeight; ++y)
            for (int x = 0; x < kGameWidth; ++x) frame.SetPixel(x, y, Pattern(x, y));
    }
    void TearDown() override {
        CGsD3D9Device::DeleteInstance();
        if (hwnd) DestroyWindow(hwnd);
        graphics->Release();
    }
    // A window of that client size with the presenter on it, one frame shown.
    CGsD3D9Device* Show(int width, int height) {
        hwnd = CreateWindowExA(0, "PresentReadback", "present", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                               nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        CGsD3D9Device* d = CGsD3D9Device::GetInstance();
        EXPECT_EQ(d->Init(hwnd, kGameWidth, kGameHeight), 1);
        EXPECT_EQ(d->CreateTemporarySurface(kGameWidth, kGameHeight), 1);
        if (width != kGameWidth || height != kGameHeight) {
            EXPECT_EQ(d->Resize(1, 0, width, height), 1);
        }
        Frame(d);
        return d;
    }
    void Frame(CGsD3D9Device* d) {
        EXPECT_EQ(d->Clear(), 1);
        EXPECT_EQ(d->DrawSurface(&frame), 1);
        EXPECT_EQ(d->Present(), 1);
    }
    std::vector<uint32_t> Pixels(int* width, int* height) {
        std::vector<uint32_t> out;
        EXPECT_TRUE(GsReadWindowPixels(hwnd, &out, width, height));
        return out;
    }

    CGsGraphics* graphics = new CGsGraphics;  // deleted by its Release
    CGsSurface frame{0};
    HWND hwnd = nullptr;
};

TEST_F(PresentReadback, GameSizeIsExact) {
    Show(kGameWidth, kGameHeight);
    int w = 0, h = 0;
    auto px = Pixels(&w, &h);
    ASSERT_EQ(w, kGameWidth);
    ASSERT_EQ(h, kGameHeight);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((px[y * w + x] & 0xFFFFFFu) != (Pattern(x, y) & 0xFFFFFFu)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

// Other window sizes: black bars outside the letterbox, the picture inside
// it with the game's aspect, scaled linearly.
TEST_F(PresentReadback, OtherSizesAreLetterboxed) {
    struct {
        int width, height;
        RECT picture;
    } cases[] = {
        {1920, 1080, {0, 0, 1920, 1080}},
        {1024, 768, {0, 96, 1024, 672}},
        {800, 1000, {0, 275, 800, 725}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        CGsD3D9Device* d = Show(c.width, c.height);
        const RECT& dest = d->GetDestination();
        EXPECT_EQ(dest.left, c.picture.left);
        EXPECT_EQ(dest.top, c.picture.top);
        EXPECT_EQ(dest.right, c.picture.right);
        EXPECT_EQ(dest.bottom, c.picture.bottom);
        EXPECT_EQ((dest.right - dest.left) * 9, (dest.bottom - dest.top) * 16);
        int w = 0, h = 0;
        auto px = Pixels(&w, &h);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        int badBar = 0, badPicture = 0;
        const int pw = c.picture.right - c.picture.left, ph = c.picture.bottom - c.picture.top;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint32_t got = px[y * w + x] & 0xFFFFFFu;
                bool inside = x >= c.picture.left && x < c.picture.right && y >= c.picture.top && y < c.picture.bottom;
                if (!inside) {
                    if (got != 0) ++badBar;
                    continue;
                }
                // The source point under this pixel's centre.
                int sx = ((x - c.picture.left) * 2 + 1) * kGameWidth / (2 * pw);
                int sy = ((y - c.picture.top) * 2 + 1) * kGameHeight / (2 * ph);
                uint32_t want = Pattern(sx, sy);
                for (int shift : {0, 8, 16}) {
                    int diff = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
                    if (std::abs(diff) > 3) {
                        ++badPicture;
                        break;
                    }
                }
            }
        }
        EXPECT_EQ(badBar, 0);
        EXPECT_EQ(badPicture, 0);
        CGsD3D9Device::DeleteInstance();
        DestroyWindow(hwnd);
        hwnd = nullptr;
    }
}

// Frames that copy only their changed rectangles show the whole frame:
// the texture keeps the rest, and the first frame after a resize (a new
// texture) is copied whole.
TEST_F(PresentReadback, ChangedPartsKeepTheWholePicture) {
    CGsD3D9Device* d = Show(kGameWidth, kGameHeight);
    auto wrong = [&] {
        int w = 0, h = 0;
        auto px = Pixels(&w, &h);
        if (w != kGameWidth || h != kGameHeight) return -1;
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                n += (px[size_t(y) * w + x] & 0xFFFFFFu) != (frame.GetPixel(x, y, 1) & 0xFFFFFFu);
        return n;
    };
    const RECT changes[][2] = {
        {{0, 0, 64, 32}, {1216, 688, 1280, 720}},
        {{600, 300, 700, 400}, {10, 600, 50, 700}},
        {{32, 32, 1280, 64}, {0, 0, 0, 0}},
    };
    uint32_t colour = 0xFF102030u;
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : changes) {
            for (const RECT& r : c) frame.FillRect(&r, colour += 0x00050709u);
            EXPECT_EQ(d->Clear(), 1);
            EXPECT_EQ(d->DrawSurface(&frame, c, 2), 1);
            EXPECT_EQ(d->Present(), 1);
            EXPECT_EQ(wrong(), 0) << "round " << round;
        }
        // Away and back: the temporary surface is made anew.
        ASSERT_EQ(d->Resize(1, 0, 1920, 1080), 1);
        ASSERT_EQ(d->Resize(1, 0, kGameWidth, kGameHeight), 1);
    }
}

// A window the desktop sized while the back buffer stayed at the game's
// size (a tiling window manager, `xdotool windowsize`): the picture is
// fitted into the window, and a click where a plate shows (the question's
// "いいえ" at (700, 320)-(860, 376)) maps back onto the plate, at each size,
// after a full screen's back buffer and back, and with the window at the
// game's size again.
TEST_F(PresentReadback, ClicksLandWhereTheFrameIsDrawnInADesktopSizedWindow) {
    const RECT plate{700, 320, 860, 376};
    const uint32_t plateColour = 0xFFFF00FFu;  // far from every pattern pixel (blue 0x80)
    frame.FillRect(&plate, plateColour);
    CGsD3D9Device* d = Show(kGameWidth, kGameHeight);
    struct {
        int width, height;
        bool fullScreenBefore;  // the back buffer went to 1920x1080 and back first
    } cases[] = {
        // The dummy driver's display is 1024x768: a window covering it would
        // be full screen.
        {1000, 700, false}, {1600, 720, false}, {1000, 760, false},
        {640, 480, false},  {900, 600, true},   {kGameWidth, kGameHeight, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        if (c.fullScreenBefore) {  // a full screen's back buffer and back
            ASSERT_EQ(d->Resize(1, 0, 1920, 1080), 1);
            Frame(d);
            ASSERT_EQ(d->Resize(1, 0, kGameWidth, kGameHeight), 1);
        }
        // The window manager's size: the presenter is not told.
        ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, c.width, c.height, SWP_NOZORDER | SWP_NOMOVE));
        Frame(d);
        int w = 0, h = 0;
        auto px = Pixels(&w, &h);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        // Where the plate shows: the pixels of its colour, edges blended away.
        LONG left = w, top = h, right = -1, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((px[size_t(y) * w + x] & 0xFFFFFFu) == (plateColour & 0xFFFFFFu)) {
                    left = std::min<LONG>(left, x);
                    top = std::min<LONG>(top, y);
                    right = std::max<LONG>(right, x);
                    bottom = std::max<LONG>(bottom, y);
                }
        ASSERT_GE(right, left) << "the plate is not on screen";
        const POINT clicks[] = {{(left + right) / 2, (top + bottom) / 2}, {left + 1, top + 1}, {right - 1, bottom - 1}};
        for (POINT p : clicks) {
            const POINT window = p;
            ASSERT_EQ(d->WindowToGame(&p), 1);
            EXPECT_TRUE(p.x >= plate.left && p.x < plate.right && p.y >= plate.top && p.y < plate.bottom)
                << "window (" << window.x << ", " << window.y << ") maps to (" << p.x << ", " << p.y << ")";
        }
        // And the plate's centre in game pixels lies where it is drawn.
        POINT centre{(plate.left + plate.right) / 2, (plate.top + plate.bottom) / 2};
        ASSERT_EQ(d->GameToWindow(&centre), 1);
        EXPECT_TRUE(centre.x >= left && centre.x <= right && centre.y >= top && centre.y <= bottom)
            << centre.x << ", " << centre.y;
    }
}

}  // namespace

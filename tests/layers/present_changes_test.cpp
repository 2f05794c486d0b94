// The presented picture when only the changed parts of each frame reach the
// presenter: after every frame of small changes it equals the whole scene
// drawn anew, also after a resize, a lost device and its reset, a capture
// that drew into the buffer between frames, another picture shown by the
// presenter, and a window repaint; a frame of small changes copies only
// about what changed; the bands a large rectangle is drawn in, and the
// presenter's copy of a frame taken band by band, do not show.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/d3d9_device.h"
#include "graphics/graphics.h"
#include "graphics/surface.h"
#include "gsfake/fake.h"
#include "layers/surface_sprite.h"
#include "layers/tracking_sprite.h"
#include "sprite_fixture.h"
#include "win32/window.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class PresentChanges : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "PresentChanges";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        graphics->Init();
        hwnd = CreateWindowExA(0, "PresentChanges", "t", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_NE(hwnd, nullptr);
        device = CGsD3D9Device::GetInstance();
        ASSERT_EQ(device->Init(hwnd, kWidth, kHeight), 1);
        ASSERT_EQ(device->CreateTemporarySurface(kWidth, kHeight), 1);

        ASSERT_EQ(root.Attach(hwnd, &buffer, kWidth, kHeight), 1);
        root.SetBackground(0xFF203040);
        root.SetVisible(1);
        background = spritetest::Picture(kWidth, kHeight, 7);
        for (int i = 0; i < 5; ++i) pictures.push_back(spritetest::Picture(20 + 9 * i, 30 + 5 * i, 100 + i));
        sprites.push_back(std::make_unique<CGsSurfaceSprite>(&root, background.get()));
        for (int i = 0; i < 12; ++i) {
            auto s = std::make_unique<CGsSurfaceSprite>(&root, pictures[size_t(i % 5)].get());
            s->SetPosition(R(0, kWidth - 60), R(0, kHeight - 60));
            s->SetPriority(1);
            GsBlitParam p;
            p.flags = i % 3 ? 0 : 0x101;  // some blended at an opacity
            p.opacity = 160;
            s->SetBlitParam(&p, 1);
            s->SetVisible(1);
            sprites.push_back(std::move(s));
        }
        whole.Create(kWidth, kHeight, 32);
    }
    void TearDown() override {
        sprites.clear();
        CGsD3D9Device::DeleteInstance();
        graphics->Release();
    }

    int R(int lo, int hi) { return lo + static_cast<int>(random() % uint32_t(hi - lo + 1)); }

    // A few sprites move by a few pixels; one may hide or show.
    void SmallChanges() {
        for (int k = 0; k < 3; ++k) {
            CGsSurfaceSprite* s = sprites[size_t(R(1, int(sprites.size()) - 1))].get();
            s->SetPosition(s->GetX() + R(-6, 6), s->GetY() + R(-6, 6));
        }
        if (R(0, 3) == 0) {
            CGsSurfaceSprite* s = sprites[size_t(R(1, int(sprites.size()) - 1))].get();
            s->SetVisible(!s->IsVisible());
        }
    }

    // One frame as the layer manager renders it.
    void Frame(int full = 0) {
        device->Clear();
        root.PresentFrame(full);
        device->Present();
    }

    // The first pixel where the presented picture differs from the scene
    // drawn whole into a fresh surface, as text; empty when it is the same.
    std::string Wrong() {
        whole.FillRect(nullptr, 0x12345678);
        CGsSprite::RenderTo(nullptr, &whole, &root, 0, 0);
        const std::vector<uint32_t>& shown = gsfake::LastFrame();
        if (gsfake::LastFrameSize().cx != kWidth || gsfake::LastFrameSize().cy != kHeight)
            return "presented " + std::to_string(gsfake::LastFrameSize().cx) + "x" +
                   std::to_string(gsfake::LastFrameSize().cy);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (shown[size_t(y) * kWidth + x] != whole.GetPixel(x, y, 1))
                    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        return "";
    }

    gsfake::Fake fake;
    CGsGraphics* graphics = new CGsGraphics;  // deleted by its Release
    HWND hwnd = nullptr;
    CGsD3D9Device* device = nullptr;
    CGsSurface buffer{1};
    CGsSurface whole{0};
    CGsBufferSprite root;
    std::unique_ptr<CGsSurface> background;
    std::vector<std::unique_ptr<CGsSurface>> pictures;
    std::vector<std::unique_ptr<CGsSurfaceSprite>> sprites;
    std::mt19937 random{61};
};

// Each event between two frames of small changes; the frames after it must
// show the whole scene.
TEST_F(PresentChanges, ThePresentedPictureIsTheWholeScene) {
    CGsSurface other{0};
    other.Create(kWidth, kHeight, 32);
    other.FillRect(nullptr, 0xFF00FF00u);
    CGsSurface capture{0};
    capture.Create(kWidth, kHeight, 32);
    const struct {
        const char* what;
        std::function<void()> event;
    } events[] = {
        {"nothing", [] {}},
        {"a resize", [&] { ASSERT_EQ(device->Resize(1, 0, 1024, 768), 1); }},
        {"the size back", [&] { ASSERT_EQ(device->Resize(1, 0, kWidth, kHeight), 1); }},
        {"a lost device, reset at the next present", [&] { gsfake::InjectDeviceLost(0); }},
        {"a lost device for two presents", [&] { gsfake::InjectDeviceLost(2); }},
        {"a capture without a sprite",
         [&] {
             // Drawn into the buffer (without that sprite), not presented.
             CGsSurfaceSprite* s = sprites[3].get();
             s->SetVisible(0);
             GsRedrawTarget record;
             record.target = &capture;
             record.param = &root.GetRedrawParam();
             root.Redraw(kWidth, 8, record, 1);
             s->SetVisible(1);
         }},
        {"another picture presented",
         [&] {
             device->Clear();
             device->DrawSurface(&other);
             device->Present();
         }},
        {"a repaint", [&] { Frame(1); }},
    };
    Frame();
    for (const auto& e : events) {
        SCOPED_TRACE(e.what);
        e.event();
        for (int frame = 0; frame < 6; ++frame) {
            SmallChanges();
            const int presents = gsfake::PresentCount();
            Frame();
            if (gsfake::PresentCount() == presents) continue;  // lost: nothing shown
            const std::string wrong = Wrong();
            ASSERT_EQ(wrong, "") << "frame " << frame << " after it";
        }
    }
}

// A frame that moves one small sprite copies about the cells it touches,
// not the frame; the first frame copies all of it.
TEST_F(PresentChanges, AFrameCopiesWhatChanged) {
    int64_t before = gsfake::LockedPixels();
    Frame();
    EXPECT_EQ(gsfake::LockedPixels() - before, int64_t(kWidth) * kHeight);
    CGsSurfaceSprite* s = sprites[1].get();
    for (int frame = 0; frame < 4; ++frame) {
        s->SetPosition(s->GetX() + 3, s->GetY() + 1);
        before = gsfake::LockedPixels();
        Frame();
        const int64_t copied = gsfake::LockedPixels() - before;
        EXPECT_GT(copied, 0);
        EXPECT_LE(copied, 4 * 32 * 32 * 4) << "frame " << frame;  // the old and new places, in cells
        EXPECT_EQ(Wrong(), "");
    }
    before = gsfake::LockedPixels();
    Frame();  // nothing changed
    EXPECT_EQ(gsfake::LockedPixels() - before, 0);
}

// Whatever rows the bands have, the buffer, the presented picture and a
// capture are the scene drawn whole; the whole frame reaches the presenter
// as one copy of all of it.
TEST_F(PresentChanges, TheBandsDoNotShowInThePicture) {
    CGsSurface capture{0};
    capture.Create(kWidth, kHeight, 32);
    // A band boundary crosses most sprites' edges for some band size.
    for (const int rows : {1, 7, 32, 33, kHeight - 1, kHeight, 4 * kHeight}) {
        SCOPED_TRACE("bands of " + std::to_string(rows) + " rows");
        root.SetBandRows(rows);
        const int64_t before = gsfake::LockedPixels();
        Frame(1);
        EXPECT_EQ(gsfake::LockedPixels() - before, int64_t(kWidth) * kHeight);
        ASSERT_EQ(Wrong(), "");
        for (int frame = 0; frame < 3; ++frame) {
            SmallChanges();
            Frame();
            ASSERT_EQ(Wrong(), "") << "frame " << frame << " after it";
        }
        capture.FillRect(nullptr, 0);
        GsRedrawTarget record;
        record.target = &capture;
        record.param = &root.GetRedrawParam();
        root.Redraw(kWidth, kHeight, record, 1);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) wrong += capture.GetPixel(x, y, 1) != whole.GetPixel(x, y, 1);
        EXPECT_EQ(wrong, 0) << "pixels of the capture";
    }
}

// A frame copied into the presenter band by band shows whole, whichever
// parts the bands reached: the rows no full-width band reached in order from
// the top are copied at the end.
TEST_F(PresentChanges, AFrameCopiedBandByBandShowsWhole) {
    CGsSurface frame{0};
    frame.Create(kWidth, kHeight, 32);
    uint32_t seed = 0;
    const struct {
        const char* what;
        std::vector<RECT> bands;
    } cases[] = {
        {"no band", {}},
        {"full-width bands from the top, half way", {{0, 0, kWidth, 100}, {0, 100, kWidth, 360}}},
        {"every row", {{0, 0, kWidth, 400}, {0, 400, kWidth, kHeight}}},
        {"a band past the frame", {{0, 0, kWidth, 300}, {0, 300, kWidth + 50, kHeight + 50}}},
        {"a band not at the top", {{0, 200, kWidth, 300}}},
        {"a gap between bands", {{0, 0, kWidth, 100}, {0, 200, kWidth, 300}}},
        {"parts of the width", {{0, 0, 640, 100}, {640, 0, kWidth, 100}, {0, 100, kWidth, 200}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A picture of its own for each case: what an earlier one left in
        // the presenter's surface is not it.
        ++seed;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                frame.SetPixel(x, y, 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) + seed * 977u));
        // Another picture shown first: the temporary surface holds none of it.
        CGsSurface other{0};
        other.Create(kWidth, kHeight, 32);
        other.FillRect(nullptr, 0xFF00FF00u);
        device->DrawSurface(&other);
        device->Present();
        device->Clear();
        ASSERT_EQ(device->BeginFrameCopy(&frame), 1);
        for (const RECT& b : c.bands) device->CopyFrameBand(b);
        ASSERT_EQ(device->EndFrameCopy(), 1);
        device->Present();
        const std::vector<uint32_t>& shown = gsfake::LastFrame();
        ASSERT_EQ(shown.size(), size_t(kWidth) * kHeight);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) wrong += shown[size_t(y) * kWidth + x] != frame.GetPixel(x, y, 1);
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace

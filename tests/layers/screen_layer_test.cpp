// The screen layer: the buffer at the root, the fade block's words over its
// frames, the quake that moves the whole screen, and the background fill
// left out only under a layer that paints over all of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "layers/layer_fixture.h"
#include "layers/screen_layer.h"

using namespace layertest;

namespace {

class ScreenLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GsBuildTables();
        CGsPixelEnv::GetInstance()->useMmx = 0;
        ASSERT_EQ(m_screen.AttachWindow(nullptr), 1);
        m_screen.SetVisible(1);
        m_picture = Picture(4, 2, 5);
        m_layer = std::make_unique<CSsBaseLayer>(m_picture.get(), &m_screen);
        m_layer->SetPosition(100, 50);
        m_layer->SetVisible(1);
    }
    void TearDown() override { m_layer.reset(); }

    int Frames(int (CSsScreenLayer::*step)(SsFrameTick*), int limit) {
        for (int i = 1; i <= limit; ++i) {
            SsFrameTick tick = Tick();
            if ((m_screen.*step)(&tick)) return i;
        }
        return 0;
    }
    void Render() {
        GsRedrawTarget record;
        m_screen.Redraw(CSsScreenLayer::kWidth, CSsScreenLayer::kHeight, record, 1);
    }
    // Whether the picture lies in the buffer with its top-left at (x, y) and
    // the background around it.
    bool PictureAt(int x, int y) {
        CGsSurface* buffer = m_screen.GetBufferSurface();
        for (int dy = -1; dy <= 2; ++dy)
            for (int dx = -1; dx <= 4; ++dx) {
                const bool inside = dx >= 0 && dx < 4 && dy >= 0 && dy < 2;
                const uint32_t expected = inside ? m_picture->GetPixel(dx, dy, 1) : 0;
                if (buffer->GetPixel(x + dx, y + dy, 1) != expected) return false;
            }
        return true;
    }

    CSsScreenLayer m_screen;
    std::unique_ptr<CGsSurface> m_picture;
    std::unique_ptr<CSsBaseLayer> m_layer;
};

TEST_F(ScreenLayerTest, TheBufferIsTheScreensSize) {
    CGsSurface* buffer = m_screen.GetBufferSurface();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetWidth(), 1280);
    EXPECT_EQ(buffer->GetHeight(), 720);
    EXPECT_EQ(buffer->GetBitCount(), 32);
    EXPECT_EQ(m_screen.GetRect().right, 1280);
    EXPECT_EQ(m_screen.GetClearBackground(), 1);
    EXPECT_EQ(m_screen.SuspendCount(), 0);
    // A buffer sprite stays the root.
    CGsSprite other;
    EXPECT_EQ(m_screen.SetParent(&other), nullptr);
    EXPECT_EQ(m_screen.GetParent(), nullptr);
}

TEST_F(ScreenLayerTest, FadeWordsOverTheFrames) {
    const struct {
        int type;
        int from, to;
        int frames;
    } cases[] = {{1, 0, 255, 60}, {2, 255, 0, 60}, {3, 511, 255, 61}, {4, 255, 511, 61}};
    // 1000 ms: the level moves by MulDiv(65536, 4266, 1000) = 279577 a frame.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(m_screen.StartFade(c.type, 1000, 0, 0), 1);
        SsLayerTrack& f = m_screen.FadeTrack();
        const int sign = c.to > c.from ? 1 : -1;
        EXPECT_EQ(f.Active(), 1);
        EXPECT_EQ(f.Type(), c.type);
        EXPECT_EQ(f.At(32), c.from << 16);
        EXPECT_EQ(f.At(36), c.from << 16);
        EXPECT_EQ(f.At(44), c.from << 16);
        EXPECT_EQ(f.At(48), c.to << 16);
        EXPECT_EQ(f.At(60), sign * 279577);
        SsFrameTick tick = Tick();
        m_screen.Update(&tick);
        EXPECT_EQ(f.At(32), (c.from << 16) + sign * 279577);
        EXPECT_EQ(Frames(&CSsScreenLayer::StepFade, 100), c.frames - 1);
        EXPECT_EQ(f.At(32), c.to << 16);
        EXPECT_EQ(f.Active(), 0);
        EXPECT_EQ(f.Type(), 0);
    }
}

TEST_F(ScreenLayerTest, FadeThatDoesNotStart) {
    EXPECT_EQ(m_screen.StartFade(0, 1000, 0, 0), 0);
    EXPECT_EQ(m_screen.StartFade(5, 1000, 0, 0), 0);
    EXPECT_EQ(m_screen.FadeTrack().Active(), 0);
    // Prepared only: the levels are set, nothing runs.
    EXPECT_EQ(m_screen.StartFade(2, 500, 0, 1), 0);
    EXPECT_EQ(m_screen.FadeTrack().Active(), 0);
    EXPECT_EQ(m_screen.FadeTrack().At(32), 255 << 16);
    // 0 ms counts as 1: the fade ends in its first frame.
    ASSERT_EQ(m_screen.StartFade(1, 0, 0, 0), 1);
    EXPECT_EQ(Frames(&CSsScreenLayer::StepFade, 5), 1);
}

TEST_F(ScreenLayerTest, NoDrawingReadsTheFadeLevel) {
    Render();
    ASSERT_TRUE(PictureAt(100, 50));
    ASSERT_EQ(m_screen.StartFade(2, 1000, 0, 0), 1);
    for (int i = 0; i < 30; ++i) {
        SsFrameTick tick = Tick();
        m_screen.UpdateTree(&tick);
    }
    Render();
    EXPECT_TRUE(PictureAt(100, 50));
}

TEST_F(ScreenLayerTest, HorizontalQuakeSwingsShrinksAndEndsAtTheOrigin) {
    ASSERT_EQ(m_screen.StartQuake(0, 20, 0, 0), 1);
    const SsLayerTrack& q = m_screen.QuakeTrack();
    EXPECT_EQ(q.At(104), 20 << 16);
    EXPECT_EQ(q.At(120), 15 << 16);
    EXPECT_EQ(q.At(136), 1 << 16);
    // 15 pixels a frame, turning once past the amplitude, which then loses
    // one pixel.
    const int first[] = {15, 30, 15, 0, -15, -30, -15, 0, 15, 30};
    for (int x : first) {
        SsFrameTick tick = Tick();
        m_screen.Update(&tick);
        ASSERT_EQ(m_screen.GetX(), x);
        ASSERT_EQ(m_screen.GetY(), 0);
    }
    EXPECT_EQ(q.At(104), 17 << 16);

    // While it runs the picture moves with the screen.
    Render();
    EXPECT_TRUE(PictureAt(130, 50));

    int frames = 0;
    while (m_screen.QuakeTrack().Active()) {
        SsFrameTick tick = Tick();
        m_screen.Update(&tick);
        ASSERT_LE(std::abs(m_screen.GetX()), 35);
        ASSERT_LT(++frames, 200);
    }
    EXPECT_EQ(m_screen.GetX(), 0);
    EXPECT_EQ(m_screen.GetY(), 0);
    for (int w = 0; w < SsLayerTrack::kWords; ++w) EXPECT_EQ(m_screen.QuakeTrack().words[w], 0);
    Render();
    EXPECT_TRUE(PictureAt(100, 50));
}

TEST_F(ScreenLayerTest, QuakeTypesAndAmplitudes) {
    // Vertical: the same on y.
    ASSERT_EQ(m_screen.StartQuake(1, 8, 0, 0), 1);
    SsFrameTick tick = Tick();
    m_screen.Update(&tick);
    EXPECT_EQ(m_screen.GetX(), 0);
    EXPECT_EQ(m_screen.GetY(), 6);

    // Both: y at half a pixel per pixel of amplitude, x from 3/4 of it.
    ASSERT_EQ(m_screen.StartQuake(2, 20, 0, 0), 1);
    const SsLayerTrack& q = m_screen.QuakeTrack();
    EXPECT_EQ(q.At(108), 20 << 16);
    EXPECT_EQ(q.At(124), 10 << 16);
    EXPECT_EQ(q.At(104), 15 << 16);
    EXPECT_EQ(q.At(120), (15 << 16) / 2);
    EXPECT_EQ(q.At(136), (15 << 16) / 15);
    m_screen.Update(&tick);
    EXPECT_EQ(m_screen.GetX(), 7);
    EXPECT_EQ(m_screen.GetY(), 10);
    int frames = 0;
    while (m_screen.QuakeTrack().Active()) {
        m_screen.Update(&tick);
        ASSERT_LT(++frames, 1000);
    }
    EXPECT_EQ(m_screen.GetX(), 0);
    EXPECT_EQ(m_screen.GetY(), 0);

    // Nothing starts for an amplitude of 0 or when only prepared.
    EXPECT_EQ(m_screen.StartQuake(0, 0, 0, 0), 1);
    EXPECT_EQ(m_screen.StartQuake(0, -4, 0, 0), 1);
    EXPECT_EQ(m_screen.StartQuake(0, 10, 0, 1), 1);
    EXPECT_EQ(m_screen.QuakeTrack().Active(), 0);

    // A type that moves no axis ends at its first step instead of running
    // for ever.
    ASSERT_EQ(m_screen.StartQuake(7, 10, 0, 0), 1);
    EXPECT_EQ(m_screen.StepQuake(&tick), 1);
    EXPECT_EQ(m_screen.QuakeTrack().Active(), 0);
}

TEST_F(ScreenLayerTest, TracksComeBackFromTheirBlocks) {
    ASSERT_EQ(m_screen.StartQuake(0, 12, 0, 0), 1);
    ASSERT_EQ(m_screen.StartFade(1, 300, 0, 0), 1);
    SsLayerTrack fade, quake;
    ASSERT_EQ(m_screen.SaveFadeTrack(&fade), 1);
    ASSERT_EQ(m_screen.SaveQuakeTrack(&quake), 1);
    CSsScreenLayer other;
    ASSERT_EQ(other.LoadFadeTrack(&fade, 0, 0), 1);
    ASSERT_EQ(other.LoadQuakeTrack(&quake, 0, 0), 1);
    for (int i = 0; i < 40; ++i) {
        SsFrameTick a = Tick(), b = Tick();
        m_screen.Update(&a);
        other.Update(&b);
        ASSERT_EQ(m_screen.GetX(), other.GetX());
        ASSERT_EQ(m_screen.FadeTrack().At(32), other.FadeTrack().At(32));
    }
}

// A sprite drawn before every layer (the highest priority) that reads what
// the buffer holds at the screen's top-left corner when it is drawn: the
// background fill, or what lay there before the frame.
class FillProbe : public CGsSprite {
public:
    explicit FillProbe(CGsSprite* parent) : CGsSprite(parent) {
        const RECT r{0, 0, 1, 1};
        SetRect(&r);
        SetPriority(1 << 20);
        SetVisible(1);
    }
    int Draw(CGsSurface* target, const RECT*) override {
        if (!m_drawn) m_seen = target->GetPixel(0, 0, 1);
        m_drawn = true;
        return 1;
    }
    uint32_t m_seen = 0;
    bool m_drawn = false;
};

// The fill is left out only where a layer's own drawing writes every pixel
// it would; whatever the buffer held before, the frame comes out the same.
TEST_F(ScreenLayerTest, TheFillIsLeftOutOnlyUnderALayerThatPaintsOverIt) {
    constexpr uint32_t kFill = 0xFF112233u;
    constexpr uint32_t kBefore[2] = {0xFFABCDEFu, 0x00000001u};
    const int W = CSsScreenLayer::kWidth, H = CSsScreenLayer::kHeight;
    auto wave = [](int amplitude) {
        return [amplitude](CSsBaseLayer* l) {
            SsLayerTrack& action = l->Track(kSsTrackAction);
            action.Active() = 1;
            action.Type() = 10;
            action.At(36) = 128;  // a quarter turn: the first line moves by the whole amplitude
            action.At(40) = 37;
            action.At(60) = amplitude;
        };
    };
    auto flags = [](int32_t f) {
        return [f](CSsBaseLayer* l) {
            GsBlitParam p;
            p.flags = f;
            p.opacity = 128;
            l->SetBlitParam(&p, 1);
        };
    };
    const struct {
        const char* what;
        int width, height, x, y;  // the picture and where the layer lies
        std::function<void(CSsBaseLayer*)> setup;
        bool filled;
    } cases[] = {
        {"an opaque picture over the screen", W, H, 0, 0, nullptr, false},
        {"a larger picture around it", W + 10, H + 10, -5, -5, nullptr, false},
        {"drawn with its own alpha", W, H, 0, 0, flags(0x20), true},
        {"blended at an opacity", W, H, 0, 0, flags(0x101), true},
        {"mirrored", W, H, 0, 0, flags(0x200), true},
        {"a column short of the right edge", W - 1, H, 0, 0, nullptr, true},
        {"a row short of the top", W, H, 0, 1, nullptr, true},
        {"hidden", W, H, 0, 0, [](CSsBaseLayer* l) { l->SetVisible(0); }, true},
        {"its source past its picture's edge", W, H, 0, 0,
         [](CSsBaseLayer* l) {
             const RECT source{1, 0, W + 1, H};
             l->SetSourceRect(&source, 1);
         },
         true},
        {"stretched from a smaller source", W / 2, H / 2, 0, 0,
         [](CSsBaseLayer* l) {
             const RECT r{0, 0, W, H};
             l->SetRect(&r);
         },
         true},
        {"waving its lines within its margins", W + 4, H, -2, 0, wave(2), false},
        {"waving its lines past its margins", W + 4, H, -2, 0, wave(3), true},
        {"under a screen shaken to the right", W, H, 0, 0, [this](CSsBaseLayer*) { m_screen.SetPositionEx(3, 0, 1); },
         true},
    };
    m_layer->SetVisible(0);
    m_screen.SetBackground(kFill);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_screen.SetPositionEx(0, 0, 1);
        std::unique_ptr<CGsSurface> picture = Picture(c.width, c.height, 11);
        auto cover = std::make_unique<CSsBaseLayer>(picture.get(), &m_screen);
        cover->SetPosition(c.x, c.y);
        cover->SetVisible(1);
        if (c.setup) c.setup(cover.get());
        FillProbe probe(&m_screen);
        std::vector<uint32_t> frames[2];
        for (int k = 0; k < 2; ++k) {
            CGsSurface* buffer = m_screen.GetBufferSurface();
            buffer->FillRect(nullptr, kBefore[k]);
            probe.m_drawn = false;
            Render();
            ASSERT_TRUE(probe.m_drawn);
            EXPECT_EQ(probe.m_seen, c.filled ? kFill : kBefore[k]);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) frames[k].push_back(buffer->GetPixel(x, y, 1));
        }
        EXPECT_TRUE(frames[0] == frames[1]) << "the frame depends on what the buffer held";
    }
}

// The layers that may cover the screen are kept between frames: a change of
// the one cover, or of the list, shows in the very next frame.
TEST_F(ScreenLayerTest, TheFillFollowsTheCoverFromFrameToFrame) {
    constexpr uint32_t kFill = 0xFF112233u, kBefore = 0xFFABCDEFu;
    const int W = CSsScreenLayer::kWidth, H = CSsScreenLayer::kHeight;
    m_layer->SetVisible(0);
    m_screen.SetBackground(kFill);
    std::unique_ptr<CGsSurface> picture = Picture(W, H, 11);
    auto cover = std::make_unique<CSsBaseLayer>(picture.get(), nullptr);
    std::unique_ptr<CSsBaseLayer> second;
    FillProbe probe(&m_screen);
    const struct {
        const char* what;
        std::function<void()> change;
        bool filled;
    } steps[] = {
        {"hidden under the screen", [&] { cover->SetParent(&m_screen); }, true},
        {"shown", [&] { cover->SetVisible(1); }, false},
        {"moved a pixel to the right", [&] { cover->SetPosition(1, 0); }, true},
        {"moved back", [&] { cover->SetPosition(0, 0); }, false},
        {"offset a pixel down", [&] { cover->SetDrawOffset(0, 1); }, true},
        {"offset back", [&] { cover->SetDrawOffset(0, 0); }, false},
        {"hidden", [&] { cover->SetVisible(0); }, true},
        {"shown again", [&] { cover->SetVisible(1); }, false},
        {"taken off the screen", [&] { cover->SetParent(nullptr); }, true},
        {"put back", [&] { cover->SetParent(&m_screen); }, false},
        {"deleted", [&] { cover.reset(); }, true},
        {"another one made on the screen",
         [&] {
             second = std::make_unique<CSsBaseLayer>(picture.get(), &m_screen);
             second->SetVisible(1);
         },
         false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        m_screen.GetBufferSurface()->FillRect(nullptr, kBefore);
        probe.m_drawn = false;
        Render();
        ASSERT_TRUE(probe.m_drawn);
        EXPECT_EQ(probe.m_seen, step.filled ? kFill : kBefore);
    }
}

}  // namespace

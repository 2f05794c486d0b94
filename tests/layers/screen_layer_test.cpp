// The screen layer: the buffer at the root, the fade block's words over its
// frames and the quake that moves the whole screen.
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace

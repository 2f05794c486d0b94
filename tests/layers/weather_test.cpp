// The weather: its particle layers and their settings, the settings and
// sheet that keep it from starting, its retune, a restart with fewer
// particles, and its life across a scene capture and a saved layer state.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "layers/manager_fixture.h"
#include "layers/layer_state.h"
#include "win32/crt.h"

namespace {

using managertest::LayerManagerTest;

// The area passed to each StartWeather call below, with right and bottom just past the last pixel.
constexpr RECT kScreen{0, 0, 1280, 720};

// The weather sheet and the fixture's "P<w>_<h>" pictures.
int LoadWithSheet(CGsSurface* s, const char* name, int flags) {
    // Only this name gets the 480 by 600 sheet, so a test that installs the fixture's own loader
    // instead runs without one.
    if (std::strcmp(name, "SYSWEATHER") == 0) return s->Create(480, 600, 32);
    return managertest::LoadPicture(s, name, flags);
}

class Weather : public LayerManagerTest {
protected:
    // The base class sets up first, then the motion setting is turned on, since StartWeather
    // starts no particles while it is 0. The fixed seed makes random numbers drawn through the Gs
    // generator repeat from run to run.
    void SetUp() override {
        LayerManagerTest::SetUp();
        Settings().MotionEffect = 1;
        CSsSurfaceManager::GetInstance()->SetLoader(LoadWithSheet);
        GsSrand(5);
    }
    void TearDown() override {
        Settings().MotionEffect = 1;
        LayerManagerTest::TearDown();
    }
    // Advances the whole tree under the screen layer by n frames, with a new tick from the fixture
    // for each, marked as an odd frame. Particles and fades move only through these calls.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            SsFrameTick tick = managertest::OnTime();
            tick.oddFrame = 1;
            m->GetScreenLayer()->UpdateTree(&tick);
        }
    }
};

// Asks for 500 particles but expects 448 in the third word of the block, because the layers end at
// 767: 320 + 448 - 1 = 767. The other arguments are stored as given and the last four words are 0.
TEST_F(Weather, FiveHundredParticlesUseLayers320To767) {
    EXPECT_EQ(m->StartWeather(500, 1, 2100, 2400, 0x01, 7, &kScreen), 1);
    const int32_t block[] = {1, 320, 448, 2100, 2400, 0x01, 7, 0, 0, 0, 0};
    for (int w = 0; w < SsWeatherBlock::kWords; ++w) EXPECT_EQ(m->Weather().words[w], block[w]) << w;
    // The first layer, one between and the last. They all show the one surface of slot 30, the
    // sheet, instead of holding a picture each.
    for (int i : {320, 500, 767}) {
        SCOPED_TRACE(i);
        const CSsBaseLayer* l = m->FindLayer(i);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->GetDrawFlags(), 0x20);
        EXPECT_EQ(l->GetStateFlags(), uint32_t(kSsLayerStaysShown));
        EXPECT_EQ(l->GetSurfaceSlot(), 30);
        EXPECT_EQ(l->GetSurface(), m->GetSlotSurface(30));
        EXPECT_TRUE(l->IsVisible());
        EXPECT_EQ(l->Track(kSsTrackParticle).Type(), 1);
        EXPECT_EQ(l->Track(kSsTrackParticle).Active(), 1);
    }
    // FindLayer gives null where no layer exists, so these two lines prove that the start made
    // nothing on either side of its range.
    EXPECT_EQ(m->FindLayer(319), nullptr);
    EXPECT_EQ(m->FindLayer(768), nullptr);
    EXPECT_EQ(m->GetSlotSurface(30)->GetWidth(), 480);
}

TEST_F(Weather, StartsNothingWithoutParticlesEffectsOrSheet) {
    struct Case {
        const char* what;
        int count, screenEffect, motionEffect;
        bool sheet;
        // A start prevented by the settings still returns 1, while a missing sheet or a count of 0
        // or less returns 0. A caller can't tell from a 1 that particles exist; the stored type
        // tells it.
        int result;
    };
    const Case cases[] = {
        {"no particles", 0, 1, 1, true, 0},        {"a negative count", -3, 1, 1, true, 0},
        {"screen effects off", 10, 0, 1, true, 1}, {"motion off", 10, 1, 0, true, 1},
        {"no sheet", 10, 1, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one manager, so the block is emptied to keep one case from passing or
        // failing on what another left.
        m->Weather().Clear();
        Settings().ScreenEffect = c.screenEffect;
        Settings().MotionEffect = c.motionEffect;
        CSsSurfaceManager::GetInstance()->SetLoader(c.sheet ? LoadWithSheet : managertest::LoadPicture);
        Shown(320, 3, "P8_8");  // a layer of the story where a particle would go
        EXPECT_EQ(m->StartWeather(c.count, 1, 2100, 2400, 0, 3, &kScreen), c.result);
        EXPECT_EQ(m->Weather().Type(), 0);
        EXPECT_EQ(m->GetLayer(320)->Track(kSsTrackParticle).Active(), 0);
        // A start of 10 would have taken layers 320 to 329, so a missing 321 shows that no
        // particle layer was made.
        EXPECT_EQ(m->FindLayer(321), nullptr);
        // With no weather stored the update leaves layers 320... alone.
        EXPECT_EQ(m->UpdateWeather(0, -1, 0), 0);
        EXPECT_TRUE(m->GetLayer(320)->IsVisible());
    }
}

// Mode -2 stops the particles where they stand, -1 hides them, and 0 fades them out over the time
// given, here 200. The fade is skipped when run is 1 or the screen effects are off.
TEST_F(Weather, UpdateFreezesHidesOrFadesEveryParticle) {
    struct Case {
        int mode, run, screenEffect;
        bool visibleAfter;  // after the update and 30 frames
        bool fading;        // a fade runs after the update
    };
    const Case cases[] = {
        {-2, 0, 1, true, false}, {-1, 0, 1, false, false}, {0, 0, 1, false, true},
        {0, 1, 1, false, false}, {0, 0, 0, false, false},  // run, or effects off: the fade ends at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " run " << c.run << " effects " << c.screenEffect);
        // Effects must be on for the start, or there would be no particles to update. The case's
        // own value is set only after the particles have moved for four frames.
        Settings().ScreenEffect = 1;
        ASSERT_EQ(m->StartWeather(20, 2, 2100, 2400, 0, 3, &kScreen), 1);
        Frames(4);
        const int x = m->GetLayer(330)->GetX(), y = m->GetLayer(330)->GetY();
        Settings().ScreenEffect = c.screenEffect;
        EXPECT_EQ(m->UpdateWeather(c.run, c.mode, 200), 1);
        EXPECT_EQ(m->GetLayer(330)->Track(kSsTrackTransition).Active(), c.fading ? 1 : 0);
        // Layer 339 is the last of the 20 (320 + 20 - 1). The flag goes in each mode, even where
        // the particles stay visible, so a later scene change may hide them.
        EXPECT_EQ(m->GetLayer(339)->GetStateFlags() & kSsLayerStaysShown, 0u);
        Frames(30);
        for (int i : {320, 330, 339}) {
            EXPECT_EQ(m->GetLayer(i)->IsVisible(), c.visibleAfter ? 1 : 0) << i;
        }
        // The position was taken before the update, so equality after 30 more frames shows that
        // the particles really stopped.
        if (c.mode == -2) {
            EXPECT_EQ(m->GetLayer(330)->GetX(), x);
            EXPECT_EQ(m->GetLayer(330)->GetY(), y);
        }
        EXPECT_EQ(m->Weather().Type(), 2);  // stays set after the particles stopped
    }
}

// After the second start the weather covers only 320 to 329, and layers 330 to 767 are left from
// the first. The samples lie on both sides of that border, and the old ones must be as fully
// stopped as the new.
TEST_F(Weather, AStartWithFewerParticlesStopsTheRest) {
    ASSERT_EQ(m->StartWeather(448, 1, 2100, 2400, 0, 3, &kScreen), 1);
    Frames(2);
    ASSERT_EQ(m->StartWeather(10, 2, 2100, 2400, 0, 3, &kScreen), 1);
    Frames(2);
    EXPECT_EQ(m->UpdateWeather(0, -1, 0), 1);
    Frames(2);
    for (int i : {320, 329, 330, 700, 767}) {
        SCOPED_TRACE(i);
        const CSsBaseLayer* l = m->GetLayer(i);
        EXPECT_FALSE(l->IsVisible());
        EXPECT_EQ(l->Track(kSsTrackParticle).Active(), 0);
        EXPECT_EQ(l->Track(kSsTrackParticle).Type(), 0);
        EXPECT_EQ(l->GetStateFlags() & kSsLayerStaysShown, 0u);
    }
}

TEST_F(Weather, ALoadedCountOutsideItsRangeIsClampedBeforeTheUpdate) {
    ASSERT_EQ(m->StartWeather(448, 1, 2100, 2400, 0, 3, &kScreen), 1);
    for (int count : {100000, -5}) {
        // Writes the count straight into the block, as a loaded state could bring it, past the
        // limit that StartWeather applies. The checks read the same word, so the update has to
        // store the clamped count as well as use it.
        m->Weather().words[2] = count;
        EXPECT_EQ(m->UpdateWeather(0, -2, 0), 1);
        EXPECT_GE(m->Weather().words[2], 1);
        EXPECT_LE(m->Weather().words[2], 448);
    }
}

TEST_F(Weather, ParticlesStayShownAcrossASceneCaptureAndReturnFromASavedState) {
    Shown(0, 0, "P1280_720");
    ASSERT_EQ(m->StartWeather(30, 1, 2100, 2400, 0x10, 7, &kScreen), 1);
    Frames(3);
    // Preparing the transition hides the ordinary layer 0, but the particles carry the stays-shown
    // flag and remain, from 320 to the last one, 349.
    m->PrepareTransition();
    EXPECT_FALSE(m->GetLayer(0)->IsVisible());
    for (int i : {320, 349}) EXPECT_TRUE(m->GetLayer(i)->IsVisible()) << i;
    m->CaptureMarkedLayers(0);
    for (int i : {320, 349}) EXPECT_TRUE(m->GetLayer(i)->IsVisible()) << i;

    Frames(40);
    std::vector<uint8_t> saved(CSsLayerManager::kStateBlockSize);
    ASSERT_EQ(m->SaveState(saved.data(), int(saved.size())), 1);
    // Copies, not references, because the live track, position and block change in the frames that
    // follow.
    const SsLayerTrack block = m->GetLayer(333)->Track(kSsTrackParticle);
    const int x = m->GetLayer(333)->GetX(), y = m->GetLayer(333)->GetY();
    const SsWeatherBlock weather = m->Weather();

    // Moves the particles on, hides them and clears the block, so the values compared below can
    // only come from the load.
    Frames(25);
    m->HideAllLayers(1);
    m->Weather().Clear();
    ASSERT_EQ(m->LoadState(saved.data(), int(saved.size())), 1);
    m->EndSceneTransition(0);  // the scene the load prepared comes in
    const CSsBaseLayer* l = m->GetLayer(333);
    EXPECT_TRUE(l->IsVisible());
    EXPECT_EQ(l->GetX(), x);
    EXPECT_EQ(l->GetY(), y);
    EXPECT_EQ(std::memcmp(&l->Track(kSsTrackParticle), &block, sizeof block), 0);
    EXPECT_EQ(std::memcmp(&m->Weather(), &weather, sizeof weather), 0);
    Frames(2);
    EXPECT_NE(m->GetLayer(333)->Track(kSsTrackParticle).At(100), block.At(100));  // it falls on
}

}  // namespace

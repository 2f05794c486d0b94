// The animation track: a strip of cells stepped through in each direction,
// ended on cell 0 or looped, the opacity flicker between the transition
// levels, and a sequence of pictures named in per-save variables.
#include <gtest/gtest.h>

#include "layers/layer_fixture.h"
#include "layers/manager_fixture.h"
#include "script/script_data.h"
#include "win32/crt.h"

namespace {

using layertest::LayerScene;

constexpr int kCellStrip = 31, kPictures = 45;
// Flag bits of the first parameter word. They are unsigned because 0x80000000 does not fit in an
// int, so callers cast to int32_t when they fill the word array. For a strip, the words after it
// hold direction, cell count, milliseconds per cell, the random bits and the flicker interval in
// milliseconds.
constexpr uint32_t kLoops = 0x80000000, kFlicker = 0x8000000;

class CellStrip : public LayerScene {
protected:
    void SetUp() override {
        LayerScene::SetUp();
        CSsConfigManager::GetInstance()->GetSettings().MotionEffect = 1;
        // The base cell starts at x = 2 rather than 0, so a step that forgot to add the base
        // position would give a different left edge.
        const RECT cell{2, 0, 4, 2};
        m_layer->SetSourceRect(&cell, 1);
        // A fixed seed keeps the random opacities and cells the same from run to run.
        GsSrand(77);
    }
    RECT Source() {
        RECT r;
        m_layer->GetSourceRect(&r);
        return r;
    }
    // Advances the track by one frame and passes on its result: 0 while it runs, 1 on the step
    // that ends it.
    int Step() {
        SsFrameTick tick = layertest::Tick();
        return m_layer->StepAnimation(&tick);
    }
    SsLayerTrack& Block() { return m_layer->Track(kSsTrackAnimation); }
};

// Directions 0 and 3 both move right, 1 down, 2 left and 4 up. The offset is counted from the base
// rectangle and is not clamped: cell 2 in direction 2 has its left edge at 2 - 4 = -2.
TEST_F(CellStrip, ThreeCellsShowOneAndTwoThenEndOnCellZero) {
    struct Case {
        int direction;
        int dx, dy;  // the move of one cell
    };
    for (const Case& c : {Case{0, 2, 0}, Case{3, 2, 0}, Case{1, 0, 2}, Case{2, -2, 0}, Case{4, 0, -2}}) {
        SCOPED_TRACE(c.direction);
        const RECT base{2, 0, 4, 2};
        // Each direction starts from the same base, so a wrong end position in one case cannot
        // shift the next.
        m_layer->SetSourceRect(&base, 1);
        const int32_t p[] = {0, c.direction, 3, 17, 0, 0};  // 17 ms: one frame a cell
        EXPECT_EQ(m_layer->StartAnimation(kCellStrip, 0, 0, p, 0), 1);
        EXPECT_EQ(Source().left, 2);  // untouched until the first change
        for (int cell : {1, 2}) {
            EXPECT_EQ(Step(), 0);
            EXPECT_EQ(Source().left, 2 + cell * c.dx);
            EXPECT_EQ(Source().top, cell * c.dy);
            EXPECT_EQ(Source().right - Source().left, 2);
        }
        // The third step has no cell left to show. It puts the base rectangle back, reports 1 and
        // frees the track in the same call.
        EXPECT_EQ(Step(), 1);
        EXPECT_EQ(Source().left, 2);
        EXPECT_EQ(Source().top, 0);
        EXPECT_EQ(Block().Active(), 0);
    }
}

TEST_F(CellStrip, EndlessStripLoopsAndRunToEndLeavesItRunning) {
    // The last argument of StartAnimation asks for a run to the end. An endless strip has none, so
    // the track must stay active and step as usual.
    const int32_t p[] = {int32_t(kLoops), 0, 3, 34, 0, 0};  // two frames a cell
    m_layer->StartAnimation(kCellStrip, 0, 0, p, 1);
    EXPECT_EQ(Block().Active(), 1);
    int lefts[8];
    for (int& left : lefts) {
        EXPECT_EQ(Step(), 0);
        left = Source().left;
    }
    // Cell k has its left edge at 2 + 2k. With two frames a cell, step 2 shows cell 1 (4), step 4
    // cell 2 (6), step 6 wraps to cell 0 (2) and step 8 shows cell 1 again.
    const int expected[8] = {2, 4, 4, 6, 6, 2, 2, 4};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(lefts[i], expected[i]) << i;

    // Without the endless bit, a run to the end shows cell 0 at once.
    const int32_t once[] = {0, 0, 3, 34, 0, 0};
    const RECT base{2, 0, 4, 2};
    m_layer->SetSourceRect(&base, 1);
    m_layer->StartAnimation(kCellStrip, 0, 0, once, 1);
    EXPECT_EQ(Block().Active(), 0);
    EXPECT_EQ(Source().left, 2);
}

TEST_F(CellStrip, SkippedFramesAndMotionOffShowNoCellButTheLast) {
    const int32_t p[] = {0, 0, 2, 17, 0, 0};
    m_layer->StartAnimation(kCellStrip, 0, 0, p, 0);
    SsFrameTick skip = layertest::Tick();
    skip.skip = 1;
    // Unskipped, this step would show cell 1 at left 4. A skipped frame still advances the count,
    // which is why the next step is already the end.
    m_layer->StepAnimation(&skip);
    EXPECT_EQ(Source().left, 2);
    EXPECT_EQ(m_layer->StepAnimation(&skip), 1);  // the end is shown anyway
    EXPECT_EQ(Source().left, 2);
}

TEST_F(CellStrip, FlickerTakesANewOpacityBetweenTheLevelsEveryIntervalPlusOne) {
    SsLayerTrack& transition = m_layer->Track(kSsTrackTransition);
    // The word at 52 is the upper level, which is never reached, and the word at 56 the lower one,
    // which can be: new opacities fall in 100 to 199.
    transition.At(52) = 200;
    transition.At(56) = 100;
    m_layer->SetOpacity(7);
    const int32_t p[] = {int32_t(kLoops | kFlicker), 0, 2, 1000, 0, 50};  // 3 frames
    m_layer->StartAnimation(kCellStrip, 0, 0, p, 0);
    int changes = 0;
    for (int step = 1; step <= 16; ++step) {
        const int before = m_layer->GetOpacity();
        // The marker -1 lies outside the range, so a change is noticed even when the new opacity
        // happens to equal the old one. Steps without a change put the old value back.
        m_layer->SetOpacity(-1);
        Step();
        const int now = m_layer->GetOpacity();
        if (now != -1) {
            ++changes;
            // An interval of 3 frames changes the opacity on every fourth step: 4, 8, 12 and 16,
            // hence four changes in 16 steps.
            EXPECT_EQ(step % 4, 0) << step;
            EXPECT_GE(now, 100);
            EXPECT_LT(now, 200);
        } else {
            m_layer->SetOpacity(before);
        }
    }
    EXPECT_EQ(changes, 4);

    // Levels that do not open a range leave the opacity alone.
    transition.At(52) = 100;
    m_layer->StartAnimation(kCellStrip, 0, 0, p, 0);
    m_layer->SetOpacity(42);
    // Twelve steps cover three flicker intervals, so an opacity drawn from the empty range 100 to
    // 100 would have shown up.
    for (int step = 0; step < 12; ++step) Step();
    EXPECT_EQ(m_layer->GetOpacity(), 42);
}

// Cells picked at random never pass the last: a run to the end leaves the
// strip running at once.
TEST_F(CellStrip, ARunToTheEndLeavesRandomCellsRunningAtOnce) {
    // Bit 0x40 of the fifth word picks cells at random. The endless bit is clear here, so it is
    // the random choice alone that keeps the track active.
    const int32_t p[] = {0, 0, 4, 17, 0x40, 0};
    m_layer->StartAnimation(kCellStrip, 0, 0, p, 1);
    EXPECT_EQ(Block().Active(), 1);
    EXPECT_EQ(Block().At(28), 0);
    EXPECT_EQ(Source().left, 2);
}

TEST_F(CellStrip, RandomCellsOfAnEmptyStripStayOnCellZero) {
    const int32_t p[] = {int32_t(kLoops), 0, 0, 17, 0x50, 0};  // random, jittered, no cells
    m_layer->StartAnimation(kCellStrip, 0, 0, p, 0);
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(Source().left, 2);
    EXPECT_EQ(Block().Active(), 1);
}

// Extremes in every parameter word and in every word of a running block:
// the steps compute without overflow.
TEST_F(CellStrip, ExtremeWordsStepWithoutHarm) {
    const int32_t extremes[] = {0, 1, -1, INT32_MAX, INT32_MIN, 0x7FFF, -0x8000, 65536};
    for (int type : {kCellStrip, kPictures, 0, 7})
        for (int32_t e : extremes) {
            SCOPED_TRACE(testing::Message() << type << " " << e);
            // Round -1 puts the extreme in all six words. Rounds 0 to 5 put it in one word and
            // small random values in the others, so one bad word is also met beside ordinary ones.
            for (int word = -1; word < 6; ++word) {
                int32_t p[6];
                for (int i = 0; i < 6; ++i) p[i] = word < 0 || i == word ? e : int32_t(GsRand() % 8);
                m_layer->StartAnimation(type, 0, 0, p, 0);
                for (int i = 0; i < 3; ++i) Step();
            }
            for (int word = 2; word < SsLayerTrack::kWords; ++word) {
                const int32_t p[6] = {int32_t(kLoops | kFlicker), 0, 3, 17, 0x50, 17};
                m_layer->StartAnimation(type, 0, 0, p, 0);
                // Written straight into the running block, so the value reaches the steps without
                // passing through StartAnimation. The track is started afresh for each word, so
                // damage does not add up.
                Block().words[word] = e;
                for (int i = 0; i < 3; ++i) Step();
            }
        }
}

// A flickering strip on the screen: each new opacity reaches the next frame
// drawn, also while the cell stays.
class FlickerOnScreen : public managertest::LayerManagerTest {};

TEST_F(FlickerOnScreen, EachNewOpacityIsDrawnAtTheNextFrame) {
    constexpr uint32_t kBackdrop = 0xFF404040;
    ASSERT_EQ(m->LoadSlotSurface("P1280_720", 10, 0), 1);
    m->GetSlotSurface(10)->FillRect(nullptr, kBackdrop);
    Shown(1, 10, "P1280_720")->SetPriority(5000);
    CSsBaseLayer* lamp = Shown(5, 3, "P20_20", 100, 60);
    const uint32_t colour = m->GetSlotSurface(3)->GetPixel(0, 0, 1);
    m->SetLayerProperty(5, kSsPropBlitFlags, 0x101, 1);  // normal blend at the opacity word
    lamp->SetOpacity(7);
    lamp->Track(kSsTrackTransition).At(52) = 200;
    lamp->Track(kSsTrackTransition).At(56) = 100;
    const int32_t p[] = {int32_t(kLoops | kFlicker), 0, 2, 1000, 0, 50};  // a cell a minute, 3-frame flicker
    ASSERT_EQ(lamp->StartAnimation(kCellStrip, 0, 0, p, 0), 1);
    m->RenderFrame(1);
    const uint32_t before = ScreenPixel(110, 70);
    EXPECT_EQ(before, layertest::Blend(kBackdrop, colour, 7));
    int steps = 0;
    // The new opacity is at least 100, so it cannot be mistaken for the starting 7. The change is
    // due on the fourth step; the limit of 8 stops the loop if it never comes.
    while (lamp->GetOpacity() == 7 && ++steps <= 8) {
        SsFrameTick tick = managertest::OnTime();
        lamp->StepAnimation(&tick);
        m->RenderFrame(0);
    }
    ASSERT_NE(lamp->GetOpacity(), 7);
    const uint32_t drawn = ScreenPixel(110, 70);
    EXPECT_EQ(drawn, layertest::Blend(kBackdrop, colour, lamp->GetOpacity()));
    EXPECT_NE(drawn, before);
    // Drawing again with the other argument must give the same pixel, so the frame drawn in the
    // loop was already up to date here.
    m->RenderFrame(1);
    EXPECT_EQ(ScreenPixel(110, 70), drawn);
}

// Pictures named in per-save strings 10..., shown for the steps of per-save
// integers 20...
class PictureSequence : public managertest::LayerManagerTest {
protected:
    void SetUp() override {
        LayerManagerTest::SetUp();
        CSsScript::GetInstance()->SetData(&m_data);
        m_layer = m->GetLayer(7);
        m->SetLayerProperty(7, kSsPropSurface, 5, 1);
        m->SetLayerProperty(7, kSsPropVisible, 1, 1);
    }
    // The script lets go of m_data before the fixture, which owns it, is destroyed. The base class
    // comes last, undoing SetUp in reverse.
    void TearDown() override {
        CSsScript::GetInstance()->SetData(nullptr);
        CSsScript::DeleteInstance();
        LayerManagerTest::TearDown();
    }
    // Stores picture i where the tests' parameter words 10 and 20 point: its name in string 10 +
    // i, its number of steps in integer 20 + i.
    void Image(int i, const char* name, int steps) {
        m_data.SetStringVar(SS_BANK_STR, 10 + i, name);
        m_data.SetIntVar(SS_BANK_INT, 20 + i, steps);
    }
    // Measures the layer, not the surface in its slot, so it shows when the layer has been bound
    // to a newly loaded picture.
    int Width() { return m_layer->GetRect().right - m_layer->GetRect().left; }
    int Step() {
        SsFrameTick tick = managertest::OnTime();
        return m_layer->StepAnimation(&tick);
    }

    CSsScriptData m_data;
    CSsBaseLayer* m_layer = nullptr;
};

TEST_F(PictureSequence, ThreeImagesChangeTwiceAndEndOnTheLast) {
    Image(0, "P10_10", 2);
    Image(1, "P20_10", 3);
    Image(2, "P30_10", 1);
    const int32_t p[] = {0, 10, 20, 3};
    // No picture is 5 wide, so the first rebinding is visible as a change of width.
    m->SetLayerSize(7, 5, 5);
    EXPECT_EQ(m_layer->StartAnimation(kPictures, 0, 0, p, 0), 1);
    EXPECT_EQ(m->GetSlotSurface(5)->GetWidth(), 10);  // picture 0 in the slot
    EXPECT_EQ(Width(), 5);                            // the layer not rebound yet
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Step(), 0);  // picture 0's two steps are over: picture 1
    EXPECT_EQ(Width(), 20);
    EXPECT_EQ(m_layer->GetSurface(), m->GetSlotSurface(5));
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Width(), 20);
    // The track ends as soon as the last picture is shown, after 2 + 3 = 5 steps. Picture 2's own
    // step count is not waited for.
    EXPECT_EQ(Step(), 1);  // picture 2, the last
    EXPECT_EQ(Width(), 30);
    EXPECT_EQ(m_layer->Track(kSsTrackAnimation).Active(), 0);
}

// With a count of 1 the name after the first is still read: string 11 must hold a picture, and the
// layer ends 40 wide.
TEST_F(PictureSequence, OneImageStillLoadsTheNextNameThenEnds) {
    Image(0, "P10_10", 1);
    Image(1, "P40_10", 1);
    const int32_t p[] = {0, 10, 20, 1};
    m_layer->StartAnimation(kPictures, 0, 0, p, 0);
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(Width(), 40);
}

TEST_F(PictureSequence, MissingPicturesAndBadNumbersShowTheScratchSurfaceAndStillEnd) {
    Image(0, "P10_10", 1);
    Image(1, "NOPICTURE", 1);
    struct Case {
        int slot, firstString, firstInt, count;
    };
    for (const Case& c : {Case{5, 10, 20, 3}, Case{5, -7, -9, 2}, Case{5, 499, 9999, 4}, Case{5, 10, 20, 2000000000},
                          Case{-1, 10, 20, 2}, Case{85, 10, 20, 2}}) {
        SCOPED_TRACE(testing::Message() << c.slot << " " << c.firstString << " " << c.count);
        m_layer->SetSurfaceSlot(c.slot);
        const int32_t p[] = {0, c.firstString, c.firstInt, c.count};
        m_layer->StartAnimation(kPictures, 0, 0, p, 0);
        int steps = 0;
        // The cap is for the count of two billion, which cannot finish here. The short sequences
        // must end within these ten steps.
        while (m_layer->Track(kSsTrackAnimation).Active() && steps < 10) {
            Step();
            ++steps;
        }
        if (c.count < 10) {
            EXPECT_EQ(m_layer->Track(kSsTrackAnimation).Active(), 0);
        }
        if (c.slot == 5 && c.firstString == 10 && c.count == 3) {
            EXPECT_NE(m->GetSlotEntry(5), nullptr);  // a scratch entry took the empty slot
            EXPECT_EQ(m_layer->GetSurface(), m->GetSlotSurface(5));
        }
    }
}

}  // namespace

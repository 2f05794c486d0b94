// The transition track: every type's level over its frames, the blit
// flags at start and end, the hide at a fade-out's end, repeats, bounces,
// the flicker, the effect speed and the linked layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <set>

#include "graphics/surface_manager.h"
#include "layers/layer_fixture.h"

using namespace layertest;

namespace {

// Keeps the duration as given, whatever the effect speed is set to; the step counts in the table
// depend on it.
constexpr uint32_t kUnscaled = 0x100;
// The alpha byte is 0, so any alpha seen in a colour fade comes from the track.
constexpr uint32_t kFill = 0x00336699;

// Which word of the blit parameters a type drives.
enum class Word { Opacity, Progress, Radius, Colour };

struct TypeCase {
    int type;
    Word word;
    // At 4.266 a step, a rise from 0 to 256 shows 4 after one step and 63 after fifteen (63.99 cut
    // off). A fall from 256 shows 251 and 192. Rows with a range of 128 or 64 over the full time
    // move at a half or a quarter of that rate: 128 falls to 125 and then 96.
    int first, fifteenth, last;  // the word after step 1, step 15 and the last step
    // Sixty steps of 4.266 make 255.96, just short of 256, so a full range needs 61. The colour
    // rows cover only 255 and are done in 60. Types 58 to 61 cover half the range at the full rate
    // and take 31.
    int steps;                   // steps until the track ends
    int32_t startFlags;          // blit flags after the start
    int32_t endFlags;            // blit flags at the end
    bool hidden;                 // the layer is hidden at the end
};

// 1000 ms unscaled: the level moves by MulDiv(u, 4266, 1000) per step in
// 16.16; the integer part is applied.
const TypeCase kTypes[] = {
    {2, Word::Opacity, 251, 192, 0, 61, 0x2000000, 0, false},
    {3, Word::Opacity, 4, 63, 256, 61, 0x2000000, 0, true},
    {4, Word::Opacity, 251, 192, 0, 61, 0x1000000, 0, false},
    {5, Word::Opacity, 4, 63, 256, 61, 0x1000000, 0x1000000, false},
    {6, Word::Opacity, 4, 63, 256, 61, 0x101, 0, false},
    {7, Word::Opacity, 251, 192, 0, 61, 0x101, 0, true},
    {8, Word::Opacity, 4, 63, 256, 61, 0x102, 0x102, false},
    {9, Word::Opacity, 251, 192, 0, 61, 0x102, 0, true},
    {10, Word::Opacity, 4, 63, 256, 61, 0x101, 0, false},
    {11, Word::Opacity, 251, 192, 0, 61, 0x101, 0, true},
    {12, Word::Progress, 4, 63, 256, 61, 0x10000, 0, false},
    {13, Word::Progress, 260, 319, 512, 61, 0x10000, 0, true},
    {14, Word::Radius, 125, 96, 0, 61, 0x1000, 0, false},
    {15, Word::Radius, 2, 31, 128, 61, 0x1000, 0x1000, false},
    {16, Word::Opacity, 6, 64, 256, 61, 0x1001, 0, false},
    {17, Word::Opacity, 252, 194, 0, 61, 0x1001, 0, true},
    {18, Word::Radius, 62, 48, 0, 61, 0x2000, 0, false},
    {19, Word::Radius, 1, 15, 64, 61, 0x2000, 0x2000, false},
    {20, Word::Opacity, 8, 64, 256, 61, 0x2001, 0, false},
    {21, Word::Opacity, 252, 196, 0, 61, 0x2001, 0, true},
    {23, Word::Opacity, 0, 7, 32, 61, 0x102, 0, true},
    {24, Word::Colour, 250, 191, 0, 60, 0xC1, 0xC0, true},
    {25, Word::Colour, 4, 63, 255, 60, 0xC1, 0xC0, false},
    {26, Word::Colour, 250, 191, 0, 60, 0xC2, 0xC0, true},
    {27, Word::Colour, 4, 63, 255, 60, 0xC2, 0xC0, false},
    {28, Word::Colour, 250, 191, 0, 60, 0xC3, 0xC0, true},
    {29, Word::Colour, 4, 63, 255, 60, 0xC3, 0xC0, false},
    {30, Word::Colour, 250, 191, 0, 60, 0xC4, 0xC0, true},
    {31, Word::Colour, 4, 63, 255, 60, 0xC4, 0xC0, false},
    {32, Word::Colour, 125, 96, 0, 61, 0xC1, 0xC0, true},
    {33, Word::Colour, 2, 31, 128, 61, 0xC1, 0xC0, false},
    {34, Word::Opacity, 8, 126, 256, 61, 0x101, 0, false},
    {35, Word::Opacity, 256, 256, 0, 61, 0x101, 0, true},
    {36, Word::Opacity, 4, 63, 256, 61, 0x4100, 0, false},
    {37, Word::Opacity, 251, 192, 0, 61, 0x4100, 0, true},
    {38, Word::Opacity, 4, 63, 256, 61, 0x4000000, 0x100, false},
    {52, Word::Opacity, 4, 63, 256, 61, 0x105, 5, false},
    {53, Word::Opacity, 251, 192, 0, 61, 0x105, 5, true},
    {54, Word::Opacity, 6, 94, 256, 61, 0x105, 5, false},
    {55, Word::Opacity, 251, 192, 0, 61, 0x105, 5, true},
    {58, Word::Opacity, 4, 63, 128, 31, 0x101, 0x100, false},
    {59, Word::Opacity, 123, 64, 0, 31, 0x101, 0, true},
    {60, Word::Opacity, 132, 191, 256, 31, 0x101, 0, false},
    {61, Word::Opacity, 251, 192, 128, 31, 0x101, 0x100, false},
    {88, Word::Opacity, 4, 63, 256, 61, 0x108, 0x108, false},
    {89, Word::Opacity, 251, 192, 0, 61, 0x108, 0, true},
};

// Picks the word that a row's levels are compared with. For colour fades the level is the alpha
// byte, which is why those rows stop at 255 where others reach 256.
int Read(const CSsBaseLayer& layer, Word word) {
    const GsBlitParam& p = layer.GetBlitParam();
    switch (word) {
        case Word::Opacity:
            return p.opacity;
        case Word::Progress:
            return p.progress;
        case Word::Radius:
            return p.radius;
        case Word::Colour:
            return int(p.colour >> 24);
    }
    // Matches no level in the table, so a word without a case fails the comparison.
    return -1;
}

// Adds to the scene a rule surface in slot 5 and a fill colour, so that rule and colour types can
// start. Tests that loop over types call SetUp and TearDown themselves to give each type a new
// scene. These calls come on top of the framework's own, so both methods must bear being run twice
// in a row.
class TransitionTest : public LayerScene {
protected:
    void SetUp() override {
        LayerScene::SetUp();
        CSsSurfaceManager* cache = CSsSurfaceManager::GetInstance();
        cache->Init();
        // Stands in for loading from disk: every name gets a 32-bit surface of the scene's size.
        // It must be set before the slot is loaded, since the load goes through it.
        cache->SetLoader([](CGsSurface* s, const char*, int) { return s->Create(kWidth, kHeight, 32); });
        ASSERT_EQ(CSsLayerManager::GetInstance()->LoadSlotSurface("RULE", 5, 0), 1);
        m_rule = CSsLayerManager::GetInstance()->GetSlotSurface(5);
        m_layer->SetRuleSlot(5);
        m_layer->SetFillColour(kFill);
    }
    void TearDown() override {
        CSsLayerManager::DeleteInstance();  // drops the slot and the cache
        LayerScene::TearDown();
    }
    // Borrowed from slot 5, which TearDown drops; each SetUp fetches it again.
    CGsSurface* m_rule = nullptr;
};

TEST_F(TransitionTest, EveryTypeWritesItsLevelAndEndsAsItsRowSays) {
    for (const TypeCase& c : kTypes) {
        SCOPED_TRACE(c.type);
        SetUp();
        ASSERT_EQ(m_layer->StartTransition(c.type, 1000, kUnscaled, 0, nullptr), 1);
        // The start itself already writes the flags, before any step.
        EXPECT_EQ(m_layer->GetBlitParam().flags, c.startFlags);
        EXPECT_EQ(m_layer->Track(kSsTrackTransition).Type(), c.type);
        EXPECT_EQ(m_layer->Track(kSsTrackTransition).Active(), 1);

        // Steps gives 0 while the track still runs, otherwise the number of the step at which it
        // ended.
        ASSERT_EQ(Steps(1), 0);
        EXPECT_EQ(Read(*m_layer, c.word), c.first);
        ASSERT_EQ(Steps(14), 0);
        EXPECT_EQ(Read(*m_layer, c.word), c.fifteenth);
        // Only the alpha byte may move; the fill's red, green and blue must come through
        // unchanged.
        if (c.word == Word::Colour) {
            EXPECT_EQ(m_layer->GetBlitParam().colour & 0xFFFFFF, kFill);
        }
        // Fifteen steps are already done, so a row of 61 must end on step 46 of this call.
        EXPECT_EQ(Steps(c.steps), c.steps - 15);
        EXPECT_EQ(Read(*m_layer, c.word), c.last);
        EXPECT_EQ(m_layer->GetBlitParam().flags, c.endFlags);
        EXPECT_EQ(m_layer->IsVisible(), c.hidden ? 0 : 1);
        EXPECT_EQ(m_layer->Track(kSsTrackTransition).Active(), 0);
        EXPECT_EQ(m_layer->Track(kSsTrackTransition).Type(), 0);
        TearDown();
    }
}

TEST_F(TransitionTest, ComposedPixelsOfTheOpacityFadesFollowTheBlendRule) {
    // Normal-blend fades over the background: the buffer after a step holds
    // the picture blended at the step's opacity; a faded-in layer ends as a
    // plain copy, a faded-out one hidden.
    for (const TypeCase& c : kTypes) {
        // Picks the rows that start in normal blend with constant opacity; the other operations
        // are worked out in ComposedTransition.
        if (c.startFlags != 0x101) continue;
        SCOPED_TRACE(c.type);
        SetUp();
        ASSERT_EQ(m_layer->StartTransition(c.type, 1000, kUnscaled, 0, nullptr), 1);
        // The counts add up: the second stop is step 15.
        for (int step : {1, 14}) {
            ASSERT_EQ(Steps(step), 0);
            Render();
            // The opacity is taken from the layer, so this test checks only how a level is drawn.
            // Whether the level is right is checked by the table test.
            const int opacity = m_layer->GetOpacity();
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_EQ(Buffer(x, y), Blend(kBackground, Source(x, y), opacity)) << x << "," << y;
        }
        ASSERT_GT(Steps(100), 0);
        Render();
        // Every end leaves blend mode 0: a plain copy, whatever the opacity.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(Buffer(x, y), c.hidden ? kBackground : Source(x, y)) << x << "," << y;
        TearDown();
    }
}

// --- what the other operations compose, worked out here per channel ------------

int Channel(uint32_t p, int shift) { return int((p >> shift) & 0xFF); }
// Product of two channels scaled back to 0..255 and rounded to the nearest: Mul(1, 127) is 0,
// Mul(1, 128) is 1 and Mul(255, 255) stays 255.
int Mul(int a, int b) { return (a * b + 127) / 255; }
// Maps opacity to a weight out of 256. Adding one makes 255 a full 256, so dividing by 256 loses
// nothing at full opacity; 0 stays 0 so that nothing shows through. Levels above 255 count as
// full.
int Weight(int opacity) { return opacity <= 0 ? 0 : opacity >= 255 ? 256 : opacity + 1; }

// One channel of blend mode `mode` of s onto d at weight w.
int BlendChannel(int mode, int d, int s, int w) {
    // Modes 2 and 3 add or subtract the weighted source and clamp: d 200 and s 100 give 250 at
    // weight 128 and 255, not 300, at weight 256. The other modes first work out their
    // full-strength result and then mix it with d by the weight.
    switch (mode) {
        case 2:
            return std::min(255, d + s * w / 256);
        case 3:
            return std::max(0, d - s * w / 256);
        case 4:
            return Lerp(d, Mul(s, d), w);
        case 5:
            // Multiplies the inverted channels and inverts the result, so a black source leaves d
            // as it is and a white one gives 255.
            return Lerp(d, 255 - Mul(255 - s, 255 - d), w);
        case 6:
            return Lerp(d, std::max(s, d), w);
        case 7:
            return Lerp(d, std::min(s, d), w);
        default:
            return Lerp(d, s, w);
    }
}

// The colour channels blended, the destination's alpha kept.
uint32_t BlendPixel(int mode, uint32_t d, uint32_t s, int w) {
    uint32_t out = d & 0xFF000000u;
    for (int shift : {16, 8, 0}) out |= uint32_t(BlendChannel(mode, Channel(d, shift), Channel(s, shift), w)) << shift;
    return out;
}

// An 8-bit rule picture whose values cover 0..255 over the scene.
uint8_t RuleValue(int x, int y) { return uint8_t((x * 37 + y * 71) & 0xFF); }

// Checks pixels against a second calculation. A fade is stepped on the real layer, the scene is
// rendered, and Expected works out each pixel from the blit parameters the layer holds at that
// moment. A wrong level therefore doesn't fail here, only wrong drawing does. The rule picture has
// values that differ from pixel to pixel, so a rule transition shows finished, half-done and
// untouched pixels side by side.
class ComposedTransition : public TransitionTest {
protected:
    void SetUp() override {
        TransitionTest::SetUp();
        // Replaces the loader only after the base has filled slot 5. Names other than RULE8 still
        // get a 32-bit surface.
        CSsSurfaceManager::GetInstance()->SetLoader([](CGsSurface* s, const char* name, int eightBit) {
            if (std::string(name) != "RULE8") return s->Create(kWidth, kHeight, 32);
            // Returning 0 makes the load fail, so a rule picture asked for without eight bits is
            // noticed in SetUp.
            if (!eightBit || !s->Create(kWidth, kHeight, 8)) return 0;
            // Rows are stepped by the pitch, which may be larger than the width.
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    s->GetBits()[size_t(y) * size_t(s->GetPitch()) + size_t(x)] = RuleValue(x, y);
            return 1;
        });
        ASSERT_EQ(CSsLayerManager::GetInstance()->LoadSlotSurface("RULE8", 6, kSsSurfaceEightBit), 1);
        // Slot 6 takes the place of slot 5, and Expected reads the same RuleValue that filled it.
        m_layer->SetRuleSlot(6);
    }

    // The pixel at (x, y) after the layer's blit parameters drew `source`
    // (or, without one, nothing but the colour) over the background.
    uint32_t Expected(const GsBlitParam& p, bool hasSource, int x, int y) {
        // The branches are tried in a fixed order: colour fill, rule, blur, mosaic, then plain
        // opacity. The first that matches decides the pixel, so their order is part of the
        // calculation.
        const uint32_t d = kBackground;
        const uint32_t f = uint32_t(p.flags);
        const int mode = int(f & 0xF);
        // Without a picture the source equals the background, so blending it changes nothing and
        // only a colour fill can show.
        auto src = [&](int sx, int sy) { return hasSource ? Source(sx, sy) : kBackground; };
        // Both bits of 0xC0 must be set; one alone is not a fill.
        if ((f & 0xC0) == 0xC0) {  // colour fill
            const int a = int(p.colour >> 24);
            if (a == 0) return d;
            // A full normal fill writes the colour whole, with its alpha byte. The blended path
            // below keeps the destination's alpha instead.
            if (a == 255 && mode == 1) return p.colour;
            return BlendPixel(mode & 8 ? 1 : mode, d, p.colour, a + 1);
        }
        if (f & 0x10000) {  // rule transition
            // Progress 0 to 256 brings the picture in, 256 to 512 takes it out again. The radius
            // word serves here as the width of the soft edge.
            const int progress = std::clamp(p.progress, 0, 512), vague = std::clamp(p.radius, 0, 511);
            // At 256 the rule no longer matters, but the opacity still does. It goes through
            // Constant, so opacity 0 leaves the background.
            if (progress == 256) return Constant(mode, p.opacity, d, src(x, y));  // the picture whole
            if (progress == 0 || progress == 512) return d;
            // Opacity counts only when 0x100 is set; otherwise the rule alone decides.
            const int o = f & 0x100 ? std::clamp(p.opacity, 0, 255) : 255;
            if (o == 0) return d;
            const bool in = progress <= 256;
            // Both halves use the same 0..256 threshold: progress 319 gives k = 63, the same edge
            // as progress 63 but with the alphas reversed.
            const int k = in ? progress : progress - 256;
            const int v = RuleValue(x, y);
            int a;
            // Rule values up to k - 2 are finished, the next band is a ramp and the rest is
            // untouched. Coming in with k = 63 and vague = 96, v = 61 gives 255, v = 110 gives 255
            // - 255 * 48 / 96 = 128, and v = 158 gives 0. With vague 0 the band is empty, so the
            // division by vague is never reached.
            if (v <= k - 2)
                a = in ? 255 : 0;
            else if (v < std::min(k - 1 + vague, 256))
                a = in ? 255 - 255 * (v - k + 1) / vague : 255 * (v - k + 1) / vague;
            else
                a = in ? 0 : 255;
            // The rule's alpha and the opacity are multiplied into one weight, and the blend is
            // always the normal one, whatever the mode bits say.
            return BlendPixel(1, d, src(x, y), Weight(Mul(o, a)));
        }
        if (f & 0x1000) {  // horizontal box blur
            const int r = p.radius;
            // A blur with radius 0 is no blur: the pixel is worked out again without the bit, so
            // the remaining flags decide. This is how the last level of a fade is drawn.
            if (r < 1) return Expected(Without(p, 0x1000), hasSource, x, y);
            const int opacity = std::clamp(p.opacity, 0, 255);
            // With a blend mode set, opacity 0 draws nothing; without one the opacity is ignored.
            if ((f & 7) && opacity == 0) return d;
            // The average uses a 16.16 reciprocal cut to a whole number, and its rounding must be
            // matched exactly. For r = 2 it is 65536 / 5 = 13107; five samples of 200 sum to 1000,
            // and (13107 * 1000 + 0x8000) >> 16 gives 200 again.
            const int m = 0x10000 / (2 * r + 1);
            uint32_t blurred = 0;
            // Alpha is averaged like the colours, unlike in BlendPixel, which leaves the source's
            // alpha out.
            for (int shift : {24, 16, 8, 0}) {
                int sum = 0;
                // Samples beyond the edge repeat the edge pixel: at x = 0 with r = 2 the columns
                // read are 0, 0, 0, 1 and 2.
                for (int i = x - r; i <= x + r; ++i) sum += Channel(src(std::clamp(i, 0, kWidth - 1), y), shift);
                blurred |= uint32_t((m * sum + 0x8000) >> 16) << shift;
            }
            // Only normal blend below full opacity mixes with the background. In all other cases
            // the blurred pixel replaces it, alpha included.
            if (opacity != 255 && (f & 1)) return BlendPixel(1, d, blurred, Weight(opacity));
            return blurred;
        }
        if (f & 0x2000) {  // mosaic
            const int size = p.radius;
            if (size < 1) return Expected(Without(p, 0x2000), hasSource, x, y);
            const int opacity = std::clamp(p.opacity, 0, 255);
            if ((f & 7) && opacity == 0) return d;
            // Each block shows its top left pixel, with blocks counted from the scene's corner: at
            // size 4, x = 6 reads column 4.
            const uint32_t sample = src(x / size * size, y / size * size);
            // Without blend bits the sample is copied as it is and the opacity plays no part.
            if ((f & 7) == 0) return sample;
            return BlendPixel(mode, d, sample, Weight(opacity));
        }
        if (mode != 0) return Constant(mode, p.opacity, d, src(x, y));
        return src(x, y);  // a plain copy
    }

    // Works on a copy, because p refers to the layer's own parameters. With the bit gone, the
    // second call to Expected can't take the same branch again.
    static GsBlitParam Without(const GsBlitParam& p, uint32_t bit) {
        GsBlitParam q = p;
        q.flags = int32_t(uint32_t(p.flags) & ~bit);
        return q;
    }

    // The constant-opacity blend (modes 0, 1 and 8-15 normal).
    static uint32_t Constant(int mode, int opacity, uint32_t d, uint32_t s) {
        // Fades run up to 256 while opacity ends at 255, so the level is capped first. At full
        // opacity normal blend returns the source with its alpha; the other modes still go through
        // BlendPixel and keep the destination's.
        opacity = std::min(opacity, 255);
        if (opacity <= 0) return d;
        if (opacity == 255 && mode == 1) return s;
        return BlendPixel(mode >= 8 ? 1 : mode, d, s, Weight(opacity));
    }

    // Renders first and then compares the whole buffer. A mismatch leaves only this helper, and
    // the message carries the parameters needed to work the pixel out by hand.
    void ExpectComposed(CSsBaseLayer* layer, bool hasSource) {
        Render();
        const GsBlitParam& p = layer->GetBlitParam();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(Buffer(x, y), Expected(p, hasSource, x, y))
                    << x << "," << y << " flags 0x" << std::hex << p.flags << std::dec << " opacity " << p.opacity
                    << " progress " << p.progress << " radius " << p.radius << " colour 0x" << std::hex << p.colour;
    }
};

// Add, screen, rule, blur, mosaic and colour fades: the buffer after a few
// steps holds what their operation composes at the step's level.
TEST_F(ComposedTransition, EachOperationsFadeComposesItsPixels) {
    const int types[] = {8,  9,  12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24,
                         25, 26, 27, 28, 29, 30, 31, 32, 33, 52, 53, 54, 55};
    for (int type : types) {
        SCOPED_TRACE(type);
        SetUp();
        ASSERT_EQ(m_layer->StartTransition(type, 1000, kUnscaled, 0, nullptr), 1);
        int done = 0;
        // These are totals from the start; done turns them into 1, 13 and 29 further steps. Even
        // step 30 is well before the end of each type, so the track must still run.
        for (int step : {1, 14, 30}) {
            SCOPED_TRACE(step);
            ASSERT_EQ(Steps(step - done), 0);
            done = step;
            ExpectComposed(m_layer.get(), true);
            // Half-way the operation shows: neither the background nor the
            // picture as it is.
            int changed = 0;
            // Counts pixels that match neither the background nor the picture. Without this check,
            // an operation that did nothing in both the drawing and Expected would go unnoticed.
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) changed += Buffer(x, y) != kBackground && Buffer(x, y) != Source(x, y);
            if (step == 14) {
                EXPECT_GT(changed, 0);
            }
        }
        TearDown();
    }
}

// A layer without a picture still draws: a colour fade washes what lies
// beneath it (the full-screen colour layers rely on it).
TEST_F(ComposedTransition, AColourFadeOnALayerWithoutAPictureWashesTheScreen) {
    for (int type : {24, 25, 26, 27, 28, 29, 30, 31, 32, 33}) {
        SCOPED_TRACE(type);
        SetUp();
        // The scene's own layer is hidden so that only the bare one draws.
        m_layer->SetVisible(0);
        CSsBaseLayer bare(nullptr, &m_root);
        const RECT whole{0, 0, kWidth, kHeight};
        // There is no picture to take a size from, so the rectangle is set by hand to cover the
        // scene.
        bare.SetRect(&whole);
        bare.SetVisible(1);
        bare.SetFillColour(kFill);
        ASSERT_EQ(bare.StartTransition(type, 1000, kUnscaled, 0, nullptr), 1);
        for (int step = 1; step <= 30; ++step) {
            SsFrameTick tick = Tick();
            // The bare layer is stepped directly, as Steps moves m_layer. Each step gets a new
            // tick.
            ASSERT_EQ(bare.StepTransition(&tick), 0);
            if (step == 1 || step == 14 || step == 30) {
                SCOPED_TRACE(step);
                ExpectComposed(&bare, false);
            }
        }
        // ExpectComposed would also pass if the fill had no visible effect; this makes sure that
        // by step 30 the colour shows.
        EXPECT_NE(Buffer(0, 0), kBackground);
        TearDown();
    }
}

TEST_F(TransitionTest, RuleTypesTakeTheRuleSlotsSurfaceAndNeedARuleSlot) {
    ASSERT_EQ(m_layer->StartTransition(12, 1000, kUnscaled, 0, nullptr), 1);
    // A reference, so the checks after the steps see the current values.
    const GsBlitParam& p = m_layer->GetBlitParam();
    EXPECT_EQ(p.secondSurface, m_rule);
    EXPECT_EQ(p.radius, 96);
    EXPECT_EQ(p.opacity, 0);
    Steps(100);
    // The vague width bounds the radius.
    EXPECT_EQ(p.radius, 96);

    // Slot -1 means no rule at all: a rule type is refused with 0, and the track and blit
    // parameters must stay byte for byte as they were. The copies are taken after the slot change,
    // so only the refused start lies between them and the comparison.
    m_layer->SetRuleSlot(-1);
    SsLayerTrack before = m_layer->Track(kSsTrackTransition);
    const GsBlitParam drawn = m_layer->GetBlitParam();
    EXPECT_EQ(m_layer->StartTransition(13, 1000, 0, 0, nullptr), 0);
    EXPECT_EQ(0, memcmp(&before, &m_layer->Track(kSsTrackTransition), sizeof before));
    EXPECT_EQ(0, memcmp(&drawn, &m_layer->GetBlitParam(), sizeof drawn));

    // A slot number below -1 runs the transition without a rule surface.
    m_layer->SetRuleSlot(-3);
    EXPECT_EQ(m_layer->StartTransition(13, 1000, 0x4000000, 0, nullptr), 1);
    EXPECT_EQ(m_layer->GetBlitParam().secondSurface, nullptr);
    Steps(200);
    EXPECT_EQ(m_layer->IsVisible(), 0);  // type 13 hides even with 0x4000000
}

TEST_F(TransitionTest, TypeOneAndTypesWithoutARowEndAtOnce) {
    m_layer->SetDrawFlags(0x20);
    m_layer->SetBlitFlags(0x105);
    // Type 1 starts nothing: it returns 0 and the blit flags fall back to the draw flags, so the
    // 0x105 set before is gone.
    EXPECT_EQ(m_layer->StartTransition(1, 1000, 0, 0, nullptr), 0);
    EXPECT_EQ(m_layer->GetBlitParam().flags, 0x20);
    EXPECT_EQ(m_layer->Track(kSsTrackTransition).Active(), 0);

    // None of these numbers has a row in the table. They start with 1 all the same, but the first
    // step ends them and the layer stays visible.
    for (int type : {22, 45, 70, 90, 0, -4}) {
        SCOPED_TRACE(type);
        m_layer->ResetEffects();
        m_layer->SetDrawFlags(0x20);
        m_layer->SetBlitFlags(0x101);
        EXPECT_EQ(m_layer->StartTransition(type, 1000, 0, 0, nullptr), 1);
        // Draw flags and blit flags are joined while the track runs: 0x20 | 0x101. At the end only
        // the draw flags are left.
        EXPECT_EQ(m_layer->GetBlitParam().flags, 0x121);
        EXPECT_EQ(Steps(1), 1);
        EXPECT_EQ(m_layer->GetBlitParam().flags, 0x20);
        EXPECT_EQ(m_layer->IsVisible(), 1);
    }
}

TEST_F(TransitionTest, LevelsAAndBAndTheKeepShownFlag) {
    struct Case {
        int type;
        uint32_t flags;
        int levelA, levelB;
        int startOpacity, endOpacity;
        int32_t endFlags;
        bool visible;
    };
    // 0x1000000 puts A in place of the 256 level and 0x2000000 puts B in place of the 0 level:
    // type 52 with both runs from 50 to 200. Types 6, 10 and 52 then keep 0x100 at the end, which
    // they drop in the table above. 0x4000000 keeps a fade-out shown. 0x20 in each result comes
    // from the draw flags.
    const Case cases[] = {
        {6, 0x1000000, 128, 0, 0, 128, 0x120, true},
        {6, 0, 128, 0, 0, 256, 0x20, true},
        {3, 0x2000000, 0, 64, 64, 256, 0x20, false},
        {7, 0x4000000, 0, 0, 256, 0, 0x20, true},
        {7, 0, 0, 0, 256, 0, 0x20, false},
        {52, 0x3000000, 200, 50, 50, 200, 0x125, true},
        {10, 0x2000000, 256, 77, 77, 256, 0x120, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        m_layer->ResetEffects();
        m_layer->SetVisible(1);
        m_layer->SetDrawFlags(0x20);
        // The levels are written after the reset, which would clear them, and before the start,
        // which reads them.
        m_layer->Track(kSsTrackTransition).At(52) = c.levelA;
        m_layer->Track(kSsTrackTransition).At(56) = c.levelB;
        // Switched on by hand, only to see whether hiding at the end stops it.
        m_layer->Track(kSsTrackMove).Active() = 1;
        ASSERT_EQ(m_layer->StartTransition(c.type, 1000, c.flags | kUnscaled, 0, nullptr), 1);
        // The start level is applied at once, before the first step.
        EXPECT_EQ(m_layer->GetOpacity(), c.startOpacity);
        EXPECT_GT(Steps(200), 0);
        EXPECT_EQ(m_layer->GetOpacity(), c.endOpacity);
        EXPECT_EQ(m_layer->GetBlitParam().flags, c.endFlags);
        EXPECT_EQ(m_layer->IsVisible(), c.visible ? 1 : 0);
        // Hiding at the end stops every track of the layer.
        EXPECT_EQ(m_layer->Track(kSsTrackMove).Active(), c.visible ? 1 : 0);
    }
    // A reset clears both levels: A(256) is then 0.
    m_layer->ResetEffects();
    m_layer->SetVisible(1);
    // The 1 as fourth argument runs the transition to its end within the call, so no steps are
    // needed.
    ASSERT_EQ(m_layer->StartTransition(6, 1000, 0x1000000, 1, nullptr), 1);
    EXPECT_EQ(m_layer->GetOpacity(), 0);
}

TEST_F(TransitionTest, EffectSpeedScalesTheDuration) {
    struct Case {
        int speed;
        uint32_t flags;
        int steps;
    };
    // 61 steps at 1000 ms; the speed index is clamped to 0..4.
    const Case cases[] = {{0, 0, 121},        {1, 0, 91},         {2, 0, 61}, {3, 0, 46},  {4, 0, 31},
                          {0, kUnscaled, 61}, {4, kUnscaled, 61}, {9, 0, 31}, {-3, 0, 121}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        CSsConfigManager::GetInstance()->GetSettings().EffectSpeed = c.speed;
        ASSERT_EQ(m_layer->StartTransition(6, 1000, c.flags, 0, nullptr), 1);
        EXPECT_EQ(Steps(500), c.steps);
    }
}

TEST_F(TransitionTest, RepeatsBouncesAndTheFinishingTick) {
    // A bounce between 0 and 256 never ends by itself.
    ASSERT_EQ(m_layer->StartTransition(6, 1000, kUnscaled | 0x10, 0, nullptr), 1);
    std::set<int> ends;
    // Five passes or so at about 60 steps each, enough to see both ends.
    for (int i = 0; i < 300; ++i) {
        SsFrameTick tick = Tick();
        ASSERT_EQ(m_layer->StepTransition(&tick), 0);
        if (m_layer->GetOpacity() == 0 || m_layer->GetOpacity() == 256) ends.insert(m_layer->GetOpacity());
    }
    EXPECT_EQ(ends, (std::set<int>{0, 256}));
    // A run-to-end call leaves it running; the finishing tick ends it at
    // whichever end it reaches next.
    m_layer->FinishAllTracks();
    EXPECT_EQ(m_layer->Track(kSsTrackTransition).Active(), 1);
    // This tick carries a bounce to its next end, which a run-to-end call doesn't do. The counter
    // keeps the loop from hanging if the track never ends.
    SsFrameTick finishing = CSsBaseLayer::FinishingTick();
    int n = 0;
    while (!m_layer->StepTransition(&finishing)) ASSERT_LT(++n, 100);
    EXPECT_TRUE(m_layer->GetOpacity() == 0 || m_layer->GetOpacity() == 256);

    // 0x30 starts over from the start level; 0x40 allows one repeat only.
    m_layer->SetVisible(1);
    ASSERT_EQ(m_layer->StartTransition(6, 1000, kUnscaled | 0x30 | 0x40, 0, nullptr), 1);
    // The first 61 steps only finish the first pass; the 0 shows that the track went on instead of
    // ending. The second pass then ends on its own step 61.
    EXPECT_EQ(Steps(61), 0);
    EXPECT_EQ(m_layer->Track(kSsTrackTransition).At(32), 0);  // back at the start
    EXPECT_EQ(Steps(61), 61);
    EXPECT_EQ(m_layer->GetOpacity(), 256);

    // A bounce with one repeat comes back down and ends at the start level.
    ASSERT_EQ(m_layer->StartTransition(6, 1000, kUnscaled | 0x10 | 0x40, 0, nullptr), 1);
    EXPECT_EQ(Steps(61), 0);
    EXPECT_EQ(Steps(61), 61);
    EXPECT_EQ(m_layer->GetOpacity(), 0);

    // 0x200: a repeat starting at level 0 pauses 0..499 ms first.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(m_layer->StartTransition(6, 1000, kUnscaled | 0x230, 0, nullptr), 1);
        ASSERT_EQ(Steps(61), 0);
        const int delay = m_layer->Track(kSsTrackTransition).Delay();
        EXPECT_GE(delay, 0);
        EXPECT_LE(delay, 29);
        // The pause holds the level.
        const int32_t level = m_layer->Track(kSsTrackTransition).At(32);
        // A pause of 0 is allowed and leaves nothing to check.
        if (delay > 0) {
            Steps(delay);
            EXPECT_EQ(m_layer->Track(kSsTrackTransition).At(32), level);
        }
    }
}

TEST_F(TransitionTest, FlickerAndTimerRunForEver) {
    m_layer->Track(kSsTrackTransition).At(52) = 64;   // range
    m_layer->Track(kSsTrackTransition).At(56) = 128;  // lowest level
    m_layer->SetBlitFlags(0x101);
    // The run argument is 1, yet the track stays active, since a flicker has no end to run to. 500
    // ms is 30 frames, the longest possible cycle.
    ASSERT_EQ(m_layer->StartTransition(56, 500, 0, 1, nullptr), 1);
    EXPECT_EQ(m_layer->Track(kSsTrackTransition).Active(), 1);
    EXPECT_EQ(m_layer->GetBlitParam().flags, 0x101);  // unchanged
    // Each cycle lasts 1..30 frames and starts with a new opacity in
    // 128..191 (the lowest level plus a random part below the range).
    int cycleStart = 0, cycles = 0;
    std::set<int> opacities;
    for (int frame = 1; frame <= 600; ++frame) {
        ASSERT_EQ(Steps(1), 0);
        // A 0 in this word marks the first frame of a cycle; the frames between are skipped.
        if (m_layer->Track(kSsTrackTransition).At(32) != 0) continue;
        const int opacity = m_layer->GetOpacity();
        ASSERT_GE(opacity, 128);
        ASSERT_LE(opacity, 191);
        opacities.insert(opacity);
        // The first cycle has no earlier start to measure from.
        if (cycles++ > 0) {
            EXPECT_GE(frame - cycleStart, 1);
            EXPECT_LE(frame - cycleStart, 30);
        }
        cycleStart = frame;
    }
    // Even if every cycle took the full 30 frames, 600 frames would hold about 20, so random
    // lengths must give more.
    EXPECT_GT(cycles, 20);
    EXPECT_GT(opacities.size(), 10u);
    m_layer->FinishAllTracks();
    EXPECT_EQ(m_layer->Track(kSsTrackTransition).Active(), 1);

    // A stopped flicker leaves no endless bit behind: the next fade ends.
    m_layer->StopTrack(kSsTrackTransition);
    // Run to the end in the call: it stops at 256, which an endless bit left over from the flicker
    // would prevent.
    ASSERT_EQ(m_layer->StartTransition(6, 1000, 0, 1, nullptr), 1);
    EXPECT_EQ(m_layer->Track(kSsTrackTransition).Active(), 0);
    EXPECT_EQ(m_layer->GetOpacity(), 256);

    // The timer changes nothing.
    m_layer->ResetEffects();
    m_layer->SetBlitFlags(0x101);
    m_layer->SetOpacity(99);
    ASSERT_EQ(m_layer->StartTransition(57, 100, 0, 0, nullptr), 1);
    // 100 ms is only 6 frames, but 300 steps later the timer still hasn't ended.
    EXPECT_EQ(Steps(300), 0);
    EXPECT_EQ(m_layer->GetOpacity(), 99);
    EXPECT_EQ(m_layer->GetBlitParam().flags, 0x101);
}

TEST_F(TransitionTest, FlickerIntervalOfZeroFromABlockCountsAsOne) {
    // The block is built by hand, because a loaded one can hold values that a start wouldn't
    // write. Cycle and step are both 1, so a new cycle is due right away. With a range of 0 there
    // is no random part, and the opacity must be exactly the lowest level, 40.
    SsLayerTrack block;
    block.Active() = 1;
    block.Type() = 56;
    block.Flags() = int32_t(0x80000000u);
    block.At(48) = 1;  // cycle
    block.At(60) = 1;  // step
    block.At(52) = 0;  // range 0
    block.At(56) = 40;
    block.At(68) = 0;  // interval 0
    ASSERT_EQ(m_layer->LoadTransitionTrack(&block, 0, 0), 1);
    EXPECT_EQ(Steps(10), 0);
    EXPECT_EQ(m_layer->GetOpacity(), 40);
    // The new cycle length comes from the interval of 0 and must still be 1 after ten steps.
    EXPECT_EQ(m_layer->Track(kSsTrackTransition).At(48), 1);
}

TEST_F(TransitionTest, CrossFadeShowsTheLinkedLayerAtItsEnd) {
    auto second = Picture(kWidth, kHeight, 11);
    CSsBaseLayer linked(m_picture.get(), &m_root);
    // Two state bits, to show that the end takes away only the pending show and leaves the mark
    // alone.
    linked.SetStateFlags(kSsLayerPendingShow | kSsLayerMarked);
    m_layer->SetLinkLayer(&linked);
    ASSERT_EQ(m_layer->StartTransition(38, 1000, kUnscaled | 0x30000000, 0, second.get()), 1);
    // The second picture is already in the blit parameters at the start, while the linked layer
    // stays hidden until the end.
    EXPECT_EQ(m_layer->GetBlitParam().image, second.get());
    EXPECT_EQ(m_layer->GetBlitParam().flags, 0x4000000);
    EXPECT_EQ(Steps(30), 0);
    EXPECT_EQ(linked.IsVisible(), 0);
    EXPECT_GT(Steps(100), 0);
    EXPECT_EQ(m_layer->IsVisible(), 0);
    EXPECT_EQ(linked.IsVisible(), 1);
    EXPECT_EQ(linked.GetStateFlags(), kSsLayerMarked);
    EXPECT_EQ(m_layer->GetLinkLayer(), nullptr);

    // With 0x4000000 the cross-faded layer stays shown; without the link bit
    // the link stays.
    m_layer->SetVisible(1);
    linked.SetVisible(0);
    m_layer->SetLinkLayer(&linked);
    // 0x20000000, the link bit, is missing here, so the end neither shows the linked layer nor
    // lets go of it.
    ASSERT_EQ(m_layer->StartTransition(38, 1000, kUnscaled | 0x14000000, 1, second.get()), 1);
    EXPECT_EQ(m_layer->IsVisible(), 1);
    EXPECT_EQ(linked.IsVisible(), 0);
    EXPECT_EQ(m_layer->GetLinkLayer(), &linked);
    // The linked layer is local to this test and goes away before the fixture does, so the pointer
    // to it must be cleared first.
    m_layer->SetLinkLayer(nullptr);
}

TEST_F(TransitionTest, TypeTwentyThreeGrowsTheLayerFourTimes) {
    const RECT rect{0, 0, 4, 2};
    m_layer->SetRect(&rect);
    m_layer->SetPosition(10, 10);
    ASSERT_EQ(m_layer->StartTransition(23, 1000, 0, 0, nullptr), 1);
    EXPECT_EQ(m_layer->GetBlitParam().colour, 0xFFFFFFFFu);
    // The size grows over the transition's frames.
    EXPECT_EQ(m_layer->Track(kSsTrackResize).Active(), 1);
    int frames = 0;
    // Only the resize track is stepped, as the growth runs on its own track beside the opacity.
    // The limit of 100 stops the loop if the track never ends; 1000 ms should take about 60
    // frames.
    for (SsFrameTick tick = Tick(); frames < 100 && m_layer->Track(kSsTrackResize).Active(); ++frames)
        m_layer->StepResize(&tick);
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 61);
    const RECT& grown = m_layer->GetRect();
    EXPECT_EQ(grown.right - grown.left, 16);
    EXPECT_EQ(grown.bottom - grown.top, 8);
    // The centre stays in place.
    EXPECT_EQ(m_layer->GetX(), 10 + 2 - 8);
    EXPECT_EQ(m_layer->GetY(), 10 + 1 - 4);
}

TEST_F(TransitionTest, SavedBlocksComeBackWordForWord) {
    ASSERT_EQ(m_layer->StartTransition(9, 700, 0x10, 0, nullptr), 1);
    // Saved in the middle of a pass, so the block must carry a level under way and not just a
    // start.
    Steps(7);
    SsLayerTrack saved;
    ASSERT_EQ(m_layer->SaveTransitionTrack(&saved), 1);
    CSsBaseLayer other(m_picture.get(), &m_root);
    other.SetVisible(1);
    // The blit parameters are handed over separately from the track block, so that both layers go
    // on from the same flags and opacity.
    other.SetBlitParam(&m_layer->GetBlitParam(), 0);
    ASSERT_EQ(other.LoadTransitionTrack(&saved, 0, 0), 1);
    for (int i = 0; i < 50; ++i) {
        // Each layer has its own tick, so neither can affect the other through it. The results are
        // compared at every step, and a difference shows at the first frame where it arises.
        SsFrameTick a = Tick(), b = Tick();
        ASSERT_EQ(m_layer->StepTransition(&a), other.StepTransition(&b));
        ASSERT_EQ(m_layer->GetOpacity(), other.GetOpacity());
    }
    // A loaded block with run 1 that does not repeat ends at once.
    saved.StartFlags() = 0;
    ASSERT_EQ(other.LoadTransitionTrack(&saved, 0, 1), 1);
    EXPECT_EQ(other.Track(kSsTrackTransition).Active(), 0);
    EXPECT_EQ(other.IsVisible(), 0);
}

}  // namespace

// Scripts that change the scene through captured screens: a background
// faded and one revealed by a rule picture, with the capture slots, the
// capture layers shown meanwhile, the composed screen at the start, middle
// and end computed here, and the new scene's own layers shown afterwards;
// the capture that keeps the old-scene layer; blits between surface slots;
// text drawn into a slot; and the edge scroll's zones.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "window/app_frame.h"
#include "window/input.h"
#include "graphics/surface.h"
#include "gsfake/fake.h"
#include "layer_game.h"
#include "message/glyph_font.h"
#include "message/glyph_font_fixture.h"
#include "win32/window.h"

namespace {

using layergame::Blend;
using layergame::FadeLevel;

// Two background pages on slots 0 and 1; the new-scene layer's rule in slot 2.
const std::string kPages = R"(
    layerprop 0, 4, 0
    layerprop 1, 4, 1
    layerprop 1023, 5, 2
)";

// The first background shown at once on page 0.
const std::string kFirstBackground = R"(
    layerimage 0, "BG1", 0
    layerprop 0, 1, 1
)";

struct SceneGame : layergame::Game {
    SceneGame() {
        Pattern("BG1", 1280, 720, 1);
        Pattern("BG2", 1280, 720, 2);
    }
    uint32_t Slot(int slot, int x, int y) { return layers->GetSlotSurface(slot)->GetPixel(x, y, 1); }
    // Loads a picture of the game as the fixture does (for loaders that add
    // 8-bit rule pictures of their own).
    int LoadPicture(CGsSurface* s, const char* name) {
        auto it = pictures.find(name);
        if (it == pictures.end() || !s->Create(it->second.width, it->second.height, 32)) return 0;
        for (int y = 0; y < it->second.height; ++y)
            for (int x = 0; x < it->second.width; ++x) s->SetPixel(x, y, it->second.Pixel(x, y));
        if (it->second.hasAnchor) s->SetAnchor1(3, &it->second.anchor);
        return 1;
    }
    uint32_t Old(int x, int y) { return At("BG1", 0, 0, x, y); }
    uint32_t New(int x, int y) { return At("BG2", 0, 0, x, y); }
};

constexpr POINT kProbes[] = {{0, 0}, {639, 359}, {1279, 719}, {100, 600}};

TEST(Scenes, ABackgroundFadesToTheNextThroughTheCapturedScreens) {
    SceneGame g;
    g.Script(kPages + kFirstBackground + R"(
        bgtransition "BG2", 0, 6, 500, 0
        eval var[2] = 1
        waitnoskip 100000000
    )");
    // 500 ms: steps of 8.53 levels; 31 frames reach 256.
    g.Frame();
    for (const POINT& p : kProbes) {
        EXPECT_EQ(g.Slot(48, p.x, p.y), g.Old(p.x, p.y));
        EXPECT_EQ(g.Slot(49, p.x, p.y), g.New(p.x, p.y));
    }
    EXPECT_TRUE(g.Layer(1022)->IsVisible());
    EXPECT_TRUE(g.Layer(1023)->IsVisible());
    EXPECT_FALSE(g.Layer(0)->IsVisible());
    EXPECT_FALSE(g.Layer(1)->IsVisible());
    EXPECT_EQ(g.Layer(1)->GetStateFlags(), uint32_t(kSsLayerPendingShow));

    for (int frame : {1, 15, 30}) {
        g.Frames(frame - g.frame);
        for (const POINT& p : kProbes)
            EXPECT_EQ(g.Screen(p.x, p.y), Blend(g.Old(p.x, p.y), g.New(p.x, p.y), FadeLevel(frame, 500)))
                << "frame " << frame << " at " << p.x << "," << p.y;
        EXPECT_EQ(g.Var(2), 0);
    }

    g.Frame();  // the last step ends the change: the new page itself is shown
    EXPECT_FALSE(g.Layer(1022)->IsVisible());
    EXPECT_FALSE(g.Layer(1023)->IsVisible());
    EXPECT_TRUE(g.Layer(1)->IsVisible());
    EXPECT_EQ(g.Layer(1)->GetStateFlags(), 0u);
    EXPECT_FALSE(g.Layer(0)->IsVisible());
    g.layers->GetSlotSurface(49)->FillRect(nullptr, 0xFF00FF00u);  // not what the screen shows
    for (const POINT& p : kProbes) EXPECT_EQ(g.Screen(p.x, p.y), g.New(p.x, p.y));
    g.Frames(2);  // the poll sees the end, then the script goes on
    EXPECT_EQ(g.Var(2), 1);
}

TEST(Scenes, ARulePictureRevealsTheNewBackgroundInTheOrderOfItsValues) {
    SceneGame g;
    // The rule: 0 on the left half, 255 on the right, 8 bits deep.
    CSsSurfaceManager::GetInstance()->SetLoader([&g](CGsSurface* s, const char* name, int eightBit) {
        if (std::string(name) == "RULE") {
            if (!eightBit || !s->Create(1280, 720, 8)) return 0;
            for (int y = 0; y < 720; ++y) std::memset(s->GetBits() + size_t(y) * s->GetPitch() + 640, 255, 640);
            return 1;
        }
        return g.LoadPicture(s, name);
    });
    g.Script(kPages + kFirstBackground + R"(
        bgrule "BG2", "RULE", 0, 12, 500, 0
        eval var[2] = 1
        waitnoskip 100000000
    )");
    g.Frames(15);
    EXPECT_TRUE(g.m.host.Reports().empty());
    EXPECT_EQ(g.Layer(1023)->GetRuleVague(), 0);
    for (int y : {0, 400, 719}) {
        for (int x : {0, 639}) EXPECT_EQ(g.Screen(x, y), g.New(x, y)) << x << "," << y;
        for (int x : {640, 1279}) EXPECT_EQ(g.Screen(x, y), g.Old(x, y)) << x << "," << y;
    }
    g.Frames(16);
    EXPECT_FALSE(g.Layer(1023)->IsVisible());
    EXPECT_TRUE(g.Layer(1)->IsVisible());
    for (const POINT& p : kProbes) EXPECT_EQ(g.Screen(p.x, p.y), g.New(p.x, p.y));
    g.Frames(2);
    EXPECT_EQ(g.Var(2), 1);
}

// The demo game's two scene changes, with its start-up's bindings: the
// first background through the rule picture, then the next background with
// the character marked for it through a cross-fade of the whole screen.
TEST(Scenes, TheDemosRuleWipeAndSceneChangeEndOnTheirOwnLayers) {
    SceneGame g;
    g.Pattern("BG001", 1280, 720, 11);
    g.Pattern("BG002", 1280, 720, 12);
    g.Pattern("CH002", 360, 600, 13, {460, 120});
    CSsSurfaceManager::GetInstance()->SetLoader([&g](CGsSurface* s, const char* name, int eightBit) {
        if (std::string(name) == "RULE001") {  // a left-to-right ramp
            if (!eightBit || !s->Create(1280, 720, 8)) return 0;
            for (int y = 0; y < 720; ++y)
                for (int x = 0; x < 1280; ++x) s->GetBits()[size_t(y) * s->GetPitch() + x] = uint8_t(x * 255 / 1279);
            return 1;
        }
        return g.LoadPicture(s, name);
    });
    g.Script(R"(
        layerprop 0, 4, 0
        layerprop 1, 4, 1
        layerprop 3, 4, 3
        layerprop 4, 4, 4
        layerprop 1023, 5, 2
        bgrule "BG001", "RULE001", 0, 12, 1500, 64
        eval var[1] = 1
        bgprepare "BG002"
        charshow 0, "CH002", 0, 0, 0, 0
        scenetransition 0, 6, 1200, 0
        trackwait 1023, 0
        eval var[2] = 1
        waitnoskip 100000000
    )");
    // The old screen is the cleared black one, whose alpha the blends keep.
    auto rgb = [](uint32_t pixel) { return pixel & 0xFFFFFFu; };
    int frames = 0, ended = 0;
    while (!g.Var(1) && frames < 200) {
        g.Frame();
        ++frames;
        if (frames == 40) {  // the wipe runs left to right
            EXPECT_EQ(rgb(g.Screen(0, 300)), rgb(g.At("BG001", 0, 0, 0, 300)));
            EXPECT_EQ(rgb(g.Screen(1279, 300)), 0u);
        }
        if (!ended && !g.Layer(1023)->IsVisible()) {  // the wipe's end shows the page itself
            ended = frames;
            EXPECT_TRUE(g.Layer(0)->IsVisible());
            EXPECT_EQ(g.Layer(0)->GetStateFlags(), 0u);
            EXPECT_EQ(rgb(g.Screen(1279, 300)), rgb(g.At("BG001", 0, 0, 1279, 300)));
        }
    }
    EXPECT_GE(ended, 90);  // 1500 ms

    // The next change started in the frame the script went on.

    frames = 0;
    while (!g.Var(2) && frames < 200) {
        g.Frame();
        ++frames;
        if (frames == 35) {  // half way (36 steps): the old scene under the new one
            EXPECT_TRUE(g.Layer(1022)->IsVisible());
            EXPECT_TRUE(g.Layer(1023)->IsVisible());
            EXPECT_FALSE(g.Layer(1)->IsVisible());
            EXPECT_EQ(rgb(g.Screen(10, 10)),
                      rgb(Blend(g.At("BG001", 0, 0, 10, 10), g.At("BG002", 0, 0, 10, 10), FadeLevel(36, 1200))));
        }
    }
    EXPECT_GE(frames, 71);  // 1200 ms
    EXPECT_FALSE(g.Layer(1022)->IsVisible());
    EXPECT_FALSE(g.Layer(1023)->IsVisible());
    EXPECT_FALSE(g.Layer(0)->IsVisible());
    EXPECT_TRUE(g.Layer(1)->IsVisible());
    EXPECT_TRUE(g.Layer(3)->IsVisible() || g.Layer(4)->IsVisible());
    EXPECT_EQ(g.Screen(10, 10), g.At("BG002", 0, 0, 10, 10));
    EXPECT_EQ(g.Screen(470, 130), g.At("CH002", 460, 120, 470, 130));  // placed at its anchor
}

TEST(Scenes, WhileSkippingOrWithEffectsOffTheChangeEndsInItsCommand) {
    for (bool skipping : {true, false}) {
        SCOPED_TRACE(skipping ? "skipping" : "effects off");
        SceneGame g;
        if (skipping)
            g.m.host.skipBits = kSsSkipMode;
        else
            CSsConfigManager::GetInstance()->GetSettings().ScreenEffect = 0;
        g.Script(kPages + kFirstBackground + R"(
            bgprepare "BG2"
            scenetransition 0, 6, 500, 0
            eval var[2] = 1
            waitnoskip 100000000
        )");
        g.Frame();
        EXPECT_EQ(g.Var(2), 1);
        EXPECT_FALSE(g.Layer(1023)->IsVisible());
        EXPECT_FALSE(g.Layer(1022)->IsVisible());
        EXPECT_TRUE(g.Layer(1)->IsVisible());
        EXPECT_EQ(g.Screen(5, 5), g.New(5, 5));
    }
}

TEST(Scenes, WithoutTheOldScreenTheOldSceneLayerKeepsItsPictureAndVisibility) {
    struct Case {
        int flags;
        int slot, layer;
        bool capturedBefore;  // the old-scene layer is shown before the change
    };
    const Case cases[] = {
        {0x8, 48, 1022, false},
        {0x10000008, 50, 1454, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        SceneGame g;
        g.layers->GetSlotSurface(c.slot)->FillRect(nullptr, 0xFF123456u);
        g.Layer(c.layer)->SetVisible(c.capturedBefore);
        g.Script(kPages + kFirstBackground + "scenetransition " + std::to_string(c.flags) +
                 ", 6, 500, 0\n waitnoskip 100000000\n");
        g.Frame();
        EXPECT_EQ(g.Slot(c.slot, 5, 5), 0xFF123456u);
        EXPECT_EQ(g.Layer(c.layer)->IsVisible(), c.capturedBefore ? 1 : 0);
        EXPECT_TRUE(g.Layer(c.layer + 1)->IsVisible());
    }
}

// --- surface slots ------------------------------------------------------------------------

// Opcode 381 on a fresh layer (no surface slot bound): the full-screen
// layer washes the scene in its colour at the fade's level, and ends in the
// colour itself.
TEST(Scenes, AColourLayerWithoutAPictureFadesTheScreenToItsColour) {
    SceneGame g;
    g.Script(kPages + kFirstBackground + R"(
        colourlayer 7, 0x336699, -100, 25, 500, 0
        eval var[2] = 1
        waitnoskip 100000000
    )");
    const uint32_t fill = 0x336699;
    for (int frames : {3, 15}) {
        g.Frames(frames - g.frame);
        const int level = int(g.Layer(7)->GetBlitParam().colour >> 24);
        ASSERT_GT(level, 0);
        ASSERT_LT(level, 255);
        for (const POINT& p : kProbes) {
            const uint32_t old = g.Old(p.x, p.y);
            uint32_t want = old & 0xFF000000u;
            for (int shift : {16, 8, 0})
                want |= uint32_t(layertest::Lerp(int((old >> shift) & 0xFF), int((fill >> shift) & 0xFF), level + 1))
                        << shift;
            EXPECT_EQ(g.Screen(p.x, p.y), want) << "frame " << frames << " at " << p.x << "," << p.y;
        }
    }
    g.Frames(40);
    EXPECT_EQ(g.Var(2), 1);
    for (const POINT& p : kProbes) EXPECT_EQ(g.Screen(p.x, p.y), (g.Old(p.x, p.y) & 0xFF000000u) | fill);
}

TEST(Scenes, SlotBlitsCopyTheRectangleOrTheWholeSourceFromItsOrigin) {
    SceneGame g;
    g.Pattern("PIC", 40, 30, 9);
    g.Script(R"(
        slotcreate 60, 64, 64
        slotload 61, "PIC", 0
        slotblit 60, 10, 20, -1, -1, 61, 5, 6, 0
        slotblit 85, 0, 0, -1, -1, 61, 0, 0, 0
        slotblit 60, 0, 0, -1, -1, -1, 0, 0, 0
        waitnoskip 100000000
    )");
    g.Frame();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 10 && x < 10 + 35 && y >= 20 && y < 20 + 24;
            ASSERT_EQ(g.Slot(60, x, y), inside ? g.At("PIC", 5, 14, x, y) : 0u) << x << "," << y;
        }
}

// The text tests measure with the pinned font.
struct PinnedFont {
    PinnedFont() { gsfake::fonts::UsePrivateConfig({gsfake::fonts::PinnedGothicFile()}); }
    ~PinnedFont() {
        CGsPixelEnv::DeleteInstance();
        gsfake::fonts::UsePrivateConfig({});
    }
};

TEST(Scenes, TextIsDrawnCharacterByCharacterInTheSlotsFont) {
    PinnedFont font;
    SceneGame g;
    // "Aあb": the middle character is a double-byte one.
    g.Script(R"(
        slotcreate 60, 200, 60
        slottext 60, 7, 9, 24, 0xFFFF2040, "A\x82\xA0b"
        waitnoskip 100000000
    )");
    g.Frame();

    CGsSurface expected(1);
    ASSERT_EQ(expected.Create(200, 60, 32), 1);
    expected.SetFontSize(24);
    expected.SetTextColor(0xFFFF2040u);
    expected.SetTextAntialias(1);
    int x = 7;
    for (const char* one : {"A", "\x82\xA0", "b"}) {
        SIZE size{0, 0};
        ASSERT_EQ(expected.DrawTextDefault(x, 9, one, &size), 1);
        EXPECT_GT(size.cx, 0);
        x += size.cx;
    }
    int inked = 0;
    for (int py = 0; py < 60; ++py)
        for (int px = 0; px < 200; ++px) {
            ASSERT_EQ(g.Slot(60, px, py), expected.GetPixel(px, py, 1)) << px << "," << py;
            inked += g.Slot(60, px, py) != 0;
        }
    EXPECT_GT(inked, 50);

    // A lead byte before the terminator ends the text.
    CGsSurface* slot = g.layers->GetSlotSurface(61);
    ASSERT_EQ(slot->Create(100, 40, 32), 1);
    ASSERT_EQ(g.m.host.DrawSlotText(61, "A\x82", 0, 0, 24, -1), 1);
    CGsSurface alone(1);
    ASSERT_EQ(alone.Create(100, 40, 32), 1);
    alone.SetFontSize(24);
    alone.SetTextColor(0xFFFFFFFFu);
    alone.SetTextAntialias(1);
    ASSERT_EQ(alone.DrawTextDefault(0, 0, "A", nullptr), 1);
    for (int py = 0; py < 40; ++py)
        for (int px = 0; px < 100; ++px)
            ASSERT_EQ(slot->GetPixel(px, py, 1), alone.GetPixel(px, py, 1)) << px << "," << py;
    EXPECT_EQ(g.m.host.DrawSlotText(85, "A", 0, 0, 24, 0), 0);
    EXPECT_EQ(g.m.host.DrawSlotText(-1, "A", 0, 0, 24, 0), 0);
}

// Glyph text: a shadow under each glyph, lines at line feeds and after the
// character that passes the bytes of a line, a limit of lines.
class GlyphText : public ::testing::Test {
protected:
    void SetUp() override {
        GsBuildTables();
        CGsPixelEnv::GetInstance()->useMmx = 0;
        const std::vector<uint8_t> file = gstest::BuildFont(128, 10, {{'A', gstest::Solid(4, 10)}});
        ASSERT_EQ(font.LoadFromBytes(file.data(), file.size()), 1);
        ASSERT_EQ(target.Create(200, 80, 32), 1);
        target.FillRect(nullptr, 0xFFFFFFFFu);
    }
    bool Black(int x, int y) { return target.GetPixel(x, y, 1) == 0xFF000000u; }
    bool White(int x, int y) { return target.GetPixel(x, y, 1) == 0xFFFFFFFFu; }
    int Draw(const char* text, int bytesPerLine, int maxLines, int gap = 5) {
        return host.DrawGlyphText(text, 2, 3, &font, &target, bytesPerLine, maxLines, gap);
    }

    CSsScript host;
    CGsGlyphFont font;
    CGsSurface target{1};
};

TEST_F(GlyphText, LinesBreakAtLineFeedsAndAfterTheByteThatPassesTheLine) {
    EXPECT_EQ(Draw("AA\nA", 0, 0), 1);
    EXPECT_EQ(font.drawSize, 10);  // the base size, kept as the draw size
    EXPECT_TRUE(Black(2, 3));
    EXPECT_TRUE(Black(9, 12));  // the second glyph ends at x 2 + 8
    EXPECT_TRUE(White(1, 3));
    EXPECT_FALSE(Black(10, 5));  // its shadow
    EXPECT_FALSE(White(10, 5));
    EXPECT_TRUE(Black(2, 18));  // the next line: 3 + 10 + the gap
    EXPECT_TRUE(White(2, 17));
    EXPECT_EQ(font.outlineWidth, 0);
    EXPECT_EQ(font.outlineStrength, 16);

    // 20 bytes a line: the 21st character is the last of the line.
    target.FillRect(nullptr, 0xFFFFFFFFu);
    EXPECT_EQ(Draw(std::string(22, 'A').c_str(), 20, 0, 0), 1);
    EXPECT_TRUE(Black(2 + 20 * 4, 3));
    EXPECT_FALSE(Black(2 + 21 * 4 + 1, 8));
    EXPECT_TRUE(Black(2, 13));  // the 22nd starts the second line
    EXPECT_FALSE(Black(6, 13));
}

TEST_F(GlyphText, PassingTheLineLimitStopsWithWhatWasDrawn) {
    EXPECT_EQ(Draw("A\nA", 0, 2), 1);
    target.FillRect(nullptr, 0xFFFFFFFFu);
    EXPECT_EQ(Draw("A\nA\nA", 0, 2), 0);
    EXPECT_TRUE(Black(2, 18));
    EXPECT_TRUE(White(2, 33));  // no third line
    target.FillRect(nullptr, 0xFFFFFFFFu);
    EXPECT_EQ(Draw("AAAA", 2, 1), 0);  // the wrap after the third passes one line
    EXPECT_TRUE(Black(10, 3));
    EXPECT_TRUE(White(14, 3));

    // A lead byte before the terminator ends the text.
    target.FillRect(nullptr, 0xFFFFFFFFu);
    EXPECT_EQ(Draw("A\x82", 0, 0), 1);
    EXPECT_TRUE(Black(2, 3));
    EXPECT_FALSE(Black(6, 3));
}

// --- the edge scroll ----------------------------------------------------------------------

struct EdgeGame : SceneGame {
    // The background at (0, 0), scrolling 200 pixels each way; the pointer
    // where the case puts it.
    void Start(POINT pointer, const std::string& limits = "200, 100, 200, 100") {
        Script(kPages + kFirstBackground + "edgescroll " + limits + R"(, 0, 0
            eval var[2] = 1
            waitnoskip 100000000
        )");
        Point(pointer);
    }
    // Without a main window the host reads the pointer it holds itself.
    void Point(POINT p) { m.host.pointer = uint32_t(p.x) | uint32_t(p.y) << 16; }
    static bool WindowOwnsThePointer() {
        CGsAppFrame* frame = CGsAppFrame::GetFrame();
        return frame && frame->GetMainWindow();
    }
    const SsEdgeScroll& State() { return m.host.edgeScroll; }
};

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(EdgeScroll, ThePointerNearAnEdgePansTheBackgroundThatWay) {
    if (EdgeGame::WindowOwnsThePointer())
        GTEST_SKIP() << "the window of an earlier game in this process owns the pointer";
    struct Case {
        POINT pointer;
        int dx, dy;            // signs of the movement
        int32_t fastX, fastY;  // the first step of the velocity
    };
    const Case cases[] = {
        {{700, 400}, 0, 0, 0, 0},        {{640, 360}, 0, 0, 0, 0},         {{740, 400}, -1, 0, -0x4000, 0},
        {{800, 400}, -1, 0, -0x8000, 0}, {{20, 400}, 1, 0, 0x8000, 0},     {{50, 400}, 1, 0, 0x4000, 0},
        {{20, 20}, 0, 0, 0, 0},          {{20, 30}, 0, 0, 0, 0},           {{640, 40}, 0, 1, 0, 0x8000},
        {{640, 80}, 0, 1, 0, 0x4000},    {{640, 560}, 0, -1, 0, -0x4000},  {{640, 600}, 0, -1, 0, -0x8000},
        {{640, 536}, 0, 0, 0, 0},        {{20, 40}, 1, 1, 0x8000, 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pointer.x) + "," + std::to_string(c.pointer.y));
        EdgeGame g;
        g.Start(c.pointer);
        int32_t firstX = 0, firstY = 0;
        for (int i = 0; i < 60; ++i) {
            g.Frame();
            if (!firstX) firstX = g.State().velocityX;
            if (!firstY) firstY = g.State().velocityY;
        }
        EXPECT_EQ(Sign(g.Layer(0)->GetX()), c.dx);
        EXPECT_EQ(Sign(g.Layer(0)->GetY()), c.dy);
        EXPECT_EQ(firstX, c.fastX);
        EXPECT_EQ(firstY, c.fastY);
        EXPECT_EQ(g.Var(2), 0);  // still waiting
    }
}

TEST(EdgeScroll, SpeedStopsAtTenPixelsAFrameSlowsByAnEighthAndHoldsAtTheLimits) {
    if (EdgeGame::WindowOwnsThePointer())
        GTEST_SKIP() << "the window of an earlier game in this process owns the pointer";
    EdgeGame g;
    g.Start({0, 400}, "5000, 0, 0, 0");
    int32_t top = 0;
    for (int i = 0; i < 400 && top < 0xA0000; ++i) {
        g.Frame();
        top = g.State().velocityX;
    }
    ASSERT_EQ(top, 0xA0000);
    const int x = g.Layer(0)->GetX();
    g.Frames(20);
    EXPECT_EQ(g.State().velocityX, 0xA0000);
    EXPECT_EQ(g.Layer(0)->GetX(), x + 200);

    g.Point({400, 400});  // out of every zone
    for (int i = 1; i <= 3; ++i) {
        g.Frame();
        EXPECT_EQ(g.State().velocityX, 0xA0000 - i * 0x2000);
    }
    g.Frames(80);
    EXPECT_EQ(g.State().velocityX, 0);
    const int stopped = g.Layer(0)->GetX();
    g.Frames(5);
    EXPECT_EQ(g.Layer(0)->GetX(), stopped);

    // A limit holds the position and stops the axis.
    EdgeGame limited;
    limited.Start({1279, 400}, "0, 0, 30, 0");
    limited.Frames(200);
    EXPECT_EQ(limited.Layer(0)->GetX(), -30);
    EXPECT_EQ(limited.State().x, -30 * 65536);
    EXPECT_EQ(limited.State().velocityX, 0);
}

TEST(EdgeScroll, AConfirmOrSkippingEndsItWithResultZero) {
    if (EdgeGame::WindowOwnsThePointer())
        GTEST_SKIP() << "the window of an earlier game in this process owns the pointer";
    EdgeGame g;
    g.Start({0, 400});
    g.Frames(30);
    EXPECT_EQ(g.Var(2), 0);
    g.m.host.SetIntVar(SS_BANK_INT, 0, 7);
    CSsInput::GetInstance()->snapshot[VK_RETURN] = 1;
    g.Frame();
    CSsInput::GetInstance()->snapshot[VK_RETURN] = 0;
    EXPECT_EQ(g.Var(0), 0);
    g.Frame();
    EXPECT_EQ(g.Var(2), 1);

    EdgeGame skipped;
    skipped.Start({0, 400});
    skipped.m.host.SetIntVar(SS_BANK_INT, 0, 7);
    skipped.Frame();
    skipped.m.host.skipBits = kSsSkipMode;
    skipped.Frames(2);
    EXPECT_EQ(skipped.Var(0), 0);
    EXPECT_EQ(skipped.Var(2), 1);
}

}  // namespace

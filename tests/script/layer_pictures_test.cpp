// Scripts that put pictures on the screen: a background and a picture on
// numbered layers, faded in, moved and faded out; character slots shown,
// cross-faded to a second picture and hidden; the two background pages.
// The composed screen is checked at chosen frames against pixels computed
// here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/blit_tables.h"
#include "graphics/png_fixture.h"
#include "layer_game.h"

namespace {

using layergame::Blend;
using layergame::FadeLevel;

// The bindings every game's start-up makes: the background pages on slots 0
// and 1, each layer of the eight character slots (3-18) on the slot of its
// own number, the rule of the new-scene layer in slot 2.
const std::string kBindings = R"(
    layerprop 0, 4, 0
    layerprop 1, 4, 1
    layerprop 3, 4, 3
    layerprop 4, 4, 4
    layerprop 5, 4, 5
    layerprop 6, 4, 6
    layerprop 7, 4, 7
    layerprop 8, 4, 8
    layerprop 9, 4, 9
    layerprop 10, 4, 10
    layerprop 11, 4, 11
    layerprop 12, 4, 12
    layerprop 13, 4, 13
    layerprop 14, 4, 14
    layerprop 15, 4, 15
    layerprop 16, 4, 16
    layerprop 17, 4, 17
    layerprop 18, 4, 18
    layerprop 1023, 5, 2
)";

// The integer level of a fade from 256 down after `steps` frames over `ms`.
int FadeOutLevel(int steps, int ms) {
    const int64_t step = (int64_t(65536) * 4266 + ms / 2) / ms;
    const int64_t level = (int64_t(256) << 16) - step * steps;
    return level < 0 ? 0 : int(level >> 16);
}

class Pictures : public layergame::LayerGame {
protected:
    // Runs frames until per-save integer n is set; the frames it took.
    int Until(int n, int limit = 400) {
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (Var(n)) return i;
        }
        ADD_FAILURE() << "variable " << n << " was never set";
        return -1;
    }
};

TEST_F(Pictures, APictureFadesInMovesAndFadesOutOverTheBackground) {
    Pattern("BG", 1280, 720, 1);
    Pattern("PIC", 64, 32, 2, {100, 50});
    Script(kBindings + R"(
        layerprop 10, 4, 10
        layerimage 0, "BG", 0
        layerpriority 0, 100
        layerprop 0, 1, 1
        layerimage 10, "PIC", 0
        transition 10, 6, 1000, 0
        trackwait 10, 0
        eval var[1] = 1
        layerpos 10, 300, 200
        transition 10, 7, 500, 0
        trackwait 10, 0
        eval var[2] = 1
        waitnoskip 100000000
    )");
    auto bg = [&](int x, int y) { return At("BG", 0, 0, x, y); };

    Frames(30);
    EXPECT_EQ(Screen(20, 20), bg(20, 20));
    for (auto [x, y] : {std::pair{100, 50}, {131, 70}, {163, 81}})
        EXPECT_EQ(Screen(x, y), Blend(bg(x, y), At("PIC", 100, 50, x, y), FadeLevel(30, 1000))) << x << "," << y;
    EXPECT_EQ(Screen(164, 50), bg(164, 50));  // right of the picture
    EXPECT_EQ(Var(1), 0);                     // still waiting on the fade

    const int faded = 30 + Until(1);
    EXPECT_GT(faded, 60);  // a 1000 ms fade takes 60 frames and more
    EXPECT_LT(faded, 66);
    // Moved, fully opaque where the fade-out has not begun to show yet.
    Frames(0);
    EXPECT_EQ(Screen(110, 60), bg(110, 60));
    EXPECT_EQ(Screen(300, 200), Blend(bg(300, 200), At("PIC", 300, 200, 300, 200), FadeOutLevel(1, 500)));

    Frames(14);  // 15 steps of the fade-out
    for (auto [x, y] : {std::pair{300, 200}, {363, 231}})
        EXPECT_EQ(Screen(x, y), Blend(bg(x, y), At("PIC", 300, 200, x, y), FadeOutLevel(15, 500))) << x << "," << y;

    Until(2);
    EXPECT_FALSE(Layer(10)->IsVisible());
    EXPECT_EQ(Screen(300, 200), bg(300, 200));
}

TEST_F(Pictures, PicturesShowAtTheirAnchorsShiftedByTheAnchorFlags) {
    Pattern("PIC", 40, 20, 3, {600, 300});
    Script(kBindings + R"(
        layerprop 20, 4, 20
        layerprop 21, 4, 21
        layerimage 20, "PIC", 0x1
        layerimage 21, "PIC", 0x20000000
        layerprop 20, 1, 1
        slotload 22, "PIC", 0
        layerprop 22, 6, 22
        layerprop 22, 9, 640
        layerprop 22, 10, 500
        layerprop 22, 1, 1
        waitnoskip 100000000
    )");
    Frame();
    EXPECT_EQ(Layer(20)->GetX(), 280);
    EXPECT_EQ(Layer(20)->GetY(), 300);
    EXPECT_EQ(Layer(21)->GetX(), 1280);
    EXPECT_EQ(Screen(280, 300), At("PIC", 280, 300, 280, 300));
    EXPECT_EQ(Screen(319, 319), At("PIC", 280, 300, 319, 319));
    // Slot 22 loaded by 383, fitted and placed by properties.
    EXPECT_EQ(Screen(640, 500), At("PIC", 640, 500, 640, 500));
    EXPECT_EQ(Screen(679, 519), At("PIC", 640, 500, 679, 519));
}

TEST_F(Pictures, TheBackgroundPagesAlternateAndTheQueryNamesThem) {
    Pattern("BG1", 1280, 720, 4);
    Pattern("BG2", 1280, 720, 5);
    Script(kBindings + R"(
        bgpage 0, 10
        bgpage 1, 11
        bgprepare "BG1"
        layerprop 0, 1, 1
        bgpage 0, 12
        bgpage 1, 13
        bgprepareat "BG2", 0, 0, 0, 0
        eval var[14] = 1
        waitnoskip 100000000
    )");
    Frame();
    EXPECT_EQ(Var(14), 1);
    // Before: layer 0 hidden, so it is the back page.
    EXPECT_EQ(Var(10), 0);
    EXPECT_EQ(Var(11), 1);
    // After layer 0 is shown, layer 1 is the back page.
    EXPECT_EQ(Var(12), 1);
    EXPECT_EQ(Var(13), 0);
    EXPECT_EQ(Layer(0)->GetSurface(), layers->GetSlotSurface(0));
    EXPECT_EQ(Layer(1)->GetSurface(), layers->GetSlotSurface(1));
    // Each page waits, marked, for the next scene transition.
    EXPECT_EQ(Layer(1)->GetStateFlags(), uint32_t(kSsLayerMarked));
    EXPECT_FALSE(Layer(1)->IsVisible());
    EXPECT_EQ(Screen(10, 10), At("BG1", 0, 0, 10, 10));
}

// The cache full: a layer's picture, the least recently used, is let go
// when its slot is loaded again, while the layer still draws it. A picture
// cut short in that place must leave the layer showing its own picture
// whole, and is reported as every damaged picture is; a whole picture in
// its place shows whole.
TEST(PicturesCacheFull, APictureCutShortLeavesTheLayerShowingItsOwnPictureWhole) {
    pngfx::Spec spec;
    spec.width = 64;
    spec.height = 48;
    for (int y = 0; y < spec.height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < spec.width; ++x) {
            const uint32_t p = layergame::PatternPixel(x, y, 8);
            row.insert(row.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 0xFF});
        }
        spec.rows.push_back(row);
    }
    const std::vector<uint8_t> whole = pngfx::Make(spec);
    ASSERT_FALSE(whole.empty());
    std::string others;
    for (int i = 0; i < 49; ++i) others += "slotload 20, \"P" + std::to_string(i) + "\", 0\n";

    struct Row {
        const char* what;
        std::string load;
        const char* shown;  // the picture layer 10 must show whole
        int width, height;
        std::vector<std::string> reports;
    };
    const std::vector<Row> rows = {
        {"slot loaded again with a picture cut short",
         "slotload 10, \"CUT\", 0",
         "SHOWN",
         40,
         30,
         {"画像ファイル読み込み失敗 : CUT"}},
        {"the layer's picture changed to one cut short", "layerimage 10, \"CUT\", 0", "SHOWN", 40, 30, {}},
        {"the layer's picture changed to a whole one", "layerimage 10, \"WHOLE\", 0", "WHOLE", 64, 48, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        layergame::Game g;
        g.Pattern("SHOWN", 40, 30, 5);
        for (int i = 0; i < 49; ++i) g.Solid("P" + std::to_string(i), 4, 4, 0xFF000000u | uint32_t(i));
        g.files["WHOLE"] = whole;
        g.files["CUT"] = pngfx::CutImageData(whole, 40);
        g.Pattern("WHOLE", 64, 48, 8);  // what the file holds, for the check only
        g.Script("layerprop 10, 4, 10\n layerimage 10, \"SHOWN\", 0\n layerpos 10, 100, 50\n layerprop 10, 1, 1\n" +
                 others + row.load + "\n layerpos 10, 100, 50\n waitnoskip 100000000\n");
        g.Frames(2);
        int wrong = 0;
        for (int y = 0; y < row.height; ++y)
            for (int x = 0; x < row.width; ++x)
                wrong += g.Screen(100 + x, 50 + y) != g.At(row.shown, 100, 50, 100 + x, 50 + y);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(g.Screen(100 + row.width, 50 + row.height), g.Screen(0, 0));  // nothing beyond it
        EXPECT_EQ(g.m.host.Reports(), row.reports);
    }
}

class Characters : public Pictures {
protected:
    Characters() {
        Pattern("BG", 1280, 720, 1);
        Pattern("CHA", 200, 300, 6, {100, 100});
        Pattern("CHB", 200, 300, 7, {180, 120});
    }
    uint32_t Bg(int x, int y) { return At("BG", 0, 0, x, y); }
    const std::string kScene = kBindings + R"(
        layerimage 0, "BG", 0
        layerpriority 0, 1000
        layerprop 0, 1, 1
    )";
};

TEST_F(Characters, AShownCharacterFadesInAndTheWaitEndsWithTheFade) {
    Script(kScene + R"(
        charshowwait 0, "CHA", 0, 6, 500, 0
        eval var[1] = 1
        waitnoskip 100000000
    )");
    Frames(10);
    EXPECT_TRUE(Layer(3)->IsVisible());
    EXPECT_FALSE(Layer(4)->IsVisible());
    EXPECT_EQ(Screen(150, 200), Blend(Bg(150, 200), At("CHA", 100, 100, 150, 200), FadeLevel(10, 500)));
    EXPECT_EQ(Var(1), 0);
    const int frames = 10 + Until(1);
    EXPECT_GT(frames, 30);
    EXPECT_LT(frames, 36);
    EXPECT_EQ(Screen(150, 200), At("CHA", 100, 100, 150, 200));

    const SsCharSlot& record = m.host.charSlots[0];
    EXPECT_STREQ(record.name, "CHA");
    EXPECT_EQ(record.shown, 1);
    EXPECT_EQ(record.committed, 0);
    EXPECT_EQ(record.digit, 'A' - '0');
}

TEST_F(Characters, ANewPictureCrossFadesOnTheBankOneLayerAndLandsOnTheOtherPage) {
    Script(kScene + R"(
        charshow 0, "CHA", 0, 1, 0, 0
        charshowwait 0, "CHB", 0, 6, 1000, 0
        eval var[1] = 1
        charshowwait 0, "CHB", 0, 6, 1000, 0
        eval var[2] = 1
        waitnoskip 100000000
    )");
    Frame();
    // The first picture was shown at once; the second cross-fades on 1024.
    CSsBaseLayer* fade = Layer(1024);
    EXPECT_TRUE(fade->IsVisible());
    EXPECT_FALSE(Layer(3)->IsVisible());
    EXPECT_FALSE(Layer(4)->IsVisible());
    EXPECT_EQ(Layer(4)->GetStateFlags(), uint32_t(kSsLayerPendingShow));
    EXPECT_EQ(fade->GetLinkLayer(), Layer(4));
    // The fade layer covers both pictures: (100, 100) to (380, 420).
    EXPECT_EQ(fade->GetX(), 100);
    EXPECT_EQ(fade->GetY(), 100);
    EXPECT_EQ(fade->GetRect().right - fade->GetRect().left, 280);
    EXPECT_EQ(fade->GetRect().bottom - fade->GetRect().top, 320);

    Frames(19);  // 20 steps of the cross-fade
    const int level = FadeLevel(20, 1000);
    auto expected = [&](int x, int y) {
        auto inside = [](int x, int y, int left, int top) {
            return x >= left && x < left + 200 && y >= top && y < top + 300;
        };
        const uint32_t now = inside(x, y, 180, 120) ? At("CHB", 180, 120, x, y) : 0;
        const uint32_t before = inside(x, y, 100, 100) ? At("CHA", 100, 100, x, y) : 0;
        const uint32_t under = Bg(x, y);
        return GsCrossFadePixel(under, now, before, GsMultiplyTable[level], GsMultiplyTable[255 - level]) |
               (under & 0xFF000000u);
    };
    for (auto [x, y] : {std::pair{110, 110}, {200, 200}, {370, 410}, {150, 410}})
        EXPECT_EQ(Screen(x, y), expected(x, y)) << x << "," << y;
    EXPECT_EQ(Var(1), 0);

    Until(1);
    // The new picture shows on the back page; the fade layer is gone.
    EXPECT_FALSE(Layer(1024)->IsVisible());
    EXPECT_FALSE(Layer(3)->IsVisible());
    EXPECT_TRUE(Layer(4)->IsVisible());
    EXPECT_EQ(Layer(4)->GetStateFlags(), 0u);
    EXPECT_EQ(Screen(200, 200), At("CHB", 180, 120, 200, 200));
    EXPECT_EQ(Screen(110, 110), Bg(110, 110));
    // The same picture at the same place again starts nothing: no wait.
    EXPECT_EQ(Var(2), 1);
    EXPECT_FALSE(Layer(1024)->IsVisible());
}

TEST_F(Characters, HidingFadesTheShownPageOutAndClearsTheRecord) {
    Script(kScene + R"(
        charshow 1, "CHA", 0, 1, 0, 0
        charhidewait 1, 7, 500, 0
        eval var[1] = 1
        charshow 2, "CHB", 0, 0, 0, 0
        charshow 3, "CHA", 0x1, 1, 0, 2
        eval var[2] = 1
        waitnoskip 100000000
    )");
    Frame();
    EXPECT_TRUE(Layer(5)->IsVisible());
    EXPECT_STREQ(m.host.charSlots[1].name, "");
    EXPECT_EQ(m.host.charSlots[1].shown, 0);
    Frames(9);
    EXPECT_EQ(Screen(150, 200), Blend(Bg(150, 200), At("CHA", 100, 100, 150, 200), FadeOutLevel(10, 500)));
    Until(1);
    EXPECT_FALSE(Layer(5)->IsVisible());
    EXPECT_EQ(Screen(150, 200), Bg(150, 200));
    // Type 0: the picture waits, marked, for the next scene transition.
    Until(2);
    EXPECT_FALSE(Layer(7)->IsVisible());
    EXPECT_EQ(Layer(7)->GetStateFlags(), uint32_t(kSsLayerMarked));
    EXPECT_EQ(m.host.charSlots[2].committed, 1);
    EXPECT_TRUE(Layer(9)->IsVisible());
    EXPECT_EQ(Layer(9)->GetX(), 100 - 320);  // anchor flag 1
}

TEST_F(Characters, AClickDuringACharacterWaitFinishesTheFade) {
    Script(kScene + R"(
        charshowwait 0, "CHA", 0, 6, 2000, 0
        eval var[1] = 1
        waitnoskip 100000000
    )");
    Frames(5);
    EXPECT_EQ(Var(1), 0);
    confirmNext = true;
    Frame();
    Frame();
    EXPECT_EQ(Var(1), 1);
    EXPECT_EQ(Screen(150, 200), At("CHA", 100, 100, 150, 200));
}

TEST_F(Characters, WithoutWorkSlotsTheNewPictureShowsAtOnce) {
    // The fade layer bound to no slot has no work surfaces: no cross-fade,
    // and the background page stays as it is.
    Script(kScene + R"(
        layerprop 1024, 4, -1
        charshow 0, "CHA", 0, 1, 0, 0
        charshowwait 0, "CHB", 0, 6, 1000, 0
        eval var[1] = 1
        waitnoskip 100000000
    )");
    Frame();
    EXPECT_EQ(Var(1), 1);
    EXPECT_FALSE(Layer(1024)->IsVisible());
    EXPECT_TRUE(Layer(4)->IsVisible());
    EXPECT_EQ(Screen(200, 200), At("CHB", 180, 120, 200, 200));
    EXPECT_EQ(Screen(5, 5), Bg(5, 5));
}

TEST_F(Characters, SlotNumbersOutsideTheEightSlotsChangeNothing) {
    Script(kScene + R"(
        charshowwait 8, "CHA", 0, 6, 500, 0
        charshowwait -1, "CHA", 0, 6, 500, 0
        charhidewait 8, 7, 500, 0
        charpriority 9, 5
        charlayer 8, 1, 20
        eval var[1] = 1
        waitnoskip 100000000
    )");
    m.host.charSlotWord = 77;
    Frames(3);
    EXPECT_EQ(Var(1), 1);
    EXPECT_EQ(Var(20), 0);
    for (int layer : {19, 20, 1040}) {
        if (CSsBaseLayer* l = layers->FindLayer(layer)) {
            EXPECT_FALSE(l->IsVisible()) << layer;
        }
    }
    EXPECT_EQ(m.host.charSlotWord, 77);
    for (const SsCharSlot& record : m.host.charSlots) EXPECT_EQ(record.shown, 0);
}

}  // namespace

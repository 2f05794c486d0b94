// The running game shows pictures: a start-up script in the assembler's
// text form binds the layers to their surface slots, fades a background in
// from the game's Graphic.pak, shows a character with a fade, moves it and
// cross-fades it to a second picture; the presented frames are checked at
// chosen frames against pixels computed here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "asm_fixture.h"
#include "data/pack_file.h"
#include "game_folder.h"
#include "graphics/blit_tables.h"
#include "graphics/pixel_env.h"
#include "graphics/surface.h"
#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "layer_game.h"

namespace {

using layergame::Blend;
using layergame::FadeLevel;
using layergame::PatternPixel;

// A pattern picture as PNG bytes, with anchor point 1 at `anchor`.
std::vector<uint8_t> PatternPng(int w, int h, uint32_t seed, POINT anchor) {
    CGsSurface s;
    if (!s.Create(w, h, 32)) return {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.SetPixel(x, y, PatternPixel(x, y, seed));
    s.SetAnchor1(3, &anchor);
    const std::string scratch = gsfake::TempRoot() + "/.pattern.png";
    std::string engine;
    if (!GsLinuxPathToEngine(scratch.c_str(), &engine) || !s.SavePng(engine.c_str())) return {};
    std::ifstream in(scratch, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the demo's start-up does, in the order a game's first script does it.
const char* const kEntry = R"(
    layerprop 0, 4, 0                      ; background pages on slots 0 and 1
    layerprop 1, 4, 1
    layerprop 3, 4, 3                      ; character slot 0: layers 3 and 4 on slots 3 and 4
    layerprop 4, 4, 4
    layerprop 1023, 5, 2                   ; the new-scene layer's rule in slot 2
    layerimage 0, "BG", 0
    layerpriority 0, 1000
    transition 0, 6, 500, 0                ; the background fades in
    trackwait 0, 0
    charshowwait 0, "CHA", 0, 6, 500, 0    ; the character fades in
    layerpos 3, 600, 200                   ; and moves
    waitnoskip 1000
    charshowwait 0, "CHB", 0, 6, 1000, 0   ; then changes pictures by a cross-fade
    waitnoskip 100000000
)";

TEST(LayerGameRun, TheEntryScriptsPicturesAppearInThePresentedFrames) {
    gstest::GameFake fake;
    const std::string program = gsfake::TempRoot() + "/program";
    ASSERT_TRUE(gstest::WriteGraphicPack(program, {{"BG", PatternPng(1280, 720, 1, {0, 0})},
                                                   {"CHA", PatternPng(200, 300, 2, {100, 100})},
                                                   {"CHB", PatternPng(200, 300, 3, {700, 150})}}));
    ASSERT_TRUE(asmtest::WritePack(program + "/Scr.pak", {{"SysEntry", kEntry}}));

    auto bg = [](int x, int y) { return PatternPixel(x, y, 1); };
    auto cha = [](int x, int y, int left, int top) { return PatternPixel(x - left, y - top, 2); };
    struct Seen {
        uint32_t bgFading, bgShown, charFading, charMoved, charOld, crossFading;
    } seen{};
    int crossFadeStart = -1;
    gsfake::EveryIdle([&](int frame) {
        CGsPixelEnv::GetInstance()->useMmx = 0;
        const std::vector<uint32_t>& f = gsfake::LastFrame();
        if (f.size() != 1280u * 720u) return;
        auto px = [&f](int x, int y) { return f[size_t(y) * 1280 + size_t(x)]; };
        // The frame presented before idle turn k is the k-th frame's.
        if (frame == 10) seen.bgFading = px(640, 360);
        if (frame == 40) seen.bgShown = px(20, 700);
        if (frame == 50) seen.charFading = px(150, 200);
        if (frame == 100) {
            seen.charMoved = px(650, 250);
            seen.charOld = px(150, 200);
        }
        if (crossFadeStart < 0 && CSsLayerManager::GetInstance()->GetLayer(1024)->IsVisible()) crossFadeStart = frame;
        if (crossFadeStart > 0 && frame == crossFadeStart + 20) seen.crossFading = px(750, 250);
    });
    gsfake::QuitAfterFrames(200);
    ASSERT_EQ(gsfake::RunWinMain(), 0);

    // Exactly one of a few step counts, as the first frame may come before
    // or after the first present.
    auto oneOf = [](uint32_t seen, std::initializer_list<uint32_t> candidates) {
        for (uint32_t c : candidates)
            if ((seen & 0xFFFFFF) == (c & 0xFFFFFF)) return true;
        return false;
    };
    // The background fades in over 30 frames from black.
    const uint32_t black = 0xFF000000;
    EXPECT_TRUE(oneOf(seen.bgFading,
                      {Blend(black, bg(640, 360), FadeLevel(9, 500)), Blend(black, bg(640, 360), FadeLevel(10, 500)),
                       Blend(black, bg(640, 360), FadeLevel(11, 500))}))
        << std::hex << seen.bgFading;
    EXPECT_EQ(seen.bgShown, bg(20, 700));
    // The character's fade starts when the background's wait ends, two or
    // three frames after the background's last step.
    const uint32_t under = bg(150, 200), over = cha(150, 200, 100, 100);
    EXPECT_TRUE(oneOf(seen.charFading, {Blend(under, over, FadeLevel(16, 500)), Blend(under, over, FadeLevel(17, 500)),
                                        Blend(under, over, FadeLevel(18, 500))}))
        << std::hex << seen.charFading;
    EXPECT_EQ(seen.charMoved, cha(650, 250, 600, 200));
    EXPECT_EQ(seen.charOld, bg(150, 200));
    // The cross-fade blends the moved first picture into the second.
    ASSERT_GT(crossFadeStart, 100);
    auto crossFade = [&](int steps) {
        const int level = FadeLevel(steps, 1000);
        return GsCrossFadePixel(bg(750, 250), PatternPixel(750 - 700, 250 - 150, 3), cha(750, 250, 600, 200),
                                GsMultiplyTable[level], GsMultiplyTable[255 - level]);
    };
    EXPECT_TRUE(oneOf(seen.crossFading, {crossFade(20), crossFade(21), crossFade(22)})) << std::hex << seen.crossFading;
}

// The demo's scene as its start-up script shows it, over the demo's own
// Graphic.pak: the bindings, the background faded in, the first character
// faded in and moved to the middle, then cross-faded to the second one.
const char* const kDemoScene = R"(
    layerprop 0, 4, 0                         ; background pages on slots 0 and 1
    layerprop 1, 4, 1
    layerprop 3, 4, 3                         ; character slot 0 on slots 3 and 4
    layerprop 4, 4, 4
    layerprop 3, 3, 0x20                      ; characters drawn with their own alpha
    layerprop 4, 3, 0x20
    layerprop 1023, 5, 2                      ; rule of the new-scene layer in slot 2
    layerimage 0, "BG001", 0
    layerpriority 0, 1000
    transition 0, 6, 1000, 0
    trackwait 0, 0
    charshowwait 0, "CH001", 0, 6, 500, 0
    movelayer 3, 460, 120, 500
    trackwait 3, 1
    wait 1000
    charshowwait 0, "CH002", 0, 6, 1000, 0
    eval var[1] = 1
    waitnoskip 100000000
)";

TEST(LayerGameRun, TheDemoSceneShowsItsBackgroundAndCharacters) {
    const std::string built = std::string(ZIZA_BIN_DIR) + "/Graphic.pak";
    ASSERT_TRUE(std::filesystem::exists(built)) << "build the demo target";
    gstest::GameFake fake;
    const std::string program = gsfake::TempRoot() + "/program";
    std::filesystem::copy_file(built, program + "/Graphic.pak", std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(asmtest::WritePack(program + "/Scr.pak", {{"SysEntry", kDemoScene}}));

    uint32_t background = 0, character = 0, corner = 0, second = 0;
    int done = -1;
    gsfake::EveryIdle([&](int frame) {
        CGsPixelEnv::GetInstance()->useMmx = 0;
        const std::vector<uint32_t>& f = gsfake::LastFrame();
        if (f.size() != 1280u * 720u) return;
        if (frame == 70) background = f[10 * 1280 + 10];
        if (frame == 170) {  // the move has ended, the second picture not begun
            character = f[400 * 1280 + 640];
            corner = f[125 * 1280 + 465];
        }
        int v = 0;
        if (done < 0 && CSsScript::Peek()->GetIntVar(1, &v) && v == 1) done = frame;
        if (done > 0 && frame == done + 2) second = f[400 * 1280 + 640];
    });
    gsfake::QuitAfterFrames(300);
    ASSERT_EQ(gsfake::RunWinMain(), 0);

    std::string folder;
    ASSERT_TRUE(GsLinuxPathToEngine(program.c_str(), &folder));
    CGsPackFile pack;
    ASSERT_EQ(pack.Open("Graphic.pak", folder.c_str()), 1);
    CGsSurface bg, ch1, ch2;
    ASSERT_EQ(bg.LoadPngFromPack("BG001", &pack, 0), 1);
    ASSERT_EQ(ch1.LoadPngFromPack("CH001", &pack, 0), 1);
    ASSERT_EQ(ch2.LoadPngFromPack("CH002", &pack, 0), 1);
    EXPECT_EQ(background & 0xFFFFFF, bg.GetPixel(10, 10, 1) & 0xFFFFFF);
    // The middle of the body, opaque in both pictures, where the first
    // character stands after its move and the second one by its anchor.
    EXPECT_EQ(character & 0xFFFFFF, ch1.GetPixel(640 - 460, 400 - 120, 1) & 0xFFFFFF);
    // Its transparent corner shows the background.
    EXPECT_EQ(corner & 0xFFFFFF, bg.GetPixel(465, 125, 1) & 0xFFFFFF);
    ASSERT_GT(done, 170);
    EXPECT_EQ(second & 0xFFFFFF, ch2.GetPixel(640 - 460, 400 - 120, 1) & 0xFFFFFF);
}

}  // namespace

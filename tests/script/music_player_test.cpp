// The music page and the font list of the system screens: the music
// player moving on after a whole pass of the piece only as its switches
// say, its cancel and picks; the wait for chip 339's slide; the font list's
// selection from the stored face and its preview on surface slot 47.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "window/input.h"
#include "asm_fixture.h"
#include "data/config_manager.h"
#include "graphics/blit_tables.h"
#include "gsfake/fake.h"
#include "host_fixture.h"
#include "layer_game.h"
#include "layers/layer_manager.h"
#include "message/chips.h"
#include "message/font_list.h"
#include "message/menu_bar.h"
#include "sound/script_sound.h"
#include "message/message.h"
#include "sound/sound_fixture.h"
#include "stored_picture.h"

namespace {

using layergame::Game;

// A music page: chip 7 (under the pointer, which lies at (0, 0) without a
// window) leads to "picked", chip 100 to "next", the cancel to "cancelled";
// each label marks per-save integer 1. The piece "m01" loops.
std::string MusicPage(int autoAdvance, int always, int held, bool withNext, int hovered = 7) {
    auto set = [](int n, int v) { return "    eval var[" + std::to_string(n) + "] = " + std::to_string(v) + "\n"; };
    std::string s = set(301, autoAdvance) + set(303, always) + set(304, held) +
                    "    bgm 0, \"m01\", 0, 0, 1, 0\n"
                    "    slotload 10, \"PLATE\", 0\n"
                    "    chipscreen 1100, 10\n"
                    "    chip " +
                    std::to_string(hovered) +
                    ", 1, \"picked\"\n"
                    "    chiprects " +
                    std::to_string(hovered) + ", 0, 0, 100, 50, 0, 0, 0, 50\n";
    if (withNext)
        s += "    chip 100, 1, \"next\"\n"
             "    chiprects 100, 200, 200, 100, 50, 0, 0, 0, 50\n";
    s += "    chipcancellabel \"cancelled\"\n"
         "    chipshow 0, 1, 0\n"
         "    musicplayer\n"
         "    eval var[1] = 9\n"
         "picked:\n"
         "    eval var[1] = 1\n"
         "    waitnoskip 100000000\n"
         "next:\n"
         "    eval var[1] = 3\n"
         "    waitnoskip 100000000\n"
         "cancelled:\n"
         "    eval var[1] = 2\n"
         "    waitnoskip 100000000\n";
    return s;
}

class MusicPlayer : public soundfx::SoundManager {
protected:
    // The piece lasts 2 s, longer than the voice's queue of buffers, so its
    // first pass ends (is decoded to its end) only after a second of play.
    void SetUp() override {
        soundfx::SoundManager::SetUp();
        CSsSound::DeleteInstance();
        Pack(gsfake::TempRoot() + "/program/Bgm.pak", {{"m01", Ogg("piece", 2, 96000)}});
        sound = CSsSound::GetInstance();
        ASSERT_EQ(sound->Init(), 1);
    }
    void TearDown() override {
        CSsInput::GetInstance()->Clear();
        CSsMenuBar::DeleteInstance();
        soundfx::SoundManager::TearDown();
    }
    // The music piece stopped between cases.
    void Halt() {
        for (int channel = 0; channel < 2; ++channel) sound->Stop(SS_SOUND_BGM, channel);
    }
    // One frame with a key pressed.
    void Press(Game& g, int vk) {
        CSsInput* input = CSsInput::GetInstance();
        input->snapshot[vk] = 1;
        g.Frame();
        input->snapshot[vk] = 0;
    }
};

TEST_F(MusicPlayer, MovesOnAfterAWholePassOnlyAsItsSwitchesSay) {
    struct Case {
        const char* what;
        int autoAdvance, always, held;
        bool looped;
        bool withNext;
        int mark;  // per-save integer 1 afterwards (0: still waiting)
    } cases[] = {
        {"on, not held", 1, 0, 0, true, true, 3},
        {"on, always, held", 1, 1, 1, true, true, 3},
        {"on, always", 1, 1, 0, true, true, 3},
        {"on, held", 1, 0, 1, true, false, 0},
        {"on, held (chip 100 there)", 1, 0, 1, true, true, 0},
        {"off", 0, 1, 0, true, true, 0},
        {"not yet a whole pass", 1, 1, 0, false, true, 0},
        {"no chip 100: the page waits", 1, 1, 0, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        g.Pattern("PLATE", 400, 400, 5);
        g.Script(MusicPage(c.autoAdvance, c.always, c.held, c.withNext));
        g.Frames(2);
        int channel = -1;
        ASSERT_EQ(g.m.host.GetActiveBgmChannel(&channel), 1);
        EXPECT_EQ(g.m.Ctx().GetWaitState(), 658);
        Run(500);
        g.Frames(2);
        EXPECT_EQ(g.Var(1), 0);  // a quarter of the piece
        if (c.looped) Run(2500);
        g.Frames(2);  // the poll jumps; the next frame runs the label's code
        EXPECT_EQ(g.Var(1), c.mark);
        EXPECT_EQ(g.m.Ctx().GetLockAllFlag(), 1);  // the advance keeps the locks
        EXPECT_TRUE(g.m.host.Reports().empty());
        Halt();
    }
}

TEST_F(MusicPlayer, CancelAndPicksLeadToTheirLabels) {
    struct Case {
        const char* what;
        int chip;  // the chip under the pointer
        int vk;
        int bar;  // the menu bar shown in this open state (9: not shown)
        int mark;
        int lockAll;
        int barAfter;
    } cases[] = {
        {"chip 40 selects and unlocks", 40, VK_RETURN, 9, 1, 0, 9},
        {"another chip jumps with the locks", 7, VK_RETURN, 9, 1, 1, 9},
        {"cancel unlocks", 7, VK_RBUTTON, 9, 2, 0, 9},
        {"the open bar takes the cancel and closes", 7, VK_RBUTTON, 1, 0, 1, 0},
        {"the bar closed with the flag takes it too", 7, VK_RBUTTON, -1, 0, 1, -1},
        {"a shown bar that is closed leaves it", 7, VK_RBUTTON, 0, 2, 0, 0},
        {"nothing pressed", 7, 0, 9, 0, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        g.Pattern("PLATE", 400, 400, 5);
        g.Script(MusicPage(0, 0, 0, true, c.chip));
        g.Frames(2);
        // The bar's background shown (the bar owns the layer).
        CSsMenuBar* bar = CSsMenuBar::GetInstance();
        if (c.bar != 9) {
            bar->background = new CSsBaseLayer(&bar->surface, g.layers->GetScreenLayer());
            bar->background->SetVisible(1);
            bar->initialised = 1;
            bar->openState = c.bar;
            ASSERT_EQ(bar->IsVisible(), 1);
        }
        if (c.vk) Press(g, c.vk);
        g.Frame();
        EXPECT_EQ(g.Var(1), c.mark);
        EXPECT_EQ(g.m.Ctx().GetLockAllFlag(), c.lockAll);
        if (c.bar != 9) {
            EXPECT_EQ(bar->GetOpenState(), c.barAfter);
            // Closing from the open state fades the bar out.
            EXPECT_EQ(bar->background->IsAnyTrackActive() != 0, c.bar == 1);
        }
        CSsMenuBar::DeleteInstance();
        Halt();
    }
}

// The wait for the slide of chip 339's main layer.
TEST_F(MusicPlayer, TheSlideWaitEndsWhenChip339StopsOrAtOnceWithoutIt) {
    struct Case {
        const char* what;
        int chip;    // the one chip made
        int moveMs;  // a move of its main layer before the wait (0 none)
        int framesWaiting;
    } cases[] = {
        {"a sliding list", 339, 500, 20},
        {"chip 339 standing still", 339, 0, 0},
        {"no chip 339", 338, 500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        g.Pattern("PLATE", 400, 400, 5);
        const std::string chip = std::to_string(c.chip);
        std::string s =
            "    slotload 10, \"PLATE\", 0\n"
            "    chipscreen 1100, 10\n"
            "    chip " +
            chip +
            ", 1, \"x\"\n"
            "    chiprects " +
            chip +
            ", 600, 0, 100, 50, 0, 0, 0, 50\n"
            "    chipshow 0, 1, 0\n"
            "    chipquery " +
            chip + ", 17, 5\n";
        if (c.moveMs) s += "    movelayer var[5], 600, 300, " + std::to_string(c.moveMs) + "\n";
        s += "    chipmovewait\n"
             "    eval var[1] = 1\n"
             "    waitnoskip 100000000\n"
             "x:\n"
             "    waitnoskip 100000000\n";
        g.Script(s);
        g.Frame();
        EXPECT_EQ(g.m.Ctx().GetWaitState(), 659);
        int frames = 0;
        for (; frames < 200 && g.Var(1) == 0; ++frames) g.Frame();
        EXPECT_EQ(g.Var(1), 1);
        // The frame that finds the track stopped ends the wait; the next
        // runs the script on.
        if (c.framesWaiting)
            EXPECT_GT(frames, c.framesWaiting);
        else
            EXPECT_EQ(frames, 1);
        Halt();
    }
}

// While the list slides, Up, Down and the wheel move nothing over it: the
// hover is not taken that frame (the chip under the pointer, at (0, 0)
// without a window, sounds on its hover only once no such key is pressed).
TEST_F(MusicPlayer, KeysAndTheWheelSkipTheHoverWhileTheListSlides) {
    for (int vk : {VK_UP, VK_DOWN, kGsWheelAway, kGsWheelTowards, 0}) {
        SCOPED_TRACE(vk);
        Game g;
        g.Pattern("PLATE", 400, 400, 5);
        g.Script(
            "    slotload 10, \"PLATE\", 0\n"
            "    chipscreen 1100, 10\n"
            "    chip 339, 1, \"x\"\n"
            "    chiprects 339, 0, 0, 100, 50, 0, 0, 0, 50\n"
            "    chiphoversound 339, 0, \"SSE004\"\n"
            "    chipshow 0, 1, 0\n"
            "    chipquery 339, 17, 5\n"
            "    movelayer var[5], 0, 300, 1000\n"
            "    chipmovewait\n"
            "    waitnoskip 100000000\n"
            "x:\n"
            "    waitnoskip 100000000\n");
        CSsInput* input = CSsInput::GetInstance();
        CSsScriptSoundCtrl* sound = g.m.host.GetSoundCtrl();
        auto hoverSound = [&]() { return std::string(sound->FindChannel(0, SS_SOUND_SE)->name); };
        if (vk) input->snapshot[vk] = 1;
        g.Frame();  // the script runs to the wait
        g.Frame();  // the wait's first frame
        input->snapshot[vk] = 0;
        EXPECT_EQ(g.m.Ctx().GetWaitState(), 659);
        EXPECT_EQ(hoverSound() == "SSE004", vk == 0);
        g.Frame();
        EXPECT_EQ(hoverSound(), "SSE004");
        Halt();
    }
}

// The font list over the fake's private font configuration (IPA Gothic
// and IPA Mincho): the host as the game starts it, the stored face in the
// settings, the preview on a sheet in surface slot 47.
constexpr uint32_t kSheet = 0xFF336699u;
constexpr RECT kPreview{270, 132, 490, 172};

class FontPreview : public fx::HostGame {
protected:
    void SetUp() override {
        GsBuildTables();
        CSsEnumFont::DeleteInstance();
        gsfake::fonts::UsePrivateConfig(
            {gsfake::fonts::PinnedGothicFile(), "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"});
    }
    void TearDown() override {
        fx::HostGame::TearDown();
        CSsEnumFont::DeleteInstance();
        gsfake::fonts::UseInstalledFontList();
        gsfake::fonts::UsePrivateConfig({});
    }
    // The story runs 655, then marks per-save integer 1; the sheet is
    // painted first and the face stored.
    void StartWith(const char* storedFace) {
        ASSERT_TRUE(
            asmtest::WritePack(gsfake::TempRoot() + "/program/Scr.pak",
                               {{"SysEntry", "    fontlist\n    eval var[1] = 7\n    waitnoskip 100000000\n"}}));
        Boot();
        std::strncpy(CSsConfigManager::GetInstance()->GetNameBlock()->fontFace, storedFace, 127);
        ASSERT_EQ(host->Start(), 1);
        sheet = CSsLayerManager::GetInstance()->GetSlotSurface(47);
        ASSERT_EQ(sheet->Create(600, 300, 32), 1);
        sheet->Fill(0, 0, 600, 300, kSheet);
        Tick();
    }
    // The preview rectangle's pixels.
    std::vector<uint32_t> Preview() {
        std::vector<uint32_t> out;
        for (int y = kPreview.top; y < kPreview.bottom; ++y)
            for (int x = kPreview.left; x < kPreview.right; ++x) out.push_back(sheet->GetPixel(x, y, 1));
        return out;
    }
    int Ink() {
        int n = 0;
        for (uint32_t p : Preview()) n += p != 0 && p != kSheet;
        return n;
    }
    // The sheet around the rectangle is left alone; nothing of the old
    // sheet stays inside it.
    void ExpectOnlyThePreviewTouched() {
        for (const POINT p : {POINT{269, 150}, POINT{490, 150}, POINT{300, 131}, POINT{300, 172}})
            EXPECT_EQ(sheet->GetPixel(p.x, p.y, 1), kSheet) << p.x << "," << p.y;
        for (uint32_t p : Preview()) ASSERT_NE(p, kSheet);
    }
    std::string MessageFace() {
        char face[64] = {};
        host->GetMessage()->pageAtlas->GetFontFace(face);
        return face;
    }

    CGsSurface* sheet = nullptr;
};

TEST_F(FontPreview, TheListSelectsTheStoredFaceAndPreviewsIt) {
    struct Case {
        const char* stored;
        int selected;
    } cases[] = {
        {"IPA明朝", 1}, {"IPAゴシック", 0}, {"", -1}, {"IPAPゴシック", -1},  // not in the list (proportional)
    };
    StartWith("");
    EXPECT_EQ(Int(1), 7);  // the script goes on at once
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        std::strncpy(CSsConfigManager::GetInstance()->GetNameBlock()->fontFace, c.stored, 127);
        sheet->Fill(0, 0, 600, 300, kSheet);
        host->screenState.selectedFont = 5;
        ASSERT_EQ(host->BeginFontList(nullptr), 1);
        EXPECT_EQ(host->screenState.selectedFont, c.selected);
        ExpectOnlyThePreviewTouched();
        EXPECT_EQ(host->GetMessage()->useGlyphFonts, c.selected == -1 ? 1 : 0);
        if (c.selected >= 0) {
            EXPECT_GT(Ink(), 100);  // the face's name in the face
            EXPECT_EQ(MessageFace(), c.stored);
        }
    }
}

TEST_F(FontPreview, TheLookFollowsTheTextPageAndAnIndexPastTheListKeepsTheStoredFace) {
    StartWith("IPA明朝");
    CSsMessage* message = host->GetMessage();
    host->DrawFontPreview(0, 0);
    const std::vector<uint32_t> plain = Preview();
    host->DrawFontPreview(1, 0);
    const std::vector<uint32_t> shadow = Preview();
    host->DrawFontPreview(2, 0);
    const std::vector<uint32_t> outline = Preview();
    EXPECT_NE(plain, shadow);
    EXPECT_NE(plain, outline);
    EXPECT_NE(shadow, outline);
    // Look -1: the text page's look in per-save integer 60.
    struct Case {
        int variable;
        const std::vector<uint32_t>* want;
    } cases[] = {{1, &shadow}, {2, &outline}, {0, &plain}, {7, &plain}};
    for (const Case& c : cases) {
        host->SetIntVar(SS_BANK_INT, 60, c.variable);
        host->DrawFontPreview(-1, 0);
        EXPECT_EQ(Preview() == *c.want, true) << c.variable;
    }
    EXPECT_EQ(MessageFace(), "IPAゴシック");

    // The built-in glyph fonts: the message window leaves the face.
    EXPECT_EQ(host->DrawFontPreview(0, -1), 1);
    EXPECT_EQ(message->useGlyphFonts, 1);
    ExpectOnlyThePreviewTouched();

    // An entry the list no longer has: the stored face is previewed.
    EXPECT_EQ(host->DrawFontPreview(0, 2), 1);
    EXPECT_EQ(message->useGlyphFonts, 0);
    EXPECT_EQ(MessageFace(), "IPA明朝");
    host->DrawFontPreview(0, 1);
    EXPECT_NE(Preview(), plain);  // the Mincho face

    // The stored picture of the Gothic face's name with the outline.
    host->DrawFontPreview(2, 0);
    gstest::ExpectStoredPicture(std::string(ZIZA_SOURCE_DIR) + "/tests/script/reference/font_preview.png", Preview(),
                                kPreview.right - kPreview.left, kPreview.bottom - kPreview.top, {16, 96, 0.01});
}

// Every look of every sample (the faces and the built-in glyph fonts):
// nothing of the sheet outside the rectangle changes (the outline pass
// starts 2 pixels up and left of the sample's corner), and the sheet keeps
// its own face for the texts written on it later.
TEST_F(FontPreview, TheSampleKeepsToItsRectangleAndTheSheetKeepsItsFace) {
    StartWith("");
    sheet->SetFontFace("IPAゴシック");
    for (int index : {1, 0, -1})
        for (int look : {2, 1, 0}) {
            SCOPED_TRACE(index * 10 + look);
            sheet->Fill(0, 0, 600, 300, kSheet);
            host->DrawFontPreview(look, index);
            if (index >= 0) {
                EXPECT_GT(Ink(), 100);  // the fixture has no glyph font
            }
            int outside = 0;
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 600; ++x)
                    if (x < kPreview.left || x >= kPreview.right || y < kPreview.top || y >= kPreview.bottom)
                        outside += sheet->GetPixel(x, y, 1) != kSheet;
            EXPECT_EQ(outside, 0);
            char face[LF_FACESIZE] = {};
            sheet->GetFontFace(face);
            EXPECT_STREQ(face, "IPAゴシック");
        }
    EXPECT_EQ(MessageFace(), "IPAゴシック");
}

// A face whose name ends in a lead byte before its terminator: the preview
// and the message window take the name without it.
TEST_F(FontPreview, AFaceNameEndsAtALeadByteBeforeItsEnd) {
    gsfake::fonts::CatalogFace face;
    face.font = LOGFONTA{};
    std::strcpy(face.font.lfFaceName, "Zeta Mono\x82");
    face.font.lfCharSet = SHIFTJIS_CHARSET;
    face.font.lfPitchAndFamily = FIXED_PITCH;
    face.type = TRUETYPE_FONTTYPE;
    gsfake::fonts::SetCatalogFaces({face});
    StartWith("Zeta Mono\x82");
    EXPECT_EQ(host->screenState.selectedFont, 0);
    EXPECT_EQ(MessageFace(), "Zeta Mono");
    host->DrawFontPreview(0, 0);
    EXPECT_EQ(MessageFace(), "Zeta Mono");
}

}  // namespace

// The settings pages: the page variables stored into the settings (chip 0),
// the stored settings put in force again after previews (656, chip 1, the
// cancel), the defaults of each page (chip 85), the cancel that the open
// menu bar takes, and the step through the installed faces (chips 40, 41).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/host_fixture.h"  // first: it names the window functions the host's names meet
#include "window/input.h"
#include "data/config_manager.h"
#include "graphics/surface.h"
#include "layer_game.h"
#include "message/chips.h"
#include "message/font_list.h"
#include "message/menu_bar.h"
#include "message/message.h"
#include "sound/script_sound.h"
#include "sound/sound.h"
#include "sound/sound_fixture.h"
#include "sound/xaudio.h"

namespace {

using fx::HostGame;
using layergame::Game;

SsSettings& Settings() { return CSsConfigManager::GetInstance()->GetSettings(); }

char* StoredFace() { return CSsConfigManager::GetInstance()->GetNameBlock()->fontFace; }

// The installed-face list as these tests want it.
void SetFaces(const std::vector<std::string>& faces) {
    CSsEnumFont* fonts = CSsEnumFont::GetInstance();
    fonts->entries.assign(faces.size(), LOGFONTA{});
    for (size_t i = 0; i < faces.size(); ++i)
        std::snprintf(fonts->entries[i].lfFaceName, sizeof fonts->entries[i].lfFaceName, "%s", faces[i].c_str());
    fonts->count = int32_t(faces.size());
}

class Settings_ : public HostGame {
protected:
    void SetUp() override {
        fx::Image entry;
        entry.Op(9);
        Start(entry);
        message = host->GetMessage();
        ASSERT_NE(message, nullptr);
    }
    void TearDown() override {
        SetFaces({});
        HostGame::TearDown();
    }
    void Set(int n, int v) { host->SetIntVar(SS_BANK_INT, n, v); }
    // Every settings page variable at its default, as a page starts.
    void Defaults() {
        for (int n = 31; n <= 86; ++n) Set(n, 1);
    }

    CSsMessage* message = nullptr;
};

TEST_F(Settings_, EveryPageVariableIsStoredInItsSettingAsGiven) {
    struct Row {
        int variable;
        int value;
        int32_t SsSettings::*field;
        int32_t expected;
    } rows[] = {
        {54, 9, &SsSettings::TextSpeed, 9},  // out of range: stored as given
        {61, 3, &SsSettings::WindowOpacity, 7},
        {62, 5, &SsSettings::AutoWaitPerChar, 5},
        {63, 7, &SsSettings::AutoWaitBase, 7},
        {56, 1, &SsSettings::SkipUnread, 1},
        {57, 0, &SsSettings::SkipAfterChoice, 0},
        {58, 1, &SsSettings::VoiceWaitAlways, 1},
        {59, 0, &SsSettings::VoiceCut, 0},
        {55, 1, &SsSettings::NoVoiceWait, 1},
        {67, 1, &SsSettings::AutoSkipRead, 1},
        {68, 0, &SsSettings::ClickStopsAuto, 0},
        {50, 6, &SsSettings::MasterVolume, 6},
        {36, 0, &SsSettings::BgmOn, 0},
        {37, 0, &SsSettings::SeOn, 0},
        {38, 0, &SsSettings::VoiceOn, 0},
        {31, 0, &SsSettings::SmartMouse, 0},
        {32, 0, &SsSettings::SaveLoadConfirm, 0},
        {33, 0, &SsSettings::ScriptOption67, 0},
        {65, 1, &SsSettings::SpaceCancels, 1},
        {66, 1, &SsSettings::EscMinimizes, 1},
        {39, 1, &SsSettings::QuickConfirm, 1},
        {69, 1, &SsSettings::StretchFill, 1},
        {34, 0, &SsSettings::ScreenEffect, 0},
        {64, 0, &SsSettings::MotionEffect, 0},
    };
    Defaults();
    for (const Row& r : rows) Set(r.variable, r.value);
    // The character voices and options: bits where the variable is set.
    for (int n = 70; n <= 86; ++n) Set(n, 0);
    for (int n : {70, 72, 81, 83, 86}) Set(n, n == 72 ? 7 : 1);
    SsSettings& s = Settings();
    s.EffectSpeed = 4;
    s.CharVoiceMaskX = s.CharVoiceMaskY = s.ScriptOptionBits = -1;
    CSsSound* sound = CSsSound::GetInstance();
    sound->SetKindVolume(SS_SOUND_BGM, 3);
    sound->SetKindVolume(SS_SOUND_SE, 6);
    sound->SetKindVolume(SS_SOUND_VOICE, 8);
    s.BgmVolume = s.SeVolume = s.VoiceVolume = 10;

    host->StoreSettings();
    for (const Row& r : rows) EXPECT_EQ(s.*r.field, r.expected) << "variable " << r.variable;
    EXPECT_EQ(s.CharVoiceMaskX, 0x05);
    EXPECT_EQ(s.CharVoiceMaskY, 0x20);
    EXPECT_EQ(s.ScriptOptionBits, 0x12);
    EXPECT_EQ(s.EffectSpeed, 2);
    // The volumes are the ones heard, not the page's 51-53.
    EXPECT_EQ(s.BgmVolume, 3);
    EXPECT_EQ(s.SeVolume, 6);
    EXPECT_EQ(s.VoiceVolume, 8);
}

TEST_F(Settings_, LookAndOpacityAlsoGoToTheWindow) {
    struct Case {
        int look;     // variable 60
        int opacity;  // variable 61
        int shadow, outline;
        int alpha;  // of the window
    } cases[] = {
        {0, 2, 0, 0, 204},  {1, 3, 1, 0, 179}, {2, 0, 0, 1, 256}, {2, 12, 0, 1, 0},  // opacity -2: the alpha clamped
        {0, -5, 0, 0, 256},                                                          // opacity 15
        {1, 10, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "look " << c.look << " opacity " << c.opacity);
        Defaults();
        Set(60, c.look);
        Set(61, c.opacity);
        host->StoreSettings();
        EXPECT_EQ(Settings().TextShadow, c.shadow);
        EXPECT_EQ(Settings().TextOutline, c.outline);
        EXPECT_EQ(Settings().WindowOpacity, 10 - c.opacity);
        EXPECT_EQ(message->shadow, c.shadow);
        EXPECT_EQ(message->outline, c.outline);
        EXPECT_EQ(message->windowOpacity, c.alpha);
    }
}

TEST_F(Settings_, TheChosenFaceOrTheGlyphFontsOrTheStoredFaceKept) {
    struct Case {
        const char* what;
        bool listed;  // the font list was built first (it stays built for the run)
        int selected;
        const char* stored;
        const char* face;
    } cases[] = {
        // Before any font list (the sound or screen page stored first) no
        // face was chosen: the stored one stays.
        {"no list yet, the glyph fonts", false, -1, "Beta Mono", "Beta Mono"},
        {"no list yet, an entry", false, 0, "Beta Mono", "Beta Mono"},
        {"the built-in glyph fonts", true, -1, "Beta Mono", ""},
        {"the first entry", true, 0, "", "Alpha Gothic"},
        {"the last entry", true, 1, "Alpha Gothic", "Beta Mono"},
        {"an entry the shorter list lost", true, 2, "Gamma Mincho", "Gamma Mincho"},
        {"below the list", true, -7, "Gamma Mincho", "Gamma Mincho"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.listed) {
            ASSERT_EQ(host->BeginFontList(nullptr), 1);  // the machine's faces, replaced below
        }
        SetFaces({"Alpha Gothic", "Beta Mono"});
        Defaults();
        std::snprintf(StoredFace(), SsNameBlock::kFieldSize, "%s", c.stored);
        host->screenState.selectedFont = c.selected;
        host->StoreSettings();
        EXPECT_STREQ(StoredFace(), c.face);
    }
}

TEST_F(Settings_, ReadTextSkipStopsOnlyWhenSwitchedOff) {
    struct Case {
        int was, now;
        int bitsAfter;
    } cases[] = {
        {1, 0, kSsSkipHeld | kSsSkipMode},
        {1, 1, kSsSkipHeld | kSsSkipMode | kSsSkipRead | kSsSkipReadStop},
        {0, 0, kSsSkipHeld | kSsSkipMode | kSsSkipRead | kSsSkipReadStop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.was << " -> " << c.now);
        Defaults();
        Settings().AutoSkipRead = c.was;
        Set(67, c.now);
        host->skipBits = kSsSkipHeld | kSsSkipMode | kSsSkipRead | kSsSkipReadStop;
        host->StoreSettings();
        EXPECT_EQ(host->skipBits, c.bitsAfter);
    }
}

// Previews change the window's look, opacity and face and the heard
// volumes; applying the settings undoes each; the master volume is set only
// when per-save integers 49 and 50 differ.
TEST_F(Settings_, ApplyingUndoesThePreviews) {
    struct Case {
        int outline, shadow;
        int wantShadow, wantOutline;
        const char* face;
        int v49, v50;
        float master;  // the mastering voice's volume after the apply
    } cases[] = {
        {1, 1, 0, 1, "Alpha Gothic", 5, 5, 0.25f},
        {0, 1, 1, 0, "", 4, 5, 0.49f},
        {0, 0, 0, 0, "Alpha Gothic", 7, 5, 0.49f},
    };
    ASSERT_EQ(CGsXAudio::GetInstance()->StartEngine(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "49 " << c.v49 << " 50 " << c.v50);
        SsSettings& s = Settings();
        s.TextOutline = c.outline;
        s.TextShadow = c.shadow;
        s.WindowOpacity = 6;
        s.MasterVolume = 7;
        s.BgmVolume = 4;
        s.SeVolume = 9;
        s.VoiceVolume = 2;
        std::snprintf(StoredFace(), SsNameBlock::kFieldSize, "%s", c.face);
        Set(49, c.v49);
        Set(50, c.v50);
        CSsSound* sound = CSsSound::GetInstance();
        sound->SetMasterVolume(5);
        // The previews.
        message->shadow = !c.wantShadow;
        message->outline = !c.wantOutline;
        message->SetWindowAlpha(256, 1);
        message->SetFontFace(*c.face ? "" : "Preview Face");
        for (int kind : {SS_SOUND_BGM, SS_SOUND_SE, SS_SOUND_VOICE}) sound->SetKindVolume(kind, 1);

        EXPECT_EQ(host->ApplySettings(nullptr), 1);
        EXPECT_EQ(message->shadow, c.wantShadow);
        EXPECT_EQ(message->outline, c.wantOutline);
        EXPECT_EQ(message->windowOpacity, 153);
        EXPECT_EQ(message->useGlyphFonts, *c.face ? 0 : 1);
        if (*c.face) {
            char face[64] = {};
            message->pageAtlas->GetFontFace(face);
            EXPECT_STREQ(face, c.face);
        }
        EXPECT_EQ(sound->GetKindVolume(SS_SOUND_BGM), 4);
        EXPECT_EQ(sound->GetKindVolume(SS_SOUND_SE), 9);
        EXPECT_EQ(sound->GetKindVolume(SS_SOUND_VOICE), 2);
        float master = -1;
        CGsXAudio::Peek()->GetMasteringVoice()->GetVolume(&master);
        EXPECT_NEAR(master, c.master, 0.001f);
    }
    CSsSound::DeleteInstance();
    CGsXAudio::DeleteInstance();
}

// The sound switches stored against those remembered when the page opened:
// music and effects go off or play their looping records again; voices only
// go off.
class SettingsSwitches : public soundfx::SoundManager {};

TEST_F(SettingsSwitches, OnlyAChangedSwitchActs) {
    struct Case {
        const char* what;
        int kind;
        const char* name;
        int remembered, page;
        bool before, after;  // the record heard
    } cases[] = {
        {"music off", SS_SOUND_BGM, "m01", 1, 0, true, false},
        {"music on again replays it", SS_SOUND_BGM, "m01", 0, 1, false, true},
        {"music left on", SS_SOUND_BGM, "m01", 1, 1, true, true},
        {"music left off", SS_SOUND_BGM, "m01", 0, 0, false, false},
        {"effects off", SS_SOUND_SE, "click", 1, 0, true, false},
        {"effects on again replay", SS_SOUND_SE, "click", 0, 1, false, true},
        {"voices off", SS_SOUND_VOICE, "k01", 1, 0, true, false},
        {"voices on restart nothing", SS_SOUND_VOICE, "k01", 0, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fx::Machine m;
        for (int n = 31; n <= 86; ++n) m.data.SetIntVar(SS_BANK_INT, n, 1);
        const int variable = c.kind == SS_SOUND_BGM ? 36 : c.kind == SS_SOUND_SE ? 37 : 38;
        m.data.SetIntVar(SS_BANK_INT, variable, c.page);
        SsScreenState& state = m.host.screenState;
        state.bgmOn = state.seOn = state.voiceOn = 1;
        (c.kind == SS_SOUND_BGM ? state.bgmOn : c.kind == SS_SOUND_SE ? state.seOn : state.voiceOn) = c.remembered;
        CSsScriptSoundCtrl* records = m.host.GetSoundCtrl();
        ASSERT_EQ(records->SetChannel(c.kind, 0, c.name, 0, 1, 0, 0), 1);  // looping
        ASSERT_EQ(records->Play(c.kind, 0), 1);
        if (!c.before) sound->Stop(c.kind, 0);  // silent, as while switched off
        m.host.StoreSettings();
        EXPECT_EQ(sound->IsPlaying(c.kind, 0) != 0, c.after);
        sound->Stop(c.kind, 0);
    }
}

// Command 656 from a script: the stored settings in force, and the script
// goes on in the same frame.
class ApplyCommand : public HostGame {};

TEST_F(ApplyCommand, PutsTheSettingsBackAndGoesOn) {
    fx::Image entry;
    entry.Op(656);
    fx::SetVar(entry, 1, 7);
    entry.Op(689, {100000000});
    Start(entry);  // the settings read; the script runs from the first tick
    Settings().WindowOpacity = 5;
    Settings().TextOutline = 0;
    Settings().TextShadow = 1;
    CSsMessage* message = host->GetMessage();
    message->SetWindowAlpha(256, 1);
    message->shadow = 0;
    message->outline = 1;
    Tick();
    EXPECT_EQ(Int(1), 7);
    EXPECT_EQ(message->windowOpacity, 128);
    EXPECT_EQ(message->shadow, 1);
    EXPECT_EQ(message->outline, 0);
}

// --- the pages run by the wait poll -----------------------------------------------

// A settings page of one chip at (0, 0), where the pointer is without a
// window; each label marks per-save integer 1.
std::string PageScript(int page, int chip) {
    const std::string k = std::to_string(chip);
    return "    slotload 10, \"PLATE\", 0\n"
           "    chipscreen 1100, 10\n"
           "    chip " +
           k +
           ", 1, \"picked\"\n"
           "    chiprects " +
           k +
           ", 0, 0, 100, 50, 0, 0, 0, 50\n"
           "    chipcancellabel \"cancelled\"\n"
           "    chipshow 0, 1, 0\n"
           "    setstate 0, " +
           std::to_string(page) +
           "\n"
           "again:\n"
           "    settingspage\n"
           "    eval var[1] = 9\n"
           "picked:\n"
           "    eval var[1] = var[1] + 1\n"
           "    jump \"again\"\n"
           "cancelled:\n"
           "    eval var[1] = 100\n"
           "    waitnoskip 100000000\n";
}

void Press(Game& g, int vk) {
    CSsInput* input = CSsInput::GetInstance();
    input->snapshot[vk] = 1;
    g.Frame();
    input->snapshot[vk] = 0;
}

TEST(SettingsPage, ChipEightyFiveRestoresTheDefaultsOfThePageShown) {
    struct Case {
        const char* what;
        int page;
        std::vector<std::pair<int, int>> defaults;  // variable, value
        std::vector<int> untouched;
    } cases[] = {
        {"text page",
         13,
         {{54, 2}, {55, 0}, {56, 0}, {57, 1}, {58, 0}, {59, 1}, {60, 2}, {61, 2}, {62, 2}, {63, 1}, {67, 0}, {68, 1}},
         {31, 36, 51, 70}},
        {"sound page",
         14,
         {{36, 1},
          {37, 1},
          {38, 1},
          {40, 1},
          {41, 1},
          {42, 1},
          {51, 4},
          {52, 10},
          {53, 10},
          {70, 1},
          {75, 1},
          {81, 1},
          {86, 1}},
         {31, 54, 61}},
        {"screen page",
         15,
         {{31, 1}, {32, 1}, {33, 1}, {34, 1}, {35, 2}, {39, 0}, {64, 1}, {65, 0}, {66, 0}, {69, 0}},
         {36, 54, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        gsfake::Fake fake;
        g.Pattern("PLATE", 400, 400, 5);
        g.Script(PageScript(c.page, 85));
        for (int n = 31; n <= 86; ++n) g.m.data.SetIntVar(SS_BANK_INT, n, 33);
        CSsSound* sound = CSsSound::GetInstance();
        for (int kind : {SS_SOUND_BGM, SS_SOUND_SE, SS_SOUND_VOICE}) sound->SetKindVolume(kind, 1);
        g.m.host.screenState.selectedFont = 1;
        g.Frames(2);
        EXPECT_EQ(g.Var(1), 0);
        Press(g, VK_RETURN);
        g.Frame();
        EXPECT_EQ(g.Var(1), 1);  // the chip's label, the page again
        EXPECT_EQ(g.m.Ctx().GetLockAllFlag(), 0);
        for (const auto& [n, v] : c.defaults) EXPECT_EQ(g.Var(n), v) << "variable " << n;
        for (int n : c.untouched) EXPECT_EQ(g.Var(n), 33) << "variable " << n;
        const bool sound_page = c.page == 14;
        EXPECT_EQ(sound->GetKindVolume(SS_SOUND_BGM), sound_page ? 4 : 1);
        EXPECT_EQ(sound->GetKindVolume(SS_SOUND_SE), sound_page ? 10 : 1);
        EXPECT_EQ(sound->GetKindVolume(SS_SOUND_VOICE), sound_page ? 10 : 1);
        EXPECT_EQ(g.m.host.screenState.selectedFont, c.page == 13 ? -1 : 1);
    }
}

// Chips 0 and 1: store or apply, then their label with the locks released.
TEST(SettingsPage, OkStoresAndCancelUndoes) {
    struct Case {
        const char* what;
        int chip;
        int vk;
        int mark;
        int speed;  // the stored text speed afterwards
    } cases[] = {
        {"OK stores", 0, VK_RETURN, 1, 4},
        {"the cancel chip applies", 1, VK_RETURN, 1, 2},
        {"the cancel input applies", 0, VK_RBUTTON, 100, 2},
        {"another chip only jumps", 7, VK_RETURN, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gsfake::Fake fake;
        Game g;
        g.Pattern("PLATE", 400, 400, 5);
        g.Script(PageScript(13, c.chip));
        Settings().TextSpeed = 2;
        g.m.data.SetIntVar(SS_BANK_INT, 54, 4);
        CSsSound::GetInstance()->SetKindVolume(SS_SOUND_BGM, 1);
        Settings().BgmVolume = 6;
        g.Frames(2);
        Press(g, c.vk);
        g.Frame();
        EXPECT_EQ(g.Var(1), c.mark);
        EXPECT_EQ(Settings().TextSpeed, c.speed);
        // Storing takes the volume heard; applying sets the stored one again.
        const bool applied = c.chip == 1 || c.vk == VK_RBUTTON;
        EXPECT_EQ(CSsSound::GetInstance()->GetKindVolume(SS_SOUND_BGM), applied ? 6 : 1);
        if (c.chip == 0 && c.vk == VK_RETURN) {
            EXPECT_EQ(Settings().BgmVolume, 1);
        }
    }
}

// The cancel while the menu bar is up: the bar takes it (closing when open)
// and the page sees nothing; with the bar closed the page's cancel label.
TEST(SettingsPage, TheOpenMenuBarTakesTheCancel) {
    gsfake::Fake fake;
    Game g;
    g.Pattern("PLATE", 400, 400, 5);
    CGsAppFrame::GetFrame()->SetupInstance(GsModuleHandle(), nullptr, nullptr, SW_SHOWNORMAL);
    CSsConfigManager::GetInstance()->Init();
    ASSERT_TRUE(gstest::WriteGraphicPack());
    ASSERT_EQ(CSsResourceManager::GetInstance()->Init(), 1);
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    ASSERT_EQ(bar->Init(), 1);
    g.Script(PageScript(13, 0));
    g.Frames(2);
    bar->Open();
    ASSERT_EQ(bar->GetOpenState(), 1);
    ASSERT_TRUE(bar->IsVisible());
    Press(g, VK_RBUTTON);
    g.Frame();
    EXPECT_EQ(g.Var(1), 0);  // the page did not see it
    EXPECT_EQ(bar->GetOpenState(), 0);
    g.Frames(60);  // the closing motion ends
    Press(g, VK_RBUTTON);
    g.Frame();
    EXPECT_EQ(g.Var(1), 100);
    CSsMenuBar::DeleteInstance();
    CSsResourceManager::DeleteInstance();
    CSsConfigManager::DeleteInstance();
}

// Chips 40 and 41 step through the faces, wrapping through -1 (the
// built-in glyph fonts); a held confirm repeats after 15, 14, ... frames.
TEST(SettingsPage, TheFontStepWrapsAndRepeatsWhileHeld) {
    struct Case {
        const char* what;
        int chip;
        int faces;
        int from;
        int to;
    } cases[] = {
        {"back from the glyph fonts to the last face", 40, 2, -1, 1},
        {"forward from the last face to the glyph fonts", 41, 2, 1, -1},
        {"forward", 41, 2, 0, 1},
        {"back", 40, 2, 1, 0},
        {"no faces: back stays", 40, 0, -1, -1},
        {"no faces: forward stays", 41, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gsfake::Fake fake;
        Game g;
        g.Pattern("PLATE", 400, 400, 5);
        std::vector<std::string> faces;
        for (int i = 0; i < c.faces; ++i) faces.push_back("Face " + std::to_string(i));
        SetFaces(faces);
        g.Script(PageScript(13, c.chip));
        g.m.host.screenState.selectedFont = c.from;
        g.Frames(2);
        Press(g, VK_RETURN);
        g.Frame();
        EXPECT_EQ(g.Var(1), 1);
        EXPECT_EQ(g.m.host.screenState.selectedFont, c.to);
        SetFaces({});
    }

    // Held: one step on the press, then after 15 frames, then 14.
    gsfake::Fake fake;
    Game g;
    g.Pattern("PLATE", 400, 400, 5);
    SetFaces(std::vector<std::string>(40, "Face"));
    g.Script(PageScript(13, 41));
    g.Frames(2);
    CSsInput* input = CSsInput::GetInstance();
    std::vector<int> steps;
    for (int frame = 0; frame < 40; ++frame) {
        const int before = g.m.host.screenState.selectedFont;
        input->snapshot[VK_RETURN] = frame == 0 ? 3 : 2;
        g.Frame();
        if (g.m.host.screenState.selectedFont != before) steps.push_back(frame);
    }
    input->snapshot[VK_RETURN] = 0;
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0], 0);
    EXPECT_EQ(steps[1] - steps[0], 15);
    EXPECT_EQ(steps[2] - steps[1], 14);
    SetFaces({});
}

}  // namespace

// The system-screen commands: the save list drawn onto a small sheet of
// distinct cell colours (numbers, labels, markers, caption, date, thumbnail
// and frame, each in both halves), the page the script asks for, and the
// chip menus of the system pages (hover sound, confirm and cancel jumps,
// unlocks).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "window/input.h"
#include "data/config_manager.h"
#include "data/local_data_body.h"
#include "gsfake/fake.h"
#include "graphics/surface.h"
#include "layer_game.h"
#include "message/chips.h"
#include "message/glyph_font.h"
#include "message/glyph_font_fixture.h"
#include "script/save_list.h"
#include "script/script_data.h"
#include "sound/script_sound.h"
#include "sound/sound.h"

namespace {

using layergame::Game;

constexpr uint32_t kDirty = 0xFF400000u;  // the page before the clean copy
constexpr uint32_t kClean = 0xFF101010u;  // the clean copy
constexpr uint32_t kInk = 0xFF000000u;    // glyph ink

uint32_t DigitColour(int d, int half) { return 0xFF200000u | uint32_t(d) << 8 | uint32_t(half + 1); }
uint32_t LabelColour(int slot, int half) { return 0xFF300000u | uint32_t(slot) << 8 | uint32_t(half + 1); }
uint32_t FrameColour(int half) { return 0xFF500000u | uint32_t(half + 1); }
constexpr uint32_t kThumb = 0xFF00FF00u;

// A sheet of the save list's layout: every cell its own colour; the frame
// cells are transparent but for their top-left pixel.
void PaintSheet(CGsSurface* sheet) {
    ASSERT_EQ(sheet->Create(1864, 1100, 32), 1);
    sheet->Fill(0, 0, 932, 1000, kDirty);
    sheet->Fill(932, 0, 932, 1000, kClean);
    for (int half = 0; half < 2; ++half) {
        for (int d = 0; d < 10; ++d) sheet->Fill(15 * d, 1000 + 15 * half, 15, 15, DigitColour(d, half));
        for (int slot : {100, 101, 102})
            sheet->Fill(SsSaveListLabelX(slot), 1030 + 20 * half, 30, 20, LabelColour(slot, half));
        const int fx = half ? 1258 : 1112;
        sheet->Fill(fx, 1000, 146, 82, 0x00000000u);
        sheet->SetPixel(fx, 1000, FrameColour(half));
    }
}

std::vector<uint8_t> Thumbnail(int w, int h) {
    CGsSurface picture(0);
    EXPECT_EQ(picture.Create(w, h, 32), 1);
    picture.Fill(0, 0, w, h, kThumb);
    std::vector<uint8_t> bytes(54 + size_t(w) * h * 4);
    EXPECT_EQ(picture.SaveBmpToMemory(bytes.data(), bytes.size(), 32), 1);
    return bytes;
}

int X0(int i) { return 466 * (i / 5); }

// The glyph code of the first character of a damaged slot's caption.
int DamagedGlyph() {
    const auto* text = reinterpret_cast<const uint8_t*>(sslist::kDamagedCaption);
    return text[0] | text[1] << 8;
}
int Y0(int i) { return 100 * (i % 5); }

class SaveList : public ::testing::Test, public Game {
protected:
    void SetUp() override {
        const std::vector<uint8_t> file = gstest::BuildFont(
            DamagedGlyph() + 1, 10,
            {{'C', gstest::Solid(4, 10)}, {'2', gstest::Solid(4, 10)}, {DamagedGlyph(), gstest::Solid(4, 10)}});
        ASSERT_EQ(font.LoadFromBytes(file.data(), file.size()), 1);
        sheet = layers->GetSlotSurface(47);
        PaintSheet(sheet);
    }
    uint32_t At(int x, int y) { return sheet->GetPixel(x, y, 1); }
    // The number cells of entry i show the digits of `number` in both halves.
    void ExpectNumber(int i, int number) {
        const int digits[3] = {number / 100 % 10, number / 10 % 10, number % 10};
        for (int half = 0; half < 2; ++half)
            for (int d = 0; d < 3; ++d)
                EXPECT_EQ(At(X0(i) + 410 + 12 * d + 1, Y0(i) + 82 + 500 * half + 1), DigitColour(digits[d], half))
                    << "entry " << i << " digit " << d << " half " << half;
    }
    void Draw(int page, const std::map<int, SsSaveListSlot>& saves) {
        SsDrawSaveListPage(&m.host, sheet, page, &font, [&saves](int slot, SsSaveListSlot* out) {
            auto it = saves.find(slot);
            if (it == saves.end()) return 0;
            *out = it->second;
            return 1;
        });
    }

    CGsGlyphFont font;
    CGsSurface* sheet = nullptr;
};

TEST_F(SaveList, ThePageAskedForOrKeptShowsItsNumbersOrTheSpecialLabels) {
    struct Case {
        int asked, kept, keep;
        int shown;
    } cases[] = {
        {3, 7, 0, 3},   {3, 11, 1, 11},  // system integer 12 keeps page 11
        {0, 0, 0, 0},   {-4, 0, 0, -4},  // a negative page: the digits of the magnitude
        {10, 0, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked * 100 + c.keep);
        PaintSheet(sheet);
        m.data.SetIntVar(SS_BANK_SYSINT, 10, c.asked);
        m.data.SetIntVar(SS_BANK_SYSINT, 11, c.kept);
        m.data.SetIntVar(SS_BANK_SYSINT, 12, c.keep);
        Script("    savelist\n    eval var[99] = 1\n    waitnoskip 100000000\n");
        Frame();
        EXPECT_EQ(Var(99), 1);  // the script goes on at once
        EXPECT_EQ(m.Int(11, SS_BANK_SYSINT), c.shown);
        EXPECT_EQ(At(5, 5), kClean);  // the clean copy over the page
        EXPECT_EQ(At(931, 999), kClean);
        if (c.shown == 10) {
            const int slots[3] = {100, 101, 102};
            for (int i = 0; i < 3; ++i)
                for (int half = 0; half < 2; ++half)
                    EXPECT_EQ(At(419, 82 + 100 * i + 500 * half), LabelColour(slots[i], half)) << i;
            for (int i = 0; i < 10; ++i) EXPECT_EQ(At(X0(i) + 411, Y0(i) + 83), kClean) << i;  // no digits
            EXPECT_EQ(At(419, 382), kClean);                                                   // no fourth label
        } else {
            for (int i = 0; i < 10; ++i) {
                const int slot = c.shown * 10 + i;
                ExpectNumber(i, (slot + 1) < 0 ? -(slot + 1) : slot + 1);
            }
        }
    }
}

TEST_F(SaveList, MarkersCaptionsDatesAndThumbnailsOnlyForSaves) {
    m.host.scriptPackVersion = 1;
    m.host.newestSlot = 32;
    SsSaveListSlot save;
    save.caption = "CC";
    save.words[0] = 2026;
    save.words[1] = 12;
    save.words[2] = 15;
    save.words[4] = 23;
    save.words[5] = 5;
    save.thumbnail = Thumbnail(20, 10);
    SsSaveListSlot other = save;
    other.words[7] = 2;  // no bit in common with version 1
    SsSaveListSlot shared = save;
    shared.words[7] = 3;
    SsSaveListSlot damaged = save;
    damaged.thumbnail.resize(200);  // cut: fails the reader's checks
    SsSaveListSlot large = save;
    large.thumbnail = Thumbnail(160, 90);  // another size: pasted whole
    for (int i = 0; i < 10; ++i) m.data.SetIntVar(SS_BANK_INT, 20 + i, 7);

    Draw(3, {{31, save}, {32, save}, {33, other}, {34, shared}, {35, damaged}, {36, large}});
    const int markers[10] = {0, 1, 2, 0, 1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Var(20 + i), markers[i]) << i;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const bool saved = i >= 1 && i <= 6;
        const bool thumbnail = saved && i != 5;
        ExpectNumber(i, 31 + i);
        for (int half = 0; half < 2; ++half) {
            const int x0 = X0(i), y0 = Y0(i) + 500 * half;
            EXPECT_EQ(At(x0 + 170, y0 + 24) == kInk, saved) << half;  // the caption
            EXPECT_EQ(At(x0 + 170, y0 + 74) == kInk, saved) << half;  // the date's "2"
            EXPECT_EQ(At(x0 + 5, y0 + 4) == kThumb, thumbnail) << half;
            EXPECT_EQ(At(x0 + 3, y0 + 3) == FrameColour(half), thumbnail) << half;
            EXPECT_EQ(At(x0 + 3 + 1, y0 + 3) == FrameColour(half), false) << half;  // transparent inside
        }
    }
    // The larger thumbnail runs past its frame (clipped only by the sheet).
    EXPECT_EQ(At(X0(6) + 5 + 159, Y0(6) + 4 + 89), kThumb);
    EXPECT_EQ(At(X0(6) + 5 + 160, Y0(6) + 4), kClean);
    // Page 10 has three entries; the seven below them have no save, whatever
    // the page before left there (slots 103 to 109 are not the player's).
    for (int i = 0; i < 10; ++i) m.data.SetIntVar(SS_BANK_INT, 20 + i, 7);
    Draw(10, {{101, save}, {106, save}});
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Var(20 + i), i == 1 ? 1 : 0) << i;
}

// A slot whose file is there but cannot be read shows as damaged, in both
// halves, not as an empty slot; it has no save to load (marker 0), no date
// and no thumbnail.
TEST_F(SaveList, ADamagedSlotShowsAsDamagedNotEmpty) {
    for (int i = 0; i < 10; ++i) m.data.SetIntVar(SS_BANK_INT, 20 + i, 7);
    SsDrawSaveListPage(&m.host, sheet, 3, &font, [](int slot, SsSaveListSlot*) { return slot == 31 ? -1 : 0; });
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Var(20 + i), 0);
        for (int half = 0; half < 2; ++half) {
            const int x0 = X0(i), y0 = Y0(i) + 500 * half;
            EXPECT_EQ(At(x0 + 170, y0 + 24) == kInk, i == 1) << half;  // the damaged caption
            EXPECT_NE(At(x0 + 170, y0 + 74), kInk) << half;
            EXPECT_NE(At(x0 + 5, y0 + 4), kThumb) << half;
        }
    }
}

// The command reads the slot files: a save shows its marker and thumbnail;
// a missing, cut or foreign file has no save to load; the reader tells the
// missing one (empty) from the cut and foreign ones (damaged).
TEST(SaveListFiles, SlotFilesThatCannotBeReadCountAsEmpty) {
    gsfake::Fake fake;
    CSsConfigManager* config = CSsConfigManager::GetInstance();
    config->Init();
    {
        Game g;
        CGsSurface* sheet = g.layers->GetSlotSurface(47);
        PaintSheet(sheet);
        CSsLocalDataBody body;
        body.SetCaption("C");
        body.SetWord(CSsLocalDataBody::kWordYear, 2026);
        const std::vector<uint8_t> thumbnail = Thumbnail(20, 10);
        body.SetThumbnail(thumbnail.data(), int(thumbnail.size()));
        for (int slot : {31, 32, 33}) ASSERT_EQ(config->SaveLocalData(&body, slot), 1);
        const std::filesystem::path folder = std::filesystem::path(gsfake::TempRoot()) / "program" / "SAVE";
        std::filesystem::resize_file(folder / "data032.sav", 100);  // cut inside the areas
        {
            std::fstream file(folder / "data033.sav", std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(0);
            file.write("XIZA", 4);  // another signature
        }
        g.m.data.SetIntVar(SS_BANK_SYSINT, 10, 3);
        for (int i = 0; i < 10; ++i) g.m.data.SetIntVar(SS_BANK_INT, 20 + i, 7);
        g.Script("    savelist\n    waitnoskip 100000000\n");
        g.Frame();
        const int markers[10] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(g.Var(20 + i), markers[i]) << i;
            EXPECT_EQ(sheet->GetPixel(X0(i) + 5, Y0(i) + 4, 1) == kThumb, markers[i] == 1) << i;
            EXPECT_EQ(sheet->GetPixel(X0(i) + 411, Y0(i) + 83, 1), DigitColour(0, 0)) << i;  // the hundreds of 031-040
        }
        SsSaveListSlot info;
        EXPECT_EQ(SsReadSaveListSlot(30, &info), 0);
        EXPECT_EQ(SsReadSaveListSlot(31, &info), 1);
        EXPECT_EQ(SsReadSaveListSlot(32, &info), -1);
        EXPECT_EQ(SsReadSaveListSlot(33, &info), -1);
    }
    CSsConfigManager::DeleteInstance();
}

// 651 and 652: system integer 13 and whether the query opened; the script
// goes on after the confirmation in every case.
TEST(Confirmations, OverwriteAndLoadQueriesByTheSlotAndTheSettings) {
    struct Case {
        const char* what;
        const char* command;
        bool confirm;
        int modeWord;
        int top;
        int go;  // system integer 13
        bool query;
    } cases[] = {
        {"an occupied slot asks", "confirmsave 31", true, 0, 0, 0, true},
        {"an empty slot goes ahead", "confirmsave 30", true, 0, 0, 1, false},
        {"a damaged slot asks too: the save would replace it", "confirmsave 32", true, 0, 0, 0, true},
        {"without confirmation", "confirmsave 31", false, 0, 0, 1, false},
        {"the mode word bars the query", "confirmsave 31", true, 1, 0, 0, false},
        {"the save query is on top", "confirmsave 31", true, 0, 7, 0, false},
        {"the load query on top does not bar it", "confirmsave 31", true, 0, 8, 0, true},
        {"load asks", "confirmload", true, 0, 2, 0, true},
        {"load without confirmation", "confirmload", false, 0, 0, 1, false},
        {"load: the mode word bars it", "confirmload", true, 1, 0, 0, false},
        {"load: the load query on top", "confirmload", true, 0, 8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gsfake::Fake fake;
        CSsConfigManager* config = CSsConfigManager::GetInstance();
        config->Init();
        config->GetSettings().SaveLoadConfirm = c.confirm ? 1 : 0;
        CSsLocalDataBody body;
        ASSERT_EQ(config->SaveLocalData(&body, 31), 1);
        ASSERT_EQ(config->SaveLocalData(&body, 32), 1);
        std::filesystem::resize_file(std::filesystem::path(gsfake::TempRoot()) / "program" / "SAVE" / "data032.sav",
                                     30);
        {
            Game g;
            g.m.host.stateWords[0] = c.modeWord;
            g.m.host.modeStack.modes[0] = c.top;
            g.m.data.SetIntVar(SS_BANK_SYSINT, 13, 5);
            g.Script(std::string("    ") + c.command + "\n    eval var[1] = sys[13] + 10\n    waitnoskip 100000000\n");
            if (c.query)  // the loader's report of the missing page, then the call's
                for (int i = 0; i < 2; ++i) gsfake::ExpectDialog(9, {gsfake::DialogStep::Click(1010)});
            g.Frame();
            EXPECT_EQ(g.m.Ctx().GetWaitState(), c.command[7] == 's' ? 651 : 652);
            EXPECT_EQ(g.m.Int(13, SS_BANK_SYSINT), c.go);
            // The test game has no query pages: a query called reports its
            // missing page.
            const std::string query = c.command[7] == 's' ? "SysQuerySave" : "SysQueryLoad";
            bool asked = false;
            for (const std::string& r : g.m.host.Reports()) asked = asked || r.find(query) != std::string::npos;
            EXPECT_EQ(asked, c.query);
            g.m.host.ClearReports();
            g.Frame();
            EXPECT_EQ(g.Var(1), c.go + 10);
        }
        CSsConfigManager::DeleteInstance();
    }
}

TEST(SaveListCaption, CutsNeverSplitADoubleByteCharacter) {
    const std::string a62(62, 'A');
    struct Case {
        std::string caption;
        int limit;
        std::string cut;
    } cases[] = {
        {a62 + "\x82\xA0"
               "B",
         64, a62 + "\x82\xA0"},              // the character ends at byte 64
        {a62 + "A\x82\xA0", 64, a62 + "A"},  // it would take byte 65
        {"AB\x82", 64, "AB"},                // a lead byte before the end
        {std::string(100, 'C'), 64, std::string(64, 'C')},
        {"", 64, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SsCutCaption(c.caption, c.limit), c.cut) << c.caption;
}

// The chip menus run by the wait poll; without a window the pointer is at
// (0, 0), where the one chip lies.
struct MenuCase {
    const char* what;
    const char* command;
    int chip;
    int vk;       // 0: no input
    int var;      // the mark of the label reached (0: still waiting)
    int lockAll;  // afterwards
    bool sound;   // the hover sound on the first frame
};

std::string MenuScript(const MenuCase& c) {
    const std::string chip = std::to_string(c.chip);
    return "    slotload 10, \"PLATE\", 0\n"
           "    chipscreen 1100, 10\n"
           "    chip " +
           chip +
           ", 1, \"picked\"\n"
           "    chiprects " +
           chip +
           ", 0, 0, 100, 50, 0, 0, 0, 50\n"
           "    chipcancellabel \"cancelled\"\n"
           "    chipshow 0, 1, 0\n"
           "    " +
           c.command +
           "\n"
           "    eval var[1] = 9\n"
           "picked:\n"
           "    eval var[1] = 1\n"
           "    waitnoskip 100000000\n"
           "cancelled:\n"
           "    eval var[1] = 2\n"
           "    waitnoskip 100000000\n";
}

TEST(ChipMenus, HoverSoundConfirmAndCancel) {
    const MenuCase cases[] = {
        {"657 confirm keeps the locks", "chipmenu", 0, VK_RETURN, 1, 1, true},
        {"657 cancel unlocks", "chipmenu", 0, VK_RBUTTON, 2, 0, true},
        {"657 passes over chip 17", "chipmenu", 17, VK_RETURN, 0, 1, false},
        {"657 cancel over chip 17", "chipmenu", 17, VK_RBUTTON, 2, 0, false},
        {"660 confirm unlocks", "chipselectscreen", 0, VK_RETURN, 1, 0, true},
        {"660 takes chip 17", "chipselectscreen", 17, VK_RETURN, 1, 0, true},
        {"660 cancel unlocks", "chipselectscreen", 0, VK_RBUTTON, 2, 0, true},
        {"660 waits", "chipselectscreen", 0, 0, 0, 1, true},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        g.Pattern("PLATE", 400, 400, 5);
        g.Script(MenuScript(c));
        CSsScriptSoundCtrl* sound = g.m.host.GetSoundCtrl();
        auto hoverSound = [&]() { return std::string(sound->FindChannel(0, SS_SOUND_SE)->name); };
        g.Frames(2);
        EXPECT_EQ(g.Var(1), 0);
        EXPECT_EQ(hoverSound() == "SSE004", c.sound);
        sound->ClearChannel(SS_SOUND_SE, 0);
        g.Frame();
        EXPECT_EQ(hoverSound(), "");  // the same chip: no sound again
        CSsChipManager* chips = g.m.Ctx().ChipManager();
        chips->ChipCommand(c.chip, 0, 0);  // disabled: nothing hovered
        g.Frame();
        chips->ChipCommand(c.chip, 0, 1);
        g.Frame();
        EXPECT_EQ(hoverSound() == "SSE004", c.sound);  // hovered anew
        if (c.vk) {
            CSsInput* input = CSsInput::GetInstance();
            input->snapshot[c.vk] = 1;
            g.Frame();
            input->snapshot[c.vk] = 0;
        }
        g.Frames(1);
        EXPECT_EQ(g.Var(1), c.var);
        EXPECT_EQ(g.m.Ctx().GetLockAllFlag(), c.lockAll);
    }
}

TEST(ChipMenus, AMissingLabelIsReportedAndTheScriptGoesOnAtTheStart) {
    Game g;
    g.Pattern("PLATE", 400, 400, 5);
    g.Script(
        "    eval var[2] = var[2] + 1\n"
        "    slotload 10, \"PLATE\", 0\n"
        "    chipscreen 1100, 10\n"
        "    chip 0, 1, \"nowhere\"\n"
        "    chiprects 0, 0, 0, 100, 50, 0, 0, 0, 50\n"
        "    chipshow 0, 1, 0\n"
        "    chipmenu\n"
        "    eval var[1] = 9\n"
        "    waitnoskip 100000000\n");
    g.Frames(2);
    EXPECT_EQ(g.Var(2), 1);
    CSsInput* input = CSsInput::GetInstance();
    input->snapshot[VK_RETURN] = 1;
    g.Frame();
    input->snapshot[VK_RETURN] = 0;
    g.Frame();
    EXPECT_EQ(g.Var(2), 2);  // back at position 0
    EXPECT_EQ(g.Var(1), 0);
    ASSERT_FALSE(g.m.host.Reports().empty());
    EXPECT_NE(g.m.host.Reports().back().find("nowhere"), std::string::npos);
}

}  // namespace

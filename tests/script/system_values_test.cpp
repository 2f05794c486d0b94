// The numbered system values: the read table against the default and the
// changed settings, the set codes' effects, the random draw without
// repetition, the fallback names of an image and the home page.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <set>

#include "window/app_frame.h"
#include "window/input.h"
#include "data/config_manager.h"
#include "data/resource_manager.h"
#include "exec_fixture.h"
#include "game_folder.h"
#include "gsfake/fake.h"
#include "message/menu_bar.h"
#include "sound/sound.h"
#include "win32/resource.h"
#include "win32/shell.h"

namespace {

// Opcodes for the hand-built images. The get code takes a system code and the index of the
// variable to fill. The set code takes a system code and the four values A to D. Stop ends each
// image.
enum Op {
    kStop = 9,
    kSetSystem = 206,
    kGetSystem = 208,
};

// Hands out a reference into the config singleton. FreshSettings destroys that object, so a
// reference taken before it dangles and has to be fetched again.
SsSettings& Settings() { return CSsConfigManager::GetInstance()->GetSettings(); }

// The settings as the game starts with them (no SysEnv.dat: the defaults).
void FreshSettings() {
    // Deleting first makes GetInstance build a new object for Init; without it, settings changed
    // by an earlier case would carry over.
    CSsConfigManager::DeleteInstance();
    CSsConfigManager::GetInstance()->Init();
}

class SysValues : public ::testing::Test {
protected:
    void SetUp() override {
        CGsAppFrame::GetFrame()->SetupInstance(GsModuleHandle(), nullptr, nullptr, SW_SHOWNORMAL);
        FreshSettings();
    }
    void TearDown() override {
        // The tests reach these singletons through GetInstance, so they outlive the fixture object
        // unless deleted here, and one test's volumes or menu bar layout would show up in the
        // next.
        CSsConfigManager::DeleteInstance();
        CSsSound::DeleteInstance();
        CSsMenuBar::DeleteInstance();
    }
    // Runs "sysget code, 50" with per-save integer 50 holding `before`.
    int Read(int code, int before = 0) {
        // Seeding the destination does two jobs: it shows whether a code stored anything at all,
        // and for the bit codes it passes in the bit number.
        m.data.SetIntVar(SS_BANK_INT, 50, before);
        fx::Image img;
        img.Op(kGetSystem, {code, 50});
        img.Op(kStop);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot be used in a function returning int.
        EXPECT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
        EXPECT_EQ(m.Ctx().Load("main"), 1);
        m.Frames(1);
        return m.Int(50);
    }
    // Declared before the machine, so it is constructed first and destroyed last; the machine runs
    // inside the fake's lifetime.
    gsfake::Fake fake;
    fx::Machine m;
};

struct ReadCase {
    const char* what;
    int code;
    int before;  // the destination's value before the call
    // Receives both the settings and the script host, since some codes read stored settings and
    // others read the running state. It runs after the reset and before the read.
    std::function<void(SsSettings&, CSsScript&)> change;
    int expected;
};

// Codes 38, 39 and 61 take their bit number from the destination and give the bit's own value, not
// 1. The number wraps at 32: 33 gives bit 1, so mask 0x2 reads 2, and -1 gives bit 31, which as a
// signed int is INT_MIN.
TEST_F(SysValues, ReadCodesGiveTheSettingsAndTheComputedValues) {
    auto none = [](SsSettings&, CSsScript&) {};
    const ReadCase cases[] = {
        {"screen effect default", 10, 0, none, 1},
        {"screen effect off", 10, 0, [](SsSettings& s, CSsScript&) { s.ScreenEffect = 0; }, 0},
        {"text speed", 12, 0, [](SsSettings& s, CSsScript&) { s.TextSpeed = 4; }, 4},
        {"master volume", 18, 0, none, 10},
        {"bgm volume", 19, 0, [](SsSettings& s, CSsScript&) { s.BgmVolume = 7; }, 7},
        {"no font face", 28, 0, none, 1},
        {"a font face", 28, 0,
         [](SsSettings&, CSsScript&) {
             // The font face lives in the manager's name block, not in SsSettings, so this row
             // ignores both arguments. A face that is set turns code 28 from 1 to 0.
             std::strcpy(CSsConfigManager::GetInstance()->GetNameBlock()->fontFace, "IPAGothic");
         },
         0},
        {"outline", 34, 0, none, 2},
        {"outline and shadow", 34, 0, [](SsSettings& s, CSsScript&) { s.TextShadow = 1; }, 2},
        {"shadow only", 34, 0,
         [](SsSettings& s, CSsScript&) {
             // The outline is on by default and wins over the shadow in code 34, so it has to be
             // cleared before the shadow's value 1 can appear.
             s.TextOutline = 0;
             s.TextShadow = 1;
         },
         1},
        {"plain text", 34, 0,
         [](SsSettings& s, CSsScript&) {
             s.TextOutline = 0;
             s.TextShadow = 0;
         },
         0},
        // 33 tests bit 1: the bit's own value.
        {"voice mask x bit 33", 38, 33, [](SsSettings& s, CSsScript&) { s.CharVoiceMaskX = 0x2; }, 2},
        {"voice mask x bit clear", 38, 33, [](SsSettings& s, CSsScript&) { s.CharVoiceMaskX = 0x1; }, 0},
        {"voice mask y bit -1", 39, -1, none, INT_MIN},
        {"option bit 2", 61, 2, [](SsSettings& s, CSsScript&) { s.ScriptOptionBits = 0x4; }, 4},
        {"only switch 3", 78, 0, [](SsSettings& s, CSsScript&) { s.ScriptOptionBits = 0x8; }, 3},
        {"no switch of 0-4", 78, 0, [](SsSettings& s, CSsScript&) { s.ScriptOptionBits = ~0x1F; }, -1},
        {"script pack version", 52, 0, [](SsSettings&, CSsScript& h) { h.scriptPackVersion = 7; }, 7},
        {"not skipping", 74, 0, none, 0},
        {"skip mode", 74, 0, [](SsSettings&, CSsScript& h) { h.skipBits = kSsSkipMode; }, 1},
        {"latch is no skipping", 74, 0, [](SsSettings&, CSsScript& h) { h.skipBits = kSsSkipLatch; }, 0},
        {"auto mode", 75, 0, [](SsSettings&, CSsScript& h) { h.autoMode = 2; }, 1},
        {"auto high bits", 75, 0, [](SsSettings&, CSsScript& h) { h.autoMode = 0x10; }, 0},
        {"story level", 79, 9, none, 0},
        {"face sync", 91, 0, [](SsSettings&, CSsScript& h) { h.faceSync = 5; }, 5},
        {"quick confirm", 94, 0, [](SsSettings& s, CSsScript&) { s.QuickConfirm = 1; }, 1},
        {"stretch fill", 95, 0, [](SsSettings& s, CSsScript&) { s.StretchFill = 1; }, 1},
        {"code 42 reads nothing", 42, 9, [](SsSettings&, CSsScript& h) { h.SetIntVar(SS_BANK_INT, 94, 2); }, 0},
        {"code 87 reads nothing", 87, 9, none, 0},
        {"unknown code", 1000, 9, none, 0},
        {"negative code", -5, 9, none, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        FreshSettings();
        // The same host serves all rows, so a skip or auto state set by one row would still be
        // there for the next if it were not cleared.
        m.host.skipBits = 0;
        m.host.autoMode = 0;
        // Settings() is called here, after the reset, so the row changes the object that the read
        // will use.
        c.change(Settings(), m.host);
        EXPECT_EQ(Read(c.code, c.before), c.expected);
        EXPECT_TRUE(m.host.Reports().empty());
    }
}

TEST_F(SysValues, ClockCodesStayInTheirRanges) {
    const struct {
        int code, low, high;
    } ranges[] = {{3, 1, 12}, {4, 1, 31}, {5, 0, 23}, {6, 0, 59}, {7, 0, 60}, {8, 0, 999}, {9, 0, 6}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.code);
        // The seed -1 lies below every lower bound in the table, so a code that stored nothing
        // fails the first check.
        const int v = Read(r.code, -1);
        EXPECT_GE(v, r.low);
        EXPECT_LE(v, r.high);
    }
    EXPECT_GE(Read(2), 2000);
}

TEST_F(SysValues, AVariableOutsideTheBankStoresNothing) {
    fx::Image img;
    // 10000 is one past the last index and -1 one before the first. Code 10 reads 1 by default, so
    // an index clamped to 9999 or 0 would leave a 1 there instead of the 0 checked below.
    img.Op(kGetSystem, {10, 10000});
    img.Op(kGetSystem, {10, -1});
    // Marks that the script got this far: A = 3 and B = 7 put 3 x 100 + 7 = 307 into variable 99,
    // which otherwise stays 0.
    img.Op(kSetSystem, {43, 3, 7, 1, 1});
    img.Op(kStop);
    ASSERT_TRUE(m.AddPack(0, {{"main", img.Build()}}));
    ASSERT_EQ(m.Ctx().Load("main"), 1);
    m.Frames(1);
    EXPECT_EQ(m.Int(9999), 0);
    EXPECT_EQ(m.Int(0), 0);
    // The script went on past both reads.
    EXPECT_EQ(m.Int(99), 307);
    EXPECT_TRUE(m.host.Reports().empty());
}

TEST_F(SysValues, VolumeCodesSetTheHeardVolumeOrTheSetting) {
    CSsSound* sound = CSsSound::GetInstance();
    SsSettings& s = Settings();
    // D = 0: only what is heard; read code 18 keeps the old setting.
    m.host.SetSystemValue(18, 3, 0, 0, 0);
    EXPECT_EQ(s.MasterVolume, 10);
    EXPECT_EQ(Read(18), 10);
    m.host.SetSystemValue(18, 3, 0, 0, 1);
    EXPECT_EQ(s.MasterVolume, 3);

    const struct {
        int code, kind;
        // A pointer to member lets one loop check the three settings; s.*k.field picks the one
        // belonging to the row.
        int32_t SsSettings::*field;
    } kinds[] = {{19, SS_SOUND_BGM, &SsSettings::BgmVolume},
                 {20, SS_SOUND_SE, &SsSettings::SeVolume},
                 {21, SS_SOUND_VOICE, &SsSettings::VoiceVolume}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.code);
        const int before = s.*k.field;
        m.host.SetSystemValue(k.code, 6, 0, 0, 0);
        EXPECT_EQ(sound->GetKindVolume(k.kind), 6);
        EXPECT_EQ(s.*k.field, before);
        // D != 0: the setting takes the kind's current volume; A is not used.
        m.host.SetSystemValue(k.code, 1, 0, 0, 1);
        // The second call passed A = 1 while the kind stood at 6, so a setting of 6 can only have
        // come from the kind's volume.
        EXPECT_EQ(s.*k.field, 6);
        EXPECT_EQ(sound->GetKindVolume(k.kind), 6);
    }
}

TEST_F(SysValues, SetCodesChangeSettingsSwitchesAndVariables) {
    SsSettings& s = Settings();
    CSsScript& h = m.host;

    h.skipBits = kSsSkipMode;
    h.SetSystemValue(10, 0, 0, 0, 0);
    EXPECT_EQ(s.ScreenEffect, 0);
    EXPECT_EQ(h.skipBits, kSsSkipMode);
    h.SetSystemValue(10, 1, 0, 0, 0);
    EXPECT_EQ(s.ScreenEffect, 1);
    // Switching the effects on replaces the running skip with the latch alone, which read code 74
    // reports as not skipping. Switching them off, above, left the skip untouched.
    EXPECT_EQ(h.skipBits, kSsSkipLatch);

    h.skipBits = kSsSkipRead;
    h.SetSystemValue(72, 0, 0, 0, 0);
    EXPECT_EQ(h.inputSuspended, 0);
    EXPECT_EQ(h.skipBits, kSsSkipRead);
    h.SetSystemValue(72, 2, 0, 0, 0);
    // A is stored as given, not reduced to 1. A nonzero value also turns the skip into the latch,
    // while the 0 above left it running.
    EXPECT_EQ(h.inputSuspended, 2);
    EXPECT_EQ(h.skipBits, kSsSkipLatch);

    h.SetSystemValue(27, 1, 0, 0, 0);
    EXPECT_EQ(s.FullScreen, 1);
    h.SetSystemValue(95, 1, 0, 0, 0);
    EXPECT_EQ(s.StretchFill, 1);
    h.SetSystemValue(91, 4, 0, 0, 0);
    EXPECT_EQ(h.faceSync, 4);

    // 42: 0, else 2 with D, else 1.
    const int sets42[][3] = {{0, 1, 0}, {5, 1, 2}, {5, 0, 1}};
    for (const auto& c : sets42) {
        // The second column goes in as D, the last argument. A = 0 gives 0 even with D set; A = 5
        // gives 2 with D and 1 without.
        h.SetSystemValue(42, c[0], 0, 0, c[1]);
        EXPECT_EQ(m.Int(94), c[2]);
    }
    h.SetSystemValue(43, 3, 7, 8, 9);
    EXPECT_EQ(m.Int(95), 3);
    EXPECT_EQ(m.Int(96), 7);
    // Variable 99 combines the first two values, 3 x 100 + 7, while A, B, C and D also land singly
    // in 95, 96, 97 and 98.
    EXPECT_EQ(m.Int(99), 307);
    EXPECT_EQ(m.Int(97), 8);
    EXPECT_EQ(m.Int(98), 9);

    // 88: lock counter 6 up, and down again (never below 0).
    h.SetSystemValue(88, 1, 0, 0, 0);
    h.SetSystemValue(88, 1, 0, 0, 0);
    // The lock is a count, not a flag: two locks need two releases. The third release below would
    // give -1 without the floor at 0.
    EXPECT_EQ(h.locks[6].count, 2);
    h.SetSystemValue(88, 0, 0, 0, 0);
    h.SetSystemValue(88, 0, 0, 0, 0);
    h.SetSystemValue(88, 0, 0, 0, 0);
    EXPECT_EQ(h.locks[6].count, 0);

    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    h.SetSystemValue(92, 1, 0, 0, 0);
    EXPECT_EQ(bar->layout, 1);
    // 93 without an initialised bar does nothing.
    h.SetSystemValue(93, 0, 0, 0, 0);
    EXPECT_EQ(bar->GetOpenState(), -1);

    // Unknown codes do nothing and succeed.
    EXPECT_EQ(h.SetSystemValue(1000, 1, 2, 3, 4), 1);
    EXPECT_TRUE(h.Reports().empty());
}

// A range below 1 or above 10,000 is refused with result 0 before anything is stored. Otherwise it
// is raised to at least the number of draws, since distinct values could not be had from fewer: 5
// draws from range 3 with offset 1 use the values 1 to 5.
struct DrawCase {
    const char* what;
    int first, draws, offset, range;
    int result;
    int values;  // values expected from `offset` on (a permutation)
    int stored;  // variables from `first` on that receive them
};

TEST_F(SysValues, RandomDrawFillsDistinctValues) {
    const DrawCase cases[] = {
        {"five of five", 10, 5, 1, 5, 1, 5, 5},
        {"range raised to the draws", 10, 5, 1, 3, 1, 5, 5},
        {"two of six", 10, 2, 100, 6, 1, 6, 2},
        {"no draws", 10, 0, 1, 4, 1, 0, 0},
        {"range 0", 10, 5, 1, 0, 0, 0, 0},
        {"negative range", 10, 5, 1, -3, 0, 0, 0},
        {"range above 10,000", 10, 5, 1, 10001, 0, 0, 0},
        // Only 9998 and 9999 lie inside the bank.
        {"past the bank's end", 9998, 4, 1, 4, 1, 4, 2},
        // Draws above 10,000 count as 10,000: the whole bank.
        {"draws above 10,000", 0, 20000, 0, 5, 1, 10000, 10000},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.what);
        // -7 lies outside the values of all the cases, so it marks a variable the draw did not
        // touch. The whole bank is refilled because the cases share one machine.
        for (int i = 0; i < 10000; ++i) m.data.SetIntVar(SS_BANK_INT, i, -7);
        EXPECT_EQ(m.host.SetSystemValue(73, c.first, c.draws, c.offset, c.range), c.result);
        std::set<int> seen;
        int changed = 0;
        for (int i = 0; i < 10000; ++i) {
            const int v = m.Int(i);
            if (v == -7) continue;
            ++changed;
            EXPECT_GE(i, c.first);
            EXPECT_GE(v, c.offset);
            // The upper end is exclusive: offset 100 with 6 values allows 100 to 105.
            EXPECT_LT(v, c.offset + c.values);
            seen.insert(v);
        }
        EXPECT_EQ(changed, c.stored);
        // The set drops repeats, so its size matches the number of stored variables only when the
        // values are all different.
        EXPECT_EQ(int(seen.size()), c.stored);  // no value twice
    }
}

TEST(SystemValuesImage, FallbackNamesOfAnImage) {
    gsfake::Fake fake;
    CGsAppFrame::GetFrame()->SetupInstance(GsModuleHandle(), nullptr, nullptr, SW_SHOWNORMAL);
    const std::string folder = gsfake::TempRoot() + "/program";
    std::vector<uint8_t> png = gstest::SolidPng(folder, 0xFF000000u);
    std::vector<GsPackBuildEntry> more;
    // The last name is split into two literals because a hex escape swallows all the hex digits
    // after it; written together, the e would become part of the escape.
    for (const char* name : {"CG01e", "CG02", "EVe", "BGb", "e",
                             "AB\x83"
                             "e"})
        more.push_back({name, png});
    ASSERT_TRUE(gstest::WriteGraphicPack(folder, more));
    ASSERT_EQ(CSsResourceManager::GetInstance()->Init(), 1);

    // A search that fails leaves the variable as it was. One that succeeds rewrites it: for BGF2
    // the 2 is dropped, BGF is not in the pack, and the last letter is then changed to give BGb.
    const struct {
        const char* name;
        int found;
        const char* after;
    } cases[] = {
        {"CG01e", 1, "CG01e"},
        {"CG01d", 1, "CG01e"},
        {"CG023", 1, "CG02"},
        {"EVD4", 1, "EVe"},  // 4 removed, then D becomes e
        {"BGf", 1, "BGb"},
        {"BGF2", 1, "BGb"},
        {"CG01x", 0, "CG01x"},  // a last character outside the rules
        {"CG05", 0, "CG05"},    // 5 is not one of the digits
        {"", 0, ""},
        {"d", 0, "d"},  // one character: never shortened or changed
        // A double-byte last character whose second byte is "d" is left alone.
        {"AB\x83"
         "d",
         0,
         "AB\x83"
         "d"},
    };
    fx::Machine m;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m.data.SetStringVar(SS_BANK_STR, 7, c.name);
        EXPECT_EQ(m.host.FindImageVariant(7), c.found);
        EXPECT_EQ(m.Str(7), c.after);
        // Set code 81 takes the variable as A.
        m.data.SetStringVar(SS_BANK_STR, 8, c.name);
        m.host.SetSystemValue(81, 8, 0, 0, 0);
        EXPECT_EQ(m.Str(8), c.after);
    }
    // This test does not use the fixture, so its TearDown does not run and the resource manager is
    // deleted by hand.
    CSsResourceManager::DeleteInstance();
}

TEST(SystemValuesShell, OnlyWebAddressesOpenAndTheEmptyHomePageOpensNothing) {
    gsfake::Fake fake;
    const struct {
        const char* verb;
        const char* address;
        bool opened;
    } cases[] = {
        {"open", "https://example.org/ziza", true},
        {"open", "HTTP://example.org/", true},
        {nullptr, "http://example.org/a?b=c", true},
        {"open", "file:///etc/passwd", false},
        {"open", "javascript:alert(1)", false},
        {"open", "http://", false},
        {"open", "http://example.org/a b", false},
        {"open", "https://example.org/\n--help", false},
        {"open", "-https://example.org", false},
        {"print", "https://example.org/", false},
        {"open", "", false},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const intptr_t result =
            reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, c.verb, c.address, nullptr, nullptr, SW_SHOWNORMAL));
        // ShellExecute reports success by a value above 32; lower values are error codes.
        EXPECT_EQ(result > 32, c.opened);
        if (c.opened) expected.push_back(c.address);
        // The log builds up over the rows, so comparing all of it each time also catches a refused
        // address that was opened anyway.
        EXPECT_EQ(gsfake::ShellOpens(), expected);
    }

    // The game's home page is empty: set code 82 opens nothing.
    char address[64] = "x";
    EXPECT_EQ(LoadStringA(GsModuleHandle(), IDS_GS_HOME_PAGE, address, sizeof address), 0);
    EXPECT_STREQ(address, "");
    fx::Machine m;
    m.host.SetSystemValue(82, 0, 0, 0, 0);
    EXPECT_EQ(gsfake::ShellOpens(), expected);
}

}  // namespace

namespace {

TEST_F(SysValues, NameDialogStoresTheNameAndKeepsItsKeysFromTheGame) {
    using Step = gsfake::DialogStep;
    // The answers are queued before the call because the dialogs run inside SetSystemValue: the
    // first types the name and clicks, the second just clicks. The log size of 2 below shows that
    // both came up.
    gsfake::ExpectDialog(145, {Step::Type(1006, "はなこ"), Step::Click(1008)});
    gsfake::ExpectDialog(146, {Step::Click(1008)});
    CSsInput* input = CSsInput::GetInstance();
    // A key state planted before the dialogs has to be 0 afterwards, so that a Return used in a
    // dialog is not also taken as input by the game.
    input->snapshot[VK_RETURN] = 3;
    m.host.skipBits = kSsSkipHeld;
    m.host.SetSystemValue(80, 0, 0, 0, 0);
    EXPECT_STREQ(CSsConfigManager::GetInstance()->GetNameBlock()->userName[0], "はなこ");
    EXPECT_EQ(gsfake::DialogLog().size(), 2u);
    EXPECT_EQ(input->snapshot[VK_RETURN], 0);
    // The held skip ends as the latch, the same change that codes 10 and 72 make.
    EXPECT_EQ(m.host.skipBits, kSsSkipLatch);
    CSsScript::DeleteInstance();
}

}  // namespace

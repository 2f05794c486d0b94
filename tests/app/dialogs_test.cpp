// The engine's dialogs run headless through the fake's dialog oracle: which
// button gives which result, what the name dialog stores and refuses, the
// about texts, the pointer glide, and the script error report.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "window/app_frame.h"
#include "app/dialogs.h"
#include "window/input.h"
#include "app/main_window.h"
#include "data/config_manager.h"
#include "game_folder.h"
#include "gsfake/fake.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "script/host.h"
#include "win32/registry.h"
#include "win32/resource.h"

namespace {

using Step = gsfake::DialogStep;

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        gsfake::SetFailureHandler([this](std::string m) { failures.push_back(m); });
        CGsAppFrame::GetFrame()->SetupInstance(GsModuleHandle(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    void TearDown() override {
        EXPECT_EQ(failures, std::vector<std::string>());
        gsfake::SetFailureHandler(nullptr);
    }
    // Runs the game on a fresh fake with the expectations `expect` sets and,
    // in its first frame, `inFrame` over the main window.
    void InGame(std::function<void()> expect, std::function<void(CMainWindow*)> inFrame) {
        fake.reset();
        fake.emplace();
        SetUp();
        expect();
        gsfake::EveryIdle([&](int frame) {
            if (frame == 0) inFrame(static_cast<CMainWindow*>(CGsAppFrame::GetFrame()->GetMainWindow()));
        });
        gsfake::QuitAfterFrames(2);
        EXPECT_EQ(gsfake::RunWinMain(), 0);
    }

    std::optional<gstest::GameFake> fake{std::in_place};
    std::vector<std::string> failures;
};

TEST_F(Dialogs, OkCancelDialogsGiveOneForOkAndZeroOtherwise) {
    struct Case {
        int templateId;
        std::vector<Step> steps;
        INT_PTR result;
    } cases[] = {
        {117, {Step::Click(1010)}, 1},
        {117, {Step::Click(1009)}, 0},
        {117, {Step::Close()}, 0},
        {117, {Step::Return()}, 1},                       // Enter: the focused OK
        {117, {Step::NextControl(), Step::Return()}, 0},  // Tab to Cancel, Enter
        {117, {Step::Escape(), Step::Click(1009)}, 0},    // Esc alone does nothing
        {143, {Step::Click(1010)}, 1},
        {143, {Step::Click(1009)}, 0},
        {144, {Step::Click(1010)}, 1},
        {144, {Step::Click(1009)}, 0},
        {144, {Step::Close()}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateId);
        gsfake::ExpectDialog(c.templateId, c.steps);
        CBaseDialog dialog;
        EXPECT_EQ(dialog.DoModal(nullptr, c.templateId), c.result);
    }
    auto log = gsfake::DialogLog();
    ASSERT_EQ(log.size(), std::size(cases));
    for (const auto& r : log) EXPECT_EQ(r.focusAtStart, 1010);
}

TEST_F(Dialogs, AboutDialogOpensFromShiftF1WithItsTexts) {
    gsfake::RegPut("Software\\MURO\\ZIZA", "Ext", REG_DWORD, std::string("\x2A\x01\0\0", 4));
    gsfake::ExpectDialog(113, {Step::Return()});
    gsfake::EveryIdle([](int frame) {
        if (frame == 0) {
            gsfake::Key(VK_SHIFT, true);
            gsfake::Key(VK_F1, true);
            gsfake::Key(VK_F1, false);
            gsfake::Key(VK_SHIFT, false);
        }
    });
    gsfake::QuitAfterFrames(3);
    EXPECT_EQ(gsfake::RunWinMain(), 0);
    auto log = gsfake::DialogLog();
    ASSERT_EQ(log.size(), 1u);
    char about[256];
    LoadStringA(nullptr, IDS_GS_ABOUT, about, sizeof about);
    EXPECT_EQ(log[0].shown[1004], about);
    EXPECT_EQ(log[0].shown[1006].rfind("ziza ", 0), 0u) << log[0].shown[1006];
    EXPECT_EQ(log[0].shown[1005], "0000012a");
    const std::string& save = log[0].shown[1017];  // the save folder as a Linux path
    ASSERT_GE(save.size(), 5u);
    EXPECT_EQ(save.rfind(gsfake::TempRoot(), 0), 0u) << save;
    EXPECT_EQ(save.substr(save.size() - 5), "/SAVE");
    EXPECT_EQ(log[0].result, 1);
}

// With SmartMouse the pointer glides to the centre of OK before the dialog
// takes input; without it the pointer stays.
TEST_F(Dialogs, PointerGlidesToOkOnlyWithSmartMouse) {
    for (int smart : {1, 0}) {
        SCOPED_TRACE(smart);
        POINT before{}, after{};
        InGame([] { gsfake::ExpectDialog(117, {Step::Click(1010)}); },
               [&](CMainWindow* main) {
                   CSsConfigManager::GetInstance()->GetSettings().SmartMouse = smart;
                   POINT origin{0, 0};
                   main->ClientToScreen(&origin);
                   gsfake::SetCursorPos({origin.x + 10, origin.y + 10});
                   before = gsfake::CursorPos();
                   CBaseDialog dialog;
                   dialog.DoModal(main->GetHandle(), 117);
                   after = gsfake::CursorPos();
               });
        auto log = gsfake::DialogLog();
        ASSERT_FALSE(log.empty());
        RECT d = log.back().rect;
        // OK of template 117: x 96, y 80, 100 x 30 below the 28-pixel title.
        POINT centre{d.left + 96 + 50, d.top + 28 + 80 + 15};
        if (smart) {
            EXPECT_EQ(after.x, centre.x);
            EXPECT_EQ(after.y, centre.y);
        } else {
            EXPECT_EQ(after.x, before.x);
            EXPECT_EQ(after.y, before.y);
        }
    }
}

// The name dialog stores what passes the check, or the default's first four
// characters; the confirmation shows the stored name.
TEST_F(Dialogs, NameDialogStoresValidNamesAndReplacesOthers) {
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"あいう", "あいう"},  {"あいうえお", "あいうえ"},  // cut to four characters
        {"Aあい", "デフォル"},                              // a single-byte first character
        {"あAい", "デフォル"},                              // a single-byte character later
        {"", "デフォル"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        INT_PTR result = -1;
        std::string block, variable;
        auto expect = [&] {
            gsfake::ExpectDialog(145, {Step::Type(1006, c.typed), Step::Click(1008)});
            gsfake::ExpectDialog(146, {Step::Click(1008)});
        };
        InGame(expect, [&](CMainWindow* main) {
            CNameInputDlg dialog;
            result = dialog.DoModal(main->GetHandle(), 145);
            block = CSsConfigManager::GetInstance()->GetNameBlock()->userName[0];
            // The running host's store holds the player name.
            CSsScript::GetInstance()->GetData()->GetStringVar(SS_BANK_STR, 1, &variable);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(block, c.stored);
        EXPECT_EQ(variable, c.stored);
        auto log = gsfake::DialogLog();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[1].shown[1013], std::string("【") + c.stored + "】でよろしいですか？");
    }
}

TEST_F(Dialogs, NameDialogOpensWithTheStoredNameAndStaysAfterNo) {
    auto expect = [] {
        gsfake::ExpectDialog(145,
                             {Step::Type(1006, "はなこ"), Step::Click(1008), Step::Click(1016), Step::Click(1008)});
        gsfake::ExpectDialog(146, {Step::Click(1016)});  // no: back to the name
        gsfake::ExpectDialog(146, {Step::Click(1008)});
    };
    InGame(expect, [&](CMainWindow* main) {
        std::strcpy(CSsConfigManager::GetInstance()->GetNameBlock()->userName[0], "たろう");
        CNameInputDlg dialog;
        EXPECT_EQ(dialog.DoModal(main->GetHandle(), 145), 1);
    });
    auto log = gsfake::DialogLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].shown[1006], "たろう");
    EXPECT_EQ(log[0].focusAtStart, 1006);
    EXPECT_EQ(log[1].shown[1013], "【はなこ】でよろしいですか？");
    EXPECT_EQ(log[1].result, 0);
    // 1016 reset the edit to the default before the second OK.
    EXPECT_EQ(log[2].shown[1013], "【デフォル】でよろしいですか？");
    EXPECT_EQ(log[0].final[1006], "デフォルト１");
}

// The stored default "デフォルト１" is longer than a name may be: a story's
// own name in per-save string 1 stands in for it, whole. The field opens
// with it (a whole name the player stored stays first), the reset button
// puts it back, and a refused name becomes it; without such a name the
// dialog keeps its default and cut.
TEST_F(Dialogs, NameDialogOffersTheStorysOwnNameInPlaceOfTheLongDefault) {
    struct Case {
        const char* stored;  // user name 1 of the name block
        const char* story;   // per-save string 1
        std::vector<Step> steps;
        const char* field;  // the edit's text when the dialog opens
        const char* name;   // the name kept
    } cases[] = {
        {"デフォルト１", "ソラ", {Step::Click(1008)}, "ソラ", "ソラ"},
        {"デフォルト１", "ソラ", {Step::Type(1006, "はなこ"), Step::Click(1016), Step::Click(1008)}, "ソラ", "ソラ"},
        {"デフォルト１", "ソラ", {Step::Type(1006, "Aあい"), Step::Click(1008)}, "ソラ", "ソラ"},
        {"たろう", "ソラ", {Step::Click(1008)}, "たろう", "たろう"},
        {"デフォルト１", "デフォルト１", {Step::Click(1008)}, "デフォルト１", "デフォル"},
        {"デフォルト１", "Sora", {Step::Click(1016), Step::Click(1008)}, "デフォルト１", "デフォル"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.story);
        std::string block, variable;
        auto expect = [&] {
            gsfake::ExpectDialog(145, c.steps);
            gsfake::ExpectDialog(146, {Step::Click(1008)});
        };
        InGame(expect, [&](CMainWindow* main) {
            std::strcpy(CSsConfigManager::GetInstance()->GetNameBlock()->userName[0], c.stored);
            CSsScript::GetInstance()->GetData()->SetStringVar(SS_BANK_STR, 1, c.story);
            CNameInputDlg dialog;
            EXPECT_EQ(dialog.DoModal(main->GetHandle(), 145), 1);
            block = CSsConfigManager::GetInstance()->GetNameBlock()->userName[0];
            CSsScript::GetInstance()->GetData()->GetStringVar(SS_BANK_STR, 1, &variable);
        });
        auto log = gsfake::DialogLog();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].shown[1006], c.field);
        EXPECT_EQ(log[1].shown[1013], std::string("【") + c.name + "】でよろしいですか？");
        EXPECT_EQ(block, c.name);
        EXPECT_EQ(variable, c.name);
    }
}

// The confirmation closed by its title bar answers "no" (the name dialog
// stays); after each answer both input arrays are empty, so the keys and
// clicks of the dialogs never reach the game.
TEST_F(Dialogs, NameQueryClosesFromTheTitleBarAndTheInputIsCleared) {
    std::vector<int> leftAfterAnswer;  // non-zero input bytes seen after each answer
    auto press = [] {
        CSsInput* input = CSsInput::GetInstance();
        std::memset(input->snapshot, 0x80, sizeof input->snapshot);
        std::memset(input->live, 0x81, sizeof input->live);
    };
    auto count = [&] {
        const CSsInput* input = CSsInput::GetInstance();
        int n = 0;
        for (int i = 0; i < 256; ++i) n += (input->snapshot[i] != 0) + (input->live[i] != 0);
        leftAfterAnswer.push_back(n);
    };
    auto expect = [&] {
        gsfake::ExpectDialog(145, {Step::Type(1006, "はなこ"), Step::Do(press), Step::Click(1008), Step::Do(count),
                                   Step::Do(press), Step::Click(1008)});
        gsfake::ExpectDialog(146, {Step::Close()});
        gsfake::ExpectDialog(146, {Step::Click(1008)});
    };
    INT_PTR result = -1;
    InGame(expect, [&](CMainWindow* main) {
        CNameInputDlg dialog;
        result = dialog.DoModal(main->GetHandle(), 145);
        count();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(leftAfterAnswer, (std::vector<int>{0, 0}));
    auto log = gsfake::DialogLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].result, 0);
    EXPECT_EQ(log[2].result, 1);
}

TEST_F(Dialogs, NameDialogClosedByTheTitleBarStoresNothing) {
    InGame(
        [] {
            gsfake::ExpectDialog(145, {Step::Type(1006, "はなこ"), Step::Close()});
        },
        [&](CMainWindow* main) {
            std::strcpy(CSsConfigManager::GetInstance()->GetNameBlock()->userName[0], "たろう");
            CNameInputDlg dialog;
            EXPECT_EQ(dialog.DoModal(main->GetHandle(), 145), 0);
            EXPECT_STREQ(CSsConfigManager::GetInstance()->GetNameBlock()->userName[0], "たろう");
        });
}

TEST_F(Dialogs, ErrorReportShowsTheMessageAndTheScriptGoesOn) {
    CSsScript host;
    CSsScriptBin context0(&host), context2(&host);
    host.SetContext(0, &context0);
    host.SetContext(2, &context2);
    host.SetCurrentContext(2);
    context2.SetRunFlag(0);
    gsfake::ExpectDialog(9, {Step::Return()});
    CSsScript::ReportError(&host, "_Jump ジャンプ先が見つかりません : %s", "SYS%dLABEL");
    auto log = gsfake::DialogLog();
    ASSERT_EQ(log.size(), 1u);
    // Formatted once: the percent sign of the argument stays.
    EXPECT_EQ(log[0].shown[1043], "_Jump ジャンプ先が見つかりません : SYS%dLABEL");
    EXPECT_EQ(context2.GetRunFlag(), 1);
    EXPECT_EQ(context0.GetRunFlag(), 0);
    ASSERT_EQ(host.Reports().size(), 1u);
    EXPECT_EQ(host.Reports()[0], log[0].shown[1043]);
    CSsLocalError::DeleteInstance();
}

TEST_F(Dialogs, ErrorReportResults) {
    struct Case {
        Step step;
        int result;
    } cases[] = {
        {Step::Click(1010), 0},
        {Step::Close(), 0},
        {Step::Click(1009), 1},
        {Step::Click(3), 2},
    };
    for (const Case& c : cases) {
        gsfake::ExpectDialog(9, {c.step});
        EXPECT_EQ(CSsLocalError::GetInstance()->Show("If階層スタックオーバーフロー : %d", 32), c.result);
    }
    EXPECT_EQ(gsfake::DialogLog().back().shown[1043], "If階層スタックオーバーフロー : 32");
    CSsLocalError::DeleteInstance();
}

TEST_F(Dialogs, AnUnexpectedDialogFailsTheTestAndGivesZero) {
    std::vector<std::string> seen;
    gsfake::SetFailureHandler([&](std::string m) { seen.push_back(m); });
    CBaseDialog dialog;
    EXPECT_EQ(dialog.DoModal(nullptr, 117), 0);
    gsfake::ExpectDialog(117, {});  // expected, but never answered
    EXPECT_EQ(dialog.DoModal(nullptr, 117), 0);
    EXPECT_EQ(seen.size(), 2u);
    gsfake::SetFailureHandler([this](std::string m) { failures.push_back(m); });
}

}  // namespace

namespace {

// SIGTERM while the confirmation is open over the name dialog: both end with
// 0, then the game takes the orderly quit.
TEST_F(Dialogs, QuitSignalEndsNestedDialogsFirst) {
    INT_PTR result = -1;
    auto expect = [] {
        gsfake::ExpectDialog(145, {Step::Type(1006, "はなこ"), Step::Click(1008), Step::Click(1008)});
        gsfake::ExpectDialog(146, {Step::Terminate()});
    };
    fake.reset();
    fake.emplace();
    SetUp();
    expect();
    gsfake::EveryIdle([&](int frame) {
        if (frame != 0) return;
        CNameInputDlg dialog;
        result = dialog.DoModal(CGsAppFrame::GetFrame()->GetMainWindow()->GetHandle(), 145);
    });
    EXPECT_EQ(gsfake::RunWinMain(), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gsfake::FrameCount(), 1);  // no frame after the quit
    auto log = gsfake::DialogLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].result, 0);
    EXPECT_EQ(log[1].result, 0);
}

}  // namespace

// The system-script calls: the mode stack over sequences of calls and
// answers, who may call, the close request, the quick paths with and
// without confirmation, and the reports of a missing screen script.
#include <gtest/gtest.h>

#include <filesystem>

#include "save_sandbox.h"

#include <functional>
#include <string>
#include <vector>

#include "layers/base_layer.h"
#include "script/host_fixture.h"

namespace {

using fx::HostGame;

constexpr int kSetWord = 548;
constexpr int kLongWait = 689;

// A screen script that declares its mode word and then waits.
fx::Image Screen(int mode) {
    fx::Image img;
    img.Op(kSetWord, {0, mode});
    img.Op(kLongWait, {100000000});
    img.Op(9);
    return img;
}

// The story: a wait with an instruction after it.
fx::Image Waits() {
    fx::Image img;
    img.Op(kLongWait, {100000000});
    img.Op(9);
    return img;
}

// Every screen and query script, each declaring its own mode.
std::vector<std::pair<std::string, fx::Bytes>> Screens() {
    const std::pair<const char*, int> scripts[] = {
        {"SysSaveMode", 2},        {"SysLoadMode", 3},         {"SysConfigMode", 4},        {"SysQueryTitle", 5},
        {"SysQueryExit", 6},       {"SysQuerySave", 7},        {"SysQueryLoad", 8},         {"SysItemPreview", 9},
        {"SysConfigTextMode", 13}, {"SysConfigSoundMode", 14}, {"SysConfigScreenMode", 15}, {"SysQueryReturn", 16},
        {"SysQueryQSave", 17},     {"SysQueryQASave", 19},     {"SysRetTitle", 0},
    };
    std::vector<std::pair<std::string, fx::Bytes>> out;
    for (const auto& [name, mode] : scripts) out.push_back({name, Screen(mode).Build()});
    return out;
}

// What the host shows after a step.
struct Expect {
    std::vector<int> modes;  // mode entries 0.. (the rest 0)
    int index;
    int word;                   // the mode word after the new script ran a frame
    std::vector<int> counters;  // lock counters 9-15
    int current;
    bool frozen;
    std::vector<int> items;  // menu-bar switches 0, 1, 8
};

struct Step {
    const char* what;
    std::function<int(CSsScript&)> act;
    int result;
    Expect expect;
};

int Yes(CSsScript& h) {
    h.AnswerQuery();
    return 1;
}

int No(CSsScript& h) {
    h.EndSystemScreen();
    return 1;
}

class SystemCalls : public HostGame {
protected:
    void Begin() {
        Start(Waits(), Screens());
        host->SetPlayState(1);
        Ticks(1);
    }

    void Run(const std::vector<Step>& steps) {
        CSsMenuBar* bar = CSsMenuBar::GetInstance();
        CSsLayerManager* layers = CSsLayerManager::GetInstance();
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            EXPECT_EQ(s.act(*host), s.result);
            Tick();
            const Expect& e = s.expect;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(host->modeStack.modes[i], i < int(e.modes.size()) ? e.modes[i] : 0) << "entry " << i;
            EXPECT_EQ(host->modeStack.index, e.index);
            EXPECT_EQ(host->stateWords[0], e.word);
            for (int k = 9; k <= 15; ++k) EXPECT_EQ(host->locks[k].count, e.counters[size_t(k - 9)]) << "counter " << k;
            EXPECT_EQ(host->GetCurrentContext(), e.current);
            EXPECT_EQ(layers->IsSceneFrozen() != 0, e.frozen);
            EXPECT_EQ(bar->enabled[0], e.items[0]);
            EXPECT_EQ(bar->enabled[1], e.items[1]);
            EXPECT_EQ(bar->enabled[8], e.items[2]);
            EXPECT_TRUE(host->Reports().empty());
        }
    }
};

const std::vector<int> kNoCounters = {0, 0, 0, 0, 0, 0, 0};
const std::vector<int> kAllItems = {1, 1, 1};

TEST_F(SystemCalls, AModeScreenFromTheStoryAndBack) {
    Begin();
    Run({
        {"save screen",
         [](CSsScript& h) { return h.SysSaveMode(); },
         1,
         {{2}, 0, 2, {1, 0, 0, 0, 0, 0, 0}, 1, true, {0, 1, 1}}},
        {"its end", No, 1, {{0}, 0, 0, kNoCounters, 0, false, kAllItems}},
    });
    // The menu bar took the strip layout for the screen and has its own back.
    EXPECT_EQ(CSsMenuBar::GetInstance()->layout, 0);
    EXPECT_EQ(CSsMenuBar::GetInstance()->layoutSaved, 0);
}

TEST_F(SystemCalls, AQueryOverAModeScreenAddsALevel) {
    Begin();
    Run({
        {"save screen",
         [](CSsScript& h) { return h.CallSystem(0); },
         1,
         {{2}, 0, 2, {1, 0, 0, 0, 0, 0, 0}, 1, true, {0, 1, 1}}},
        {"save query over it",
         [](CSsScript& h) { return h.CallSystem(5); },
         1,
         {{2, 7}, 1, 7, {1, 0, 0, 0, 0, 0, 0}, 2, true, {0, 1, 1}}},
        // Yes: back to the save screen with its own mode word.
        {"yes", Yes, 1, {{2, 7}, 0, 2, {1, 0, 0, 0, 0, 0, 0}, 1, true, {0, 1, 1}}},
        {"load query over it",
         [](CSsScript& h) { return h.SysQueryLoad(); },
         1,
         {{2, 8}, 1, 8, {1, 0, 0, 0, 0, 0, 0}, 2, true, {0, 1, 1}}},
        {"no", No, 1, {{2, 8}, 0, 2, {1, 0, 0, 0, 0, 0, 0}, 1, true, {0, 1, 1}}},
        {"the screen ends", No, 1, {{0, 8}, 0, 0, kNoCounters, 0, false, kAllItems}},
    });
    EXPECT_EQ(host->modeStack.saved[0], 2);
}

TEST_F(SystemCalls, SettingsReplaceTheLoadScreen) {
    Begin();
    CSsLayerManager* layers = CSsLayerManager::GetInstance();
    Run({
        {"load screen",
         [](CSsScript& h) { return h.SysLoadMode(); },
         1,
         {{3}, 0, 3, {0, 1, 0, 0, 0, 0, 0}, 1, true, {1, 0, 1}}},
        {"settings in its place",
         [](CSsScript& h) { return h.SysConfigMode(); },
         1,
         {{4}, 0, 4, {0, 0, 1, 0, 0, 0, 0}, 1, true, {1, 1, 0}}},
    });
    // The load screen's picture stays up on layer 1455 until the settings draw.
    CSsBaseLayer* held = layers->FindLayer(CSsLayerManager::kLayerNewScene1);
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held->IsVisible(), 0);
    EXPECT_EQ(held->GetPriority(), 499);
    EXPECT_EQ(held->GetSurfaceSlot(), CSsLayerManager::kSlotOldScene1);
    Run({
        {"text page replaces the settings",
         [](CSsScript& h) { return h.SysConfigTextMode(); },
         1,
         {{13}, 0, 13, {0, 0, 0, 1, 0, 0, 0}, 1, true, {1, 1, 0}}},
        {"the page ends", No, 1, {{0}, 0, 0, kNoCounters, 0, false, kAllItems}},
    });
}

TEST_F(SystemCalls, AQueryFromTheStoryClearsStaleModeScreens) {
    Begin();
    // A mode screen that ended without its 606: its entry and counter stay.
    host->modeStack.modes[0] = 2;
    host->locks[9].count = 1;
    host->locks[12].count = 1;
    Run({
        {"exit query", [](CSsScript& h) { return h.SysQueryExit(); }, 1, {{6}, 0, 6, kNoCounters, 2, true, {1, 1, 1}}},
        {"no", No, 1, {{0}, 0, 0, kNoCounters, 0, false, {1, 1, 1}}},
    });
}

TEST_F(SystemCalls, TheAnswersOfEachQuery) {
    Begin();
    // Title: the story restarts in "SysRetTitle".
    Run({{"title query",
          [](CSsScript& h) { return h.SysQueryTitle(); },
          1,
          {{5}, 0, 5, kNoCounters, 2, true, kAllItems}}});
    Yes(*host);
    EXPECT_TRUE(Story().IsCurrentFile("SysRetTitle"));
    EXPECT_EQ(host->GetCurrentContext(), 0);
    EXPECT_EQ(host->modeStack.Top(), 0);
    EXPECT_EQ(host->stateWords[0], 0);
    EXPECT_EQ(CSsLayerManager::GetInstance()->IsSceneFrozen(), 0);

    // Exit: the story waits for the quit, which is asked for.
    host->SetPlayState(1);
    Run({{"exit query",
          [](CSsScript& h) { return h.SysQueryExit(); },
          1,
          {{6}, 0, 6, kNoCounters, 2, true, kAllItems}}});
    Yes(*host);
    EXPECT_EQ(host->quitRequested, 1);
    EXPECT_EQ(Story().GetWaitState(), 221);
    EXPECT_EQ(Story().GetRunFlag(), 0);
    EXPECT_EQ(host->modeStack.Top(), 0);
    EXPECT_EQ(host->GetCurrentContext(), 0);
}

TEST_F(SystemCalls, QuickPathsWithoutConfirmationActAtOnce) {
    Begin();
    CSsConfigManager::GetInstance()->GetSettings().QuickConfirm = 0;
    EXPECT_EQ(host->SysQueryQSave(), 1);
    // The slot was written (in flight; the next tick delivers its end): the
    // quick save is present; and the exit save with it, as the question's
    // "はい" writes it, so that a kill goes on from there.
    host->DeliverSaves(true);
    EXPECT_TRUE(gstest::SlotWritten(100));
    EXPECT_TRUE(gstest::SlotWritten(102));
    EXPECT_EQ(host->quickSavePresent, 1);
    EXPECT_EQ(host->exitSavePresent, 1);
    host->quickSavePresent = 0;
    host->exitSavePresent = 0;
    EXPECT_EQ(host->modeStack.Top(), 0);
    EXPECT_EQ(host->GetCurrentContext(), 0);

    // Loads need their slot; then system integer 11 is 10 before the load.
    EXPECT_EQ(host->SysQueryQLoad(), 0);
    EXPECT_EQ(host->SysQueryReturn(), 0);
    EXPECT_EQ(host->SysQueryQASave(), 0);
    const struct {
        int32_t CSsScript::*present;
        std::function<int(CSsScript&)> call;
    } loads[] = {{&CSsScript::quickSavePresent, [](CSsScript& h) { return h.SysQueryQLoad(); }},
                 {&CSsScript::returnPointPresent, [](CSsScript& h) { return h.SysQueryReturn(); }},
                 {&CSsScript::exitSavePresent, [](CSsScript& h) { return h.SysQueryQASave(); }}};
    for (const auto& l : loads) {
        host->SetIntVar(SS_BANK_SYSINT, 11, 0);
        (*host).*l.present = 1;
        // Only slots 100 and 102 exist, and the game has no "SYSLOAD": their
        // loads report the missing script twice (the loader, the call), the
        // return point its failed load.
        const int reports = l.present == &CSsScript::returnPointPresent ? 1 : 2;
        for (int i = 0; i < reports; ++i) gsfake::ExpectDialog(9, {gsfake::DialogStep::Click(1010)});
        EXPECT_EQ(l.call(*host), 1);
        EXPECT_EQ(Int(11, SS_BANK_SYSINT), 10);
        EXPECT_EQ(host->modeStack.Top(), 0);
    }
    // Not in play: no quick save.
    host->SetPlayState(0);
    std::filesystem::remove(std::filesystem::path(gsfake::TempRoot()) / "program" / "SAVE" / "data100.sav");
    std::filesystem::remove(std::filesystem::path(gsfake::TempRoot()) / "program" / "SAVE" / "data102.sav");
    EXPECT_EQ(host->SysQueryQSave(), 0);
    EXPECT_FALSE(gstest::SlotWritten(100));
    EXPECT_FALSE(gstest::SlotWritten(102));
}

TEST_F(SystemCalls, QuickPathsWithConfirmationAsk) {
    Begin();
    CSsConfigManager::GetInstance()->GetSettings().QuickConfirm = 1;
    host->returnPointPresent = 1;
    Run({{"return query",
          [](CSsScript& h) { return h.SysQueryReturn(); },
          1,
          {{16}, 0, 16, kNoCounters, 2, true, kAllItems}}});
    host->SetIntVar(SS_BANK_SYSINT, 11, 0);
    gsfake::ExpectDialog(9, {gsfake::DialogStep::Click(1010)});  // slot 101 does not exist: its load fails
    Yes(*host);
    EXPECT_EQ(Int(11, SS_BANK_SYSINT), 10);
    EXPECT_EQ(host->GetCurrentContext(), 0);
    host->ClearReports();

    host->SetPlayState(1);
    Run({{"quick save query",
          [](CSsScript& h) { return h.SysQueryQSave(); },
          1,
          {{17}, 0, 17, kNoCounters, 2, true, kAllItems}},
         {"yes", Yes, 1, {{0}, 0, 0, kNoCounters, 0, false, kAllItems}}});
    // The yes saved (the query's first lock took the in-memory snapshot).
    host->DeliverSaves(true);
    EXPECT_TRUE(gstest::SlotWritten(100));
    EXPECT_EQ(host->quickSavePresent, 1);

    // The quick load's page is missing: reported, the query's state stays.
    gsfake::ExpectDialog(9, {gsfake::DialogStep::Click(1010)});  // the loader's own report
    gsfake::ExpectDialog(9, {gsfake::DialogStep::Click(1010)});
    host->quickSavePresent = 1;
    EXPECT_EQ(host->SysQueryQLoad(), 0);
    ASSERT_FALSE(host->Reports().empty());
    EXPECT_EQ(host->Reports().back(), "SysQueryQLoad 呼び出し失敗 致命的なエラーです");
    EXPECT_EQ(host->modeStack.Top(), 18);
    EXPECT_EQ(host->GetCurrentContext(), 2);
    EXPECT_NE(CSsLayerManager::GetInstance()->IsSceneFrozen(), 0);
}

TEST_F(SystemCalls, WhoMayCallAndTheCloseRequest) {
    Begin();
    const struct {
        int word, top, inPlay;
        int save, load, config;
    } calls[] = {
        {0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1}, {1, 0, 1, 0, 0, 0},   {2, 2, 1, 0, 1, 1},
        {3, 3, 1, 1, 0, 1}, {4, 4, 1, 1, 1, 0}, {13, 13, 1, 1, 1, 0}, {7, 7, 1, 0, 0, 0},
        {6, 6, 1, 0, 0, 0}, {5, 5, 1, 0, 0, 0}, {9, 9, 1, 1, 1, 1},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(testing::Message() << "word " << c.word << " top " << c.top << " play " << c.inPlay);
        host->stateWords[0] = c.word;
        host->modeStack.modes[0] = c.top;
        host->inPlay = c.inPlay;
        EXPECT_EQ(host->CanCallSystem(2), c.save);
        EXPECT_EQ(host->CanCallSystem(3), c.load);
        EXPECT_EQ(host->CanCallSystem(4), c.config);
    }

    const struct {
        int word, top;
        int result, request, quit;
    } closes[] = {
        {0, 0, 1, 1, 0},                   // asks: the interface opens the exit query
        {2, 2, 1, 1, 0}, {1, 0, 0, 0, 0},  // barred: ignored
        {1, 6, 0, 0, 0}, {6, 6, 0, 0, 1},  // the exit query shows: quit
    };
    for (const auto& c : closes) {
        SCOPED_TRACE(testing::Message() << "word " << c.word << " top " << c.top);
        host->stateWords[0] = c.word;
        host->modeStack.modes[0] = c.top;
        host->closeRequest = 0;
        host->quitRequested = 0;
        EXPECT_EQ(host->RequestClose(), c.result);
        EXPECT_EQ(host->closeRequest, c.request);
        EXPECT_EQ(host->quitRequested, c.quit);
    }

    // With the mode word 1 no call starts (the quick ones ask first here).
    CSsConfigManager::GetInstance()->GetSettings().QuickConfirm = 1;
    host->stateWords[0] = 1;
    host->modeStack.modes[0] = 0;
    for (int id = 0; id < 18; ++id) EXPECT_EQ(host->CallSystem(id), 0) << id;
    host->stateWords[0] = 0;
    for (int id : {8, 9, 10, -1, 18}) EXPECT_EQ(host->CallSystem(id), 0) << id;
    EXPECT_EQ(host->modeStack.Top(), 0);
}

TEST_F(SystemCalls, AMissingScreenScriptIsReported) {
    Start(Waits());
    host->SetPlayState(1);
    Ticks(1);
    gsfake::ExpectDialog(9, {gsfake::DialogStep::Click(1010)});
    gsfake::ExpectDialog(9, {gsfake::DialogStep::Click(1010)});
    EXPECT_EQ(host->SysSaveMode(), 0);
    ASSERT_FALSE(host->Reports().empty());
    EXPECT_EQ(host->Reports().back(), "SysSaveMode 呼び出し失敗 致命的なエラーです");
    // The stack and the counter stay as the call left them.
    EXPECT_EQ(host->modeStack.Top(), 2);
    EXPECT_EQ(host->locks[9].count, 1);
}

TEST_F(SystemCalls, OpenScreenCommandAndTheScriptSwitch) {
    Begin();
    // Types outside 0-5: nothing.
    EXPECT_EQ(host->OpenSystemScreen(6), 0);
    EXPECT_EQ(host->OpenSystemScreen(-1), 0);
    // The save screen while not in play is refused; the caller goes on.
    host->SetPlayState(0);
    Story().SetRunFlag(0);
    EXPECT_EQ(host->OpenSystemScreen(0), 1);
    EXPECT_EQ(host->modeStack.Top(), 0);
    EXPECT_EQ(Story().GetRunFlag(), 1);
    // The text page opens over the story.
    EXPECT_EQ(host->OpenSystemScreen(3), 1);
    EXPECT_EQ(host->modeStack.Top(), 13);
    EXPECT_EQ(host->GetCurrentContext(), 1);
    Tick();
    // The page itself again: refused, still reported as done.
    EXPECT_EQ(host->OpenSystemScreen(3), 1);
    EXPECT_EQ(host->modeStack.Top(), 13);
    EXPECT_EQ(host->locks[12].count, 1);

    // 547: a new story in the named file; a missing one is reported.
    EXPECT_EQ(host->ZufOpen("SysRetTitle"), 1);
    EXPECT_TRUE(Story().IsCurrentFile("SysRetTitle"));
    EXPECT_EQ(host->modeStack.Top(), 0);
    EXPECT_EQ(host->GetCurrentContext(), 0);
    for (int i = 0; i < 4; ++i) gsfake::ExpectDialog(9, {gsfake::DialogStep::Click(1010)});
    EXPECT_EQ(host->ZufOpen("Nowhere"), 0);
    ASSERT_FALSE(host->Reports().empty());
    EXPECT_EQ(host->Reports().back(), "_ZufOpen ファイル移動失敗 : Nowhere");
    const std::string longName(300, 'a');
    EXPECT_EQ(host->ZufOpen(longName.c_str()), 0);
    EXPECT_EQ(host->Reports().back(), "_ZufOpen ファイル移動失敗 : " + std::string(259, 'a'));
}

}  // namespace

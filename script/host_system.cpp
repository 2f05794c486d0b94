// System-script calls and modes: the save, load and settings screens and
// the confirmation queries are scripts. A call pauses what runs, records its
// mode code on the mode stack, takes lock counters and loads the screen's
// script into context 1 (mode screens) or context 2 (queries); wait codes
// 605 (AnswerQuery) and 606 (EndSystemScreen) come back here to act on the
// answer and return to the screen below or to the story. Also the close
// request of the window, the system-screen command 554, the return to the
// title, the script switch of command 547 and the font-face query.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "data/config_manager.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "message/font_list.h"
#include "message/menu_bar.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "sound/sound.h"

namespace {

// Mode codes.
constexpr int kModeBarred = 1;
constexpr int kModeSave = 2;
constexpr int kModeLoad = 3;
constexpr int kModeConfig = 4;
constexpr int kModeTitleQuery = 5;
constexpr int kModeExitQuery = 6;
constexpr int kModeSaveQuery = 7;
constexpr int kModeLoadQuery = 8;
constexpr int kModePreview = 9;
constexpr int kModeConfigText = 13;
constexpr int kModeConfigSound = 14;
constexpr int kModeConfigScreen = 15;
constexpr int kModeReturnQuery = 16;
constexpr int kModeQuickSaveQuery = 17;
constexpr int kModeQuickLoadQuery = 18;
constexpr int kModeExitLoadQuery = 19;

// Special slots.
constexpr int kSlotQuick = 100;
constexpr int kSlotReturn = 101;
constexpr int kSlotExit = 102;

// Menu-bar items.
constexpr int kItemSave = 0;
constexpr int kItemLoad = 1;
constexpr int kItemConfig = 8;

// The capture flag of the overlay bank.
constexpr int kBank1Capture = 0x10000000;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

bool IsQueryCode(int m) {
    return m == kModeTitleQuery || m == kModeExitQuery || (m >= kModeReturnQuery && m <= kModeExitLoadQuery);
}

bool IsModeScreen(int m) {
    return m == kModeSave || m == kModeLoad || m == kModeConfig || m == kModeConfigText || m == kModeConfigSound ||
           m == kModeConfigScreen;
}

bool IsSettingsPage(int m) {
    return m == kModeConfig || m == kModeConfigText || m == kModeConfigSound || m == kModeConfigScreen;
}

// The lock counter of a mode screen (9-15), -1 for other codes.
int CounterOfMode(int m) {
    switch (m) {
        case kModeSave:
            return 9;
        case kModeLoad:
            return 10;
        case kModeConfig:
            return 11;
        case kModeConfigText:
            return 12;
        case kModeConfigSound:
            return 13;
        case kModeConfigScreen:
            return 14;
        case kModePreview:
            return 15;
        default:
            return -1;
    }
}

// The menu-bar item of a mode screen: save, load or the settings item.
int ItemOfMode(int m) { return m == kModeSave ? kItemSave : m == kModeLoad ? kItemLoad : kItemConfig; }

bool In(int value, std::initializer_list<int> set) {
    for (int v : set)
        if (v == value) return true;
    return false;
}

// The mode stack's index, put back to 0 when it left 0-63.
int& ModeIndex(CSsStackType& stack) {
    if (stack.index < 0 || stack.index >= kSsModeStackSize) stack.index = 0;
    return stack.index;
}

CSsLayerManager* Layers() { return CSsLayerManager::GetInstance(); }

int QuickConfirmation() { return CSsConfigManager::GetInstance()->GetSettings().QuickConfirm; }

constexpr uint32_t Set(std::initializer_list<int> codes) {
    uint32_t bits = 0;
    for (int c : codes) bits |= 1u << c;
    return bits;
}

bool InSet(int value, uint32_t set) { return value >= 0 && value < 32 && (set & (1u << value)) != 0; }

}  // namespace

// One row of the mode calls' table: own code and counter, the script, the
// mode words of the screens it replaces and of the queries it closes, the
// counters it lowers (sets of bit numbers).
struct SsModeCall {
    int code;
    int counter;
    const char* script;
    uint32_t replaces;
    uint32_t queryCases;
    uint32_t lowered;
};

namespace {

const SsModeCall kSaveMode{kModeSave, 9, "SysSaveMode", Set({3, 4, 13, 14, 15}), Set({8}), Set({10, 11, 12, 13, 14})};
const SsModeCall kLoadMode{kModeLoad, 10, "SysLoadMode", Set({2, 4, 13, 14, 15}), Set({7}), Set({9, 11, 12, 13, 14})};
const SsModeCall kConfigMode{kModeConfig, 11, "SysConfigMode", Set({2, 3}), Set({8, 7}), Set({9, 10, 12, 13, 14})};
const SsModeCall kConfigTextMode{kModeConfigText,        12,          "SysConfigTextMode",
                                 Set({2, 3, 4, 14, 15}), Set({8, 7}), Set({9, 10, 13, 14})};
const SsModeCall kConfigSoundMode{kModeConfigSound,       13,          "SysConfigSoundMode",
                                  Set({2, 3, 4, 13, 15}), Set({8, 7}), Set({9, 10, 12, 14})};
const SsModeCall kConfigScreenMode{kModeConfigScreen,      14,          "SysConfigScreenMode",
                                   Set({2, 3, 4, 13, 14}), Set({8, 7}), Set({9, 10, 12, 13})};
const SsModeCall kItemPreview{kModePreview, 15,          "SysItemPreview", Set({2, 3, 4, 13, 14, 15}),
                              Set({8, 7}),  Set({9, 10})};

}  // namespace

// --- the calls -------------------------------------------------------------------------

int CSsScript::CallSystem(int id) {
    switch (id) {
        case 0:
            return SysSaveMode();
        case 1:
            return SysLoadMode();
        case 2:
            return SysConfigMode();
        case 3:
            return SysQueryTitle();
        case 4:
            return SysQueryExit();
        case 5:
            return SysQuerySave();
        case 6:
            return SysQueryLoad();
        case 7:
            return SysItemPreview();
        case 11:
            return SysConfigTextMode();
        case 12:
            return SysConfigSoundMode();
        case 13:
            return SysConfigScreenMode();
        case 14:
            return SysQueryReturn();
        case 15:
            return SysQueryQSave();
        case 16:
            return SysQueryQLoad();
        case 17:
            return SysQueryQASave();
        default:
            return 0;
    }
}

int CSsScript::CanCallSystem(int mode) {
    if (CSsSound::GetInstance()->IsMoviePlaying() || stateWords[0] == kModeBarred) return 0;
    const int top = modeStack.Top();
    // No screen over a question: the title's, the exit's, the save's and
    // the load's, and the four of the keys (the return, the quick save, the
    // quick load, the exit save's load), which may show over a settings
    // page they paused (a screen opened there broke that page's return).
    switch (mode) {
        case kModeSave:
            return inPlay && !In(top, {2, 7, 8, 6, 5, 16, 17, 18, 19});
        case kModeLoad:
            return !In(top, {3, 7, 8, 6, 5, 16, 17, 18, 19});
        case kModeConfig:
            return !In(top, {4, 13, 14, 15, 7, 8, 6, 5, 16, 17, 18, 19});
        default:
            return 1;
    }
}

void CSsScript::ReportCallFailure(const char* script) {
    ReportError(this, "%s 呼び出し失敗 致命的なエラーです", script);
}

// The seven steps of a query: pause what runs, lock the query's context,
// push a level over a mode screen, load the script into context 2.
int CSsScript::RunQuery(int code, const char* script, int clearsStale, int saveOrLoad) {
    const int m = stateWords[0];
    if (m == kModeBarred) return 0;
    CSsScriptBin* screens = GetContext(1);
    CSsScriptBin* query = GetContext(2);
    CSsScriptBin* story = GetContext(0);
    if (IsQueryCode(m)) {
        // A query replaces a query: nothing more is paused.
    } else if (IsModeScreen(m) || (!saveOrLoad && (m == kModeSaveQuery || m == kModeLoadQuery))) {
        if (screens) screens->PauseZuf();
    } else {
        if (clearsStale) {
            for (int k = 9; k <= 14; ++k) {
                if (locks[k].count <= 0) continue;
                modeStack.modes[ModeIndex(modeStack)] = 0;
                if (screens) screens->Reset();
                locks[k].Unlock();
            }
        }
        if (story) story->PauseZuf();
        Layers()->FreezeScene();
    }
    if (query) {
        query->Reset();
        for (int type = 0; type < 4; ++type) query->LockType(type, type);
    }
    if (IsModeScreen(modeStack.Top())) {
        int& index = ModeIndex(modeStack);
        modeStack.saved[index] = m;
        ++index;
        ModeIndex(modeStack);
    }
    modeStack.modes[ModeIndex(modeStack)] = code;
    SetCurrentContext(2);
    if (!query || !query->Load(script)) {
        ReportCallFailure(script);
        return 0;
    }
    return 1;
}

int CSsScript::SysQueryTitle() { return RunQuery(kModeTitleQuery, "SysQueryTitle", 1, 0); }

int CSsScript::SysQueryExit() { return RunQuery(kModeExitQuery, "SysQueryExit", 1, 0); }

int CSsScript::SysQuerySave() { return RunQuery(kModeSaveQuery, "SysQuerySave", 0, 1); }

int CSsScript::SysQueryLoad() { return RunQuery(kModeLoadQuery, "SysQueryLoad", 0, 1); }

void CSsScript::CloseMenuBarAtOnce() {
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    if (bar->IsOpen()) bar->Close(0, 0);
}

// A settings page open at the level or under a question over it.
static bool SettingsPageOpen(CSsStackType& stack) {
    for (int i = 0; i <= ModeIndex(stack); ++i)
        if (IsSettingsPage(stack.modes[i])) return true;
    return false;
}

int CSsScript::LoadSpecialSlot(int slot) {
    // A load that leaves a settings page (the quick load, the return or the
    // exit save's load by its key, without a question) drops what the page
    // showed but did not confirm, as every other way off the page does:
    // the window keeps the stored settings, which the next start brings.
    if (SettingsPageOpen(modeStack) || IsSettingsPage(stateWords[0])) ApplySettings(nullptr);
    PlaySystemSe("SSE002");
    SetIntVar(SS_BANK_SYSINT, 11, 10);
    LoadSlot(slot);
    return 1;
}

int CSsScript::SysQueryReturn() {
    if (!returnPointPresent) return 0;
    CloseMenuBarAtOnce();
    if (!QuickConfirmation()) return LoadSpecialSlot(kSlotReturn);
    return RunQuery(kModeReturnQuery, "SysQueryReturn", 1, 0);
}

int CSsScript::SysQueryQSave() {
    if (!inPlay) return 0;
    if (!QuickConfirmation()) {
        // Only a slot that was written is present and heard as saved: both
        // follow the write's end.
        StartSave(kSlotQuick, 1, kSsFollowPresent | kSsFollowSound);
        // No script runs for it, so the exit save is written here, as the
        // question's "はい" writes it: a kill then goes on from this place.
        StartSave(kSlotExit, 0, kSsFollowPresent);
        return 1;
    }
    return RunQuery(kModeQuickSaveQuery, "SysQueryQSave", 1, 0);
}

int CSsScript::SysQueryQLoad() {
    if (!quickSavePresent) return 0;
    CloseMenuBarAtOnce();
    if (!QuickConfirmation()) return LoadSpecialSlot(kSlotQuick);
    return RunQuery(kModeQuickLoadQuery, "SysQueryQLoad", 1, 0);
}

int CSsScript::SysQueryQASave() {
    if (!exitSavePresent) return 0;
    CloseMenuBarAtOnce();
    if (!QuickConfirmation()) return LoadSpecialSlot(kSlotExit);
    return RunQuery(kModeExitLoadQuery, "SysQueryQASave", 1, 0);
}

// --- mode screens ------------------------------------------------------------------------

int CSsScript::RunModeScreen(const SsModeCall& call) {
    const int m = stateWords[0];
    if (m == kModeBarred) return 0;
    const bool preview = call.code == kModePreview;
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    CSsScriptBin* story = GetContext(0);
    CSsScriptBin* screens = GetContext(1);
    CSsScriptBin* query = GetContext(2);

    if (!preview && bar->layout != 1) {
        bar->savedLayout = bar->layout;
        bar->layoutSaved = 1;
        bar->SetLayout(1);
    }
    if (IsQueryCode(m) && (!preview || m == kModeTitleQuery || m == kModeExitQuery)) {
        if (query) query->Reset();
    } else if (InSet(m, call.replaces)) {
        if (!preview) bar->enabled[ItemOfMode(m)] = 1;
        if ((call.code == kModeSave || call.code == kModeLoad) && IsSettingsPage(m)) ApplySettings(nullptr);
        HoldScreenOverlay();
        if (screens) screens->Reset();
        locks[CounterOfMode(m)].Unlock();
    } else if (InSet(m, call.queryCases)) {
        HoldScreenOverlay();
        if (screens) screens->Reset();
        if (query) query->Reset();
        modeStack.Pop();
        locks[m == kModeLoadQuery ? 10 : 9].Unlock();
    } else {
        if (story) story->PauseZuf();
        Layers()->FreezeScene();
    }
    for (int k = 0; k < kSsLockCounters; ++k)
        if (InSet(k, call.lowered)) locks[k].Unlock();
    if (!preview) bar->enabled[ItemOfMode(call.code)] = 0;
    locks[call.counter].Lock();
    if (screens)
        for (int type = 1; type < 4; ++type) screens->LockType(type, type);
    modeStack.modes[ModeIndex(modeStack)] = call.code;
    SetCurrentContext(1);
    if (!screens || !screens->Load(call.script)) {
        ReportCallFailure(call.script);
        return 0;
    }
    return 1;
}

int CSsScript::SysSaveMode() { return RunModeScreen(kSaveMode); }

int CSsScript::SysLoadMode() { return RunModeScreen(kLoadMode); }

int CSsScript::SysConfigMode() { return RunModeScreen(kConfigMode); }

int CSsScript::SysConfigTextMode() { return RunModeScreen(kConfigTextMode); }

int CSsScript::SysConfigSoundMode() { return RunModeScreen(kConfigSoundMode); }

int CSsScript::SysConfigScreenMode() { return RunModeScreen(kConfigScreenMode); }

int CSsScript::SysItemPreview() {
    // Not while the backlog holds its lock.
    if (locks[3].count > 0) return 0;
    return RunModeScreen(kItemPreview);
}

// The screen below stays up on layer 1455 until the next screen draws.
void CSsScript::HoldScreenOverlay() {
    CaptureOverlay(kBank1Capture);
    CSsLayerManager* layers = Layers();
    layers->HideBank1Layers(0);
    CSsBaseLayer* layer = layers->GetLayer(CSsLayerManager::kLayerNewScene1);
    if (!layer) return;
    layers->BindLayerSurface(CSsLayerManager::kLayerNewScene1, CSsLayerManager::kSlotOldScene1, 0);
    const RECT rect{0, 0, kScreenWidth, kScreenHeight};
    layer->SetRect(&rect);
    layer->SetPosition(0, 0);
    layer->SetStateFlags(0x10000);
    layer->SetDrawFlags(layer->GetDrawFlags() | 0x20);
    layer->SetPriority(499);
    layer->SetVisible(1);
}

// --- the answers ----------------------------------------------------------------------------

// One level less: the screen below goes on, or the story when the last
// level ends.
int CSsScript::EndModeLevel() {
    int& index = ModeIndex(modeStack);
    if (index != 0) {
        --index;
        const bool valid = index >= 0 && index < kSsModeStackSize;
        if (!valid) index = 0;
        stateWords[0] = valid ? modeStack.saved[index] : 0;
        SetCurrentContext(1);
        if (CSsScriptBin* screens = GetContext(1)) screens->ResumeZuf();
        return 1;
    }
    Layers()->ThawScene();
    SetCurrentContext(0);
    if (CSsScriptBin* story = GetContext(0)) story->ResumeZuf();
    modeStack.modes[index] = 0;
    stateWords[0] = 0;
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    if (bar->layoutSaved) {
        bar->SetLayout(bar->savedLayout);
        bar->layoutSaved = 0;
    }
    return 1;
}

// Back to the story after an answer that leaves every screen.
void CSsScript::LeaveToStory() {
    Layers()->ThawScene();
    SetCurrentContext(0);
    if (CSsScriptBin* query = GetContext(2)) query->Reset();
}

void CSsScript::ClearModeLevel() {
    modeStack.modes[ModeIndex(modeStack)] = 0;
    stateWords[0] = 0;
}

void CSsScript::AnswerQuery() {
    CSsScriptBin* query = GetContext(2);
    const int top = modeStack.Top();
    switch (top) {
        case kModeTitleQuery:
            if (ModeIndex(modeStack) != 0) {
                modeStack.Pop();
                if (IsSettingsPage(modeStack.Top())) ApplySettings(nullptr);
            }
            LeaveToStory();
            SysRetTitle();
            ClearModeLevel();
            return;
        case kModeExitQuery:
            LeaveToStory();
            if (CSsScriptBin* story = GetContext(0)) {
                story->SetRunFlag(0);
                story->PushWaitState(221);
            }
            RequestQuit();
            ClearModeLevel();
            return;
        case kModeSaveQuery:
        case kModeLoadQuery:
            if (query) query->Reset();
            EndModeLevel();
            return;
        case kModeReturnQuery:
        case kModeQuickLoadQuery:
        case kModeExitLoadQuery:
            // (as a load by the key without a question)
            if (SettingsPageOpen(modeStack)) ApplySettings(nullptr);
            LeaveToStory();
            SetIntVar(SS_BANK_SYSINT, 11, 10);
            LoadSlot(top == kModeReturnQuery ? kSlotReturn : top == kModeQuickLoadQuery ? kSlotQuick : kSlotExit);
            ClearModeLevel();
            return;
        case kModeQuickSaveQuery:
            if (query) query->Reset();
            StartSave(kSlotQuick, 1, kSsFollowPresent);
            EndModeLevel();
            return;
        default:
            EndModeLevel();
            return;
    }
}

void CSsScript::EndSystemScreen() {
    const int top = modeStack.Top();
    if (IsModeScreen(top)) {
        CSsMenuBar::GetInstance()->enabled[ItemOfMode(top)] = 1;
        if (CSsScriptBin* screens = GetContext(1)) screens->Reset();
        locks[CounterOfMode(top)].Unlock();
    } else if (top == kModePreview) {
        if (CSsScriptBin* screens = GetContext(1)) screens->Reset();
        locks[15].Unlock();
    } else if ((top >= kModeTitleQuery && top <= kModeLoadQuery) ||
               (top >= kModeReturnQuery && top <= kModeExitLoadQuery)) {
        if (CSsScriptBin* query = GetContext(2)) query->Reset();
    }
    EndModeLevel();
}

// --- the window's close request ------------------------------------------------------------

int CSsScript::RequestClose() {
    if (stateWords[0] == kModeBarred) return 0;
    if (modeStack.Top() == kModeExitQuery) {
        // Asked again while the exit query shows: quit.
        RequestQuit();
        return 0;
    }
    PlaySystemSe("SSE002");
    closeRequest = 1;
    return 1;
}

// --- command 554 ---------------------------------------------------------------------------

int CSsScript::OpenSystemScreen(int type) {
    if (type < 0 || type > 5) return 0;
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    CSsScriptBin* caller = GetContext(m_current);
    auto open = [bar](int item) {
        bar->SetItemFrame(1, item);
        bar->SetItemFrame(2, item);
        if (bar->IsOpen()) bar->Close(0, 1);
    };
    int started = 0;
    if (type <= 2) {
        static const int kModes[3] = {kModeSave, kModeLoad, kModeConfig};
        static const int kItems[3] = {kItemSave, kItemLoad, kItemConfig};
        if (CanCallSystem(kModes[type])) {
            open(kItems[type]);
            started = type == 0 ? SysSaveMode() : type == 1 ? SysLoadMode() : SysConfigMode();
        }
    } else {
        const int page = kModeConfigText + (type - 3);
        const int top = modeStack.Top();
        if (!CSsSound::GetInstance()->IsMoviePlaying() && stateWords[0] != kModeBarred &&
            !In(top, {page, 7, 8, 6, 5})) {
            open(type - 1);  // items 2, 3, 4
            started = type == 3 ? SysConfigTextMode() : type == 4 ? SysConfigSoundMode() : SysConfigScreenMode();
        }
    }
    // A refused screen leaves the calling script to go on with its next
    // instruction (the command stopped it for the screen).
    if (!started && caller && caller == GetContext(m_current)) caller->SetRunFlag(1);
    return 1;
}

// --- the title and the script switch ---------------------------------------------------------

int CSsScript::SysRetTitle() {
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    {
        // The screen as it stands stays up while the story resets.
        CSsMenuBarAutoCapture hidden(bar);
        CSsLayerManager* layers = Layers();
        layers->CaptureScreen(nullptr);
        ResetPlay(0);
        if (CSsBaseLayer* old = layers->GetLayer(CSsLayerManager::kLayerOldScene0)) {
            const RECT rect{0, 0, kScreenWidth, kScreenHeight};
            old->SetRect(&rect);
            old->SetPosition(0, 0);
            old->SetVisible(1);
        }
    }
    CSsScriptBin* story = GetContext(0);
    if (!story || !story->LoadFile("SysRetTitle", 1)) {
        ReportError(this, "SYSRETTITLE 呼び出し失敗 致命的なエラーです");
        return 0;
    }
    story->SetRunFlag(1);
    return 1;
}

int CSsScript::ZufOpen(const char* name) {
    char file[260] = {};
    if (name) std::strncpy(file, name, sizeof file - 1);
    ResetPlay(1);
    CSsScriptBin* story = GetContext(0);
    if (!story || !story->Load(file)) {
        ReportError(this, "_ZufOpen ファイル移動失敗 : %s", file);
        return 0;
    }
    return 1;
}

int CSsScript::GetFontFace(int variable) {
    const SsNameBlock* names = CSsConfigManager::GetInstance()->GetNameBlock();
    char face[SsNameBlock::kFieldSize] = {};
    if (names) {
        std::memcpy(face, names->fontFace, sizeof face);
        face[sizeof face - 1] = '\0';
    }
    SetStringVarText(variable, face);
    CSsEnumFont::GetInstance()->SelectFace(face);
    return 1;
}

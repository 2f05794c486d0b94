// The script host's life cycle: the singleton, Init in its order, the
// freeing of its objects, a new story (ResetPlay), the start of "SysEntry"
// and the frame tick.
#include "script/host.h"

#include <cstdio>
#include <string>

#include "window/app_frame.h"
#include "window/input.h"
#include "window/game_window.h"
#include "data/config_manager.h"
#include "data/pack_file.h"
#include "gs/platform_ext.h"
#include "layers/layer_manager.h"
#include "layers/screen_layer.h"
#include "layers/sprite.h"
#include "layers/story_variables.h"
#include "message/glyph_font.h"
#include "message/menu_bar.h"
#include "message/read_flags.h"
#include "message/message.h"
#include "message/select_window.h"
#include "data/local_data_body.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "sound/script_sound.h"
#include "win32/crt.h"
#include "win32/kernel.h"
#include "win32/window.h"

namespace {

CSsScript* g_instance = nullptr;
CSsScript::FreeObserver g_freeObserver = nullptr;

// The story's variables as the layers read them: those of the running
// script, 0 and an empty name without one.
int StoryIntVar(int n) {
    int value = 0;
    if (CSsScript* host = CSsScript::Peek()) host->GetIntVar(n, &value);
    return value;
}

std::string StoryStringVar(int64_t n) {
    std::string name;
    CSsScript* host = CSsScript::Peek();
    if (host && n >= 0 && n < SS_STR_VARS) host->GetStringVar(int(n), &name);
    return name;
}

static_assert(kSsStoryStringVars == SS_STR_VARS);
const bool g_storyVariablesLent = (SsSetStoryVariableReaders(StoryIntVar, StoryStringVar), true);

// Frees an object the host owns; the pointer in use is cleared when it
// pointed at it (a lent object stays).
template <typename T>
void FreeOwned(std::unique_ptr<T>& owned, T** inUse) {
    if (*inUse == owned.get()) *inUse = nullptr;
    owned.reset();
}

// Engine text (cp932) for stderr.
std::string Shown(const std::string& cp932) {
    std::string out;
    return GsCp932ToUtf8(cp932, &out) ? out : cp932;
}

}  // namespace

// The sound records and the save bodies exist with the host (zeroed), so
// contexts driven without Init keep their channels and lock snapshots too.
CSsScript::CSsScript() : m_sound(std::make_unique<CSsScriptSoundCtrl>()) {
    for (auto& body : m_bodies) body = std::make_unique<CSsLocalDataBody>();
}

CSsScript::~CSsScript() { FreeObjects(); }

CSsScript* CSsScript::GetInstance() {
    if (!g_instance) g_instance = new CSsScript();
    return g_instance;
}

CSsScript* CSsScript::Peek() { return g_instance; }

void CSsScript::DeleteInstance() {
    CSsScript* host = g_instance;
    g_instance = nullptr;
    delete host;
}

// --- Init and FreeObjects ---------------------------------------------------------

int CSsScript::Init() {
    FreeObjects();
    SurveySlots();

    m_ownData = std::make_unique<CSsScriptData>();
    m_data = m_ownData.get();

    const std::string folder = GsProgramFolder();
    for (int n = 0; n < kSsScriptPacks; ++n) {
        if (!m_ownPacks[n]) m_ownPacks[n] = std::make_unique<CGsPackFile>();
        m_packs[n] = m_ownPacks[n].get();
    }
    if (!m_packs[0]->Open("Scr.pak", folder.c_str())) {
        // Named as the system names it, and why it did not open.
        const std::string pack = m_packs[0]->GetPath().empty() ? folder + "\\Scr.pak" : m_packs[0]->GetPath();
        std::string where;
        if (!GsEnginePathToLinux(pack.c_str(), &where)) where = Shown(pack);
        const bool there = _access(pack.c_str(), 0) == 0;
        std::fprintf(stderr, "ziza: %s: the script pack %s %s\n", Shown("Scriptの初期化に失敗しました").c_str(),
                     where.c_str(), there ? "cannot be read (damaged, or not a pack)" : "is missing");
        return 0;
    }
    for (int n = 1; n < kSsScriptPacks; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Scr%02d.pak", n);
        m_packs[n]->Open(name, folder.c_str());  // numbered packs are optional
    }
    scriptPackVersion = int32_t(m_packs[0]->GetHeader().version);

    LoadSystemData();  // a missing or unreadable SysFlag.dat keeps the defaults

    m_sound = std::make_unique<CSsScriptSoundCtrl>();
    for (auto& body : m_bodies) body = std::make_unique<CSsLocalDataBody>();

    m_message = std::make_unique<CSsMessage>();
    if (!m_message->Init()) return 0;

    for (int i = 0; i < 10; ++i) m_data->SetIntVar(SS_BANK_SYSINT, i, 0);

    for (int i = 0; i < kSsContexts; ++i) {
        m_ownContexts[i] = std::make_unique<CSsScriptBin>(this);
        m_contexts[i] = m_ownContexts[i].get();
    }
    m_current = 0;

    m_glyphFont = std::make_unique<CGsGlyphFont>();
    std::string fontPath = folder + "\\ZIZA3.dat";
    m_glyphFont->LoadOrReport(fontPath.c_str());  // without it the screen commands draw no glyph text
    return 1;
}

void CSsScript::SetFreeObserver(FreeObserver observer) { g_freeObserver = observer; }

void CSsScript::FreeObjects() {
    DeliverSaves(true);
    if (m_ownData) {
        if (g_freeObserver) g_freeObserver(this);
        // Only system data that were read (or found missing) are written
        // back: a start-up that failed before reading them keeps the file.
        if (m_systemDataRead) SaveSystemData();
        m_systemDataRead = false;
        FreeOwned(m_ownData, &m_data);
    }
    for (int i = 0; i < kSsContexts; ++i) FreeOwned(m_ownContexts[i], &m_contexts[i]);
    m_sound.reset();
    for (auto& body : m_bodies) body.reset();
    m_message.reset();
    for (int n = 0; n < kSsScriptPacks; ++n) FreeOwned(m_ownPacks[n], &m_packs[n]);
    m_glyphFont.reset();
}

int CSsScript::LoadSystemData() {
    if (!m_data) return 0;
    m_systemDataRead = true;
    return CSsConfigManager::GetInstance()->LoadSysFlag(static_cast<IGsSysFlagBanks*>(m_data));
}

int CSsScript::SaveSystemData() {
    if (!m_data) return 0;
    return CSsConfigManager::GetInstance()->SaveSysFlag(static_cast<const IGsSysFlagBanks*>(m_data));
}

void CSsScript::StartSaveSystemFiles() {
    if (m_data) CSsConfigManager::GetInstance()->StartSaveSysFlag(static_cast<const IGsSysFlagBanks*>(m_data));
    if (CSsMessageFlag* flags = GetReadFlags()) flags->StartSave();
}

// --- a new story ---------------------------------------------------------------------

void CSsScript::ResetPlay(int withSound) {
    hoveredItem = hoveredButton = hoveredMenuItem = -1;
    pageAnimSlot = -1;
    menuBarByCancel = 0;
    movieClick = 0;
    bgmState = 0;
    inputSuspended = 0;
    skipBits = 0;
    autoMode = 0;
    faceSync = 1;
    modeStack.Clear();

    for (CSsScriptBin* context : m_contexts)
        if (context) context->Reset();
    m_current = 0;
    for (CSsLock& lock : locks) lock.count = 0;
    for (CSsDelayCounter& delay : delays) delay.Restart();

    CSsLayerManager::GetInstance()->ResetAll();

    if (CSsMessage* message = m_message.get()) {
        message->HideWindow(0);
        if (message->HasWaitIcons()) message->HideWaitIcons();
        message->HideBacklogLayers(0);
        for (int i = 0; i < message->GetChoiceCount(); ++i)
            if (CSsSelectWindow* item = message->GetChoice(i)) item->PlayHideEffect(0, 0);
        message->ClearChoices();
        for (int id = 0; id < 26; ++id) message->ResetButton(id);
        message->Reset();
    }

    for (int n : {90, 93, 107, 108, 109}) SetIntVar(SS_BANK_INT, n, 0);
    static const char* const kDefaultNames[4] = {"デフォルト１", "デフォルト２", "デフォルト３", "デフォルト４"};
    for (int i = 0; i < 4; ++i) SetStringVarText(i + 1, kDefaultNames[i]);

    if (withSound == 1 && m_sound) m_sound->Reset();

    stateWords[0] = stateWords[1] = 0;
    for (SsAnimSlot& slot : animSlots) slot.state = 0;
    ClearCharSlot(-1);

    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    bar->Reset();
    menuBarUsable = 1;
    bar->enabled[1] = 1;
    bar->enabled[8] = 1;

    if (CGsGameWindow* window = GsMainWindow()) window->GetFrameTimer().SetFrameRate(60);
}

int CSsScript::Start() {
    ResetPlay(1);
    CSsScriptBin* story = GetContext(0);
    if (story && story->Load("SysEntry")) return 1;
    std::fprintf(stderr, "ziza: the script SysEntry was not found in the script packs\n");
    return 0;
}

// The saves in flight end first (the quit waits for every one of them);
// the exit save is written at once.
void CSsScript::SaveExitSlot() {
    DeliverSaves(true);
    if (inPlay && SaveSlot(102, 0)) exitSavePresent = 1;
}

// --- the frame tick -------------------------------------------------------------------

// The body of the first lock is read only while the main lock is held (a
// save under it writes that body); once the lock is free its blocks (some
// 2.5 MB, most of them the layer state) and its thumbnail go. The next first
// lock captures the game anew.
void CSsScript::ReleaseFreeLockBody() {
    CSsLocalDataBody* first = GetSaveBody(0);
    if (locks[0].count == 0 && first && first->GetBlockCount() > 0) first->Clear();
}

int CSsScript::Tick() {
    skipBits &= ~(kSsSkipHeld | kSsSkipForced);
    ++frameCounter;
    tickResult = 0;
    ReleaseFreeLockBody();
    DeliverSaves(false);

    CSsInput* input = CSsInput::GetInstance();
    auto down = [input](int vk) { return (input->snapshot[vk] & 3) != 0; };
    if (skipBits & kSsSkipLatch) {
        if (!down(VK_CONTROL) && !down(VK_MBUTTON) && !down(VK_NUMPAD0)) skipBits &= ~kSsSkipLatch;
    } else if (!inputSuspended) {
        if (down(VK_CONTROL) || (input->snapshot[VK_MBUTTON] & 2)) skipBits |= kSsSkipHeld;
        if (down(VK_NUMPAD0)) skipBits |= kSsSkipForced;
    }

    CGsGameWindow* window = GsMainWindow();
    if (window && !window->IsActive()) {
        input->snapshot[VK_CONTROL] = 0;
        input->live[VK_CONTROL] = 0;
        skipBits &= ~kSsSkipHeld;
    }

    SsFrameTick tick;
    tick.onTime = (window && window->GetFrameTimer().IsLate()) ? 0 : 1;
    tick.oddFrame = (frameCounter & 1) ? 1 : 0;
    tick.thirdFrame = (frameCounter % 3 == 0) ? 1 : 0;
    tick.confirm = inputSuspended ? 0 : input->IsConfirmPressed();
    tick.finishing = 0;
    tick.changed = 0;
    tick.skip = IsSkipping();
    m_lastTick = tick;

    CSsScriptBin* context = GetContext(m_current);
    if (context) context->RunFrame(this, &tick);
    // A half-built screen is not shown: the tree moves on and the screen is
    // drawn again once the context has waited.
    m_runsOn = context && context->RanPastFrame();
    if (m_runsOn) return tickResult;

    CSsLayerManager* layers = CSsLayerManager::GetInstance();
    if (CGsSprite* screen = layers->GetScreenLayer()) screen->UpdateTree(&tick);

    HWND hwnd = window ? window->GetHandle() : nullptr;
    HDC dc = hwnd ? GetDC(hwnd) : nullptr;
    layers->RenderFrame(0);
    if (dc) ReleaseDC(hwnd, dc);
    return tickResult;
}

// --- window services ---------------------------------------------------------------------

void CSsScript::RequestQuit() {
    quitRequested = 1;
    if (CGsGameWindow* window = GsMainWindow()) window->PostMessage(WM_SS_QUIT, 0, 0);
}

void CSsScript::SetFullScreen(int on) {
    if (CGsGameWindow* window = GsMainWindow()) window->SetFullScreen(on);
}

int CSsScript::IsCursorGliding() {
    CGsGameWindow* window = GsMainWindow();
    return window ? window->GetCursorGlide().IsActive() : 0;
}

int CSsScript::StepCursorGlide() {
    CGsGameWindow* window = GsMainWindow();
    return window ? window->GetCursorGlide().Step() : 0;
}

uint32_t CSsScript::GetPointerPosition() {
    CGsGameWindow* window = GsMainWindow();
    if (!window) return pointer;
    POINT p{0, 0};
    window->GetMousePos(&p);
    return (uint32_t(p.x) & 0xFFFF) | (uint32_t(p.y) << 16);
}

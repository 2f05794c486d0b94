// The engine's numbered system values: command 208 reads one into a per-save
// integer (GetSystemValue), command 206 changes one or runs an action
// (SetSystemValue). The two tables are separate: a code that reads a setting
// need not set it, and several set codes are actions. Also the search of an
// image's fallback names (FindImageVariant) and the random draw without
// repetition of set code 73.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "window/app_frame.h"
#include "window/input.h"
#include "window/game_window.h"
#include "data/config_manager.h"
#include "base/lead_byte.h"
#include "data/resource_manager.h"
#include "gs/platform_ext.h"
#include "graphics/surface_manager.h"
#include "message/menu_bar.h"
#include "script/engine_dialogs.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "sound/sound.h"
#include "win32/crt.h"
#include "win32/kernel.h"
#include "win32/resource.h"
#include "win32/shell.h"

namespace {

SsSettings& Settings() { return CSsConfigManager::GetInstance()->GetSettings(); }

// The bit of `mask` whose number is the variable's value (taken as b & 31),
// as its own value (bit 31 gives the sign bit).
int32_t MaskBit(int32_t mask, int32_t b) { return int32_t(uint32_t(mask) & (1u << (uint32_t(b) & 31u))); }

// Read code 78: one of the switches 0-4 that are set, at random; -1 when none.
int RandomSwitch(int32_t bits) {
    int set[5];
    int count = 0;
    for (int b = 0; b < 5; ++b)
        if (bits & (1 << b)) set[count++] = b;
    if (count == 0) return -1;
    return set[GsRand() % count];
}

// The largest number of draws and range of set code 73.
constexpr int kMaxDraws = 10000;

}  // namespace

// --- reading --------------------------------------------------------------------------

int CSsScript::GetSystemValue(int code, int n) {
    const SsSettings& s = Settings();
    SYSTEMTIME now{};
    if (code >= 2 && code <= 9) GetLocalTime(&now);
    int32_t value = 0;
    switch (code) {
        case 2:
            value = now.wYear;
            break;
        case 3:
            value = now.wMonth;
            break;
        case 4:
            value = now.wDay;
            break;
        case 5:
            value = now.wHour;
            break;
        case 6:
            value = now.wMinute;
            break;
        case 7:
            value = now.wSecond;
            break;
        case 8:
            value = now.wMilliseconds;
            break;
        case 9:
            value = now.wDayOfWeek;
            break;
        case 10:
            value = s.ScreenEffect;
            break;
        case 11:
            value = s.EffectSpeed;
            break;
        case 12:
            value = s.TextSpeed;
            break;
        case 13:
            value = s.WindowOpacity;
            break;
        case 14:
            value = s.SkipAfterChoice;
            break;
        case 15:
            value = s.SkipUnread;
            break;
        case 16:
            value = s.SmartMouse;
            break;
        case 17:
            value = s.ScriptOption17;
            break;
        case 18:
            value = s.MasterVolume;
            break;
        case 19:
            value = s.BgmVolume;
            break;
        case 20:
            value = s.SeVolume;
            break;
        case 21:
            value = s.VoiceVolume;
            break;
        case 22:
            value = s.BgmOn;
            break;
        case 23:
            value = s.SeOn;
            break;
        case 24:
            value = s.VoiceOn;
            break;
        case 25:
            value = s.VoiceCut;
            break;
        case 26:
            value = s.VoiceWaitAlways;
            break;
        case 27:
            value = s.FullScreen;
            break;
        case 28: {
            const SsNameBlock* names = CSsConfigManager::GetInstance()->GetNameBlock();
            value = (!names || names->fontFace[0] == '\0') ? 1 : 0;
            break;
        }
        case 30:
            value = s.SaveLoadConfirm;
            break;
        case 31:
            value = s.AutoWaitPerChar;
            break;
        case 34:
            value = s.TextOutline ? 2 : s.TextShadow ? 1 : 0;
            break;
        case 35:
            value = s.ScriptOption35;
            break;
        case 38:
        case 39:
        case 61: {
            int b = 0;
            GetIntVar(n, &b);
            const int32_t mask = code == 38 ? s.CharVoiceMaskX : code == 39 ? s.CharVoiceMaskY : s.ScriptOptionBits;
            value = MaskBit(mask, b);
            break;
        }
        case 48:
            value = CSsResourceManager::GetInstance()->GetInstallType();
            break;
        case 49:
            value = CSsResourceManager::GetInstance()->GetReserved1();
            break;
        case 50:
            value = CSsResourceManager::GetInstance()->GetResValue();
            break;
        case 51:
            value = CSsResourceManager::GetInstance()->GetReserved2();
            break;
        case 52:
            value = scriptPackVersion;
            break;
        case 53:
            value = int32_t(CSsResourceManager::GetInstance()->GetGraphicVersion());
            break;
        case 60:
            value = s.NoVoiceWait;
            break;
        case 62:
            value = GetBgmPlayingMask();
            break;
        case 67:
            value = s.ScriptOption67;
            break;
        case 68:
            value = s.AutoWaitBase;
            break;
        case 69:
            value = s.ScriptOption69;
            break;
        case 70:
            value = s.SoundKind5On;
            break;
        case 71:
            value = s.SoundKind5Volume;
            break;
        case 74:
            value = IsSkipping();
            break;
        case 75:
            value = (autoMode & 0x0F) ? 1 : 0;
            break;
        case 76:
            value = s.MotionEffect;
            break;
        case 77: {
            int channel = 0;
            GetActiveBgmChannel(&channel);
            value = channel;
            break;
        }
        case 78:
            value = RandomSwitch(s.ScriptOptionBits);
            break;
        case 79: {
            CSsScriptBin* story = GetContext(0);
            value = story ? story->GetLevelIndex() : 0;
            break;
        }
        case 83:
            value = s.SpaceCancels;
            break;
        case 84:
            value = s.EscMinimizes;
            break;
        case 85:
            value = s.AutoSkipRead;
            break;
        case 86:
            value = s.ClickStopsAuto;
            break;
        case 91:
            value = faceSync;
            break;
        case 94:
            value = s.QuickConfirm;
            break;
        case 95:
            value = s.StretchFill;
            break;
        default:
            value = 0;
            break;
    }
    SetIntVar(SS_BANK_INT, n, value);
    return 1;
}

// --- setting -------------------------------------------------------------------------

int CSsScript::SetSystemValue(int code, int a, int b, int c, int d) {
    SsSettings& s = Settings();
    CSsSound* sound = CSsSound::GetInstance();
    switch (code) {
        case 10:
            s.ScreenEffect = a;
            if (a == 1) skipBits = kSsSkipLatch;
            break;
        case 18:
            if (d == 0)
                sound->SetMasterVolume(a);
            else
                s.MasterVolume = a;
            break;
        case 19:
        case 20:
        case 21: {
            const int kind = code == 19 ? SS_SOUND_BGM : code == 20 ? SS_SOUND_SE : SS_SOUND_VOICE;
            if (d == 0) {
                sound->SetKindVolume(kind, a);
            } else {
                int32_t& field = code == 19 ? s.BgmVolume : code == 20 ? s.SeVolume : s.VoiceVolume;
                field = sound->GetKindVolume(kind);
            }
            break;
        }
        case 27:
            s.FullScreen = a;
            break;
        case 33:
            MakeThumbnail(GetSaveBody(0), 1);
            break;
        case 36:
            TakeSnapshot(GetSaveBody(1));
            break;
        case 37:
            RestoreSnapshot(GetSaveBody(1));
            break;
        case 42:
            SetIntVar(SS_BANK_INT, 94, a == 0 ? 0 : d != 0 ? 2 : 1);
            break;
        case 43:
            SetIntVar(SS_BANK_INT, 95, a);
            SetIntVar(SS_BANK_INT, 96, b);
            SetIntVar(SS_BANK_INT, 99, int32_t(int64_t(a) * 100 + b));
            SetIntVar(SS_BANK_INT, 97, c);
            SetIntVar(SS_BANK_INT, 98, d);
            break;
        case 47:
            RestoreSnapshot2(GetSaveBody(2));
            break;
        case 63:
            if (CSsSurfaceManager* surfaces = CSsSurfaceManager::GetInstance()) surfaces->FreeUnused();
            break;
        case 65:
            // In play the file is written in flight, as the other saves the
            // story makes are; the quit's exit save is written at once.
            if (inPlay) StartSave(102, 0, kSsFollowPresent);
            break;
        case 72:
            inputSuspended = a;
            if (a != 0) skipBits = kSsSkipLatch;
            break;
        case 73:
            return DrawWithoutRepetition(a, b, c, d);
        case 80:
            if (!AskPlayerName()) return -1;
            break;
        case 81:
            FindImageVariant(a);
            break;
        case 82:
            OpenHomePage();
            break;
        case 88:
            if (a == 0)
                locks[6].Unlock();
            else
                locks[6].Lock();
            break;
        case 91:
            faceSync = a;
            break;
        case 92:
            CSsMenuBar::GetInstance()->SetLayout(a);
            break;
        case 93: {
            CSsMenuBar* bar = CSsMenuBar::GetInstance();
            if (bar->initialised && !bar->IsAnimating()) ToggleMenuBar();
            break;
        }
        case 95:
            s.StretchFill = a;
            break;
        default:
            break;
    }
    return 1;
}

// Per-save integers first .. first + draws - 1 receive distinct values of
// offset .. offset + n - 1, n being the range raised to the number of draws.
int CSsScript::DrawWithoutRepetition(int first, int draws, int offset, int range) {
    if (range < 1 || range > kMaxDraws) return 0;
    draws = std::clamp(draws, 0, kMaxDraws);
    const int n = std::max(range, draws);
    std::vector<char> marks(size_t(n), 0);
    for (int i = 0; i < draws; ++i) {
        int r = GsRand() % n;
        while (marks[size_t(r)]) {
            if (--r < 0) r = n - 1;
        }
        marks[size_t(r)] = 1;
        SetIntVar(SS_BANK_INT, int(int64_t(first) + i), int32_t(int64_t(r) + offset));
    }
    return 1;
}

// The player-name dialog over the main window; the keys and clicks that
// were down stay out of the game, and held skip keys are ignored until they
// are released. A quit signal that ends the dialog confirms nothing: the
// name its OK stored before the confirmation is taken back, so that the
// story stands as before the dialog and asks again when it goes on.
bool CSsScript::AskPlayerName() {
    CGsGameWindow* window = GsMainWindow();
    SsNameBlock* names = CSsConfigManager::GetInstance()->GetNameBlock();
    std::string storedName = names ? std::string(names->userName[0]) : std::string();
    std::string storyName;
    const bool hadStoryName = GetStringVar(1, &storyName) != 0;
    const SsEngineDialogs& dialogs = SsGetEngineDialogs();
    const INT_PTR result = dialogs.askName ? dialogs.askName(window ? window->GetHandle() : nullptr) : 0;
    CSsInput::GetInstance()->Clear();
    skipBits = kSsSkipLatch;
    // The name confirmed is on the disc from now on, as a settings page's
    // OK is, not only after an orderly quit.
    if (result == 1) CSsConfigManager::GetInstance()->StartSaveSysEnv();
    if (result == 1 || !GsQuitSignalled()) return true;
    if (names) {
        std::memset(names->userName[0], 0, sizeof names->userName[0]);
        std::memcpy(names->userName[0], storedName.data(), std::min(storedName.size(), sizeof names->userName[0] - 1));
    }
    if (hadStoryName) SetStringVar(1, storyName);
    return false;
}

// The maker's home page (string 105 of the game's strings) in the default
// browser; an empty entry opens nothing.
void CSsScript::OpenHomePage() {
    CGsAppFrame* frame = CGsAppFrame::GetFrame();
    char address[1024] = {};
    if (LoadStringA(frame ? frame->GetInstance() : nullptr, IDS_GS_HOME_PAGE, address, sizeof address) <= 0 ||
        address[0] == '\0')
        return;
    CGsGameWindow* window = GsMainWindow();
    ShellExecuteA(window ? window->GetHandle() : nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

// --- the fallback names of an image ------------------------------------------------------

int CSsScript::FindImageVariant(int n) {
    std::string name;
    if (!GetStringVar(n, &name)) return 0;
    CSsResourceManager* resources = CSsResourceManager::GetInstance();
    for (;;) {
        if (resources->FindFile(name.c_str()) == 1) {
            SetStringVar(n, name);
            return 1;
        }
        // The last character, walked by characters: a double-byte one is
        // never one of the rule's letters or digits.
        size_t last = 0;
        int characters = 0;
        for (size_t i = 0; i < name.size(); ++characters) {
            last = i;
            i += (GsIsLeadByte(uint8_t(name[i])) && i + 1 < name.size()) ? 2 : 1;
        }
        if (characters <= 1 || last + 1 != name.size()) return 0;
        switch (name[last]) {
            case '2':
            case '3':
            case '4':
                name.pop_back();
                break;
            case 'd':
            case 'D':
                name[last] = 'e';
                break;
            case 'f':
            case 'F':
                name[last] = 'b';
                break;
            default:
                return 0;
        }
    }
}

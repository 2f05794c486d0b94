// The settings pages of the script host (command 653): the chip actions of
// the text, sound and screen pages, the defaults of each page, storing the
// page variables into the settings (chip 0), and putting the stored
// settings in force again (command 656, the cancel and chip 1 of a page,
// the system calls that leave a page).
#include <cstdio>
#include <string>

#include "window/input.h"
#include "data/config_manager.h"
#include "layers/base_layer.h"
#include "message/chips.h"
#include "message/font_list.h"
#include "message/menu_bar.h"
#include "message/message.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "sound/script_sound.h"
#include "sound/sound.h"

namespace {

// The mode words of the three pages.
constexpr int kTextPage = 13;
constexpr int kSoundPage = 14;
constexpr int kScreenPage = 15;

// A page variable (per-save integer) and its default.
struct SsPageDefault {
    int page;
    int variable;
    int value;
};

// The rows are filtered by page, so their order is free. A variable without a row here or in the
// 70-86 range keeps its value when defaults are restored.
constexpr SsPageDefault kPageDefaults[] = {
    {kScreenPage, 31, 1}, {kScreenPage, 32, 1}, {kScreenPage, 33, 1}, {kScreenPage, 34, 1}, {kScreenPage, 35, 2},
    {kScreenPage, 39, 0}, {kScreenPage, 64, 1}, {kScreenPage, 65, 0}, {kScreenPage, 66, 0}, {kScreenPage, 69, 0},
    {kSoundPage, 36, 1},  {kSoundPage, 37, 1},  {kSoundPage, 38, 1},  {kSoundPage, 40, 1},  {kSoundPage, 41, 1},
    {kSoundPage, 42, 1},  {kSoundPage, 51, 4},  {kSoundPage, 52, 10}, {kSoundPage, 53, 10}, {kTextPage, 54, 2},
    {kTextPage, 55, 0},   {kTextPage, 56, 0},   {kTextPage, 57, 1},   {kTextPage, 58, 0},   {kTextPage, 59, 1},
    {kTextPage, 60, 2},   {kTextPage, 61, 2},   {kTextPage, 62, 2},   {kTextPage, 63, 1},   {kTextPage, 67, 0},
    {kTextPage, 68, 1},
};
// The character voice switches and script options, all on by default.
constexpr int kFirstMaskVariable = 70;
// StoreSettings packs these 17 variables into three masks: 70-75, 76-81 and 82-86. A change of the
// range must be made there too.
constexpr int kLastMaskVariable = 86;

// The page volumes 51-53 and the kinds they are heard at.
constexpr int kVolumeKinds[3] = {SS_SOUND_BGM, SS_SOUND_SE, SS_SOUND_VOICE};

SsSettings& Settings() { return CSsConfigManager::GetInstance()->GetSettings(); }

// The stored text face ("" the built-in glyph fonts); null before the
// settings were read.
char* StoredFace() {
    // The pointer leads into the configuration's own block, so StoreSettings changes the stored
    // name by writing through it.
    SsNameBlock* names = CSsConfigManager::GetInstance()->GetNameBlock();
    return names ? names->fontFace : nullptr;
}

// The window opacity 0-10 as the message window's alpha (0-256).
int WindowAlpha(int32_t opacity) {
    // The 64-bit product cannot overflow, and the clamp catches page values outside the range: 5
    // gives 128, 8 gives 204 and 12 gives 256.
    const int64_t alpha = int64_t(opacity) * 256 / 10;
    return alpha < 0 ? 0 : alpha > 256 ? 256 : int(alpha);
}

// Bits 0 .. count - 1 set where per-save integers first ... are non-zero.
int32_t MaskOf(CSsScript* host, int first, int count) {
    int32_t mask = 0;
    for (int n = 0; n < count; ++n) {
        // Reset for each variable so that a failed read leaves its bit clear. With first 76,
        // non-zero variables 76 and 78 give 1 + 4 = 5.
        int value = 0;
        host->GetIntVar(first + n, &value);
        if (value != 0) mask |= 1 << n;
    }
    return mask;
}

}  // namespace

int CSsScript::MenuBarTakesCancel() {
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    // A hidden or closed bar leaves the cancel to the page. In open states other than 0 and 1 the
    // cancel is used up, but no new close is started.
    if (!bar->IsVisible() || bar->GetOpenState() == 0) return 0;
    if (bar->GetOpenState() == 1) {
        bar->openState = 0;
        if (bar->layout == 0)
            bar->CloseBlockLayout(1);
        else
            bar->CloseStripLayout(1);
    }
    return 1;
}

int CSsScript::BeginSettingsPage(CSsScriptBin* context) {
    const SsSettings& s = Settings();
    // These are the switches as they stood when the page opened; StoreSettings compares against
    // them to find which sounds to turn on or off.
    screenState.bgmOn = s.BgmOn;
    screenState.seOn = s.SeOn;
    screenState.voiceOn = s.VoiceOn;
    if (CSsChipManager* chips = context->ChipManager()) chips->BeginSelect(0, 0);
    context->SetRunFlag(0);
    context->Advance();
    return 1;
}

// Chip 85: the defaults of the page shown; the volumes heard at once.
static void RestorePageDefaults(CSsScript* host, int page) {
    for (const SsPageDefault& d : kPageDefaults) {
        if (d.page != page) continue;
        host->SetIntVar(SS_BANK_INT, d.variable, d.value);
        // Volumes also go to the sound object, where variable 52 gives index 1, the sound effects.
        // The other defaults change only the variable until the page is confirmed.
        if (d.variable >= 51 && d.variable <= 53)
            CSsSound::GetInstance()->SetKindVolume(kVolumeKinds[d.variable - 51], d.value);
    }
    if (page == kSoundPage)
        for (int n = kFirstMaskVariable; n <= kLastMaskVariable; ++n) host->SetIntVar(SS_BANK_INT, n, 1);
    if (page == kTextPage) {
        // Entry -1 stands before the first listed font and means the built-in one.
        host->screenState.selectedFont = -1;
        host->DrawFontPreview(-1, -1);
    }
}

int CSsScript::StepSettingsPage(CSsScriptBin* context, SsFrameTick*) {
    CSsInput* input = CSsInput::GetInstance();
    CSsChipManager* chips = context->ChipManager();
    const int k = context->UpdateChipHover();
    std::string label;
    if (input->IsCancelPressed()) {
        // The menu bar gets the cancel first, so closing it does not also leave the page.
        if (MenuBarTakesCancel()) return 1;
        // If the chips take no cancel, the frame goes on with the chip under the pointer.
        if (chips && chips->Cancel(&label)) {
            JumpToChipLabel(context, label, true);
            // The context is null because the jump has already placed the script; advancing it as
            // well would move it off the label.
            ApplySettings(nullptr);
            return 1;
        }
    }
    const int page = stateWords[0];
    const bool confirm = input->IsConfirmPressed() != 0;
    auto jumpToChip = [&]() {
        if (chips && chips->GetChipLabel(k, &label)) JumpToChipLabel(context, label, false);
    };
    auto selectAndJump = [&]() {
        if (chips && chips->SelectChip(k, &label)) JumpToChipLabel(context, label, true);
    };

    if (k == -1 || (k >= 2 && k <= 6) || k == 100) return 1;
    // Chips 38 to 41 are ordinary chips on the screen page and reach the default case below. On
    // the other pages 38 and 39 do nothing, and 40 and 41 step the font.
    if ((k == 38 || k == 39) && page != kScreenPage) return 1;
    if ((k == 40 || k == 41) && page != kScreenPage) {
        // The font step, repeating while the confirm is held.
        CSsDelayCounter& repeat = delays[kSsDelayFontList];
        // A fresh press steps at once and restores the long first wait. While held, a step comes
        // only when the countdown is 0, and each one shortens the next wait.
        if (confirm)
            repeat.Restart();
        else if (input->IsConfirmHeld() && repeat.countdown == 0)
            repeat.Accelerate();
        else
            return 1;
        // The choices form a ring from -1 to last. With three fonts, chip 40 goes 0, -1, 2 and
        // chip 41 goes 2, -1, 0. With an empty list last is -1 and the choice stays at -1.
        const int last = CSsEnumFont::GetInstance()->GetCount() - 1;
        int& font = screenState.selectedFont;
        if (k == 40)
            font = font - 1 < -1 ? last : font - 1;
        else
            font = font + 1 > last ? -1 : font + 1;
        DrawFontPreview(-1, font);
        if (chips) chips->ChipCommand(100, 1, 0);
        jumpToChip();
        return 1;
    }
    // From here on only the press itself counts, so holding the confirm does not repeat a chip.
    if (!confirm) return 1;
    switch (k) {
        case 0:
            // What the page's OK confirms is on the disc from now on, not
            // only after an orderly quit.
            StoreSettings();
            // The settings must be stored before this, or the write would start with the old
            // values.
            CSsConfigManager::GetInstance()->StartSaveSysEnv();
            selectAndJump();
            break;
        case 1:
            selectAndJump();
            // This undoes what was heard or shown at once; the page variables themselves are not
            // reset here.
            ApplySettings(nullptr);
            break;
        case 85: {
            // The chip is selected first for its label, but the jump waits until the defaults are
            // in the variables, so the script at the label finds them there.
            const bool selected = chips && chips->SelectChip(k, &label);
            RestorePageDefaults(this, page);
            if (selected) JumpToChipLabel(context, label, true);
            break;
        }
        case 86:
        case 87:
        case 88:
            PlaySystemSe("SSE002");
            // Chip 86 opens the screen page, 87 the text page and 88 the sound page. Nothing is
            // stored or put back on this way.
            CallSystem(k == 86 ? 13 : k == 87 ? 11 : 12);
            break;
        case 56:
        case 57:
        case 58: {
            // The look uses the coding of variable 60: 2 outline, 1 shadow, 0 plain. The message
            // shows it at once, but the settings change only through chip 0.
            const int look = k == 56 ? 2 : k == 57 ? 1 : 0;
            if (CSsMessage* message = GetMessage()) {
                message->shadow = look == 1;
                message->outline = look == 2;
            }
            DrawFontPreview(look, screenState.selectedFont);
            jumpToChip();
            break;
        }
        default:
            jumpToChip();
            break;
    }
    return 1;
}

void CSsScript::StoreSettings() {
    SsSettings& s = Settings();
    CSsMessage* message = GetMessage();
    CSsSound* sound = CSsSound::GetInstance();
    auto var = [this](int n) {
        int value = 0;
        GetIntVar(n, &value);
        return int32_t(value);
    };

    s.TextSpeed = var(54);
    // The page counts the other way round: its default of 2 is stored as opacity 8.
    s.WindowOpacity = 10 - var(61);
    if (message) message->SetWindowAlpha(WindowAlpha(s.WindowOpacity), 1);
    s.AutoWaitPerChar = var(62);
    s.AutoWaitBase = var(63);
    s.SkipUnread = var(56);
    s.SkipAfterChoice = var(57);
    s.VoiceWaitAlways = var(58);
    s.VoiceCut = var(59);
    s.NoVoiceWait = var(55);
    // The old value is kept because only a change from on to off may end a read skip that is
    // running; the other skip bits stay set.
    const int32_t readSkipWas = s.AutoSkipRead;
    s.AutoSkipRead = var(67);
    if (readSkipWas != 0 && s.AutoSkipRead == 0) skipBits &= ~(kSsSkipRead | kSsSkipReadStop);
    s.ClickStopsAuto = var(68);
    const int32_t look = var(60);
    s.TextShadow = look == 1;
    s.TextOutline = look == 2;
    if (message) {
        message->shadow = s.TextShadow;
        message->outline = s.TextOutline;
    }
    // The face of the entry chosen; an index the list no longer holds keeps
    // the stored face, and so does every store before a font list was built
    // in this run (the sound and screen pages choose no face).
    char* face = StoredFace();
    CSsEnumFont* fonts = CSsEnumFont::GetInstance();
    const int selected = screenState.selectedFont;
    if (!face || !screenState.fontListBuilt) {
    } else if (selected == -1) {
        face[0] = 0;
    } else if (selected >= 0 && selected < fonts->GetCount()) {
        // A name longer than the field is cut to fit and still ends with a NUL.
        const std::string chosen = fonts->GetFaceName(selected);
        if (chosen != face) snprintf(face, SsNameBlock::kFieldSize, "%s", chosen.c_str());
    }
    if (message) message->Redraw(1);
    s.MasterVolume = var(50);
    // The kind volumes are read back from the sound object, not from variables 51-53, so what is
    // stored is what is being heard.
    s.BgmVolume = sound->GetKindVolume(SS_SOUND_BGM);
    s.VoiceVolume = sound->GetKindVolume(SS_SOUND_VOICE);
    s.SeVolume = sound->GetKindVolume(SS_SOUND_SE);
    s.BgmOn = var(36);
    s.SeOn = var(37);
    s.VoiceOn = var(38);
    if (CSsScriptSoundCtrl* records = GetSoundCtrl()) {
        // Only a changed switch acts, and the old value gives the direction: 1 to 0 calls BgmOff,
        // 0 to 1 calls BgmOn. Without the test, every confirmed page would send the call again.
        if (s.BgmOn != screenState.bgmOn) {
            if (screenState.bgmOn == 1)
                records->BgmOff();
            else
                records->BgmOn();
        }
        if (s.SeOn != screenState.seOn) {
            if (screenState.seOn == 1)
                records->SeOff();
            else
                records->SeOn();
        }
        // Voices are only ever cut here; switching them on brings none back.
        if (s.VoiceOn != screenState.voiceOn && screenState.voiceOn == 1) records->VoiceOff();
    }
    s.CharVoiceMaskX = MaskOf(this, 70, 6);
    s.CharVoiceMaskY = MaskOf(this, 76, 6);
    s.ScriptOptionBits = MaskOf(this, 82, 5);
    s.SmartMouse = var(31);
    s.SaveLoadConfirm = var(32);
    s.ScriptOption67 = var(33);
    s.SpaceCancels = var(65);
    s.EscMinimizes = var(66);
    s.QuickConfirm = var(39);
    s.StretchFill = var(69);
    s.ScreenEffect = var(34);
    // This has no page variable, so each store sets it to 2.
    s.EffectSpeed = 2;
    s.MotionEffect = var(64);
}

int CSsScript::ApplySettings(CSsScriptBin* context) {
    const SsSettings& s = Settings();
    CSsSound* sound = CSsSound::GetInstance();
    int saved49 = 0, saved50 = 0;
    GetIntVar(49, &saved49);
    GetIntVar(50, &saved50);
    // The master volume is left alone when variables 49 and 50 agree, which includes both reads
    // failing and leaving 0.
    if (saved49 != saved50) sound->SetMasterVolume(s.MasterVolume);
    sound->SetKindVolume(SS_SOUND_BGM, s.BgmVolume);
    sound->SetKindVolume(SS_SOUND_VOICE, s.VoiceVolume);
    sound->SetKindVolume(SS_SOUND_SE, s.SeVolume);
    if (CSsMessage* message = GetMessage()) {
        // Outline wins if both looks are stored, so the message never gets the two together from
        // here.
        if (s.TextOutline) {
            message->shadow = 0;
            message->outline = 1;
        } else {
            message->shadow = s.TextShadow != 0;
            message->outline = 0;
        }
        message->SetWindowAlpha(WindowAlpha(s.WindowOpacity), 1);
        const char* face = StoredFace();
        message->SetFontFace(face ? face : "");
        const bool shown = (message->frame && message->frame->IsVisible()) ||
                           (message->backlogPanel && message->backlogPanel->IsVisible());
        // Text is drawn again only where the window or the backlog can be seen; otherwise the new
        // look just waits for the next drawing.
        if (shown) {
            // The icon's state is taken before the redraw, so that an icon that was showing is set
            // going again afterwards.
            const bool icon = message->waitIcons[0] && message->waitIcons[0]->IsVisible();
            message->Redraw(0);
            if (icon) message->AnimateWaitIcon();
        }
    }
    // Only a caller that passes its context is moved on; those that jump to a label or load
    // another script pass null.
    if (context) context->Advance();
    return 1;
}

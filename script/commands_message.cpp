// The message, window and choice commands: messages with and without
// voices, the page wait without new text, showing and hiding the window, its
// style, the restore after a load, the face commands and the choices.
#include <string>

#include "window/app_frame.h"
#include "window/game_window.h"
#include "data/config_manager.h"
#include "message/menu_bar.h"
#include "message/message.h"
#include "script/command_args.h"
#include "script/commands.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "sound/script_sound.h"
#include "sound/sound.h"
#include "win32/kernel.h"

namespace {

using Host = CSsScript;
using Ctx = CSsScriptBin;
using Tick = SsFrameTick;

// The channel that takes the same voice a second time when 425 is given a non-zero last argument.
constexpr int kSecondVoiceChannel = 33;

SsSettings& Settings() { return CSsConfigManager::GetInstance()->m_settings; }

// Advances before reporting, so the context already stands on the next instruction when Error ends
// the run. A caller returns this result as it is; adding SsNext would skip one instruction more.
// The text goes through "%s", so a percent sign in it is not read as a format.
SsEnding Fail(Host* host, Ctx* ctx, const char* text) {
    ctx->Advance();
    CSsScript::ReportError(host, "%s", text);
    return SsEnding::Error;
}

// Effects are animated unless the player skips or switched them off.
bool Animated(Host* host) { return !host->EffectsAtOnce(); }

// A message while the window is hidden: the window appears first (wait
// 607); the same instruction runs again once it is there.
bool ShowWindowFirst(Host* host, Ctx* ctx, CSsMessage* message) {
    // False lets the caller go on. On true the caller must return Hold at once, without advancing,
    // so that the instruction is later run again from its first argument.
    if (message->IsVisible()) return false;
    message->Show(Animated(host) ? 1 : 0);
    ctx->PushWaitState(607);
    ctx->SetRunFlag(0);
    return true;
}

// Both message functions call this only after the window check, so the page timing of the previous
// message does not reach the new one.
void ClearMessageState(Host* host) {
    host->pageEndTime = 0;
    host->autoWait = 0;
    host->pageFlags = 0;
}

// Needed before 424, 426 and 440, which write voiceGiven only when a voice is present: after a 425
// the flag would still be 1, and a 440 without a voice would play channel 0.
void ClearVoiceState(Host* host) {
    host->voiceChannel = 0;
    host->voiceChannel2 = 0;
    host->voiceAttenuation = 0;
    host->voicePan = 0;
    host->twoVoices = 0;
    host->voiceGiven = 0;
}

// 424, 426, 440: a message (with a voice on channel 0 for 424 and 426).
SsEnding Message(Host* host, Ctx* ctx, Tick*) {
    // Three opcodes share this function: 440 never reads a voice, and 426 also finishes the text
    // at once.
    const int opcode = ctx->CurrentInstruction().opcode;
    CSsMessage* message = host->GetMessage();
    if (!message) return SsNext(ctx);
    if (ShowWindowFirst(host, ctx, message)) return SsEnding::Hold;
    ClearMessageState(host);
    ClearVoiceState(host);

    SsCommandArgs args(host, ctx);
    const int number = args.Int();
    const std::string text = args.Text();
    std::string voice;
    CSsScriptSoundCtrl* sound = host->GetSoundCtrl();
    // The voice is optional for 424 and 426. Without one the string stays empty and voiceGiven
    // stays 0, so nothing is played below.
    if (opcode != 440 && args.More()) {
        host->voiceGiven = 1;
        voice = args.Text();
        // Only sets the record. Play comes after BeginPage has succeeded, so a page that fails
        // leaves the voice unheard.
        if (sound) sound->SetChannel(SS_SOUND_VOICE, 0, voice.c_str(), 0, 0, 0, 0);
    }
    host->SetCurrentMessage(number);
    host->UpdateAutoSkip();

    message->ClearPageGlyphs();
    message->SetMessage(text.c_str(), voice.c_str(), 0, 0, 0);
    host->SyncFaceForMessage();
    if (!message->BeginPage()) return Fail(host, ctx, "文字出力処理に失敗しました");
    // While skipping, the voice remains set on its channel but is not started.
    if (!host->IsSkipping() && host->voiceGiven && sound) sound->Play(SS_SOUND_VOICE, 0);
    host->messageJustStarted = 1;
    host->pageDone = 0;
    if (opcode == 426) message->FinishText();
    return SsHoldHere(ctx);
}

// 425: a message with a voice on a chosen channel, optionally doubled.
SsEnding MessageTwoVoices(Host* host, Ctx* ctx, Tick*) {
    CSsMessage* message = host->GetMessage();
    if (!message) return SsNext(ctx);
    if (ShowWindowFirst(host, ctx, message)) return SsEnding::Hold;
    ClearMessageState(host);
    host->voiceGiven = 1;

    SsCommandArgs args(host, ctx);
    // One statement for each argument: every read moves on to the next one, and C++ does not fix
    // the order in which the arguments of a single call are evaluated.
    const int number = args.Int();
    const std::string text = args.Text();
    const std::string voice = args.Text();
    const int channel = args.Int();
    const int attenuation = args.Int();
    const int pan = args.Int();
    const int two = args.Int();
    host->voiceChannel = channel;
    host->voiceAttenuation = attenuation;
    host->voicePan = pan;
    host->twoVoices = two;

    CSsScriptSoundCtrl* sound = host->GetSoundCtrl();
    if (sound) {
        // After the name come attenuation, play mode, loop start and pan. The doubling flag thus
        // doubles as the first channel's play mode: with two = 1 the chosen channel gets mode 1,
        // while channel 33 gets mode 0 and attenuation 10000 whatever the script gave.
        sound->SetChannel(SS_SOUND_VOICE, channel, voice.c_str(), attenuation, two, 0, pan);
        if (two) {
            host->voiceChannel2 = kSecondVoiceChannel;
            sound->SetChannel(SS_SOUND_VOICE, kSecondVoiceChannel, voice.c_str(), 10000, 0, 0, pan);
        }
    }
    host->SetCurrentMessage(number);
    host->UpdateAutoSkip();
    message->SetMessage(text.c_str(), voice.c_str(), channel, attenuation, two);
    message->ClearPage();
    host->SyncFaceForMessage();
    if (!message->BeginPage()) return Fail(host, ctx, "文字出力処理に失敗しました(MV)");
    if (!host->IsSkipping() && sound) {
        // Only the chosen channel is passed here, so the second one is started after this call,
        // not before it.
        host->StopOtherVoices(channel);
        sound->Play(SS_SOUND_VOICE, channel);
        if (two) sound->Play(SS_SOUND_VOICE, kSecondVoiceChannel);
        sound->MuteVoiceStream(channel);
    }
    host->messageJustStarted = 1;
    host->pageDone = 0;
    return SsHoldHere(ctx);
}

// 430: the page wait without new text.
SsEnding PageWait(Host* host, Ctx* ctx, Tick*) {
    CSsMessage* message = host->GetMessage();
    // Holds only with a visible window and no skipping; a hidden window would leave the player
    // waiting on a page that is not on screen.
    if (!host->IsSkipping() && message && message->IsVisible()) return SsHoldHere(ctx);
    return SsNext(ctx);
}

// 431
SsEnding ClearText(Host* host, Ctx* ctx, Tick*) {
    if (CSsMessage* message = host->GetMessage()) message->ClearGlyphs();
    return SsNext(ctx);
}

// 432 (show, wait)
SsEnding ShowHideWindow(Host* host, Ctx* ctx, Tick*) {
    SsCommandArgs args(host, ctx);
    const int show = args.Int();
    const int wait = args.Int();
    CSsMessage* message = host->GetMessage();
    if (!message) return SsNext(ctx);
    // The comparison and the && bind before the ?:, so fade is 1 only if both hold. With wait = 1
    // while effects are off, fade is 0, yet the command still ends in the wait below.
    const int fade = wait != 0 && Animated(host) ? 1 : 0;
    // Acts only on a change. Showing a visible window or hiding a hidden one goes straight on,
    // even with wait set, and takes no lock.
    if (message->IsVisible() && show == 0) {
        message->Hide(fade);
        message->HideChoices(fade);
        CSsMenuBar* bar = CSsMenuBar::GetInstance();
        if (bar->IsOpen()) bar->Close(0, fade);
    } else if (!message->IsVisible() && show != 0) {
        message->Show(fade);
        message->ShowChoices(fade);
    } else {
        return SsNext(ctx);
    }
    if (wait == 0) return SsNext(ctx);
    host->locks[1].Lock();
    return SsWaitOn(ctx);
}

// 434 (style)
SsEnding WindowStyle(Host* host, Ctx* ctx, Tick*) {
    const int style = SsCommandArgs(host, ctx).Int();
    // Stored even when there is no window, because 435 takes the style back from variable 90.
    host->SetIntVar(SS_BANK_INT, 90, style);
    if (CSsMessage* message = host->GetMessage()) message->SetStyle(style);
    return SsNext(ctx);
}

// 435: the window as it was saved (style, face, page text).
SsEnding WindowRestore(Host* host, Ctx* ctx, Tick*) {
    SsCommandArgs(host, ctx).Int();  // not used
    CSsMessage* message = host->GetMessage();
    host->stopwatch.start = timeGetTime();
    if (!message) return SsNext(ctx);
    // Zero is the fallback if a variable is not filled in: style 0 and no face.
    int style = 0, face = 0;
    host->GetIntVar(90, &style);
    host->GetIntVar(93, &face);
    message->SetStyle(style);
    if (face) {
        message->ShowFace(1);
        message->BindFaceLayer();
    }
    // The style object is looked up from the message, so SetStyle has to come first. Any result
    // but 1 leaves the window unshown and the script goes on without a wait.
    if (SsStyleOf(message).Relayout(message) != 1) return SsNext(ctx);
    message->Show(Animated(host) ? 1 : 0);
    host->locks[1].Lock();
    return SsWaitOn(ctx);
}

// 436 (picture), 437 (on)
SsEnding FacePicture(Host* host, Ctx* ctx, Tick*) {
    // The string is a temporary that lives until the end of this statement, so the pointer is good
    // only during the call.
    host->SetFacePicture(SsCommandArgs(host, ctx).Text().c_str());
    return SsNext(ctx);
}

SsEnding FaceSwitch(Host* host, Ctx* ctx, Tick*) {
    host->SetFaceVisible(SsCommandArgs(host, ctx).Int());
    return SsNext(ctx);
}

// 460, 462, 461: a choice screen.
SsEnding ChoiceClear(Host* host, Ctx* ctx, Tick*) {
    // Taken even without a window; 461 unlocks in that case too, which keeps the pair balanced.
    host->Lock();
    if (CSsMessage* message = host->GetMessage()) message->ClearChoices();
    return SsNext(ctx);
}

SsEnding ChoiceAdd(Host* host, Ctx* ctx, Tick*) {
    SsCommandArgs args(host, ctx);
    const std::string text = args.Text();
    const std::string label = args.Text();
    // The colour is optional. 0xFF000000 does not fit an int, so it becomes -16777216 here, and
    // the cast to uint32_t below gives the same bits back.
    const int colour = args.More() ? args.Int() : int(0xFF000000);
    if (CSsMessage* message = host->GetMessage()) message->AddChoice(text.c_str(), label.c_str(), uint32_t(colour));
    return SsNext(ctx);
}

SsEnding Choice(Host* host, Ctx* ctx, Tick*) {
    CSsMessage* message = host->GetMessage();
    // Without an item nothing could ever be picked: the script goes on,
    // and the lock that 460 took is released as a pick releases it (else
    // every later save would write the game as it was at 460).
    if (!message || message->GetChoiceCount() == 0) {
        host->Unlock();
        return SsNext(ctx);
    }
    // The reverse of the fade flag used elsewhere: 1 means without animation.
    const int quick = Animated(host) ? 0 : 1;
    POINT first{0, 0};
    // Called whatever the mouse setting is, since it lays the items out; the result only tells
    // whether `first` may be used.
    const bool pointed = message->LayoutChoices(quick, &first) != 0;
    host->choiceState = 0;
    host->locks[2].Lock();
    host->locks[4].Lock();
    host->locks[1].Lock();
    CGsGameWindow* window = GsMainWindow();
    // The cursor is left alone while another program's window is active, or when the layout gave
    // no point.
    if (Settings().SmartMouse && window && window->IsActive() && pointed) {
        // Converts `first` in place, so it must run before the glide, which takes the converted
        // point.
        window->LogicalToClient(&first);
        window->GlideCursor(first, 1500);
        ctx->PushWaitState(552);
    }
    return SsHoldHere(ctx);
}

}  // namespace

// BuildCommands asks the families in turn, this one after control, layer and sound. A nullptr
// passes the opcode on to the next family, so an opcode that an earlier family claims never gets
// this far.
SsCommand SsMessageCommand(int opcode) {
    switch (opcode) {
        case 424:
        case 426:
        case 440:
            return Message;
        case 425:
            return MessageTwoVoices;
        case 430:
            return PageWait;
        case 431:
            return ClearText;
        case 432:
            return ShowHideWindow;
        case 434:
            return WindowStyle;
        case 435:
            return WindowRestore;
        case 436:
            return FacePicture;
        case 437:
            return FaceSwitch;
        case 460:
            return ChoiceClear;
        case 461:
            return Choice;
        case 462:
            return ChoiceAdd;
        default:
            return nullptr;
    }
}

// The message, window and choice commands: messages with and without
// voices, the page wait without new text, showing and hiding the window, its
// style, the restore after a load, the face commands and the choices.
#include <string>

#include "app/app_frame.h"
#include "app/main_window.h"
#include "data/config_manager.h"
#include "message/menu_bar_standin.h"
#include "message/message.h"
#include "script/arguments.h"
#include "script/commands.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "sound/script_sound.h"
#include "win32/kernel.h"

namespace {

using Host = CSsScript;
using Ctx = CSsScriptBin;
using Tick = SsFrameTick;

constexpr int kVoice = 3;
constexpr int kSecondVoiceChannel = 33;

SsSettings& Settings()
{
    return CSsConfigManager::GetInstance()->m_settings;
}

int ArgInt(Host* host, Ctx* ctx, int* out)
{
    return SsGetArgInt(host->GetData(), ctx->ArgPointer(), out);
}

int ArgString(Host* host, Ctx* ctx, std::string* out)
{
    return SsGetArgString(host->GetData(), ctx->ArgPointer(), out);
}

bool MoreArgs(Ctx* ctx)
{
    return !SsIsArgListEnd(*ctx->ArgPointer());
}

SsEnding Next(Ctx* ctx)
{
    ctx->Advance();
    return SsEnding::Continue;
}

SsEnding Hold(Ctx* ctx)
{
    ctx->SetRunFlag(0);
    return SsEnding::Hold;
}

SsEnding WaitPast(Ctx* ctx)
{
    ctx->SetRunFlag(0);
    ctx->Advance();
    return SsEnding::Wait;
}

SsEnding Fail(Host* host, Ctx* ctx, const char* text)
{
    ctx->Advance();
    CSsScript::ReportError(host, "%s", text);
    return SsEnding::Error;
}

// Effects are animated unless the player skips or switched them off.
bool Animated(Host* host)
{
    return !host->IsSkipping() && Settings().ScreenEffect != 0;
}

// A message while the window is hidden: the window appears first (wait
// 607); the same instruction runs again once it is there.
bool ShowWindowFirst(Host* host, Ctx* ctx, CSsMessage* message)
{
    if (message->IsVisible())
        return false;
    message->Show(Animated(host) ? 1 : 0);
    ctx->PushWaitState(607);
    ctx->SetRunFlag(0);
    return true;
}

void ClearMessageState(Host* host)
{
    host->pageEndTime = 0;
    host->autoWait = 0;
    host->pageFlags = 0;
}

void ClearVoiceState(Host* host)
{
    host->voiceChannel = 0;
    host->voiceChannel2 = 0;
    host->voiceAttenuation = 0;
    host->voicePan = 0;
    host->twoVoices = 0;
    host->voiceGiven = 0;
}

// 424, 426, 440: a message (with a voice on channel 0 for 424 and 426).
SsEnding Message(Host* host, Ctx* ctx, Tick*)
{
    const int opcode = ctx->CurrentInstruction().opcode;
    CSsMessage* message = host->GetMessage();
    if (!message)
        return Next(ctx);
    if (ShowWindowFirst(host, ctx, message))
        return SsEnding::Hold;
    ClearMessageState(host);
    ClearVoiceState(host);

    int number = 0;
    std::string text, voice;
    ArgInt(host, ctx, &number);
    ArgString(host, ctx, &text);
    CSsScriptSoundCtrl* sound = host->GetSoundCtrl();
    if (opcode != 440 && MoreArgs(ctx)) {
        host->voiceGiven = 1;
        ArgString(host, ctx, &voice);
        if (sound)
            sound->SetChannel(kVoice, 0, voice.c_str(), 0, 0, 0, 0);
    }
    host->messageIndex = number;
    host->UpdateAutoSkip();

    message->ClearPageGlyphs();
    message->SetMessage(text.c_str(), voice.c_str(), 0, 0, 0);
    host->SyncFaceForMessage();
    if (!message->BeginPage())
        return Fail(host, ctx, "文字出力処理に失敗しました");
    if (!host->IsSkipping() && host->voiceGiven && sound)
        sound->Play(kVoice, 0);
    host->messageJustStarted = 1;
    host->pageDone = 0;
    if (opcode == 426)
        message->FinishText();
    return Hold(ctx);
}

// 425: a message with a voice on a chosen channel, optionally doubled.
SsEnding MessageTwoVoices(Host* host, Ctx* ctx, Tick*)
{
    CSsMessage* message = host->GetMessage();
    if (!message)
        return Next(ctx);
    if (ShowWindowFirst(host, ctx, message))
        return SsEnding::Hold;
    ClearMessageState(host);
    host->voiceGiven = 1;

    int number = 0, channel = 0, attenuation = 0, pan = 0, two = 0;
    std::string text, voice;
    ArgInt(host, ctx, &number);
    ArgString(host, ctx, &text);
    ArgString(host, ctx, &voice);
    ArgInt(host, ctx, &channel);
    ArgInt(host, ctx, &attenuation);
    ArgInt(host, ctx, &pan);
    ArgInt(host, ctx, &two);
    host->voiceChannel = channel;
    host->voiceAttenuation = attenuation;
    host->voicePan = pan;
    host->twoVoices = two;

    CSsScriptSoundCtrl* sound = host->GetSoundCtrl();
    if (sound) {
        sound->SetChannel(kVoice, channel, voice.c_str(), attenuation, two, 0, pan);
        if (two) {
            host->voiceChannel2 = kSecondVoiceChannel;
            sound->SetChannel(kVoice, kSecondVoiceChannel, voice.c_str(), 10000, 0, 0, pan);
        }
    }
    host->messageIndex = number;
    host->UpdateAutoSkip();
    message->SetMessage(text.c_str(), voice.c_str(), channel, attenuation, two);
    message->ClearPage();
    host->SyncFaceForMessage();
    if (!message->BeginPage())
        return Fail(host, ctx, "文字出力処理に失敗しました(MV)");
    if (!host->IsSkipping() && sound) {
        host->StopOtherVoices(channel);
        sound->Play(kVoice, channel);
        if (two)
            sound->Play(kVoice, kSecondVoiceChannel);
        sound->MuteVoiceStream(channel);
    }
    host->messageJustStarted = 1;
    host->pageDone = 0;
    return Hold(ctx);
}

// 430: the page wait without new text.
SsEnding PageWait(Host* host, Ctx* ctx, Tick*)
{
    CSsMessage* message = host->GetMessage();
    if (!host->IsSkipping() && message && message->IsVisible())
        return Hold(ctx);
    return Next(ctx);
}

// 431
SsEnding ClearText(Host* host, Ctx* ctx, Tick*)
{
    if (CSsMessage* message = host->GetMessage())
        message->ClearGlyphs();
    return Next(ctx);
}

// 432 (show, wait)
SsEnding ShowHideWindow(Host* host, Ctx* ctx, Tick*)
{
    int show = 0, wait = 0;
    ArgInt(host, ctx, &show);
    ArgInt(host, ctx, &wait);
    CSsMessage* message = host->GetMessage();
    if (!message)
        return Next(ctx);
    const int fade = wait != 0 && Animated(host) ? 1 : 0;
    if (message->IsVisible() && show == 0) {
        message->Hide(fade);
        message->HideChoices(fade);
        CSsMenuBar* bar = CSsMenuBar::GetInstance();
        if (bar->IsOpen())
            bar->Close(0, fade);
    } else if (!message->IsVisible() && show != 0) {
        message->Show(fade);
        message->ShowChoices(fade);
    } else {
        return Next(ctx);
    }
    if (wait == 0)
        return Next(ctx);
    host->locks[1].Lock();
    return WaitPast(ctx);
}

// 434 (style)
SsEnding WindowStyle(Host* host, Ctx* ctx, Tick*)
{
    int style = 0;
    ArgInt(host, ctx, &style);
    host->SetIntVar(SS_BANK_INT, 90, style);
    if (CSsMessage* message = host->GetMessage())
        message->SetStyle(style);
    return Next(ctx);
}

// 435: the window as it was saved (style, face, page text).
SsEnding WindowRestore(Host* host, Ctx* ctx, Tick*)
{
    int unused = 0;
    ArgInt(host, ctx, &unused);
    CSsMessage* message = host->GetMessage();
    host->stopwatch.start = timeGetTime();
    if (!message)
        return Next(ctx);
    int style = 0, face = 0;
    host->GetIntVar(90, &style);
    host->GetIntVar(93, &face);
    message->SetStyle(style);
    if (face) {
        message->ShowFace(1);
        message->BindFaceLayer();
    }
    if (SsStyleOf(message).Relayout(message) != 1)
        return Next(ctx);
    message->Show(Animated(host) ? 1 : 0);
    host->locks[1].Lock();
    return WaitPast(ctx);
}

// 436 (picture), 437 (on)
SsEnding FacePicture(Host* host, Ctx* ctx, Tick*)
{
    std::string name;
    ArgString(host, ctx, &name);
    host->SetFacePicture(name.c_str());
    return Next(ctx);
}

SsEnding FaceSwitch(Host* host, Ctx* ctx, Tick*)
{
    int value = 0;
    ArgInt(host, ctx, &value);
    host->SetFaceVisible(value);
    return Next(ctx);
}

// 460, 462, 461: a choice screen.
SsEnding ChoiceClear(Host* host, Ctx* ctx, Tick*)
{
    host->Lock();
    if (CSsMessage* message = host->GetMessage())
        message->ClearChoices();
    return Next(ctx);
}

SsEnding ChoiceAdd(Host* host, Ctx* ctx, Tick*)
{
    std::string text, label;
    int colour = int(0xFF000000);
    ArgString(host, ctx, &text);
    ArgString(host, ctx, &label);
    if (MoreArgs(ctx))
        ArgInt(host, ctx, &colour);
    if (CSsMessage* message = host->GetMessage())
        message->AddChoice(text.c_str(), label.c_str(), uint32_t(colour));
    return Next(ctx);
}

SsEnding Choice(Host* host, Ctx* ctx, Tick*)
{
    CSsMessage* message = host->GetMessage();
    // Without an item nothing could ever be picked: the script goes on.
    if (!message || message->GetChoiceCount() == 0)
        return Next(ctx);
    const int quick = Animated(host) ? 0 : 1;
    POINT first{0, 0};
    const bool pointed = message->LayoutChoices(quick, &first) != 0;
    host->choiceState = 0;
    host->locks[2].Lock();
    host->locks[4].Lock();
    host->locks[1].Lock();
    CGsAppFrame* app = CGsAppFrame::GetFrame();
    CMainWindow* window = app ? app->GetMainWindow() : nullptr;
    if (Settings().SmartMouse && window && window->IsActive() && pointed) {
        window->LogicalToClient(&first);
        window->GlideCursor(first, 1500);
        ctx->PushWaitState(552);
    }
    return Hold(ctx);
}

} // namespace

SsCommand SsMessageCommand(int opcode)
{
    switch (opcode) {
    case 424: case 426: case 440: return Message;
    case 425: return MessageTwoVoices;
    case 430: return PageWait;
    case 431: return ClearText;
    case 432: return ShowHideWindow;
    case 434: return WindowStyle;
    case 435: return WindowRestore;
    case 436: return FacePicture;
    case 437: return FaceSwitch;
    case 460: return ChoiceClear;
    case 461: return Choice;
    case 462: return ChoiceAdd;
    default: return nullptr;
    }
}

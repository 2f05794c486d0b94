// The per-frame step of a context, one function per step: the executor, the
// interface's turn (menu bar, event, animation slots, cancel and backlog
// keys, message buttons), then the poll of the wait code on top of the wait
// stack, one case per code in a function per family of waits.
#include <cstdint>
#include <string>

#include "window/app_frame.h"
#include "window/input.h"
#include "window/game_window.h"
#include "data/config_manager.h"
#include "layers/layer_manager.h"
#include "message/chips.h"
#include "message/menu_bar.h"
#include "message/message.h"
#include "script/hooks.h"
#include "script/host.h"
#include "data/local_data_body.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "sound/script_sound.h"
#include "sound/sound.h"
#include "win32/kernel.h"

namespace {

bool Elapsed(const SsWaitTimer& t) { return uint32_t(timeGetTime() - t.start) >= t.duration; }

SsSettings& Settings() { return CSsConfigManager::GetInstance()->m_settings; }

// The input of this frame, read from the snapshot.
struct FrameInput {
    explicit FrameInput(CSsInput* in) : input(in) {}
    bool Pressed(int vk) const { return (input->snapshot[vk] & 1) != 0; }
    bool Held(int vk) const { return (input->snapshot[vk] & 2) != 0; }
    bool Confirm() const { return input->IsConfirmPressed() != 0; }
    bool Cancel() const { return input->IsCancelPressed() != 0; }
    bool WheelUp() const { return Pressed(kGsWheelAway); }
    bool WheelDown() const { return Pressed(kGsWheelTowards); }
    CSsInput* input;
};

// Clears a sound record and stops its channel (nothing without records).
void ClearStop(CSsScriptSoundCtrl* sound, int kind, int channel) {
    if (sound) {
        sound->ClearChannel(kind, channel);
        sound->Stop(kind, channel);
    }
}

// The automatic advance's base wait in ms (any setting: the product is
// taken in 64 bits and kept to its low 32, as the wait is).
int64_t BaseWait(const SsSettings& settings) { return int64_t(settings.AutoWaitBase) * 4000 / 10; }

// The automatic advance's wait after a page in ms: a share per counted text
// unit of the page and a base.
uint32_t AutoWait(const CSsMessage* message, const SsSettings& settings) {
    int units = message->CountTextUnits();
    if (units < 0) units = 0;
    const int64_t perUnit = int64_t(settings.AutoWaitPerChar) * 200 / 10;
    return uint32_t(uint64_t(units) * uint64_t(perUnit) + uint64_t(BaseWait(settings)));
}

// Closes the menu bar when it is open (its closing animation starts).
void CloseOpenBar(CSsMenuBar* bar) {
    if (bar->IsOpen()) bar->Close(0, 1);
}

}  // namespace

// What the poll of the wait code reads of the frame, taken once after the
// interface's turn and the confirm's switch of the modes.
struct SsWaitPoll {
    CSsScript* host;
    SsFrameTick* tick;
    FrameInput in;
    CSsMessage* message;
    CSsMenuBar* bar;
    CSsScriptSoundCtrl* sound;
    CSsLayerManager* layers;
    CSsSound* soundManager;
    uint16_t code;
    bool skipping;
    bool confirm;
    bool confirmOrSkip;
    int param1;
    int param2;
    int watched;  // the channel of a sound wait
};

namespace {

// The counters that go on every frame, also while the context runs on: the
// repeat delays and the sounds' delayed starts.
void StepFrameCounters(CSsScript* host) {
    for (CSsDelayCounter& delay : host->delays) delay.Step();
    if (CSsScriptSoundCtrl* sound = host->GetSoundCtrl()) sound->UpdateTimers();
}

// Cancel keys: close the bar, hide the window, or open the bar. True when
// they took the frame.
bool TakeCancelKeys(CSsScript* host, CSsScriptBin* context, const FrameInput& in, CSsMessage* message,
                    bool frameVisible) {
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    if (host->locks[1].count != 0 || host->menuBarByCancel != 0) return false;
    if (in.Cancel() && frameVisible && host->locks[3].count == 0 && !bar->IsAnimating() && bar->IsVisible()) {
        CloseOpenBar(bar);
        return true;
    }
    if (in.Cancel() || in.Pressed(VK_SHIFT)) {
        if (frameVisible && host->locks[3].count == 0) {
            CloseOpenBar(bar);
            message->HideWindow(1);
            message->HideChoices(1);
            host->menuBarByCancel = 1;
            host->locks[3].Lock();
            context->PushWaitState(601);
            return true;
        }
        if (!frameVisible && host->locks[3].count == 0 && !bar->IsAnimating()) {
            if (bar->IsVisible())
                CloseOpenBar(bar);
            else
                host->OpenMenuBar();
            return true;
        }
    }
    return false;
}

// Backlog keys: the wheel away or Page Up over the shown window. True when
// they took the frame.
bool TakeBacklogKeys(CSsScript* host, CSsScriptBin* context, const FrameInput& in, CSsMessage* message,
                     bool frameVisible) {
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    if (host->locks[3].count == 0 && frameVisible && !message->IsAnimating() && !message->ChoicesAnimating() &&
        ((host->locks[4].count == 0 && !bar->IsVisible() && in.WheelUp()) || in.Pressed(VK_PRIOR))) {
        if (message->HasHistory()) host->EnterBacklog(context);
        return true;
    }
    return false;
}

// A confirm input switches skipping and auto mode off.
void StopModesOnConfirm(CSsScript* host, const FrameInput& in) {
    if (host->locks[2].count == 0 && in.Confirm()) {
        if (host->skipBits & (kSsSkipHeld | kSsSkipMode)) host->SetSkipMode(0);
        if (host->autoMode && Settings().ClickStopsAuto) host->SetAutoMode(0);
    }
}

}  // namespace

// The steps of a frame, in their order: the executor; the frame's counters;
// while the context runs on past its frame only the window's close; else
// the interface's turn, the confirm's switch of the modes and the poll of
// the wait code.
int CSsScriptBin::RunFrame(CSsScript* host, SsFrameTick* tick) {
    host->inputTaken = 0;
    Execute(host, tick);
    StepFrameCounters(host);
    // A context that runs on into the next frame takes no input in this one;
    // the window's close still opens the exit query.
    if (m_ranPastFrame) {
        host->TakeCloseRequest();
        return 0;
    }
    if (TakeInterfaceTurn(host)) return 0;
    StopModesOnConfirm(host, FrameInput(CSsInput::GetInstance()));
    PollWait(host, tick);
    return 0;
}

// The menu bar, the event, the animation slots, the cancel keys, the bar's
// keys, the message window's buttons and the backlog keys, in that order.
// True when one of them took the frame (the wait is not polled).
bool CSsScriptBin::TakeInterfaceTurn(CSsScript* host) {
    if (host->UpdateMenuBar(this) == 1) return true;
    if (CheckEvent() == 1) return true;
    host->UpdateAnimSlots();

    const FrameInput in(CSsInput::GetInstance());
    CSsMessage* message = host->GetMessage();
    const bool frameVisible = message && message->IsFrameVisible();
    if (TakeCancelKeys(host, this, in, message, frameVisible)) return true;
    if (host->NavigateMenuBar() != 0) return true;
    if (host->UpdateMessageButtons(this) != 0) return true;
    return TakeBacklogKeys(host, this, in, message, frameVisible);
}

// The poll of the wait code on top of the wait stack: the hooks' and the
// system screens' ranges, then one case per code, by family. Any other code
// leaves the context stopped.
void CSsScriptBin::PollWait(CSsScript* host, SsFrameTick* tick) {
    const FrameInput in(CSsInput::GetInstance());
    const bool skipping = host->IsSkipping();
    const bool confirm = in.Confirm();
    const SsWaitPoll p{host,
                       tick,
                       in,
                       host->GetMessage(),
                       CSsMenuBar::GetInstance(),
                       host->GetSoundCtrl(),
                       CSsLayerManager::GetInstance(),
                       CSsSound::GetInstance(),
                       GetWaitState(),
                       skipping,
                       confirm,
                       (confirm && !host->inputSuspended) || skipping,
                       CurrentLevel().waitParam1,
                       CurrentLevel().waitParam2,
                       host->soundWaitChannel};
    if (p.code >= 68 && p.code <= 91) {
        SsPollHook(host, this, p.code, tick);
        return;
    }
    if (p.code >= 651 && p.code <= 660) {
        host->PollSystemScreen(p.code, this, tick);
        return;
    }
    if (PollControlWait(p) || PollEffectWait(p) || PollSoundWait(p)) return;
    PollMessageWait(p);
}

// The script's own waits: loads, timers, the stopwatch, a key, the chips'
// and the system screens' ends, the cursor's glide and the edge scroll.
bool CSsScriptBin::PollControlWait(const SsWaitPoll& p) {
    CSsScript* host = p.host;
    switch (p.code) {
        case 216:
            // A load refused before anything changed goes on after the command.
            if (host->LoadSlot(host->slotToLoad) == 0) {
                Advance();
                m_runFlag = 1;
            }
            return true;
        case 218:
        case 554:
            m_runFlag = 1;
            return true;
        case 223:
            if (Elapsed(host->timer) || p.confirmOrSkip) m_runFlag = 1;
            return true;
        case 230:
            if (Elapsed(host->stopwatch) || p.confirmOrSkip) m_runFlag = 1;
            return true;
        case 689:
            if (Elapsed(host->timer)) m_runFlag = 1;
            return true;
        case 690:
            if (Elapsed(host->stopwatch)) m_runFlag = 1;
            return true;
        case 225:
            if (p.confirm || p.skipping) {
                host->SetIntVar(SS_BANK_INT, 0, 0);
                m_runFlag = 1;
            } else if (p.in.Cancel()) {
                host->SetIntVar(SS_BANK_INT, 0, 1);
                m_runFlag = 1;
            }
            return true;
        case 552:
        case 555:
            if (!host->StepCursorGlide()) {
                if (p.code == 555) m_runFlag = 1;
                PopWaitState();
            }
            return true;
        case 604:
            if (m_chips) m_chips->DeleteAllChips();
            m_runFlag = 1;
            PopWaitState();
            return true;
        case 605:
            host->AnswerQuery();
            return true;
        case 606:
            host->EndSystemScreen();
            return true;
        case 609:
            host->StepEdgeScroll(this, p.tick);
            return true;
        default:
            return false;
    }
}

// The layers' waits: tracks, the scene's transition, fades and quakes, and
// the characters.
bool CSsScriptBin::PollEffectWait(const SsWaitPoll& p) {
    CSsScript* host = p.host;
    CSsLayerManager* layers = p.layers;
    switch (p.code) {
        case 342:
        case 381:
        case 390:
        case 391:
            if (p.tick->confirm == 1 || p.skipping) layers->FinishAllEffects();
            // A track outside -1..9 has no block: idle.
            if (p.param2 < -1 || p.param2 > 9 || !layers->IsTrackActive(p.param2, p.param1)) {
                Advance();
                m_runFlag = 1;
            }
            return true;
        case 363:
        case 364:
            if (!layers->IsLayerVisible(1023) || !layers->IsTrackActive(7, 1023)) {
                host->EndBank0Transition();
                if (p.code == 364 && p.param1 && p.message) p.message->ShowWindow(0);
                m_runFlag = 1;
            }
            return true;
        case 365: {
            bool idle = true;
            if (p.param1 == -1)
                idle = !layers->IsFadeActive() && !layers->IsQuakeActive();
            else if (p.param1 == 0)
                idle = !layers->IsQuakeActive();
            else if (p.param1 == 1)
                idle = !layers->IsFadeActive();
            if (idle) {
                Advance();
                m_runFlag = 1;
            }
            return true;
        }
        case 401:
        case 402:
        case 403:
        case 404:
        case 405:
        case 411:
        case 412:
        case 678:
            if (p.tick->confirm == 1) layers->FinishAllEffects();
            if (!host->IsCharacterBusy(p.param1)) m_runFlag = 1;
            return true;
        default:
            return false;
    }
}

// The sounds' waits: an effect, a voice or the music to end, and a movie.
bool CSsScriptBin::PollSoundWait(const SsWaitPoll& p) {
    CSsSound* soundManager = p.soundManager;
    switch (p.code) {
        case 476:
            if (!soundManager->IsPlaying(SS_SOUND_SE_STREAM, p.watched) || p.confirm || p.skipping) {
                ClearStop(p.sound, SS_SOUND_SE_STREAM, p.watched);
                m_runFlag = 1;
            }
            return true;
        case 482:
            if (!soundManager->IsPlaying(SS_SOUND_SE, p.watched) || p.confirmOrSkip) m_runFlag = 1;
            return true;
        case 488:
            if (!soundManager->IsPlaying(SS_SOUND_VOICE, p.watched) || p.confirmOrSkip) {
                ClearStop(p.sound, SS_SOUND_VOICE, p.watched);
                m_runFlag = 1;
            }
            return true;
        case 661:
            if (!soundManager->IsPlaying(SS_SOUND_BGM, p.watched) || p.confirm || p.skipping) m_runFlag = 1;
            return true;
        case 495:
        case 496:
            if (soundManager->PollMovie() == 0 || (p.host->movieClick && p.confirm)) {
                soundManager->StopMovie();
                if (p.code == 496) ClearStop(p.sound, SS_SOUND_SE_STREAM, 0);
                m_runFlag = 1;
            }
            return true;
        default:
            return false;
    }
}

// The message window's waits: pages, the page end and the automatic wait,
// the window's animations and the hidden window, choices, chip selections
// and the backlog.
bool CSsScriptBin::PollMessageWait(const SsWaitPoll& p) {
    CSsScript* host = p.host;
    CSsMessage* message = p.message;
    const FrameInput& in = p.in;
    switch (p.code) {
        case 424:
        case 425:
        case 426:
        case 440:
            PollMessagePage(host, p.code);
            return true;
        case 430:
            if (host->autoMode) {
                // The wait stays this instruction's until the automatic wait
                // (553) ends, which goes past it.
                host->pageEndTime = timeGetTime();
                host->autoWait = uint32_t(BaseWait(Settings()));
                PushWaitState(553);
            } else if (p.confirm || in.WheelDown() || in.Pressed(VK_NEXT)) {
                Advance();
                m_runFlag = 1;
            } else if (message) {
                message->AnimateWaitIcon();
            }
            return true;
        case 432:
        case 435:
            if (!message || !message->IsAnimating()) {
                host->locks[1].Unlock();
                m_runFlag = 1;
            }
            return true;
        case 461:
            PollChoice(host);
            return true;
        case 500:
        case 541:
            PollChipSelection(host, p.code);
            return true;
        case 551:
            PollBacklog(host);
            return true;
        case 553: {
            // The automatic wait after a page (or a page-end wait). The page
            // stays the story's until the wait ends, so that a save made
            // during it keeps the page, as a save at any page does; its end
            // finishes the page and goes past its instruction. The wait runs
            // out only while auto mode is on: switched off during it (the
            // window's button, A, a click) or restored by a load without
            // it, the page waits for the reader as a page does, and the
            // story never goes on by itself.
            const bool timedOut = host->autoMode && timeGetTime() - host->pageEndTime >= host->autoWait;
            const bool reader =
                !host->autoMode && (p.skipping || in.Pressed(VK_NEXT) || (in.WheelDown() && !p.bar->IsVisible()));
            if (timedOut || reader || p.confirm || in.Held(VK_NUMPAD0)) {
                if (host->voiceGiven) host->CutVoiceOnAdvance();
                PopWaitState();
                const uint16_t below = GetWaitState();
                if (below == 424 || below == 425 || below == 440) host->FinishMessagePage();
                Advance();
                m_runFlag = 1;
            } else if (!host->autoMode && message) {
                message->AnimateWaitIcon();
            }
            return true;
        }
        case 600:
            if (!message || !message->IsAnimating()) {
                host->menuBarByCancel = 0;
                host->locks[3].Unlock();
                PopWaitState();
            }
            return true;
        case 601:
            if ((!message || !message->IsAnimating()) && (p.confirm || in.Cancel() || in.Pressed(VK_SHIFT))) {
                if (message) {
                    message->ShowWindow(1);
                    message->ShowChoices(1);
                }
                PopWaitState();
                PushWaitState(600);
            }
            return true;
        case 603:
            if (!message || !message->ChoicesAnimating()) {
                host->locks[1].Unlock();
                if (message) message->ClearChoices();
                m_runFlag = 1;
                PopWaitState();
            } else if (p.tick->confirm == 1) {
                message->FinishChoiceEffects();
            }
            return true;
        case 607:
            if (!message || !message->IsAnimating()) {
                host->locks[1].Unlock();
                m_runFlag = 1;
                PopWaitState();
            }
            return true;
        case 608:
            if (!message || !message->IsAnimating()) {
                PopWaitState();
                PushWaitState(607);
            }
            return true;
        default:
            return false;
    }
}

// Codes 424, 425, 426 and 440: types the page, waits for the reader (or the
// voice, or the automatic advance) and moves on.
void CSsScriptBin::PollMessagePage(CSsScript* host, uint16_t code) {
    CSsMessage* message = host->GetMessage();
    CSsScriptSoundCtrl* sound = host->GetSoundCtrl();
    CSsInput* input = CSsInput::GetInstance();
    const FrameInput in(input);
    SsSettings& settings = Settings();
    if (!message) return;

    bool skipping = host->IsSkipping();
    if (skipping) {
        if (host->IsMessageRead() || settings.SkipUnread || (host->skipBits & kSsSkipForced)) {
            host->pageDone = 1;
            input->snapshot[VK_LBUTTON] |= 1;  // a click for this frame
            message->FinishText();
        } else if (host->messageJustStarted == 1) {
            // Skipping stops at the first unread message; its voice starts late.
            host->StopOtherVoices(host->voiceChannel);
            host->SetSkipMode(0);
            if (sound) {
                sound->Play(SS_SOUND_VOICE, host->voiceChannel);
                sound->MuteVoiceStream(host->voiceChannel);
            }
        }
    }
    skipping = host->IsSkipping();
    if (code == 426) host->pageDone = 1;
    host->messageJustStarted = 0;

    const bool advance =
        in.Confirm() || (in.WheelDown() && !CSsMenuBar::GetInstance()->IsVisible()) || in.Pressed(VK_NEXT);
    switch (message->GetLayoutState()) {
        case kSsTextPageFull: {
            // In auto mode a full page turns by itself once the reader has had
            // the time its text is given at a page's end.
            bool turn = advance;
            if (!turn && host->autoMode && !skipping) {
                const uint32_t now = timeGetTime();
                if (host->pageEndTime == 0) {
                    host->pageEndTime = now;
                    host->autoWait = AutoWait(message, settings);
                }
                turn = now - host->pageEndTime >= host->autoWait;
            }
            if (turn) {
                host->pageEndTime = 0;
                message->ClearGlyphs();
                message->NextPage();
            }
            return;
        }
        case 1:
            if (advance)
                message->FinishText();
            else
                message->StepText(settings.TextSpeedIndex(), skipping ? 1 : 0);
            return;
        case 0:
            break;
        default:
            return;
    }

    if (host->pageEndTime == 0) host->pageEndTime = timeGetTime();
    if (host->pageDone) {
        if (code == 426) {
            host->FinishMessagePage();
            Advance();
            m_runFlag = 1;
        } else if (host->autoMode && !skipping) {
            // The page is finished and passed when its automatic wait ends.
            if (sound) sound->ClearChannel(SS_SOUND_VOICE, host->voiceChannel);
            host->autoWait = AutoWait(message, settings);
            PushWaitState(553);
        } else if (!advance) {
            message->AnimateWaitIcon();
        } else {
            host->FinishMessagePage();
            if (sound) sound->ClearChannel(SS_SOUND_VOICE, host->voiceChannel);
            if (host->voiceGiven) host->CutVoiceOnAdvance();
            Advance();
            m_runFlag = 1;
        }
        return;
    }
    if ((host->autoMode || settings.VoiceWaitAlways) && host->voiceGiven && !advance) {
        if (settings.NoVoiceWait) {
            host->pageDone = 1;
        } else {
            int channel = host->twoVoices ? host->voiceChannel2 : host->voiceChannel;
            host->pageDone = CSsSound::GetInstance()->IsPlaying(SS_SOUND_VOICE, channel) ? 0 : 1;
        }
    } else {
        host->pageDone = 1;
    }
}

// Code 461: the choices appear, then the reader picks one.
void CSsScriptBin::PollChoice(CSsScript* host) {
    CSsMessage* message = host->GetMessage();
    if (!message) return;
    if (host->choiceState == 0) {
        if (message->ChoicesAnimating()) return;
        host->locks[1].Unlock();
        host->choiceState = 1;
        if (host->inPlay) host->MakeThumbnail(host->GetSaveBody(0), 1);
        return;
    }
    const FrameInput in(CSsInput::GetInstance());
    CGsGameWindow* window = GsMainWindow();
    if (!host->inputTaken) {
        POINT p{0, 0};
        int moved = 0;
        if (in.Pressed(VK_UP) || in.WheelUp())
            moved = message->PrevChoice(&p);
        else if (in.Pressed(VK_DOWN) || in.WheelDown())
            moved = message->NextChoice(&p);
        if (moved && window)
            window->SetCursorLogical(p);
        else if (moved)
            host->pointer = uint32_t(p.x & 0xFFFF) | uint32_t(p.y & 0xFFFF) << 16;
    }
    // Without a main window the pointer is the one the host holds.
    POINT at{LONG(host->pointer & 0xFFFF), LONG(host->pointer >> 16)};
    if (window) window->GetMousePosLogical(&at);
    int chosen = message->HitTestChoices(at);
    if (chosen < 0 || !in.Confirm()) return;

    SsSettings& settings = Settings();
    if (!settings.SkipAfterChoice) {
        host->SetSkipMode(0);
        if (settings.AutoSkipRead) host->skipBits |= kSsSkipReadStop;
    }
    const bool skipping = host->IsSkipping();
    if (!skipping) host->PlaySystemSe("SSE002");
    std::string label;
    message->ChooseChoice(chosen, host->EffectsAtOnce(), &label);
    int offset = 0;
    if (!host->GetData()->FindLabel(label.c_str(), &offset)) {
        CSsScript::ReportError(host, "選択肢のジャンプ先が見つかりません : %s", label.c_str());
        offset = 0;
    }
    JumpToLabel(offset);
    PushWaitState(603);
    if (host->inPlay) host->StartSave(101, 0, kSsFollowPresent);
    host->Unlock();
    host->locks[2].Unlock();
    host->locks[4].Unlock();
    host->locks[1].Lock();
}

// Codes 500 and 541: a chip chosen, or the selection cancelled.
void CSsScriptBin::PollChipSelection(CSsScript* host, uint16_t code) {
    const FrameInput in(CSsInput::GetInstance());
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    std::string label;
    bool have = false;
    int hovered = UpdateChipHover();
    if (hovered != -1 && in.Confirm()) {
        have = m_chips && m_chips->SelectChip(hovered, &label);
    } else if (in.Cancel()) {
        if (bar->IsVisible() && bar->IsOpen()) {
            bar->Close(0, 1);
            return;
        }
        have = m_chips && m_chips->Cancel(&label);
    } else if (m_chips && (m_chips->modeWord & kSsChipModeConfirmCancels) && in.Confirm()) {
        have = m_chips->Cancel(&label);
    }
    if (!have) return;
    int offset = 0;
    if (!host->GetData()->FindLabel(label.c_str(), &offset)) {
        CSsScript::ReportError(host, "チップのジャンプ先が見つかりません : %s", label.c_str());
        offset = 0;
    }
    JumpToLabel(offset);
    m_runFlag = 1;
    if (code == 500) {
        if (m_chips && (m_chips->modeWord & kSsChipModeSaveSlot) && host->inPlay) host->StartSave(103, 0, 0);
        UnlockAll();
        if (bar->IsVisible()) CloseOpenBar(bar);
    }
}

// Code 551: pages of the backlog view, with key repeat while held.
void CSsScriptBin::PollBacklog(CSsScript* host) {
    CSsMessage* message = host->GetMessage();
    if (!message) return;
    const FrameInput in(CSsInput::GetInstance());
    CSsDelayCounter& repeat = host->delays[kSsDelayBacklog];
    auto newer = [&]() {
        if (!message->BacklogNewerPage())  // none newer: the view closes
            host->LeaveBacklog(this);
    };
    if (in.WheelUp() || in.Pressed(VK_PRIOR)) {
        repeat.Restart();
        message->BacklogOlderPage();
    } else if (in.WheelDown() || in.Pressed(VK_NEXT)) {
        repeat.Restart();
        newer();
    } else if (in.Held(VK_PRIOR) && repeat.countdown == 0) {
        repeat.Accelerate();
        message->BacklogOlderPage();
    } else if (in.Held(VK_NEXT) && repeat.countdown == 0) {
        repeat.Accelerate();
        newer();
    } else if (in.Cancel()) {
        repeat.Restart();
        host->LeaveBacklog(this);
    }
}

// The interface's turn in every frame of a wait: the in-game menu bar, the
// message window's buttons (hover looks and ticks, skip and auto, quick
// save, quick load, return, the backlog and its page buttons, the thumb
// drag, the voice replay of backlog entries), the arrow keys over the
// buttons and over the open bar, the backlog view opened and left, and the
// page advance of the message wait.
#include <cstring>
#include <string>

#include "window/app_frame.h"
#include "window/input.h"
#include "window/game_window.h"
#include "layers/base_layer.h"
#include "message/menu_bar.h"
#include "message/message.h"
#include "message/read_flags.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "sound/script_sound.h"
#include "sound/sound.h"

namespace {

constexpr int kBacklogWait = 551;
constexpr int kCursorGlideWait = 552;
constexpr int kBacklogVoiceChannel = 34;

bool Pressed(const CSsInput* input, int vk) { return (input->snapshot[vk] & 1) != 0; }

bool MoviePlays() { return CSsSound::GetInstance()->IsMoviePlaying() != 0; }

}  // namespace

// --- the menu bar ------------------------------------------------------------------------

int CSsScript::UpdateMenuBar(CSsScriptBin* context) {
    if (context && context->GetWaitState() == kCursorGlideWait) return 0;
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    if (locks[6].count > 0) {
        if (bar->IsVisible() && bar->IsOpen()) bar->Close(0, 1);
        return 0;
    }

    const int item = bar->HitTest();
    const bool entered = item != hoveredMenuItem;
    if (entered) {
        if (hoveredMenuItem >= 0) bar->SetItemFrame(0, hoveredMenuItem);
        hoveredMenuItem = item;
    }

    bool usable = false;
    switch (item) {
        case 0:
            usable = CanCallSystem(2) != 0;
            break;
        case 1:
            usable = CanCallSystem(3) != 0;
            break;
        case 5:
            usable = IsMenuBarUsable() != 0;
            break;
        case 6:
            usable = !MoviePlays() && stateWords[0] != 1 && modeStack.Top() != 6;
            break;
        case 7:
            // No such item exists; a press on it would be swallowed.
            return CSsInput::GetInstance()->IsConfirmPressed() ? 1 : 0;
        case 8:
            usable = CanCallSystem(4) != 0;
            break;
        default:
            return 0;
    }
    if (!usable) return 0;

    if (entered) PlaySystemSe("SSE004");
    bar->SetItemFrame(1, item);
    if (!CSsInput::GetInstance()->IsConfirmPressed()) return 0;
    PlaySystemSe("SSE002");
    bar->SetItemFrame(2, item);
    bar->CloseOnItem(item);
    hoveredMenuItem = -1;
    switch (item) {
        case 0:
            SysSaveMode();
            break;
        case 1:
            SysLoadMode();
            break;
        case 5:
            SysQueryTitle();
            break;
        case 6:
            SysQueryExit();
            break;
        case 8:
            SysConfigMode();
            break;
    }
    return 1;
}

int CSsScript::NavigateMenuBar() {
    pointerMovedByKeys = 0;
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    if (!bar->IsVisible() || bar->IsAnimating()) return 0;
    const CSsInput* input = CSsInput::GetInstance();
    int item = -1;
    if (Pressed(input, VK_UP))
        item = bar->FocusPrev();
    else if (Pressed(input, VK_DOWN))
        item = bar->FocusNext();
    else
        return 0;
    POINT centre{0, 0};
    if (bar->GetItemCenter(item, &centre)) {
        if (CGsGameWindow* window = GsMainWindow()) window->SetCursorLogical(centre);
        pointerMovedByKeys = 1;
    }
    return 0;
}

// --- the message window's buttons -----------------------------------------------------------

namespace {

// What one frame of the buttons reads and does: the input, the window, the
// id under the pointer and whether it was entered in this frame.
struct ButtonFrame {
    CSsScript* host;
    CSsScriptBin* context;
    CSsMessage* message;
    const CSsInput* input;
    int id = -1;
    bool entered = false;
    bool backlogView = false;  // wait code 551 on top

    bool Confirm() const { return input->IsConfirmPressed() != 0; }
    bool Held() const { return input->IsConfirmHeld() != 0; }
    // The hover tick on entering, never while skipping.
    void HoverSound() const {
        if (entered && !host->IsSkipping()) host->PlaySystemSe("SSE004");
    }
    // The keyboard position becomes the button's.
    void SetPosition() const {
        const int position = CSsMessage::ButtonToKeyPosition(id);
        if (position >= 0) host->keyPosition = position;
    }
};

// The pointer in game pixels; (-1, -1) when it lies off the screen.
POINT GamePointer(const CSsScript* host) {
    POINT p{0, 0};
    if (CGsGameWindow* window = GsMainWindow()) {
        window->GetMousePosLogical(&p);
    } else {
        p.x = int16_t(host->pointer & 0xFFFF);
        p.y = int16_t(host->pointer >> 16);
    }
    if (p.x < 0 || p.y < 0 || p.x >= kGsGameWidth || p.y >= kGsGameHeight) return POINT{-1, -1};
    return p;
}

// The button that loses the pointer goes back to normal, unless its mode or
// view keeps it on.
void LeaveButton(CSsScript* host, CSsMessage* message, int id) {
    switch (id) {
        case 0:
            if (!(host->skipBits & kSsSkipMode)) message->SetButtonState(0, 0);
            break;
        case 1:
            if (!host->autoMode) message->SetButtonState(1, 0);
            break;
        case 8:
            if (!message->backlogActive) message->SetButtonState(8, 0);
            break;
        case 13:
        case 20:
        case 21:
        case 22:
        case 23:
        case 24:
            message->SetButtonLook(id, 0);
            break;
        default:
            message->SetButtonState(id, 0);
            break;
    }
}

}  // namespace

int CSsScript::NavigateButtons() {
    CSsMessage* message = GetMessage();
    if (!message) return 0;
    const bool panelShown = message->backlogPanel && message->backlogPanel->IsVisible();
    if (!message->IsFrameVisible() && !panelShown) return 0;
    const CSsInput* input = CSsInput::GetInstance();
    if (Pressed(input, VK_LEFT))
        message->NextKeyPosition(&keyPosition);
    else if (Pressed(input, VK_RIGHT))
        message->PrevKeyPosition(&keyPosition);
    else
        return 0;
    POINT centre{0, 0};
    message->KeyPositionCentre(keyPosition, &centre);
    if (CGsGameWindow* window = GsMainWindow()) window->SetCursorLogical(centre);
    return 0;
}

int CSsScript::TakeCloseRequest() {
    if (!closeRequest || MoviePlays() || stateWords[0] == 1 || modeStack.Top() == 6) return 0;
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    if (bar->IsOpen()) bar->Close(1, 1);
    SysQueryExit();
    closeRequest = 0;
    return 1;
}

int CSsScript::UpdateMessageButtons(CSsScriptBin* context) {
    CSsMessage* message = GetMessage();
    CSsMenuBar* bar = CSsMenuBar::GetInstance();

    // 1. The close request becomes the exit query once one may open; until
    // then the request waits and the frame goes on.
    if (TakeCloseRequest()) return 1;

    // 2. The guard after a quick operation; only the story's context.
    if (delays[kSsDelayButtons].countdown > 0 || m_current != 0 || !message || !context) return 0;

    ButtonFrame f{this, context, message, CSsInput::GetInstance()};
    f.backlogView = context->GetWaitState() == kBacklogWait;

    // 3. The thumb dragged while the capture holds.
    CGsGameWindow* window = GsMainWindow();
    if (f.backlogView && window && window->HoldsCapture()) {
        if (message->HasHistory()) {
            // The signed pointer: a drag past an edge of the screen goes on
            // to the end it points to.
            POINT p{0, 0};
            window->GetMousePosLogical(&p);
            message->DragBacklogThumb(window->GetCaptureStart().y - p.y);
        }
        return 1;
    }

    // 4. The button under the pointer.
    const POINT at = GamePointer(this);
    f.id = at.x < 0 ? -1 : message->HitTestButton(at.x, at.y);

    // 5. The button left goes back to normal.
    if (f.id != hoveredButton) {
        LeaveButton(this, message, hoveredButton);
        hoveredButton = f.id;
        f.entered = true;
    }

    // 6. The button's own branch; 7. the normal end. A branch that acts on
    // no press, hold or drag ends as the normal end: a pointer resting on a
    // button takes nothing from the frame, so the waits polled after the
    // buttons (a timer, an effect, the window coming back after a load, the
    // choices appearing) go on under it.
    auto normalEnd = [this]() {
        if (locks[1].count == 0 && !pointerMovedByKeys) NavigateButtons();
        return 0;
    };
    CSsDelayCounter& repeat = delays[kSsDelayBacklog];
    const int id = f.id;
    switch (id) {
        case 0:
            f.HoverSound();
            f.SetPosition();
            if (f.backlogView) {
                message->SetButtonLook(0, 1);
                if (f.Confirm()) {
                    repeat.Restart();
                    if (!message->BacklogNewerPage()) LeaveBacklog(context);
                } else if (f.Held() && repeat.countdown == 0) {
                    repeat.Accelerate();
                    message->BacklogNewerPage();
                }
                return normalEnd();
            }
            if ((skipBits & kSsSkipMode) && f.Confirm()) {
                PlaySystemSe("SSE003");
                SetSkipMode(0);
                return 1;
            }
            if (skipBits || autoMode || locks[3].count > 0) return normalEnd();
            if (f.Confirm()) {
                PlaySystemSe("SSE002");
                if (!inputSuspended) SetSkipMode(kSsSkipMode);
                return 1;
            }
            message->SetButtonState(0, 1);
            return normalEnd();

        case 1:
            f.HoverSound();
            f.SetPosition();
            if (autoMode && f.Confirm()) {
                PlaySystemSe("SSE003");
                SetAutoMode(0);
                return 1;
            }
            if (skipBits || autoMode || locks[3].count > 0) return normalEnd();
            if (f.Confirm()) {
                PlaySystemSe("SSE002");
                SetAutoMode(1);
                return 1;
            }
            message->SetButtonState(1, 1);
            return normalEnd();

        case 2:
            if (!message->HasHistory()) return normalEnd();
            f.SetPosition();
            if (f.backlogView) {
                if (message->backlogPage < message->backlogPageCount) message->SetButtonLook(2, 1);
                if (f.Confirm()) {
                    repeat.Restart();
                    message->BacklogOlderPage();
                    return 1;
                }
                if (f.Held() && repeat.countdown == 0) {
                    repeat.Accelerate();
                    message->BacklogOlderPage();
                    return 1;
                }
                return normalEnd();
            }
            message->SetButtonLook(2, 1);
            if (f.Confirm()) {
                EnterBacklog(context);
                return 1;
            }
            return normalEnd();

        case 3:
            if (!f.backlogView) return normalEnd();
            message->SetButtonLook(3, 1);
            f.SetPosition();
            if (f.Confirm()) {
                repeat.Restart();
                if (!message->BacklogNewerPage()) LeaveBacklog(context);
                return 1;
            }
            if (f.Held() && repeat.countdown == 0) {
                repeat.Accelerate();
                message->BacklogNewerPage();
                return 1;
            }
            return normalEnd();

        case 5:
        case 6:
        case 7: {
            const int present = id == 5 ? inPlay : id == 6 ? quickSavePresent : returnPointPresent;
            if (!present) return normalEnd();
            f.HoverSound();
            if (id != 7) f.SetPosition();
            if (!f.Confirm()) {
                message->SetButtonLook(id, 1);
                return normalEnd();
            }
            if (id == 6) PlaySystemSe("SSE002");
            message->SetButtonLook(id, 2);
            delays[kSsDelayButtons].Restart();
            if (id == 5)
                SysQueryQSave();
            else if (id == 6)
                SysQueryQLoad();
            else
                SysQueryReturn();
            return 1;
        }

        case 8:
            if (!message->HasHistory()) return normalEnd();
            f.HoverSound();
            f.SetPosition();
            if (!f.backlogView) {
                message->SetButtonLook(8, 1);
                if (f.Confirm()) {
                    PlaySystemSe("SSE002");
                    EnterBacklog(context);
                    return 1;
                }
                return normalEnd();
            }
            if (f.Confirm()) {
                repeat.Restart();
                LeaveBacklog(context);
                return 1;
            }
            message->SetButtonState(8, 2);
            return normalEnd();

        case 10:
            if (!bar->initialised || bar->IsAnimating()) return normalEnd();
            if (f.entered) PlaySystemSe("SSE004");
            message->SetButtonLook(10, 1);
            f.SetPosition();
            if (!f.Confirm()) return normalEnd();
            PlaySystemSe("SSE002");
            ToggleMenuBar();
            message->SetButtonState(10, bar->IsOpen() ? 1 : 0);
            return 1;

        case 13:
            message->SetButtonLook(13, 1);
            if (!f.Confirm()) return normalEnd();
            if (window) window->SetCapture(1, at);
            message->backlogDragStart = message->backlogPage;
            return 1;

        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
        case 24: {
            const int entry = id < 20 ? id - 15 : id - 20;
            if (id < 20)
                message->SetButtonState(id, 1);
            else
                message->SetButtonLook(id, 1);
            if (!f.Confirm()) return normalEnd();
            backlogVoice = SsVoiceRecord{};
            SsVoiceRecord record;
            if (message->GetBacklogEntryVoice(entry, &record)) ReplayBacklogVoice(record);
            return 1;
        }

        default:
            return normalEnd();
    }
}

void CSsScript::ReplayBacklogVoice(const SsVoiceRecord& record) {
    backlogVoice = record;
    CSsScriptSoundCtrl* sound = GetSoundCtrl();
    if (!sound) return;
    const std::string name(record.name, strnlen(record.name, sizeof record.name));
    sound->SetChannel(SS_SOUND_VOICE, kBacklogVoiceChannel, name.c_str(), record.attenuation, 0, 0, record.pan);
    sound->Play(SS_SOUND_VOICE, kBacklogVoiceChannel);
}

// --- the backlog view ----------------------------------------------------------------------

int CSsScript::EnterBacklog(CSsScriptBin* context) {
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    if (bar->IsOpen()) bar->Close(0, 0);
    locks[3].Lock();
    if (CSsMessage* message = GetMessage()) message->EnterBacklogView();
    if (context) context->PushWaitState(kBacklogWait);
    return 1;
}

int CSsScript::LeaveBacklog(CSsScriptBin* context) {
    if (CSsMessage* message = GetMessage()) message->LeaveBacklogView();
    backlogVoice = SsVoiceRecord{};
    CSsSound::GetInstance()->Stop(SS_SOUND_VOICE, kBacklogVoiceChannel);
    locks[3].Unlock();
    if (context) context->PopWaitState();
    return 1;
}

// --- the page advance ----------------------------------------------------------------------

int CSsScript::FinishMessagePage() {
    // The animation held at its first frame until the page ends goes on.
    if (pageAnimSlot >= 0 && pageAnimSlot < kSsAnimSlots) animSlots[pageAnimSlot].pageBound = 0;
    pageAnimSlot = -1;
    if (CSsMessage* message = GetMessage()) message->ResetWaitIcons();
    if (CSsMessageFlag* flags = GetReadFlags()) flags->SetRead(flags->GetCurrentMessage());
    if (CSsMessage* message = GetMessage()) message->AddPageToHistory();
    return 1;
}

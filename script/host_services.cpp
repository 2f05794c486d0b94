// The small services of the script host: variable access, lock counters and
// their script lock types, delay counters, the mode stack, the play, skip
// and auto switches, and the rule that decides whether the menu bar may be
// used.
#include <cstring>

#include "data/config_manager.h"
#include "message/menu_bar.h"
#include "message/message.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "sound/sound.h"

// --- counters -------------------------------------------------------------------

int CSsLock::Unlock() {
    // A surplus release is absorbed: from a count of 1 the calls return 0 and then -1, with the
    // count held at 0, so the next Lock starts again from 1.
    if (--count < 0) {
        count = 0;
        return -1;
    }
    return count;
}

void CSsDelayCounter::Restart() {
    current = initial;
    countdown = initial;
}

void CSsDelayCounter::Step() {
    // It stops at 0 and stays there, because the holder tests for exactly 0 to see that the delay
    // has run out.
    if (countdown > 0) --countdown;
}

void CSsDelayCounter::Accelerate() {
    // Each repeat waits one step less than the last, down to minimum: from 8 with a minimum of 5
    // the waits run 7, 6, 5, 5. Only Restart brings back the initial wait.
    if (current > minimum) --current;
    countdown = current;
}

int CSsStackType::Push(int32_t value) {
    // The value goes into the current level and index is not raised, so a second Push overwrites
    // the first. Opening a level is the caller's work, as RunQuery does.
    if (index < 0 || index >= kSsModeStackSize) index = 0;
    modes[index] = value;
    return index;
}

int CSsStackType::Pop() {
    // The level left keeps its mode word. At level 0 there is nothing below, so index stays 0 and
    // the result is -1.
    --index;
    if (index < 0 || index >= kSsModeStackSize) {
        index = 0;
        return -1;
    }
    return index;
}

int32_t CSsStackType::Top() const { return (index < 0 || index >= kSsModeStackSize) ? -1 : modes[index]; }

void CSsStackType::Clear() {
    index = 0;
    std::memset(modes, 0, sizeof modes);
}

// --- variables ------------------------------------------------------------------

int CSsScript::GetIntVar(int n, int* out) {
    *out = 0;
    // Since *out is already 0, callers that ignore the result read 0 when there is no script data.
    return m_data ? m_data->GetIntVar(SS_BANK_INT, n, out) : 0;
}

int CSsScript::SetIntVar(int bank, int index, int value) { return m_data ? m_data->SetIntVar(bank, index, value) : 0; }

int CSsScript::GetStringVar(int n, std::string* out) {
    out->clear();
    return m_data ? m_data->GetStringVar(SS_BANK_STR, n, out) : 0;
}

int CSsScript::SetStringVar(int n, const std::string& text) {
    return m_data ? m_data->SetStringVarStr(SS_BANK_STR, n, text) : 0;
}

int CSsScript::SetStringVarText(int n, const char* text) {
    return m_data ? m_data->SetStringVar(SS_BANK_STR, n, text ? text : "") : 0;
}

// --- locks ------------------------------------------------------------------------

int CSsScript::CounterOfType(int type) {
    // Types 2 and 3 address counters 3 and 2.
    static const int counters[5] = {0, 1, 3, 2, 4};
    // An unknown type gives -1, which LockByType and UnlockByType answer with 0 without touching a
    // counter.
    return (type >= 0 && type < 5) ? counters[type] : -1;
}

int CSsScript::Lock() {
    // The first lock during play captures the game into the in-memory body.
    if (locks[0].count == 0 && inPlay) SaveSlot(111, 0);
    // Raised only after the test above, so nested locks find a count above 0 and keep the first
    // capture.
    return locks[0].Lock();
}

int CSsScript::Unlock() { return locks[0].Unlock(); }

int CSsScript::LockByType(int type) {
    // Type 0 goes through Lock for the sake of the capture; releasing needs no such detour.
    if (type == 0) return Lock();
    int counter = CounterOfType(type);
    return counter < 0 ? 0 : locks[counter].Lock();
}

int CSsScript::UnlockByType(int type) {
    int counter = CounterOfType(type);
    return counter < 0 ? 0 : locks[counter].Unlock();
}

// --- play, skip and auto --------------------------------------------------------------

int CSsScript::SetPlayState(int value) {
    // An unchanged value leaves the save item alone, which matters while the save screen holds it
    // disabled.
    if (value == inPlay) return value;
    int previous = inPlay;
    inPlay = value;
    CSsMenuBar::GetInstance()->enabled[0] = value;  // the save item
    return previous;
}

namespace {

// Message button id (0 skip, 1 auto) to its normal (0) or pressed (2) look.
void SetButtonLook(CSsMessage* message, int id, bool pressed) {
    if (!message) return;
    if (pressed) {
        // Only a pressed button goes back to normal below; a button in some other state keeps its
        // look when the mode ends.
        if (message->GetButtonState(id) != 2) message->SetButtonState(id, 2);
    } else if (message->GetButtonState(id) == 2) {
        message->SetButtonState(id, 0);
    }
}

}  // namespace

void CSsScript::SetSkipMode(int bits) {
    // Suspended input bars starting a skip, but clearing it still goes through.
    if (inputSuspended && bits != 0) return;
    skipBits = bits;
    if (bits == 0)
        SetButtonLook(m_message.get(), 0, false);
    else if (bits & kSsSkipMode)
        SetButtonLook(m_message.get(), 0, true);
}

void CSsScript::SetAutoMode(int value) {
    autoMode = value;
    SetButtonLook(m_message.get(), 1, value != 0);
}

int CSsScript::EffectsAtOnce() const {
    return (IsSkipping() || CSsConfigManager::GetInstance()->GetSettings().ScreenEffect == 0) ? 1 : 0;
}

// --- the menu bar ------------------------------------------------------------------------

int CSsScript::IsMenuBarUsable() {
    if (CSsSound::GetInstance()->IsMoviePlaying()) return 0;
    if (stateWords[0] == 1 || modeStack.Top() == 5) return 0;
    CSsScriptBin* story = GetContext(0);
    // The file names count only while the story context is current; a system screen above it is
    // not held back by them.
    if (m_current == 0 && story && (story->IsCurrentFile("Main") || story->IsCurrentFile("SysTitle"))) return 0;
    return 1;
}

void CSsScript::OpenMenuBar() {
    // Here a movie leaves menuBarUsable as it was, while ToggleMenuBar sets it to 0.
    if (CSsSound::GetInstance()->IsMoviePlaying()) return;
    menuBarUsable = IsMenuBarUsable();
    if (menuBarUsable) CSsMenuBar::GetInstance()->Open();
}

void CSsScript::ToggleMenuBar() {
    menuBarUsable = IsMenuBarUsable();
    if (menuBarUsable) CSsMenuBar::GetInstance()->Toggle();
}

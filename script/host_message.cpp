// Message services of the script host: the read-text skip that follows the
// read flags, and the face that follows the speaker names.
#include "window/input.h"
#include "data/config_manager.h"
#include "message/message.h"
#include "message/read_flags.h"
#include "script/host.h"
#include "script/script_data.h"

CSsMessageFlag* CSsScript::GetReadFlags() const {
    CSsMessage* message = GetMessage();
    return message ? message->readFlags.get() : nullptr;
}

void CSsScript::SetCurrentMessage(int number) {
    if (CSsMessageFlag* flags = GetReadFlags()) flags->SetCurrentMessage(number);
}

// Without a message window there are no flags and the message counts as unread, which makes
// UpdateAutoSkip end a running read skip.
int CSsScript::IsMessageRead() const {
    const CSsMessageFlag* flags = GetReadFlags();
    return flags ? flags->IsCurrentRead() : 0;
}

void CSsScript::UpdateAutoSkip() {
    if (CSsConfigManager::GetInstance()->m_settings.AutoSkipRead) {
        if (IsMessageRead()) {
            // A stop bit beats the read flag for this call only; the next call on a read message
            // starts the skip again. Starting assigns the whole word, so other skip bits are
            // dropped.
            if (skipBits & kSsSkipReadStop)
                skipBits &= ~(kSsSkipRead | kSsSkipReadStop);
            else if (!inputSuspended)
                skipBits = kSsSkipRead;
        } else if (skipBits & kSsSkipRead) {
            skipBits &= ~(kSsSkipRead | kSsSkipReadStop);
        }
    }
    // Tested after the start above, so a confirm press also cancels a skip begun in this same
    // call.
    if ((skipBits & kSsSkipRead) && (CSsInput::GetInstance()->IsConfirmPressed() || (skipBits & kSsSkipReadStop)))
        skipBits &= ~(kSsSkipRead | kSsSkipReadStop);
    skipBits &= ~kSsSkipReadStop;
}

// A line without a speaker name takes the face away in the same steps as SetFaceVisible(0); a
// named speaker leaves face and integer 93 alone.
void CSsScript::SyncFaceForMessage() {
    CSsMessage* message = GetMessage();
    if (!message || faceSync == 0 || !message->GetSpeakerName().empty()) return;
    message->ClearGlyphs();
    message->ShowFace(0);
    SetIntVar(SS_BANK_INT, 93, 0);
}

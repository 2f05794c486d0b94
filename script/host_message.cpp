// Message services of the script host: the read-text skip that follows the
// read flags, and the face that follows the speaker names.
#include "app/input.h"
#include "data/config_manager.h"
#include "message/message.h"
#include "message/message_flag_standin.h"
#include "script/host.h"
#include "script/script_data.h"

void CSsScript::UpdateAutoSkip()
{
    if (CSsConfigManager::GetInstance()->m_settings.AutoSkipRead) {
        if (CSsMessageFlag::GetInstance()->IsRead(messageIndex)) {
            if (skipBits & kSsSkipReadStop)
                skipBits &= ~(kSsSkipRead | kSsSkipReadStop);
            else if (!inputSuspended)
                skipBits = kSsSkipRead;
        } else if (skipBits & kSsSkipRead) {
            skipBits &= ~(kSsSkipRead | kSsSkipReadStop);
        }
    }
    if ((skipBits & kSsSkipRead) &&
        (CSsInput::GetInstance()->IsConfirmPressed() || (skipBits & kSsSkipReadStop)))
        skipBits &= ~(kSsSkipRead | kSsSkipReadStop);
    skipBits &= ~kSsSkipReadStop;
}

void CSsScript::SyncFaceForMessage()
{
    CSsMessage* message = GetMessage();
    if (!message || faceSync == 0 || !message->GetSpeakerName().empty())
        return;
    message->ClearGlyphs();
    message->ShowFace(0);
    SetIntVar(SS_BANK_INT, 93, 0);
}

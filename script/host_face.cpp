// The face commands of the script host (script commands 436 and 437): the
// speaker's face picture of the message window switched on and off and
// changed, with per-save integer 93 kept in step, so that a loaded game shows
// the face again when the window is restored (command 435).
#include "layers/base_layer.h"
#include "message/message.h"
#include "script/host.h"
#include "script/script_data.h"

namespace {

// Per-save integer 93: the face switch (0 no face).
constexpr int kFaceSwitch = 93;

}  // namespace

void CSsScript::SetFaceVisible(int value) {
    CSsMessage* message = GetMessage();
    // 0 takes the page text away with the face; a negative value hides the
    // face and keeps the page.
    if (value == 0 && message) message->ClearGlyphs();
    if (value < 0) value = 0;
    if (message) message->ShowFace(value);  // only 1 shows
    SetIntVar(SS_BANK_INT, kFaceSwitch, value);
}

int CSsScript::SetFacePicture(const char* name) {
    CSsMessage* message = GetMessage();
    if (!message) return 0;
    const int result = message->SetFaceImage(name);
    if (result != 1) return result;  // the switch and integer 93 stay as they were
    int face = 0;
    GetIntVar(kFaceSwitch, &face);
    if (face != 0) return 1;  // the new picture replaces the shown one
    message->faceShown = 1;
    if (message->IsFrameVisible() && message->faceLayer) message->faceLayer->SetVisible(1);
    SetIntVar(SS_BANK_INT, kFaceSwitch, 1);
    return 1;
}

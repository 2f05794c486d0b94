// The system-screen commands of the font list and the music page: 655 with
// the font preview on surface slot 47, 658 the music player that moves on
// by itself after a loop, 659 the wait for a chip list's slide, and the
// menu bar taking the cancel input on these pages.
#include <cstring>
#include <string>

#include "window/input.h"
#include "data/config_manager.h"
#include "base/lead_byte.h"
#include "graphics/surface.h"
#include "layers/layer_manager.h"
#include "message/chips.h"
#include "message/font_list.h"
#include "message/message.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "sound/sound.h"

namespace {

// Where the preview is drawn on the sheet of surface slot 47.
constexpr int kPreviewSlot = 47;
constexpr RECT kPreviewRect{270, 132, 490, 172};

// The chips these pages name: the next piece, the player's pick, the list
// that slides in.
constexpr int kNextPieceChip = 100;
constexpr int kPickChip = 40;
constexpr int kSlidingChip = 339;
constexpr int kMoveTrack = 1;

// Per-save integers of the music page.
constexpr int kAutoAdvance = 301;
constexpr int kAdvanceAlways = 303;
constexpr int kAdvanceHeld = 304;
// Per-save integer of the text page: the text look (1 shadow, 2 outline).
constexpr int kTextLook = 60;

// A face name as the message window may use it: at most the field's bytes,
// and a lead byte before the terminator ends the name.
std::string CleanFace(const char* face, size_t limit) {
    std::string out;
    for (size_t i = 0; face && i < limit && face[i];) {
        const unsigned char c = static_cast<unsigned char>(face[i]);
        if (GsIsLeadByte(c)) {
            if (i + 1 >= limit || !face[i + 1]) break;
            out.append(face + i, 2);
            i += 2;
        } else {
            out += char(c);
            ++i;
        }
    }
    return out;
}

// The face stored in the settings ("" for the built-in glyph fonts).
std::string StoredFace() {
    const SsNameBlock* names = CSsConfigManager::GetInstance()->GetNameBlock();
    return names ? CleanFace(names->fontFace, sizeof names->fontFace) : std::string();
}

bool Pressed(int vk) { return (CSsInput::GetInstance()->snapshot[vk] & 1) != 0; }

}  // namespace

// --- the font list -----------------------------------------------------------------------

int CSsScript::BeginFontList(CSsScriptBin* context) {
    CSsEnumFont* fonts = CSsEnumFont::GetInstance();
    fonts->Enumerate();
    const std::string stored = StoredFace();
    int selected = -1;
    for (int i = 0; !stored.empty() && i < fonts->GetCount(); ++i)
        if (stored == CleanFace(fonts->GetFaceName(i), LF_FACESIZE)) selected = i;
    screenState.selectedFont = selected;
    screenState.fontListBuilt = 1;
    DrawFontPreview(-1, selected);
    if (context) context->Advance();
    return 1;
}

void CSsScript::ClearFontPreview() {
    if (CGsSurface* sheet = CSsLayerManager::GetInstance()->GetSlotSurface(kPreviewSlot))
        sheet->FillRect(&kPreviewRect, 0);
}

int CSsScript::DrawFontPreview(int look, int index) {
    ClearFontPreview();
    if (look == -1) {
        int v = 0;
        if (m_data) m_data->GetIntVar(SS_BANK_INT, kTextLook, &v);
        look = v;
    }
    const int shadow = look == 1 ? 1 : 0;
    const int outline = look == 2 ? 1 : 0;

    // An index the list no longer has (enumerated again, shorter) keeps
    // the stored face.
    CSsEnumFont* fonts = CSsEnumFont::GetInstance();
    std::string face;
    if (index >= 0 && index < fonts->GetCount())
        face = CleanFace(fonts->GetFaceName(index), LF_FACESIZE);
    else if (index != -1)
        face = StoredFace();

    CSsMessage* message = GetMessage();
    CGsSurface* sheet = CSsLayerManager::GetInstance()->GetSlotSurface(kPreviewSlot);
    if (message && sheet) {
        // The sample stays inside the rectangle that is cleared (its outline
        // pass starts 2 pixels up and left of it), and the face is the
        // sheet's only while the sample is drawn: the page's own labels,
        // written on this surface or on the next one to take its place,
        // keep their face.
        RECT clip;
        sheet->GetClipRect(&clip);
        char ownFace[LF_FACESIZE];
        sheet->GetFontFace(ownFace);
        sheet->SetClipRect(&kPreviewRect);
        if (face.empty()) {
            message->DrawDefaultFontSample(kPreviewRect.left, kPreviewRect.top, sheet, shadow, outline);
        } else {
            sheet->SetFontFace(face.c_str());
            message->DrawTextSample(kPreviewRect.left, kPreviewRect.top, sheet, face.c_str(), shadow, outline);
            sheet->SetFontFace(ownFace);
        }
        sheet->SetClipRect(&clip);
    }
    return message ? message->SetFontFace(face.c_str()) : 0;
}

// --- the music player and the chip list's slide ------------------------------------------

int CSsScript::BeginScreenWait(CSsScriptBin* context) {
    context->SetRunFlag(0);
    context->Advance();
    return 1;
}

int CSsScript::StepMusicPlayer(CSsScriptBin* context, SsFrameTick*) {
    CSsInput* input = CSsInput::GetInstance();
    CSsChipManager* chips = context->ChipManager();
    const int k = context->UpdateChipHover();
    std::string label;

    // After a whole pass of the piece the page moves on to the next one
    // (without the chip that leads there, the page goes on waiting).
    int autoAdvance = 0, always = 0, held = 0;
    if (m_data) {
        m_data->GetIntVar(SS_BANK_INT, kAutoAdvance, &autoAdvance);
        m_data->GetIntVar(SS_BANK_INT, kAdvanceAlways, &always);
        m_data->GetIntVar(SS_BANK_INT, kAdvanceHeld, &held);
    }
    int channel = 0;
    if (autoAdvance && (always || !held) && GetActiveBgmChannel(&channel) &&
        CSsSound::GetInstance()->HasLooped(SS_SOUND_BGM, channel) && chips &&
        chips->GetChipLabel(kNextPieceChip, &label)) {
        JumpToChipLabel(context, label, false);
        return 1;
    }

    if (input->IsCancelPressed()) {
        if (!MenuBarTakesCancel() && chips && chips->Cancel(&label)) JumpToChipLabel(context, label, true);
        return 1;
    }
    if (!input->IsConfirmPressed() || !chips || k == -1) return 1;
    if (k == kPickChip) {
        if (chips->SelectChip(kPickChip, &label)) JumpToChipLabel(context, label, true);
    } else if (chips->GetChipLabel(k, &label)) {
        JumpToChipLabel(context, label, false);
    }
    return 1;
}

int CSsScript::WaitChipMove(CSsScriptBin* context, SsFrameTick*) {
    if (!Pressed(VK_UP) && !Pressed(VK_DOWN) && !Pressed(kGsWheelAway) && !Pressed(kGsWheelTowards))
        context->UpdateChipHover();
    CSsLayerManager* layers = CSsLayerManager::GetInstance();
    CSsChipManager* chips = context->ChipManager();
    int layer = -1;
    if (!chips || !chips->GetChipLayerIndex(kSlidingChip, &layer) || !layers->FindLayer(layer) ||
        !layers->IsTrackActive(kMoveTrack, layer))
        context->SetRunFlag(1);
    return 1;
}

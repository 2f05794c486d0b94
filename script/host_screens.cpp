// The system-screen commands 651-660 of the script host: the start handler
// of each opcode in the executor's dispatch and the frame handlers behind
// PollSystemScreen; the save list drawn onto the sheet of surface slot 47;
// the chip menus of the system pages and the jump to a chip's label they
// share.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "window/input.h"
#include "data/config_manager.h"
#include "data/local_data_body.h"
#include "base/lead_byte.h"
#include "graphics/blit_param.h"
#include "graphics/surface.h"
#include "layers/layer_manager.h"
#include "message/chips.h"
#include "message/message.h"
#include "script/command_args.h"
#include "script/commands.h"
#include "script/host.h"
#include "script/save_list.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "sound/sound.h"

namespace {

using Host = CSsScript;
using Ctx = CSsScriptBin;
using Tick = SsFrameTick;

// The face the save-list sheet receives (its text is drawn in the glyph
// font; the face only matters to text drawn by the surface itself).
const char kSaveListFace[] = "ＭＳ ゴシック";

// The hover sound of the chip menus and the chip that 657 passes over.
const char kHoverSound[] = "SSE004";
constexpr int kHoverChannel = 0;
constexpr int kMenuSkippedChip = 17;

// Pastes a cell of the sheet onto itself with source alpha.
void Paste(CGsSurface* sheet, int x, int y, int sx, int sy, int w, int h) {
    const RECT cell{sx, sy, sx + w, sy + h};
    GsBlitParam param{};
    param.flags = 0x20;
    sheet->BltAt(x, y, sheet, &cell, &param);
}

// --- the executor's entries --------------------------------------------------------

SsEnding SettingsPage(Host* host, Ctx* ctx, Tick*) {
    host->BeginSettingsPage(ctx);
    return SsEnding::Wait;
}

SsEnding ApplySettings(Host* host, Ctx* ctx, Tick*) {
    host->ApplySettings(ctx);
    return SsEnding::Continue;
}

SsEnding ConfirmSave(Host* host, Ctx* ctx, Tick*) {
    const int slot = SsCommandArgs(host, ctx).Int();
    host->ConfirmSaveSlot(ctx, slot);
    return SsEnding::Wait;
}

SsEnding ConfirmLoad(Host* host, Ctx* ctx, Tick*) {
    host->ConfirmLoad(ctx);
    return SsEnding::Wait;
}

SsEnding SaveList(Host* host, Ctx* ctx, Tick*) {
    host->DrawSaveList(ctx);
    return SsEnding::Continue;
}

SsEnding ChipMenu(Host* host, Ctx* ctx, Tick*) {
    host->BeginChipMenu(ctx);
    return SsEnding::Wait;
}

SsEnding ChipSelect(Host* host, Ctx* ctx, Tick*) {
    host->BeginChipSelect(ctx);
    return SsEnding::Wait;
}

SsEnding FontList(Host* host, Ctx* ctx, Tick*) {
    host->BeginFontList(ctx);
    return SsEnding::Continue;
}

SsEnding ScreenWait(Host* host, Ctx* ctx, Tick*) {
    host->BeginScreenWait(ctx);
    return SsEnding::Wait;
}

}  // namespace

SsCommand SsScreenCommand(int opcode) {
    switch (opcode) {
        case 655:
            return FontList;
        case 658:
        case 659:
            return ScreenWait;
        case 653:
            return SettingsPage;
        case 656:
            return ApplySettings;
        case 651:
            return ConfirmSave;
        case 652:
            return ConfirmLoad;
        case 654:
            return SaveList;
        case 657:
            return ChipMenu;
        case 660:
            return ChipSelect;
        default:
            return nullptr;
    }
}

int CSsScript::PollSystemScreen(int code, CSsScriptBin* context, SsFrameTick* tick) {
    if (!context) return 0;
    switch (code) {
        case 651:
        case 652:
            return ResumeAfterConfirm(context, tick);
        case 653:
            return StepSettingsPage(context, tick);
        case 657:
            return StepChipMenu(context, tick);
        case 660:
            return StepChipSelect(context, tick);
        case 658:
            return StepMusicPlayer(context, tick);
        case 659:
            return WaitChipMove(context, tick);
        default:
            // A code whose start handler does not wait: nothing holds it.
            context->SetRunFlag(1);
            return 1;
    }
}

// --- the confirmations ------------------------------------------------------------------

// Whether the confirmation query may open over the screen: not while a movie
// plays, while the mode word bars system calls, or while the query itself
// (mode `query`) is on top.
static bool QueryMayOpen(CSsScript* host, int query) {
    return !CSsSound::GetInstance()->IsMoviePlaying() && host->stateWords[0] != 1 && host->modeStack.Top() != query;
}

int CSsScript::ConfirmSaveSlot(CSsScriptBin* context, int slot) {
    SetIntVar(SS_BANK_SYSINT, 13, 0);
    context->SetRunFlag(0);
    context->Advance();
    CSsLocalDataBody body;
    CSsConfigManager* config = CSsConfigManager::GetInstance();
    if (!config->LoadLocalDataInfo(slot, &body) && !config->SlotDamaged(slot)) {
        SetIntVar(SS_BANK_SYSINT, 13, 1);  // an empty slot
        return 1;
    }
    // A save, or a damaged file, which the write would replace: asked first.
    if (!config->GetSettings().SaveLoadConfirm)
        SetIntVar(SS_BANK_SYSINT, 13, 1);
    else if (QueryMayOpen(this, 7))
        SysQuerySave();
    return 1;
}

int CSsScript::ConfirmLoad(CSsScriptBin* context) {
    SetIntVar(SS_BANK_SYSINT, 13, 0);
    context->SetRunFlag(0);
    context->Advance();
    if (!CSsConfigManager::GetInstance()->GetSettings().SaveLoadConfirm)
        SetIntVar(SS_BANK_SYSINT, 13, 1);
    else if (QueryMayOpen(this, 8))
        SysQueryLoad();
    return 1;
}

// The query paused and resumed the context; the script goes on and tests
// system integer 13.
int CSsScript::ResumeAfterConfirm(CSsScriptBin* context, SsFrameTick*) {
    context->SetRunFlag(1);
    return 1;
}

// --- the save list ---------------------------------------------------------------------

int SsSaveListLabelX(int slot) {
    switch (slot) {
        case 100:
            return 580;
        case 101:
            return 550;
        case 102:
            return 610;
        default:
            return -1;
    }
}

std::string SsCutCaption(const std::string& caption, int limit) {
    const char* text = caption.c_str();
    size_t end = 0;
    for (int n = GsCharLength(text); n > 0; n = GsCharLength(text + end)) {
        if (end + size_t(n) > size_t(limit < 0 ? 0 : limit)) break;
        end += size_t(n);
    }
    return caption.substr(0, end);
}

void SsDrawSaveListPage(CSsScript* host, CGsSurface* sheet, int page, CGsGlyphFont* font,
                        const SsSaveListReader& read) {
    using namespace sslist;
    if (!sheet) return;
    sheet->SetFontFace(kSaveListFace);
    const RECT clean{kPageWidth, 0, 2 * kPageWidth, kPageHeight};
    GsBlitParam copy{};
    sheet->BltAt(0, 0, sheet, &clean, &copy);

    const bool special = page == kSpecialPage;
    const int entries = special ? 3 : 10;
    // The special page has no save in entries 3 to 9: a marker left there
    // by the page shown before would let the screen load a slot that is not
    // on this page.
    for (int i = entries; i < 10; ++i) host->SetIntVar(SS_BANK_INT, 20 + i, 0);
    for (int i = 0; i < entries; ++i) {
        const int64_t slot64 = special ? 100 + i : int64_t(page) * 10 + i;
        const int x0 = kColumnWidth * (i / 5);
        const int y0 = kRowHeight * (i % 5);
        for (int half = 0; half < 2; ++half) {
            const int dy = half * kHighlight;
            if (special) {
                Paste(sheet, 418, y0 + 81 + dy, SsSaveListLabelX(int(slot64)), kLabelY + half * kLabelHeight,
                      kLabelWidth, kLabelHeight);
            } else {
                // The digits of the slot's number, each modulo 10 of its magnitude.
                const uint64_t number = uint64_t(std::llabs(slot64 + 1));
                const int digits[3] = {int(number / 100 % 10), int(number / 10 % 10), int(number % 10)};
                for (int d = 0; d < 3; ++d)
                    Paste(sheet, x0 + 410 + 12 * d, y0 + 82 + dy, kDigitSize * digits[d], kDigitY + half * kDigitSize,
                          kDigitSize, kDigitSize);
            }
        }

        SsSaveListSlot info;
        const bool inRange = slot64 >= INT32_MIN && slot64 <= INT32_MAX;
        const int got = inRange && read ? read(int(slot64), &info) : 0;
        if (got <= 0) {
            host->SetIntVar(SS_BANK_INT, 20 + i, 0);
            // A damaged file is not an empty slot: the player is shown what
            // a save would replace.
            if (got < 0)
                for (int half = 0; half < 2; ++half)
                    host->DrawGlyphText(kDamagedCaption, x0 + 170, y0 + 24 + half * kHighlight, font, sheet,
                                        kCaptionLineBytes, 1, 4);
            continue;
        }
        const int32_t version = host->scriptPackVersion;
        const int32_t saved = info.words[7];
        int marker = 1;
        if (version != 0 && saved != 0 && (version & saved) == 0)
            marker = 0;
        else if (slot64 == host->newestSlot)
            marker = 2;
        host->SetIntVar(SS_BANK_INT, 20 + i, marker);

        const std::string caption = SsCutCaption(info.caption, kCaptionBytes);
        char date[64];
        std::snprintf(date, sizeof date, "%04d/%02d/%02d　%02d:%02d", info.words[0], info.words[1], info.words[2],
                      info.words[4], info.words[5]);
        CGsSurface thumbnail(0);
        const bool hasThumbnail =
            !info.thumbnail.empty() && thumbnail.LoadBmpFromMemory(info.thumbnail.data(), info.thumbnail.size(), 32);
        for (int half = 0; half < 2; ++half) {
            const int dy = half * kHighlight;
            host->DrawGlyphText(caption.c_str(), x0 + 170, y0 + 24 + dy, font, sheet, kCaptionLineBytes, 1, 4);
            host->DrawGlyphText(date, x0 + 170, y0 + 74 + dy, font, sheet, 0, 0, 4);
            if (hasThumbnail) {
                const RECT whole{0, 0, thumbnail.GetWidth(), thumbnail.GetHeight()};
                GsBlitParam plain{};
                plain.flags = 0x20;
                sheet->BltAt(x0 + 5, y0 + 4 + dy, &thumbnail, &whole, &plain);
                Paste(sheet, x0 + 3, y0 + 3 + dy, half ? kFrameHighlightX : kFrameX, kDigitY, kFrameWidth,
                      kFrameHeight);
            }
        }
    }
}

int CSsScript::DrawSaveList(CSsScriptBin* context) {
    // The list shows the saves made so far and their newest slot.
    DeliverSaves(true);
    int page = 0;
    int keep = 0;
    if (m_data) {
        m_data->GetIntVar(SS_BANK_SYSINT, 12, &keep);
        if (keep == 0) {
            m_data->GetIntVar(SS_BANK_SYSINT, 10, &page);
            m_data->SetIntVar(SS_BANK_SYSINT, 11, page);
        } else {
            m_data->GetIntVar(SS_BANK_SYSINT, 11, &page);
        }
    }
    CGsSurface* sheet = CSsLayerManager::GetInstance()->GetSlotSurface(sslist::kSheetSlot);
    SsDrawSaveListPage(this, sheet, page, GetGlyphFont(), SsReadSaveListSlot);
    if (context) context->Advance();
    return 1;
}

void CSsScript::JumpToChipLabel(CSsScriptBin* context, const std::string& label, bool unlock) {
    int offset = 0;
    if (!m_data || !m_data->FindLabel(label.c_str(), &offset)) {
        ReportError(this, "チップのジャンプ先が見つかりません : %s", label.c_str());
        offset = 0;
    }
    context->JumpToLabel(offset);
    context->SetRunFlag(1);
    if (unlock) context->UnlockAll();
}

// --- the chip menus ---------------------------------------------------------------------

int CSsScript::BeginChipMenu(CSsScriptBin* context) {
    // The story's own menus end its choices; a system page's menu leaves
    // them to the story it paused (the save screen opened at a choice goes
    // back to that choice).
    CSsMessage* message = GetMessage();
    if (message && context == GetContext(0)) message->ClearChoices();
    if (CSsChipManager* chips = context->ChipManager()) chips->BeginSelect(0, 0);
    context->SetRunFlag(0);
    context->Advance();
    lastHoveredChip = -1;
    return 1;
}

int CSsScript::BeginChipSelect(CSsScriptBin* context) {
    context->SetRunFlag(0);
    context->Advance();
    lastHoveredChip = -1;
    return 1;
}

// One frame of a chip menu: the cancel label, else the hover sound on a
// newly hovered chip and the jump on a confirm; `select` is 660's form.
static void StepMenu(CSsScript* host, CSsScriptBin* context, bool select) {
    CSsInput* input = CSsInput::GetInstance();
    CSsChipManager* chips = context->ChipManager();
    const int k = context->UpdateChipHover();
    std::string label;
    if (input->IsCancelPressed() && chips && chips->Cancel(&label)) {
        host->JumpToChipLabel(context, label, true);
    } else if (k != -1 && (select || k != kMenuSkippedChip)) {
        if (k != host->lastHoveredChip) host->PlaySystemSeOn(kHoverSound, kHoverChannel);
        if (input->IsConfirmPressed() && chips) {
            if (select) {
                if (chips->SelectChip(k, &label)) host->JumpToChipLabel(context, label, true);
            } else if (chips->GetChipLabel(k, &label)) {
                host->JumpToChipLabel(context, label, false);
            }
        }
    }
    host->lastHoveredChip = k;
}

int CSsScript::StepChipMenu(CSsScriptBin* context, SsFrameTick*) {
    StepMenu(this, context, false);
    return 1;
}

int CSsScript::StepChipSelect(CSsScriptBin* context, SsFrameTick*) {
    StepMenu(this, context, true);
    return 1;
}

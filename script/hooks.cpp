// The command hook table and the executor's part of it: the integers it
// decodes before an opcode's command entry, the entries themselves (passing
// over, the chip selection armed by 87, the selection of wait code 68 with
// its jump) and the poll's call of the entry of a wait code.
#include "script/hooks.h"

#include <string>

#include "window/app_frame.h"
#include "window/input.h"
#include "window/game_window.h"
#include "data/config_manager.h"
#include "message/chips.h"
#include "script/command_args.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "script/script_data.h"

namespace {

constexpr int kFirstHooked = 68;
constexpr int kLastHooked = 91;
constexpr int kFirstListed = 100;
constexpr int kLastListed = 104;
constexpr int kPollBase = 24;
constexpr int kListedBase = 48;
constexpr int kSelectionSaveSlot = 103;
constexpr uint16_t kGlideCode = 552;

// A poll entry without an effect: the context stays as it waits.
int PollNothing(CSsScript*, CSsScriptBin*, const SsHookArgs&) { return 0; }

// The command entry of 68 and 78-86: passes over the instruction. Taken as
// they stand they would neither move the pointer nor stop the context, and
// the executor would run the same instruction for ever in one frame.
int PassOver(CSsScript*, CSsScriptBin* context, const SsHookArgs&) {
    context->Advance();
    return 0;
}

// How many integers the executor decodes before a command entry of 68-91.
int DecodedInts(int opcode) {
    if (opcode <= 76) return 0;
    return opcode <= 86 ? 1 : 2;
}

// The executor's command of a hooked opcode.
SsEnding RunHooked(CSsScript* host, CSsScriptBin* context, SsFrameTick* tick) {
    const int opcode = context->CurrentInstruction().opcode;
    const int index = SsHookCommandIndex(opcode);
    if (index < 0) return SsNext(context);
    SsHookArgs args;
    args.tick = tick;
    SsCommandArgs reader(host, context);
    if (opcode >= kFirstListed) {
        for (int i = 0; i < 4; ++i) args.ints[i] = reader.Int();
        reader.IntList(args.list, kSsHookListSize);
        SsHookTable[index](host, context, args);
        context->Advance();
    } else {
        for (int i = 0; i < DecodedInts(opcode); ++i) args.ints[i] = reader.Int();
        SsHookTable[index](host, context, args);
    }
    return context->GetRunFlag() ? SsEnding::Continue : SsEnding::Wait;
}

}  // namespace

// A row per opcode or run of opcodes, as the comments number them.
// clang-format off
const SsHookEntry SsHookTable[kSsHookEntries] = {
    // Command entries of 68-91.
    PassOver,                          // 68 (its poll runs the selection)
    CSsScript::HookSkipCommand,        // 69
    CSsScript::HookSkipCommand,        // 70
    CSsScript::HookSkipCommand,        // 71
    CSsScript::HookSkipCommandZero,    // 72
    CSsScript::HookSkipCommand,        // 73
    CSsScript::HookSkipCommand,        // 74
    CSsScript::HookSkipCommand,        // 75
    CSsScript::HookSkipCommand,        // 76
    CSsScript::HookSkipCommand,        // 77 (its integer is not used)
    PassOver, PassOver, PassOver,      // 78-80
    PassOver, PassOver, PassOver,      // 81-83
    PassOver, PassOver, PassOver,      // 84-86
    CSsScript::HookBeginChipSelect,    // 87
    CSsScript::HookSkipCommand,        // 88 (its two integers are not used)
    CSsScript::HookSkipCommand,        // 89
    CSsScript::HookSkipCommand,        // 90
    CSsScript::HookSkipCommand,        // 91
    // Poll entries of wait codes 68-91.
    CSsScript::HookChipSelect,         // 68
    PollNothing, PollNothing, PollNothing, PollNothing, PollNothing, PollNothing, PollNothing,   // 69-75
    PollNothing, PollNothing, PollNothing, PollNothing, PollNothing, PollNothing, PollNothing,   // 76-82
    PollNothing, PollNothing, PollNothing, PollNothing, PollNothing, PollNothing, PollNothing,   // 83-89
    PollNothing, PollNothing,                                                                    // 90-91
    // Command entries of 100-104.
    CSsScript::HookNothing, CSsScript::HookNothing, CSsScript::HookNothing, CSsScript::HookNothing,
    CSsScript::HookNothing,
};
// clang-format on

int SsHookCommandIndex(int opcode) {
    if (opcode >= kFirstHooked && opcode <= kLastHooked) return opcode - kFirstHooked;
    if (opcode >= kFirstListed && opcode <= kLastListed) return kListedBase + opcode - kFirstListed;
    return -1;
}

int SsHookPollIndex(int code) {
    if (code >= kFirstHooked && code <= kLastHooked) return kPollBase + code - kFirstHooked;
    return -1;
}

SsCommand SsHookCommand(int opcode) { return SsHookCommandIndex(opcode) >= 0 ? RunHooked : nullptr; }

void SsPollHook(CSsScript* host, CSsScriptBin* context, uint16_t code, SsFrameTick* tick) {
    const int index = SsHookPollIndex(code);
    if (index < 0) return;
    SsHookArgs args;
    args.tick = tick;
    SsHookTable[index](host, context, args);
}

int CSsScript::HookSkipCommand(CSsScript*, CSsScriptBin* context, const SsHookArgs&) {
    context->Advance();
    return 0;
}

int CSsScript::HookSkipCommandZero(CSsScript*, CSsScriptBin* context, const SsHookArgs&) {
    context->Advance();
    return 0;
}

int CSsScript::HookNothing(CSsScript*, CSsScriptBin*, const SsHookArgs&) { return 0; }

// 87: after the executor's two integers, the mode word and the keep-on-
// cancel flag; the context waits with 87, after the pointer's glide to chip
// 0 when the mode asks for it.
int CSsScript::HookBeginChipSelect(CSsScript* host, CSsScriptBin* context, const SsHookArgs&) {
    SsCommandArgs reader(host, context);
    const int mode = reader.Int();
    const int keep = reader.Int();
    CSsChipManager* chips = context->ChipManager();
    if (chips) chips->BeginSelect(mode, keep);
    context->SetRunFlag(0);
    context->Advance();
    CGsGameWindow* window = GsMainWindow();
    POINT p{0, 0};
    if (chips && (uint32_t(mode) & kSsChipModeGlide) && CSsConfigManager::GetInstance()->GetSettings().SmartMouse &&
        window && window->IsActive() && chips->GetChipCursorPoint(0, &p)) {
        window->LogicalToClient(&p);
        window->GlideCursorDefault(p);
        context->PushWaitState(kGlideCode);
    }
    return 0;
}

// Wait code 68, each frame: a confirm over a chip picks it; a cancel, or
// with mode bit 3 a confirm off the chips, cancels; with a label the pushed
// 68 is popped, the script jumps there and goes on.
int CSsScript::HookChipSelect(CSsScript* host, CSsScriptBin* context, const SsHookArgs&) {
    CSsInput* input = CSsInput::GetInstance();
    CSsChipManager* chips = context->ChipManager();
    std::string label;
    bool have = false;
    const int hovered = context->UpdateChipHover();
    if (hovered != -1 && input->IsConfirmPressed()) {
        have = chips && chips->SelectChip(hovered, &label);
    } else if (input->IsCancelPressed()) {
        have = chips && chips->Cancel(&label);
    } else if (chips && (uint32_t(chips->modeWord) & kSsChipModeConfirmCancels) && input->IsConfirmPressed()) {
        have = chips->Cancel(&label);
    }
    if (!have) return 0;
    // The code pushed for the selection ends with it (a cancel that keeps
    // the selection gives no label and leaves it).
    context->PopWaitState();
    int offset = 0;
    if (!host->GetData()->FindLabel(label.c_str(), &offset)) {
        ReportError(host, "チップのジャンプ先が見つかりません : %s", label.c_str());
        offset = 0;
    }
    context->JumpToLabel(offset);
    context->SetRunFlag(1);
    if (chips && (uint32_t(chips->modeWord) & kSsChipModeSaveSlot) && host->inPlay)
        host->StartSave(kSelectionSaveSlot, 0, 0);
    return 0;
}

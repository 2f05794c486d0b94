// The character, animation-slot and surface-slot commands: show, hide and
// order the eight character slots (their waits end when the slot's effect
// has ended), name and stop animation slots, ask for the background page,
// and draw into surface slots.
#include <string>

#include "script/command_args.h"
#include "script/commands.h"
#include "script/host.h"
#include "script/script_bin.h"

namespace {

using Host = CSsScript;
using Ctx = CSsScriptBin;
using Tick = SsFrameTick;
using Args = SsCommandArgs;

// The wait on a character slot: the poll finishes effects on a click and
// ends the wait once the slot is no longer busy.
SsEnding WaitForCharacter(Ctx* ctx, Tick* tick, int slot) {
    ctx->CurrentLevel().waitParam1 = slot;
    tick->confirm = 0;
    return SsWaitOn(ctx);
}

// 397 shows; 401 waits when an effect started; 678 always waits.
template <int kOpcode>
SsEnding ShowCharacter(Host* host, Ctx* ctx, Tick* tick) {
    Args a(host, ctx);
    const int slot = a.Int();
    const std::string picture = a.Text();
    const int anchor = a.Int(), type = a.Int(), ms = a.Int(), flags = a.Int();
    const int started = host->ShowCharacter(slot, picture.c_str(), anchor, type, ms, flags);
    if (kOpcode == 678 || (kOpcode == 401 && started == 1)) return WaitForCharacter(ctx, tick, slot);
    return SsNext(ctx);
}

SsEnding CharacterWait(Host* host, Ctx* ctx, Tick* tick) {
    Args a(host, ctx);
    return WaitForCharacter(ctx, tick, a.Int());
}

// 410 hides; 411 hides and waits.
template <bool kWait>
SsEnding HideCharacter(Host* host, Ctx* ctx, Tick* tick) {
    Args a(host, ctx);
    const int slot = a.Int(), type = a.Int(), ms = a.Int(), flags = a.Int();
    host->HideCharacter(slot, type, ms, flags);
    return kWait ? WaitForCharacter(ctx, tick, slot) : SsNext(ctx);
}

SsEnding CharacterPriority(Host* host, Ctx* ctx, Tick* tick) {
    Args a(host, ctx);
    const int slot = a.Int(), priority = a.Int();
    host->SetCharacterPriority(slot, priority);
    return WaitForCharacter(ctx, tick, slot);
}

// 414: i, i, i, s, i, i decoded and not used.
SsEnding Unused414(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    a.Int();
    a.Int();
    a.Int();
    a.Text();
    a.Int();
    a.Int();
    return SsNext(ctx);
}

SsEnding AnimSlot(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const std::string name = a.Text();
    const int flags = a.Int(), period = a.Int();
    a.Int();
    host->SetAnimSlot(name.c_str(), flags, period);
    return SsNext(ctx);
}

SsEnding AnimStop(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const std::string name = a.Text();
    a.Int();
    host->StopAnimSlot(name.c_str());
    return SsNext(ctx);
}

SsEnding SlotText(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int slot = a.Int(), x = a.Int(), y = a.Int(), points = a.Int(), colour = a.Int();
    const std::string text = a.Text();
    host->DrawSlotText(slot, text.c_str(), x, y, points, colour);
    return SsNext(ctx);
}

}  // namespace

SsCommand SsCharacterCommand(int opcode) {
    switch (opcode) {
        case 397:
            return ShowCharacter<397>;
        case 401:
            return ShowCharacter<401>;
        case 678:
            return ShowCharacter<678>;
        case 402:
        case 403:
        case 404:
        case 405:
            return CharacterWait;
        case 410:
            return HideCharacter<false>;
        case 411:
            return HideCharacter<true>;
        case 412:
            return CharacterPriority;
        case 413:
            return SsInts<[](Host* host, int order) { host->ReorderCharacters(order); }>;
        case 418:
            return SsInts<[](Host* host, int slot, int front, int variable) {
                host->StoreCharacterLayer(front, slot, variable);
            }>;
        case 414:
            return Unused414;
        case 415:
            return AnimSlot;
        case 416:
            return AnimStop;
        case 417:
            return SsInts<[](Host* host, int which, int variable) { host->GetBackgroundPage(variable, which); }>;
        case 420:
            return SsInts<[](Host* host, int destination, int x, int y, int w, int h, int source, int sx, int sy,
                             int flags) { host->BlitSlotSurface(source, destination, x, y, w, h, sx, sy, flags); }>;
        case 421:
            return SlotText;
        default:
            return nullptr;
    }
}

// The chip commands: a chip screen's set-up (lock, reset, first layer and
// default surface slot), the chips with their geometry, looks, neighbours,
// links and sounds, showing them, starting the selection that the wait
// poll runs, the cancel settings, the queries and the end of the screen.
#include <string>

#include "window/app_frame.h"
#include "window/game_window.h"
#include "data/config_manager.h"
#include "message/chips.h"
#include "message/menu_bar.h"
#include "script/command_args.h"
#include "script/commands.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "script/script_data.h"

namespace {

using Host = CSsScript;
using Ctx = CSsScriptBin;
using Tick = SsFrameTick;

constexpr int kSelectionSaveSlot = 103;

// The context's chips; every context has a manager once a file is loaded.
CSsChipManager& Chips(Ctx* ctx) {
    // Shared by the contexts without a manager, so the commands need no null test; what is set on
    // it stays from one call to the next.
    static CSsChipManager none;
    CSsChipManager* chips = ctx->ChipManager();
    return chips ? *chips : none;
}

// The menu bar closes with its animation when it is shown and its open
// state is not 0 (open, or -1 after Init or a flagged close).
void CloseMenuBar() {
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    if (bar->IsVisible() && bar->GetOpenState() != 0) bar->Close(0, 1);
}

// 498: lock, reset the chips with the first layer and the default slot.
SsEnding Screen(Host* host, Ctx* ctx, Tick*) {
    const auto a = SsCommandArgs(host, ctx).Ints<2>();
    ctx->LockAll();
    Chips(ctx).Reset(a[0], a[1]);
    CloseMenuBar();
    return SsNext(ctx);
}

// 499: the locks released.
SsEnding ScreenEnd(Host*, Ctx* ctx, Tick*) {
    // The chips stay as they are and, unlike in End, no save is started.
    ctx->UnlockAll();
    CloseMenuBar();
    return SsNext(ctx);
}

// 500, 541: the selection starts and the context waits; with mode bit 1
// the pointer first glides to chip 0.
SsEnding Select(Host* host, Ctx* ctx, Tick*) {
    const auto a = SsCommandArgs(host, ctx).Ints<2>();
    CSsChipManager& chips = Chips(ctx);
    chips.BeginSelect(a[0], a[1]);
    // This moves the pointer on and clears the run flag before the glide is considered, so the
    // command ends as Wait with or without one.
    const SsEnding ending = SsWaitOn(ctx);
    CGsGameWindow* window = GsMainWindow();
    POINT p{0, 0};
    // The glide needs the mode bit, the SmartMouse setting, an active window and a cursor point
    // for chip 0. GetChipCursorPoint stands last because it fills p, which is used only when the
    // call succeeds.
    if ((uint32_t(a[0]) & kSsChipModeGlide) && CSsConfigManager::GetInstance()->GetSettings().SmartMouse && window &&
        window->IsActive() && chips.GetChipCursorPoint(0, &p)) {
        // The chip's point is in logical coordinates; it is converted in place, so the glide gets
        // client ones.
        window->LogicalToClient(&p);
        window->GlideCursorDefault(p);
        ctx->PushWaitState(552);
    }
    return ending;
}

// 542: the end of a chip screen.
SsEnding End(Host* host, Ctx* ctx, Tick*) {
    // The pointer moves on first, so the context already stands past this instruction when
    // StartSave is called. The command therefore returns Continue itself: SsNext would advance a
    // second time.
    ctx->Advance();
    // The save starts before the locks are released, and only when the mode word asks for it
    // during play.
    if ((uint32_t(Chips(ctx).modeWord) & kSsChipModeSaveSlot) && host->inPlay)
        host->StartSave(kSelectionSaveSlot, 0, 0);
    ctx->UnlockAll();
    CloseMenuBar();
    return SsEnding::Continue;
}

SsEnding DeleteAll(Host*, Ctx* ctx, Tick*) {
    Chips(ctx).DeleteAllChips();
    return SsNext(ctx);
}

SsEnding CancelToDefault(Host* host, Ctx* ctx, Tick*) {
    const auto a = SsCommandArgs(host, ctx).Ints<1>();
    CSsChipManager& chips = Chips(ctx);
    // The two cancel commands share cancelMode, so the later one decides; CancelLabel leaves
    // defaultChip as it was.
    chips.cancelMode = kSsChipCancelToDefault;
    chips.defaultChip = a[0];
    return SsNext(ctx);
}

SsEnding CancelLabel(Host* host, Ctx* ctx, Tick*) {
    SsCommandArgs args(host, ctx);
    CSsChipManager& chips = Chips(ctx);
    chips.cancelMode = kSsChipCancelLabel;
    chips.cancelLabel = args.Text();
    return SsNext(ctx);
}

SsEnding Create(Host* host, Ctx* ctx, Tick*) {
    SsCommandArgs args(host, ctx);
    // Each argument is decoded in its own statement: decoding moves the pointer, and C++ does not
    // fix the order in which a call's arguments are evaluated.
    const int chip = args.Int();
    const int flags = args.Int();
    const std::string label = args.Text();
    Chips(ctx).CreateChip(chip, flags, label.c_str());
    return SsNext(ctx);
}

SsEnding LinkInOrder(Host*, Ctx* ctx, Tick*) {
    Chips(ctx).LinkChipsInOrder();
    return SsNext(ctx);
}

SsEnding Command(Host* host, Ctx* ctx, Tick*) {
    const auto a = SsCommandArgs(host, ctx).Ints<3>();
    // The script counts these commands from 1 and ChipCommand from 0, so 1 becomes 0 and 22
    // becomes 21. A number outside the range is dropped after its arguments were decoded, and the
    // script goes on.
    if (a[1] >= 1 && a[1] <= 22) Chips(ctx).ChipCommand(a[0], a[1] - 1, a[2]);
    return SsNext(ctx);
}

SsEnding StateAnim(Host* host, Ctx* ctx, Tick*) {
    const auto a = SsCommandArgs(host, ctx).Ints<10>();
    // The script gives x, y, width and height, while RECT wants the far edges: x 100 and width 50
    // make right 150. The sums are taken in 64 bits because an overflowing int addition would be
    // undefined.
    const RECT base{a[2], a[3], int(int64_t(a[2]) + a[4]), int(int64_t(a[3]) + a[5])};
    Chips(ctx).SetChipStateAnim(a[0], a[1], base, a[6], a[7], a[8], a[9]);
    return SsNext(ctx);
}

SsEnding HoverSound(Host* host, Ctx* ctx, Tick*) {
    SsCommandArgs args(host, ctx);
    const int chip = args.Int();
    const int channel = args.Int();
    const std::string name = args.Text();
    Chips(ctx).SetChipHoverSound(chip, name.c_str(), channel);
    return SsNext(ctx);
}

// 519: the chip's main layer number, -1 without one.
SsEnding LayerOf(Host* host, Ctx* ctx, Tick*) {
    const auto a = SsCommandArgs(host, ctx).Ints<3>();
    int layer = -1;
    // A negative chip is answered without asking the manager. A failed query sets -1 again, so
    // nothing it may have written counts, and the variable is written in either case.
    if (a[0] < 0 || !Chips(ctx).GetChipLayerIndex(a[0], &layer)) layer = -1;
    host->SetIntVar(SS_BANK_INT, a[2], layer);
    return SsNext(ctx);
}

// 520: a chip's value of a kind; the variable stays when there is none.
SsEnding Query(Host* host, Ctx* ctx, Tick*) {
    const auto a = SsCommandArgs(host, ctx).Ints<3>();
    int value = 0;
    if (Chips(ctx).QueryChip(a[0], a[1], &value)) host->SetIntVar(SS_BANK_INT, a[2], value);
    return SsNext(ctx);
}

}  // namespace

// SsInts reads one integer block for each int parameter of a lambda, in parameter order, so those
// lists follow the script; adding, dropping or swapping a parameter changes which block a value
// comes from. Reordering for the manager's methods belongs in the body. Null tells the caller that
// the opcode is not a chip command.
SsCommand SsChipCommand(int opcode) {
    switch (opcode) {
        case 498:
            return Screen;
        case 499:
            return ScreenEnd;
        case 500:
        case 541:
            return Select;
        case 501:
            return Create;
        case 502:
            return LinkInOrder;
        case 503:
            return Command;
        case 504:
            return SsInts<[](Ctx* ctx, int n, int slot, int code, int value) {
                Chips(ctx).SetChipLayerProperty(n, slot, code, value);
            }>;
        case 505:
            return SsInts<[](Ctx* ctx, int n, int x, int y, int w, int h, int sx, int sy, int hx, int hy) {
                Chips(ctx).SetChipRects(n, x, y, w, h, sx, sy, hx, hy);
            }>;
        case 509:
            return SsInts<[](Ctx* ctx, int n, int up, int down, int left, int right) {
                Chips(ctx).SetChipNeighbours(n, up, down, left, right);
            }>;
        case 510:
            return SsInts<[](Ctx* ctx, int n, int slot, int x, int y, int w, int h, int sx, int sy, int priority,
                             int draw) { Chips(ctx).SetChipExtraLayer(n, slot, x, y, w, h, sx, sy, priority, draw); }>;
        case 511:
            return SsInts<[](Ctx* ctx, int n, int slot, int a, int b, int ms) {
                Chips(ctx).SetChipExtraFade(n, slot, a, b, ms);
            }>;
        case 512:
            return StateAnim;
        case 514:
            // The script gives ms last, ShowChips takes it first.
            return SsInts<[](Ctx* ctx, int state, int show, int ms) {
                Chips(ctx).ShowChips(ms, uint32_t(state), show);
            }>;
        case 516:
            return DeleteAll;
        case 517:
            return CancelToDefault;
        case 518:
            return CancelLabel;
        case 519:
            return LayerOf;
        case 520:
            return Query;
        case 521:
            return SsInts<[](Ctx* ctx, int slot, int code, int value) {
                Chips(ctx).SetAllChipsLayerProperty(code, slot, value);
            }>;
        case 522:
            // Unlike opcode 503, the command number goes through as it stands, with no range test
            // and no 1 taken off.
            return SsInts<[](Ctx* ctx, int command, int value) { Chips(ctx).ChipCommandAll(command, value); }>;
        case 523:
            return HoverSound;
        case 524:
            return SsInts<[](Ctx* ctx, int n, int x, int y, int w, int h, int sx, int sy, int hx, int hy, int priority,
                             int draw) { Chips(ctx).SetChipCaption(n, x, y, w, h, sx, sy, hx, hy, priority, draw); }>;
        case 526:
            return SsInts<[](Ctx* ctx, int n, int second, int x, int y, int w, int h, int sx, int sy, int hx, int hy,
                             int priority, int draw) {
                Chips(ctx).SetChipCaptionEx(n, second, x, y, w, h, sx, sy, hx, hy, priority, draw);
            }>;
        case 527:
            return SsInts<[](Ctx* ctx, int n, int x, int y, int w, int h, int sx, int sy, int hx, int hy, int hw,
                             int hh, int hsx,
                             int hsy) { Chips(ctx).SetChipRectsEx(n, x, y, w, h, sx, sy, hx, hy, hw, hh, hsx, hsy); }>;
        case 528:
            return SsInts<[](Ctx* ctx, int n, int p1, int p2, int p3, int hover, int stored) {
                Chips(ctx).SetChipAnimFlags(n, p1, p2, p3, hover, stored);
            }>;
        case 529:
            return SsInts<[](Ctx* ctx, int n, int linked, int flags, int ms) {
                Chips(ctx).SetChipLink(n, linked, flags, ms);
            }>;
        case 530:
            // In the script flags is the last argument, but SetChipIdleAction takes it second.
            return SsInts<[](Ctx* ctx, int n, int p1, int p2, int p3, int flags) {
                Chips(ctx).SetChipIdleAction(n, flags, p1, p2, p3);
            }>;
        case 531:
            // The same BeginSelect call as in Select, but the command ends with SsNext, so the
            // script runs on without waiting.
            return SsInts<[](Ctx* ctx, int mode, int keep) { Chips(ctx).BeginSelect(mode, keep); }>;  // idle effects
        case 542:
            return End;
        default:
            return nullptr;
    }
}

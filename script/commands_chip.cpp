// The chip commands: a chip screen's set-up (lock, reset, first layer and
// default surface slot), the chips with their geometry, looks, neighbours,
// links and sounds, showing them, starting the selection that the wait
// poll runs, the cancel settings, the queries and the end of the screen.
#include <string>

#include "app/app_frame.h"
#include "app/main_window.h"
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

// The next `n` integer arguments, decoded in order.
template <int N>
struct Ints {
    Ints(Host* host, Ctx* ctx)
    {
        SsCommandArgs args(host, ctx);
        for (int i = 0; i < N; ++i)
            v[i] = args.Int();
    }
    int operator[](int i) const { return v[i]; }
    int v[N];
};

// The context's chips; every context has a manager once a file is loaded.
CSsChipManager& Chips(Ctx* ctx)
{
    static CSsChipManager none;
    CSsChipManager* chips = ctx->ChipManager();
    return chips ? *chips : none;
}

// The menu bar closes with its animation when it is shown and its open
// state is not 0 (open, or -1 after Init or a flagged close).
void CloseMenuBar()
{
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    if (bar->IsVisible() && bar->GetOpenState() != 0)
        bar->Close(0, 1);
}

CMainWindow* MainWindow()
{
    CGsAppFrame* frame = CGsAppFrame::GetFrame();
    return frame ? frame->GetMainWindow() : nullptr;
}

// 498: lock, reset the chips with the first layer and the default slot.
SsEnding Screen(Host* host, Ctx* ctx, Tick*)
{
    const Ints<2> a(host, ctx);
    ctx->LockAll();
    Chips(ctx).Reset(a[0], a[1]);
    CloseMenuBar();
    return SsNext(ctx);
}

// 499: the locks released.
SsEnding ScreenEnd(Host*, Ctx* ctx, Tick*)
{
    ctx->UnlockAll();
    CloseMenuBar();
    return SsNext(ctx);
}

// 500, 541: the selection starts and the context waits; with mode bit 1
// the pointer first glides to chip 0.
SsEnding Select(Host* host, Ctx* ctx, Tick*)
{
    const Ints<2> a(host, ctx);
    CSsChipManager& chips = Chips(ctx);
    chips.BeginSelect(a[0], a[1]);
    const SsEnding ending = SsWaitOn(ctx);
    CMainWindow* window = MainWindow();
    POINT p{0, 0};
    if ((uint32_t(a[0]) & kSsChipModeGlide) && CSsConfigManager::GetInstance()->GetSettings().SmartMouse && window &&
        window->IsActive() && chips.GetChipCursorPoint(0, &p)) {
        window->LogicalToClient(&p);
        window->GlideCursorDefault(p);
        ctx->PushWaitState(552);
    }
    return ending;
}

// 531: the selection's idle effects start; the script goes on.
SsEnding Begin(Host* host, Ctx* ctx, Tick*)
{
    const Ints<2> a(host, ctx);
    Chips(ctx).BeginSelect(a[0], a[1]);
    return SsNext(ctx);
}

// 542: the end of a chip screen.
SsEnding End(Host* host, Ctx* ctx, Tick*)
{
    ctx->Advance();
    if ((uint32_t(Chips(ctx).modeWord) & kSsChipModeSaveSlot) && host->inPlay)
        host->StartSave(kSelectionSaveSlot, 0, 0);
    ctx->UnlockAll();
    CloseMenuBar();
    return SsEnding::Continue;
}

SsEnding Show(Host* host, Ctx* ctx, Tick*)
{
    const Ints<3> a(host, ctx);
    Chips(ctx).ShowChips(a[2], uint32_t(a[0]), a[1]);
    return SsNext(ctx);
}

SsEnding DeleteAll(Host*, Ctx* ctx, Tick*)
{
    Chips(ctx).DeleteAllChips();
    return SsNext(ctx);
}

SsEnding CancelToDefault(Host* host, Ctx* ctx, Tick*)
{
    const Ints<1> a(host, ctx);
    CSsChipManager& chips = Chips(ctx);
    chips.cancelMode = kSsChipCancelToDefault;
    chips.defaultChip = a[0];
    return SsNext(ctx);
}

SsEnding CancelLabel(Host* host, Ctx* ctx, Tick*)
{
    SsCommandArgs args(host, ctx);
    CSsChipManager& chips = Chips(ctx);
    chips.cancelMode = kSsChipCancelLabel;
    chips.cancelLabel = args.Text();
    return SsNext(ctx);
}

SsEnding Create(Host* host, Ctx* ctx, Tick*)
{
    SsCommandArgs args(host, ctx);
    const int chip = args.Int();
    const int flags = args.Int();
    const std::string label = args.Text();
    Chips(ctx).CreateChip(chip, flags, label.c_str());
    return SsNext(ctx);
}

SsEnding LinkInOrder(Host*, Ctx* ctx, Tick*)
{
    Chips(ctx).LinkChipsInOrder();
    return SsNext(ctx);
}

SsEnding Command(Host* host, Ctx* ctx, Tick*)
{
    const Ints<3> a(host, ctx);
    if (a[1] >= 1 && a[1] <= 22)
        Chips(ctx).ChipCommand(a[0], a[1] - 1, a[2]);
    return SsNext(ctx);
}

SsEnding CommandAll(Host* host, Ctx* ctx, Tick*)
{
    const Ints<2> a(host, ctx);
    Chips(ctx).ChipCommandAll(a[0], a[1]);
    return SsNext(ctx);
}

SsEnding Property(Host* host, Ctx* ctx, Tick*)
{
    const Ints<4> a(host, ctx);
    Chips(ctx).SetChipLayerProperty(a[0], a[1], a[2], a[3]);
    return SsNext(ctx);
}

SsEnding PropertyAll(Host* host, Ctx* ctx, Tick*)
{
    const Ints<3> a(host, ctx);
    Chips(ctx).SetAllChipsLayerProperty(a[1], a[0], a[2]);
    return SsNext(ctx);
}

SsEnding Rects(Host* host, Ctx* ctx, Tick*)
{
    const Ints<9> a(host, ctx);
    Chips(ctx).SetChipRects(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    return SsNext(ctx);
}

SsEnding RectsEx(Host* host, Ctx* ctx, Tick*)
{
    const Ints<13> a(host, ctx);
    Chips(ctx).SetChipRectsEx(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12]);
    return SsNext(ctx);
}

SsEnding Neighbours(Host* host, Ctx* ctx, Tick*)
{
    const Ints<5> a(host, ctx);
    Chips(ctx).SetChipNeighbours(a[0], a[1], a[2], a[3], a[4]);
    return SsNext(ctx);
}

SsEnding Extra(Host* host, Ctx* ctx, Tick*)
{
    const Ints<10> a(host, ctx);
    Chips(ctx).SetChipExtraLayer(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
    return SsNext(ctx);
}

SsEnding ExtraFade(Host* host, Ctx* ctx, Tick*)
{
    const Ints<5> a(host, ctx);
    Chips(ctx).SetChipExtraFade(a[0], a[1], a[2], a[3], a[4]);
    return SsNext(ctx);
}

SsEnding StateAnim(Host* host, Ctx* ctx, Tick*)
{
    const Ints<10> a(host, ctx);
    const RECT base{a[2], a[3], int(int64_t(a[2]) + a[4]), int(int64_t(a[3]) + a[5])};
    Chips(ctx).SetChipStateAnim(a[0], a[1], base, a[6], a[7], a[8], a[9]);
    return SsNext(ctx);
}

SsEnding HoverSound(Host* host, Ctx* ctx, Tick*)
{
    SsCommandArgs args(host, ctx);
    const int chip = args.Int();
    const int channel = args.Int();
    const std::string name = args.Text();
    Chips(ctx).SetChipHoverSound(chip, name.c_str(), channel);
    return SsNext(ctx);
}

SsEnding Caption(Host* host, Ctx* ctx, Tick*)
{
    const Ints<11> a(host, ctx);
    Chips(ctx).SetChipCaption(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]);
    return SsNext(ctx);
}

SsEnding CaptionEx(Host* host, Ctx* ctx, Tick*)
{
    const Ints<12> a(host, ctx);
    Chips(ctx).SetChipCaptionEx(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]);
    return SsNext(ctx);
}

SsEnding AnimFlags(Host* host, Ctx* ctx, Tick*)
{
    const Ints<6> a(host, ctx);
    Chips(ctx).SetChipAnimFlags(a[0], a[1], a[2], a[3], a[4], a[5]);
    return SsNext(ctx);
}

SsEnding Link(Host* host, Ctx* ctx, Tick*)
{
    const Ints<4> a(host, ctx);
    Chips(ctx).SetChipLink(a[0], a[1], a[2], a[3]);
    return SsNext(ctx);
}

SsEnding Idle(Host* host, Ctx* ctx, Tick*)
{
    const Ints<5> a(host, ctx);
    Chips(ctx).SetChipIdleAction(a[0], a[4], a[1], a[2], a[3]);
    return SsNext(ctx);
}

// 519: the chip's main layer number, -1 without one.
SsEnding LayerOf(Host* host, Ctx* ctx, Tick*)
{
    const Ints<3> a(host, ctx);
    int layer = -1;
    if (a[0] < 0 || !Chips(ctx).GetChipLayerIndex(a[0], &layer))
        layer = -1;
    host->SetIntVar(SS_BANK_INT, a[2], layer);
    return SsNext(ctx);
}

// 520: a chip's value of a kind; the variable stays when there is none.
SsEnding Query(Host* host, Ctx* ctx, Tick*)
{
    const Ints<3> a(host, ctx);
    int value = 0;
    if (Chips(ctx).QueryChip(a[0], a[1], &value))
        host->SetIntVar(SS_BANK_INT, a[2], value);
    return SsNext(ctx);
}

} // namespace

SsCommand SsChipCommand(int opcode)
{
    switch (opcode) {
    case 498: return Screen;
    case 499: return ScreenEnd;
    case 500: case 541: return Select;
    case 501: return Create;
    case 502: return LinkInOrder;
    case 503: return Command;
    case 504: return Property;
    case 505: return Rects;
    case 509: return Neighbours;
    case 510: return Extra;
    case 511: return ExtraFade;
    case 512: return StateAnim;
    case 514: return Show;
    case 516: return DeleteAll;
    case 517: return CancelToDefault;
    case 518: return CancelLabel;
    case 519: return LayerOf;
    case 520: return Query;
    case 521: return PropertyAll;
    case 522: return CommandAll;
    case 523: return HoverSound;
    case 524: return Caption;
    case 526: return CaptionEx;
    case 527: return RectsEx;
    case 528: return AnimFlags;
    case 529: return Link;
    case 530: return Idle;
    case 531: return Begin;
    case 542: return End;
    default: return nullptr;
    }
}

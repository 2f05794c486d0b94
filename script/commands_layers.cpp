// The layer and screen commands: each decodes its arguments in the script's
// order and hands them to one operation of the layer manager or of the
// script host; the waits they leave are polled by the wait poll. Effects
// started while the player skips run to their end at once.
#include <string>

#include "graphics/surface.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "layers/layer_track.h"
#include "message/message.h"
#include "script/command_args.h"
#include "script/commands.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "script/script_data.h"

namespace {

using Host = CSsScript;
using Ctx = CSsScriptBin;
using Tick = SsFrameTick;
using Args = SsCommandArgs;

// Room for the longest parameter list of an action. Commands that take fewer values still pass an
// array of this size.
constexpr int kParamWords = 32;
constexpr int kNewSceneLayer = 1023;
constexpr int kNewSceneLayerBank1 = 1455;
// BackgroundRule loads its rule picture into this slot before it starts the transition.
constexpr int kRuleSlot = 2;
constexpr uint32_t kRuleLoadFlags = 5;
constexpr uint32_t kBank1 = 0x10000000;

CSsLayerManager* Layers() { return CSsLayerManager::GetInstance(); }

// The 0 or 1 that the layer manager's start calls take as their run argument. SceneAction passes a
// plain 0 instead, because it has already returned when the player skips.
int Run(Host* host) { return host->IsSkipping() ? 1 : 0; }

// May be null, so the callers test it before use.
CSsMessage* Message(Host* host) { return host->GetMessage(); }

// A rectangle's four values: left, top, right, bottom.
void ReadRect(Args& a, RECT* r) {
    // Four separate statements fix the reading order. Were the reads passed as arguments of one
    // call, C++ would not guarantee that left is read first.
    r->left = a.Int();
    r->top = a.Int();
    r->right = a.Int();
    r->bottom = a.Int();
}

// The wait on one track of a layer; the poll moves the pointer on.
SsEnding WaitForTrack(Ctx* ctx, Tick* tick, int layer, int track) {
    SsSetWaitParams(ctx, layer, track);
    // A click seen in this tick is used up here, so it cannot also end the wait that is just
    // beginning.
    tick->confirm = 0;
    return SsHoldHere(ctx);
}

// --- geometry, tracks and properties --------------------------------------------

// 314: left, top, right, bottom; 315: x, y, width, height.
template <bool kWithSize>
SsEnding LayerRect(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    // Declarators in one statement are evaluated from left to right, so these reads follow the
    // script's order. The other commands here rely on this too, and swapping two of them would
    // swap the arguments.
    const int layer = a.Int(), source = a.Int();
    RECT r;
    ReadRect(a, &r);
    if (kWithSize) {
        // Done once all four values are read: 10, 20, 100, 50 becomes the rectangle 10, 20, 110,
        // 70.
        r.right += r.left;
        r.bottom += r.top;
    }
    Layers()->SetLayerRect(&r, layer, source);
    return SsNext(ctx);
}

SsEnding LayerProperty(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int layer = a.Int(), code = a.Int(), value = a.Int();
    // Scripts count properties from 1 and the manager from 0, so code 1 sets property 0. A code
    // out of range is ignored, but its arguments have been read all the same.
    if (code >= 1 && code <= kSsPropCount) Layers()->SetLayerProperty(layer, code - 1, value, 1);
    return SsNext(ctx);
}

SsEnding GetLayerColour(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int layer = a.Int(), variable = a.Int();
    // If the layer does not exist, the script's variable keeps its old value.
    if (CSsBaseLayer* l = Layers()->FindLayer(layer)) host->SetIntVar(SS_BANK_INT, variable, int(l->GetFillColour()));
    return SsNext(ctx);
}

// The values of a track block in the script's order, at their offsets.
void Fill(Args& a, SsLayerTrack* block, std::initializer_list<int> offsets) {
    for (int offset : offsets) block->At(offset) = a.Int();
}

// The order is that of the script's arguments and not of the block: the third and fourth values go
// to 136 and 140, the fifth and sixth to 128 and 132. Sorting the list would mix them up.
constexpr std::initializer_list<int> kTweenWords = {120, 124, 136, 140, 128, 132, 144, 148};

// 323 and 326: for a number of frames; 324 and 327: to a target (given in
// whole pixels).
template <int kOpcode>
SsEnding TweenTrack(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int layer = a.Int();
    SsLayerTrack block;
    Fill(a, &block, kTweenWords);
    const bool toTarget = kOpcode == 324 || kOpcode == 327;
    if (toTarget) {
        // Whole pixels become 16.16 fixed point: 100 is stored as 6553600 and -1 as -65536. The
        // shift is made on an unsigned value so that a negative target is well defined.
        block.At(104) = int32_t(uint32_t(a.Int()) << 16);
        block.At(108) = int32_t(uint32_t(a.Int()) << 16);
    } else {
        block.At(48) = a.Int();
    }
    // Opcodes 326 and 327 carry a flags argument at the very end, so it is read after the target
    // or frame count. 323 and 324 have none and start from 0.
    uint32_t flags = (kOpcode == 326 || kOpcode == 327) ? uint32_t(a.Int()) : 0;
    // The flag makes the track end at the target at 104 and 108, as no frame count has been stored
    // for it.
    if (toTarget) flags |= kSsTrackEndAtTarget;
    block.Flags() = int32_t(flags);
    // The same block serves both kinds; the opcode decides whether it moves the layer or resizes
    // it.
    if (kOpcode == 323 || kOpcode == 324)
        Layers()->StartLayerMove(layer, &block, Run(host));
    else
        Layers()->StartLayerResize(layer, &block, Run(host));
    return SsNext(ctx);
}

// 336 for a number of frames, 337 to a target angle (its eighth value).
template <int kOpcode>
SsEnding RotationTrack(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int layer = a.Int();
    SsLayerTrack block;
    // The eighth value goes to 48, the word in which TweenTrack puts its frame count. For 337 the
    // flag set below makes it the target angle instead.
    Fill(a, &block, {60, 68, 72, 40, 44, 52, 56, 48});
    uint32_t flags = uint32_t(a.Int());
    if (kOpcode == 337) flags |= kSsTrackEndAtTarget;
    block.Flags() = int32_t(flags);
    Layers()->StartLayerRotation(layer, &block, Run(host));
    return SsNext(ctx);
}

// 339 starts an action, 691 an animation.
template <bool kAnimation>
SsEnding LayerAction(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int layer = a.Int(), type = a.Int(), flags = a.Int(), relative = a.Int();
    int32_t params[kParamWords];
    // The list has no fixed length in the script, so it has to be read last, after the four
    // leading values.
    a.IntList(params, kParamWords);
    if (kAnimation)
        Layers()->StartLayerAnimation(layer, type, flags, relative, params, Run(host));
    else
        Layers()->StartLayerAction(layer, type, flags, relative, params, Run(host));
    return SsNext(ctx);
}

SsEnding TrackWait(Host* host, Ctx* ctx, Tick* tick) {
    Args a(host, ctx);
    const int layer = a.Int(), track = a.Int();
    return WaitForTrack(ctx, tick, layer, track);
}

SsEnding FinishEffects(Host*, Ctx* ctx, Tick* tick) {
    Layers()->FinishAllEffects();
    tick->confirm = 0;
    return SsNext(ctx);
}

// 543 the rectangle, 544 the source rectangle.
template <bool kSource>
SsEnding TweenRect(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int layer = a.Int();
    RECT start, end;
    ReadRect(a, &start);
    ReadRect(a, &end);
    const int ms = a.Int(), extra = a.Int();
    // The script gives the start rectangle first, while both host calls take the end first.
    if (kSource)
        host->TweenLayerSourceRect(end, start, layer, ms, extra);
    else
        host->TweenLayerRect(end, start, layer, ms, extra);
    return SsNext(ctx);
}

SsEnding ValueAction(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int layer = a.Int();
    int32_t values[6];
    for (int32_t& v : values) v = a.Int();
    const int duration = a.Int();
    // The layer comes first in the script but second in this call, after the six values.
    host->StartLayerValueAction(values, layer, duration);
    return SsNext(ctx);
}

SsEnding HideAllLayers(Host*, Ctx* ctx, Tick*) {
    Layers()->HideAllLayers(1);
    return SsNext(ctx);
}

// --- backgrounds, pictures and surface slots -----------------------------------

SsEnding LayerImage(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int layer = a.Int();
    const std::string picture = a.Text();
    const int anchor = a.Int();
    host->SetLayerImage(picture.c_str(), layer, anchor);
    return SsNext(ctx);
}

SsEnding BackgroundPrepare(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const std::string picture = a.Text();
    host->PrepareBackground(picture.c_str(), 0, 0);
    return SsNext(ctx);
}

SsEnding BackgroundPrepareAt(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const std::string picture = a.Text();
    const int x = a.Int(), y = a.Int();
    host->PrepareBackgroundAt(picture.c_str(), x, y);
    return SsNext(ctx);
}

// The optional position after a background transition's arguments.
void OptionalPosition(Args& a, int* x, int* y) {
    *x = *y = 0;
    // Has to be called after the fixed arguments, since it takes whatever is left as the position.
    // Without one the picture goes to 0, 0; with one, x and y are expected together.
    if (a.More()) {
        *x = a.Int();
        *y = a.Int();
    }
}

// The wait on the new-scene layer's transition.
SsEnding WaitForScene(Ctx* ctx, Tick* tick) { return WaitForTrack(ctx, tick, kNewSceneLayer, kSsTrackTransition); }

SsEnding BackgroundTransition(Host* host, Ctx* ctx, Tick* tick) {
    Args a(host, ctx);
    const std::string picture = a.Text();
    const int capture = a.Int(), type = a.Int(), ms = a.Int(), flags = a.Int();
    int x, y;
    OptionalPosition(a, &x, &y);
    if (!host->PrepareBackground(picture.c_str(), x, y))
        CSsScript::ReportPictureFailure(host, picture);  // the transition runs: the scene goes on
    // The picture has to be prepared before this call, which starts the change to it. The command
    // then holds until the transition's track is done.
    host->SceneTransition(capture, type, ms, flags);
    return WaitForScene(ctx, tick);
}

SsEnding BackgroundRule(Host* host, Ctx* ctx, Tick* tick) {
    Args a(host, ctx);
    const std::string picture = a.Text(), rule = a.Text();
    const int capture = a.Int(), type = a.Int(), ms = a.Int(), vague = a.Int();
    int x, y;
    OptionalPosition(a, &x, &y);
    // A rule picture that fails to load is reported, and the command goes on, so the script still
    // gets its new background and its wait.
    if (!Layers()->LoadSlotSurface(rule.c_str(), kRuleSlot, kRuleLoadFlags))
        CSsScript::ReportError(host, "画像ファイル読み込み失敗 : %s", rule.c_str());
    // One bit of the capture argument picks the layer that receives the vagueness: 0x10000003
    // gives 1455 and 3 gives 1023.
    const int layer = (uint32_t(capture) & kBank1) ? kNewSceneLayerBank1 : kNewSceneLayer;
    Layers()->SetLayerProperty(layer, kSsPropRuleVague, vague, 1);
    if (!host->PrepareBackground(picture.c_str(), x, y)) CSsScript::ReportPictureFailure(host, picture);
    // This command has no flags argument of its own, so 0 is passed where BackgroundTransition
    // hands on the script's value.
    host->SceneTransition(capture, type, ms, 0);
    return WaitForScene(ctx, tick);
}

SsEnding SlotLoad(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int slot = a.Int();
    const std::string picture = a.Text();
    const int flags = a.Int();
    // The load is tried for a slot in range alone. A slot out of range is passed over without a
    // report, and a failed load is reported.
    if (slot >= 0 && slot < CSsLayerManager::kSlots &&
        !Layers()->LoadSlotSurface(picture.c_str(), slot, uint32_t(flags)))
        CSsScript::ReportPictureFailure(host, picture);
    return SsNext(ctx);
}

SsEnding SlotCreate(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int slot = a.Int(), w = a.Int(), h = a.Int();
    if (slot >= 0 && slot < CSsLayerManager::kSlots)
        if (CGsSurface* surface = Layers()->RenewSlotSurface(slot))
            if (surface->Create(w, h, 32)) surface->Buffer()->TakePages();  // made to be drawn into next
    return SsNext(ctx);
}

SsEnding SlotCapture(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int slot = a.Int(), flags = a.Int();
    if (slot >= 0)
        if (CGsSurface* surface = Layers()->GetSlotSurface(slot)) host->CaptureScreenTo(surface, flags);
    return SsNext(ctx);
}

// --- scene transitions and screen effects --------------------------------------

SsEnding PrepareScene(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int flags = a.Int();
    CSsMessage* message = Message(host);
    // Read once, before the window is hidden, because the decision to show it again needs the
    // earlier state. It also implies that the message object exists, so the calls guarded by it
    // need no test of their own.
    const bool visible = message && message->IsVisible();
    // Bit 4 leaves the window on screen while the scene is prepared, and bit 1 keeps it away
    // afterwards. Flags 0 hide it, prepare and show it again; flags 1 leave it hidden; flags 5
    // prepare with it in view and then hide it. Bit 2 clears the text in between.
    if (visible && !(flags & 4)) message->HideWindow(0);
    host->PrepareSceneTransition();
    if (visible && !(flags & 1)) message->ShowWindow(0);
    if (message && (flags & 2)) message->ClearGlyphs();
    if (message && (flags & 1)) message->HideWindow(0);
    return SsNext(ctx);
}

SsEnding EndBank0(Host* host, Ctx* ctx, Tick*) {
    host->EndBank0Transition();
    return SsNext(ctx);
}

// 363: the scene captured with the window out of it, then an action on the
// new-scene layer; 364: the window stays hidden until the wait ends.
template <bool kWindowHidden>
SsEnding SceneAction(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int type = a.Int();
    // Zeroed because 364 fills just the first three words, while the action is handed the whole
    // array.
    int32_t params[kParamWords] = {};
    a.IntList(params, kWindowHidden ? 3 : kParamWords);
    // Skipping ends the command here, after its arguments are read, with no capture, no action and
    // no wait.
    if (host->IsSkipping()) return SsNext(ctx);
    CSsMessage* message = Message(host);
    // 364 prepares the scene while the window is still up, whereas 363 hides the window first and
    // shows it again afterwards.
    if (kWindowHidden) host->PrepareSceneTransition();
    const int visible = message && message->IsVisible() ? 1 : 0;
    // Stored before the window is hidden, since IsVisible could no longer tell afterwards. It is
    // kept in the script level, where the code that ends the wait can look it up.
    ctx->CurrentLevel().waitParam1 = visible;
    if (visible) message->HideWindow(0);
    if (!kWindowHidden) {
        host->PrepareSceneTransition();
        if (visible) message->ShowWindow(0);
    }
    Layers()->StartLayerAction(kNewSceneLayer, type, 0, 0, params, 0);
    return SsWaitOn(ctx);
}

SsEnding ColourLayer(Host* host, Ctx* ctx, Tick* tick) {
    Args a(host, ctx);
    const int layer = a.Int(), colour = a.Int(), priority = a.Int(), type = a.Int(), ms = a.Int();
    int flags = a.Int();
    // The delay may be missing at the end of the arguments, and then counts as 0.
    const int delay = a.More() ? a.Int() : 0;
    if (flags & 2) {
        // Bit 2 is meant for this command and is taken out before the flags reach the transition:
        // 6 clears the text and passes on 4.
        flags &= ~2;
        if (CSsMessage* message = Message(host)) message->ClearGlyphs();
    }
    Layers()->SetLayerSize(layer, 1280, 720);
    Layers()->SetLayerProperty(layer, kSsPropPriority, priority, 1);
    Layers()->SetLayerProperty(layer, kSsPropFillColor, colour, 1);
    Layers()->StartLayerTransition(layer, type, ms, uint32_t(flags), Run(host), nullptr);
    // A skipped transition gets no delay, which would hold it back. Otherwise the delay is turned
    // from milliseconds into frames, and a negative result becomes 0.
    if (!host->IsSkipping()) {
        const int frames = SsMsToFrames(delay);
        Layers()->SetLayerProperty(layer, kSsPropTransitionDelay, frames < 0 ? 0 : frames, 1);
    }
    return WaitForTrack(ctx, tick, layer, kSsTrackTransition);
}

SsEnding FrozenLayer(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int layer = a.Int(), priority = a.Int(), type = a.Int();
    int32_t params[kParamWords] = {};
    for (int i = 0; i < 3; ++i) params[i] = a.Int();
    // The screen is frozen before the layer is touched, so the changes below cannot show up in the
    // frozen picture.
    host->FreezeScreen(0x0C000000);
    CSsLayerManager* layers = Layers();
    layers->SetLayerProperty(layer, kSsPropStopTrack, -1, 1);
    layers->SetLayerProperty(layer, kSsPropDrawFlags, 0, 1);
    layers->SetLayerProperty(layer, kSsPropSurface, 49, 1);
    layers->SetLayerProperty(layer, kSsPropBlitFlags, 0, 1);
    layers->SetLayerProperty(layer, kSsPropPriority, priority, 1);
    layers->SetLayerProperty(layer, kSsPropRefit, 0, 1);
    layers->SetLayerProperty(layer, kSsPropStateFlags, int(kSsLayerShownAtEveryEnd), 1);
    layers->SetLayerPosition(layer, 0, 0);
    // Made visible once its surface, priority and position are set, and before the action starts
    // on it.
    layers->SetLayerProperty(layer, kSsPropVisible, 1, 1);
    layers->StartLayerAction(layer, type, 0, 0, params, Run(host));
    return SsNext(ctx);
}

SsEnding Weather(Host* host, Ctx* ctx, Tick*) {
    Args a(host, ctx);
    const int type = a.Int(), count = a.Int(), low = a.Int(), high = a.Int(), flags = a.Int(), variants = a.Int();
    RECT area;
    ReadRect(a, &area);
    // The script gives the type before the count, and StartWeather takes them the other way round.
    Layers()->StartWeather(count, type, low, high, flags, variants, &area);
    return SsNext(ctx);
}

}  // namespace

// Opcodes not listed here are passed on to SsCharacterCommand, so its answer is also the answer
// for an unknown one. A case added here hides the same opcode there.
SsCommand SsLayerCommand(int opcode) {
    switch (opcode) {
        case 304:
            return SsInts<[](int layer, int x, int y) { Layers()->SetLayerPosition(layer, x, y); }>;
        case 307:
            return SsInts<[](int layer, int w, int h) { Layers()->SetLayerSize(layer, w, h); }>;
        case 308:
            return SsInts<[](int layer, int w, int h, int flags) {
                Layers()->ResizeLayerAnchored(layer, w, h, flags);
            }>;
        case 314:
            return LayerRect<false>;
        case 315:
            return LayerRect<true>;
        case 319:
            return LayerProperty;
        case 323:
            return TweenTrack<323>;
        case 324:
            return TweenTrack<324>;
        case 326:
            return TweenTrack<326>;
        case 327:
            return TweenTrack<327>;
        case 336:
            return RotationTrack<336>;
        case 337:
            return RotationTrack<337>;
        case 325:
            // Unlike the track commands above, this one and its neighbours give a target and a
            // time in milliseconds and leave the building of the track to the host.
            return SsInts<[](Host* host, int layer, int x, int y, int ms) { host->MoveLayer(layer, x, y, ms); }>;
        case 328:
            return SsInts<[](Host* host, int layer, int w, int h, int ms, int extra) {
                host->ResizeLayer(layer, w, h, ms, extra);
            }>;
        case 335:
            return SsInts<[](Host* host, int layer, int w, int h, int ms, int extra) {
                host->CropLayer(layer, w, h, ms, extra);
            }>;
        case 332:
            return SsInts<[](Host* host, int layer, int x, int y, int ms) { host->ScrollLayer(layer, x, y, ms); }>;
        case 329:
            return SsInts<[](Host* host, int layer, int w, int h, int period, int flags) {
                // The flags come last in the script and first in the call.
                host->PulseLayerSize(flags, layer, w, h, period);
            }>;
        case 339:
            return LayerAction<false>;
        case 691:
            return LayerAction<true>;
        case 340:
        case 380:
            return SsInts<[](Host* host, int layer, int type, int ms, int flags) {
                Layers()->StartLayerTransition(layer, type, ms, uint32_t(flags), Run(host), nullptr);
            }>;
        case 341:
            return SsInts<[](int, int, int, int) {}>;  // decoded and not used
        case 342:
            return TrackWait;
        case 344:
            return FinishEffects;
        case 376:
            return SsInts<[](int layer, int colour) {
                Layers()->SetLayerProperty(layer, kSsPropFillColor, colour, 1);
            }>;
        case 378:
            return SsInts<[](int layer, int priority) {
                Layers()->SetLayerProperty(layer, kSsPropPriority, priority, 1);
            }>;
        case 377:
            return GetLayerColour;
        case 543:
            return TweenRect<false>;
        case 544:
            return TweenRect<true>;
        case 545:
            return ValueAction;
        case 546:
            return SsInts<[](int layer, int w, int h, int flags) {
                Layers()->ResizeLayerSourceAnchored(layer, w, h, flags);
            }>;
        case 387:
            // The script names the destination first, while CopyLayer wants the source first.
            return SsInts<[](int destination, int source) { Layers()->CopyLayer(source, destination); }>;
        case 386:
            return HideAllLayers;
        case 369:
            return SsInts<[](int suspend) { Layers()->SuspendBackgroundClear(suspend); }>;
        case 345:
            return SsInts<[](Host* host, int layer, int flags, int fixed, int vx, int vy) {
                host->GetAnchorPosition(flags, layer, fixed, vx, vy);
            }>;
        case 350:
            // The variable numbers stand for x, y and priority in that order, and -1 marks a value
            // that is not asked for. 350, 351 and 349 each ask for one of them, and 688 asks for
            // all three.
            return SsInts<[](Host* host, int layer, int vx) { host->GetLayerPosition(layer, vx, -1, -1); }>;
        case 351:
            return SsInts<[](Host* host, int layer, int vy) { host->GetLayerPosition(layer, -1, vy, -1); }>;
        case 349:
            return SsInts<[](Host* host, int layer, int vp) { host->GetLayerPosition(layer, -1, -1, vp); }>;
        case 688:
            return SsInts<[](Host* host, int layer, int vx, int vy, int vp) {
                host->GetLayerPosition(layer, vx, vy, vp);
            }>;
        case 352:
            // 352 and 353 differ just in the middle argument, which picks the dimension to be
            // stored.
            return SsInts<[](Host* host, int layer, int variable) { host->GetLayerSize(layer, 0, variable); }>;
        case 353:
            return SsInts<[](Host* host, int layer, int variable) { host->GetLayerSize(layer, 1, variable); }>;
        case 359:
            return SsInts<[](Host* host, int layer, int code, int variable) {
                host->GetLayerValue(layer, code, variable);
            }>;
        case 392:
            return LayerImage;
        case 388:
            return BackgroundPrepare;
        case 389:
            return BackgroundPrepareAt;
        case 390:
            return BackgroundTransition;
        case 391:
            return BackgroundRule;
        case 383:
            return SlotLoad;
        case 676:
            return SlotCreate;
        case 677:
            return SlotCapture;
        case 360:
            return SsInts<[](Host* host, int capture, int type, int ms, int flags) {
                host->SceneTransition(capture, type, ms, flags);
            }>;
        case 361:
            return SsInts<[](Host* host, int flags) { host->FreezeScreen(flags); }>;
        case 362:
            return SsInts<[](Host* host, int flags) { host->CaptureNewScene(flags); }>;
        case 366:
            return SsInts<[](Host* host, int flags) { host->CaptureMarkedOverlay(flags); }>;
        case 367:
            return SsInts<[](Host* host, int flags) { host->EndBankTransition(flags); }>;
        case 368:
            return SsInts<[](Host* host, int flags) { host->CaptureOverlay(flags); }>;
        case 385:
            return SsInts<[](Host* host, int flags) { host->HideForTransition(flags); }>;
        case 668:
            return PrepareScene;
        case 669:
            return EndBank0;
        case 363:
            return SceneAction<false>;
        case 364:
            return SceneAction<true>;
        case 365:
            // Stores the script's value as the wait parameter and then holds on this instruction,
            // so the poll finds it in the current level.
            return SsInts<[](Ctx* ctx, int wait) { ctx->CurrentLevel().waitParam1 = wait; }, SsHoldHere>;
        case 381:
            return ColourLayer;
        case 687:
            return FrozenLayer;
        case 373:
            return Weather;
        case 375:
            return SsInts<[](Host* host, int mode, int ms) { Layers()->UpdateWeather(Run(host), mode, ms); }>;
        case 609:
            // The edges come in the order right, bottom, left, top, unlike the rectangles read by
            // ReadRect. The command then ends in a wait.
            return SsInts<[](Host* host, int right, int bottom, int left, int top) {
                host->SetEdgeScroll(right, bottom, left, top);
            },
                          SsWaitOn>;
        default:
            return SsCharacterCommand(opcode);
    }
}

// Chips: one chip's layers, looks, effects and hover (CSsChipData), and the
// manager of a context's chips (CSsChipManager): creation, the setters, the
// priority order, the hover pass, keyboard steps, picking and cancelling,
// and the chip command table.
#include "message/chips.h"

#include <algorithm>
#include <cstdlib>

#include "app/app_frame.h"
#include "app/main_window.h"
#include "data/config_manager.h"
#include "graphics/blit_param.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "layers/layer_track.h"
#include "script/host.h"
#include "win32/crt.h"

namespace {

// Start flags of the fades: from the layer's level A, unscaled.
constexpr uint32_t kFadeFromLevel = 0x1000100;
// Back and forth between the two levels, repeating.
constexpr uint32_t kFadeBetweenLevels = 0x3000110;
// Passed to At() on the transition track. FadeOut writes the level a fade-out starts from here,
// and the repeating fades put their end level here.
constexpr int kLevelA = 52;
constexpr int kLevelB = 56;
constexpr int kCaptionFadeMs = 500;
constexpr int kDefaultLinkMs = 500;
constexpr int kGlideSpeed = 4000;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;
// Ored into idleFlags by SetChipIdleAction, so the field is nonzero even when the script passes
// flags of 0. StartIdleEffects and StopIdleEffects test just for nonzero.
constexpr int32_t kIdleActionSet = 0x10000000;

CSsLayerManager* Layers()
{
    return CSsLayerManager::GetInstance();
}

SsSettings& Settings()
{
    return CSsConfigManager::GetInstance()->GetSettings();
}

CMainWindow* MainWindow()
{
    CGsAppFrame* frame = CGsAppFrame::GetFrame();
    return frame ? frame->GetMainWindow() : nullptr;
}

// Turns position and size into edges: (10, 20, 30, 40) gives {10, 20, 40, 60}. The sums are made
// in 64 bits because large script values could overflow an int addition.
RECT Rect(int x, int y, int w, int h)
{
    return RECT{x, y, int(int64_t(x) + w), int(int64_t(y) + h)};
}

int Width(const RECT& r)
{
    return r.right - r.left;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

// The opacity a layer shows now: its blit opacity when that is in force.
int PresentOpacity(const CSsBaseLayer* layer)
{
    // Without the valid flag the stored opacity is not in use, so the layer counts as level 256.
    return (layer->GetBlitParam().flags & kGsBlitOpacityValid) ? layer->GetOpacity() : 256;
}

// Accepts a null layer, so callers may pass the result of Layer() unchecked. Null params become a
// static block of zeros, which stays readable after this call returns.
void StartAction(CSsBaseLayer* layer, int type, const int32_t* params)
{
    static const int32_t kNone[8] = {};
    if (layer)
        layer->StartAction(type, 0, 0, params ? params : kNone, 0);
}

// The negation runs in 64 bits because -INT32_MIN does not fit an int; that input gives INT32_MAX.
// Other values behave as usual: -64 gives 64.
int Magnitude(int v)
{
    return v < 0 ? int(std::min<int64_t>(-int64_t(v), INT32_MAX)) : v;
}

} // namespace

// --- one chip ------------------------------------------------------------------------

CSsChipData::CSsChipData(CSsChipManager* owner) : manager(owner) {}

// Frees layers by number and not through the cached pointer, which may be stale if the layer
// manager dropped the layer in the meantime.
CSsChipData::~CSsChipData()
{
    for (SsChipLayerSlot& slot : slots) {
        if (slot.number >= 0)
            Layers()->DeleteLayer(slot.number);
        slot.layer = nullptr;
        slot.number = -1;
    }
}

// Does not create anything, unlike NeedLayer: a bad slot or one that has no layer number yet gives
// null. Call it again instead of keeping the pointer across calls that may delete layers.
CSsBaseLayer* CSsChipData::Layer(int slot)
{
    if (slot < 0 || slot >= kSlots || slots[slot].number < 0)
        return nullptr;
    // The layer manager may have deleted it since: look it up by number.
    slots[slot].layer = Layers()->FindLayer(slots[slot].number);
    return slots[slot].layer;
}

CSsBaseLayer* CSsChipData::NeedLayer(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return nullptr;
    if (CSsBaseLayer* layer = Layer(slot))
        return layer;
    // The slot owns a number but its layer is gone. The same number is used again, so layersUsed
    // does not grow, and the surface has to be bound anew. A surface slot of -1 means the
    // manager's default.
    if (slots[slot].number >= 0) {
        CSsBaseLayer* layer = Layers()->GetLayer(slots[slot].number);
        Layers()->BindLayerSurface(slots[slot].number, surfaceSlot == -1 ? manager->defaultSlot : surfaceSlot, 0);
        return slots[slot].layer = layer;
    }
    return manager->CreateChipLayer(&slots[slot], surfaceSlot);
}

// Resolved through the manager on each call, so a link to a chip that was deleted or not yet
// created gives null and not a dangling pointer.
CSsChipData* CSsChipData::Linked()
{
    return manager->Chip(linkedChip);
}

// Maps the two overlay fades to their alternates, 8 to 52 and 9 to 53, when SetExtraFade was given
// a negative level. Other types pass through unchanged.
int CSsChipData::FadeType(int slot, int type) const
{
    if (!slots[slot].altFade)
        return type;
    return type == 8 ? 52 : type == 9 ? 53 : type;
}

void CSsChipData::FadeOut(int slot, int type, int ms)
{
    CSsBaseLayer* layer = Layer(slot);
    if (!layer)
        return;
    // The start flag makes the fade begin at level A, so the opacity shown now is stored there
    // first. Without this a layer caught halfway through another fade would jump before fading.
    layer->Track(kSsTrackTransition).At(kLevelA) = PresentOpacity(layer);
    Layers()->StartLayerTransition(slots[slot].number, type, ms, kFadeFromLevel, 0, nullptr);
}

void CSsChipData::HideSlot(int slot)
{
    if (CSsBaseLayer* layer = Layer(slot))
        layer->SetVisible(0);
}

// Captions live in slots 4 and 5. Hidden ones are skipped, so no fade starts on a caption that is
// not on screen.
void CSsChipData::FadeOutCaptions()
{
    for (int slot = 4; slot <= 5; ++slot) {
        CSsBaseLayer* layer = Layer(slot);
        if (layer && layer->IsVisible())
            FadeOut(slot, 7, kCaptionFadeMs);
    }
}

void CSsChipData::HideHoverOverlay()
{
    CSsBaseLayer* layer = Layer(2);
    if (!slots[2].active || !layer)
        return;
    // Equal levels mean the overlay was shown at a fixed opacity by Enter, so it goes at once.
    // Different levels mean it was pulsing, and it fades out from wherever the pulse stands.
    if (slots[2].startLevel == slots[2].endLevel)
        layer->SetVisible(0);
    else if (layer->IsVisible())
        FadeOut(2, FadeType(2, 9), slots[2].duration);
}

// A null source leaves the layer's current source rectangle alone. Enter and Leave rely on this to
// avoid resetting a picture that StepSourceAnimation is driving.
void CSsChipData::ApplyGeometry(CSsBaseLayer* layer, const SsChipState& at, const RECT* source)
{
    layer->SetPosition(at.x, at.y);
    layer->SetRect(&at.dest);
    if (source)
        layer->SetSourceRect(source, 1);
    layer->Invalidate(nullptr);
}

int CSsChipData::HitTest(int x, int y)
{
    CSsBaseLayer* main = Layer(0);
    if (!main || !main->IsVisible())
        return 0;
    // The normal state's rectangle is used even while the chip is hovered. A hover look that moves
    // or resizes the chip therefore does not change where it reacts, and cannot make it flip
    // between the two states.
    const RECT& r = states[0].dest;
    const int w = Width(r), h = Height(r);
    // Shape 0 is the whole rectangle with both edges included. The negative shapes cut a quarter
    // off two or four sides: with shape -1, top 0 and height 100, y must lie in 25 to 75. Other
    // values test the picture's alpha.
    switch (hitShape) {
    case 0:
        return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
    case -1:
        return x >= r.left && x <= r.right && y >= r.top + h / 4 && y <= r.bottom - h / 4;
    case -2:
        return x >= r.left + w / 4 && x <= r.right - w / 4 && y >= r.top && y <= r.bottom;
    case -3:
        return x >= r.left + w / 4 && x <= r.right - w / 4 && y >= r.top + h / 4 && y <= r.bottom - h / 4;
    default:
        return CSsBaseLayer::HitTestAlphaInRect(r, POINT{states[0].source.left, states[0].source.top}, x, y, main);
    }
}

void CSsChipData::StepSourceAnimation()
{
    // State 0's flags decide whether the animation runs at all, even when the hovered animation
    // takes its cells from state 2.
    const uint32_t flags0 = uint32_t(states[0].animFlags);
    const bool runs = (flags0 & kSsChipAnimAlways) || ((flags0 & kSsChipAnimIdle) && !hovered) ||
                      ((flags0 & kSsChipAnimHovered) && hovered);
    if (!runs)
        return;
    // Each state keeps its own frame and countdown, so switching to state 2 and back resumes state
    // 0 where it stopped.
    SsChipState& a = ((flags0 & kSsChipAnimState2) && hovered) ? states[2] : states[0];
    // A countdown already below 0 (a period under one frame) never steps.
    if (a.countdown < 0)
        return;
    if (--a.countdown != 0)
        return;
    const uint32_t flags = uint32_t(a.animFlags);
    a.countdown = a.period;
    a.frame += a.backwards ? -1 : 1;
    if (a.frame > a.frameCount - 1) {
        // Replaces the normal wait at the end of a run by a random one of 1 to twice the period: a
        // period of 10 gives 1 to 20 updates. The period test also keeps the modulo from dividing
        // by zero.
        if ((flags & kSsChipAnimRandomPause) && a.period > 0)
            a.countdown = int(GsRand() % (2 * int64_t(a.period))) + 1;
        // Steps back by two because the frame has already gone one past the end. With 4 frames the
        // order is 0 1 2 3 2 1 0 1: 3 becomes 4, is pulled back to 2, and runs backwards until -1
        // is turned into 1.
        if (flags & kSsChipAnimPingPong) {
            a.frame -= 2;
            a.backwards = 1;
        } else {
            a.frame = 0;
        }
    }
    if (a.frame < 0) {
        a.frame += 2;
        a.backwards = 0;
    }
    RECT r = a.animBase;
    const int w = Width(r), h = Height(r);
    // The cell is always offset from animBase, not from the last cell, so errors cannot add up.
    // Direction 1 goes down, 4 up, 2 left, anything else right. Base {0, 0, 100, 50}, direction 1
    // and frame 2 give {0, 100, 100, 150}.
    int dx = 0, dy = 0;
    if (a.direction == 1)
        dy = a.frame * h;
    else if (a.direction == 4)
        dy = -a.frame * h;
    else if (a.direction == 2)
        dx = -a.frame * w;
    else
        dx = a.frame * w;
    r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    // With the motion effect setting off, frame and countdown still advance and just the picture
    // stays put, so turning it on again continues from the current frame.
    if (Settings().MotionEffect)
        if (CSsBaseLayer* main = Layer(0))
            main->SetSourceRect(&r, 1);
}

void CSsChipData::StepFlicker()
{
    // The flicker borrows state 1's animation fields: frameCount is the width of the opacity range
    // and direction is its lowest value.
    SsChipState& s = states[1];
    if (!(uint32_t(s.animFlags) & kSsChipAnimFlicker) || s.countdown < 0)
        return;
    if (--s.countdown != 0)
        return;
    s.countdown = s.period;
    CSsBaseLayer* main = Layer(0);
    if (!main)
        return;
    // Works on a copy of the layer's parameters so that its other blit settings survive. The valid
    // flag has to be set or the new opacity would not be in force.
    GsBlitParam p = main->GetBlitParam();
    p.flags |= kGsBlitOpacityValid;
    const int range = s.frameCount;
    // A range of 64 with a base of 192 gives 192 to 255. A range of 0 or less skips the modulo and
    // uses the base alone.
    p.opacity = (range > 0 ? GsRand() % range : 0) + s.direction;
    main->SetBlitParam(&p, 1);
}

// For slot 3 the fade fields have another meaning, set by SetExtraFade: endLevel is the last
// cell's index, duration the updates per cell, work[0] the current cell and work[1] the countdown.
void CSsChipData::StepAnimatedOverlay()
{
    SsChipLayerSlot& slot = slots[3];
    CSsBaseLayer* layer = Layer(3);
    if (!layer || slot.endLevel <= 0)
        return;
    // A countdown below 0 (a period of 0 or less) never steps.
    if (slot.work[1] < 0)
        return;
    if (--slot.work[1] != 0)
        return;
    // The last index is included, so an endLevel of 3 cycles through four cells, 0 to 3.
    if (++slot.work[0] > slot.endLevel)
        slot.work[0] = 0;
    slot.work[1] = slot.duration;
    // states[3].y holds the cell height here, not a position. With a height of 80, cell 2 lies 160
    // below the first.
    const int dy = slot.work[0] * states[3].y;
    const RECT& s = states[3].source;
    const RECT r{s.left, s.top + dy, s.right, s.bottom + dy};
    layer->SetSourceRect(&r, 1);
}

// Within one hover pass a show request beats a hide request, whatever order the chips are stepped
// in. When the pointer goes from one chip to another and both show the same linked chip, the first
// posts -1, the second 1, and the linked chip stays shown.
void CSsChipData::PostLinkRequest(int request, int flags, int ms)
{
    if (request > 0 || linkRequest == 0) {
        linkRequest = request;
        linkRequestFlags = flags;
        linkRequestTime = ms;
    }
}

// Undoes what Enter set up. It uses the main layer unchecked, so it may be called just after
// Layer(0) was found to exist, as UpdateHover does.
void CSsChipData::Leave()
{
    CSsBaseLayer* main = Layer(0);
    const uint32_t flags0 = uint32_t(states[0].animFlags);
    const bool animates = flags0 & (kSsChipAnimIdle | kSsChipAnimAlways);
    // A chip that animates while idle keeps its current source, since the animation sets it.
    // Otherwise the normal picture must be put back over the hover one.
    ApplyGeometry(main, states[0], animates ? nullptr : &states[0].source);
    hovered = 0;
    const uint32_t effect = uint32_t(states[0].extra[0]);
    if (effect & kSsChipHoverActionMain)
        StartAction(main, 15, nullptr);
    // The mirror of Enter: link flags 1 and 4 bring the linked chip back, 2 and 8 hide it. The
    // requests are merely posted and take effect at the end of the manager's pass.
    if (CSsChipData* linked = Linked()) {
        if (linkFlags & (1 | 4))
            linked->PostLinkRequest(1, linkFlags, linkTime);
        if (linkFlags & (2 | 8))
            linked->PostLinkRequest(-1, linkFlags, linkTime);
    }
    if (slots[2].active && Layer(2)) {
        HideHoverOverlay();
        if (effect & kSsChipHoverActionOverlay)
            StartAction(Layer(2), 15, nullptr);
    }
    HideSlot(3);
    FadeOutCaptions();
}

// Switches the chip to its hover look and starts the effects that go with it. Like Leave, it needs
// the main layer to exist.
void CSsChipData::Enter()
{
    CSsBaseLayer* main = Layer(0);
    const uint32_t flags0 = uint32_t(states[0].animFlags);
    const RECT* source = &states[1].source;
    // While the hovered animation runs, the source is left to it. If the motion effect is off the
    // animation does not touch the layer, so the first cell, animBase, is set here instead.
    if (flags0 & (kSsChipAnimHovered | kSsChipAnimAlways))
        source = ((flags0 & kSsChipAnimHovered) && !Settings().MotionEffect) ? &states[0].animBase : nullptr;
    ApplyGeometry(main, states[1], source);
    const uint32_t effect = uint32_t(states[0].extra[0]);
    // Puts the three values from SetChipAnimFlags where the hover action takes them: the first two
    // in positions 0 and 1, the third in position 4.
    const int32_t record[5] = {states[0].extra[2], states[0].extra[3], 0, 0, states[0].extra[4]};
    if (effect & kSsChipHoverActionMain)
        StartAction(main, 14, record);
    if (CSsChipData* linked = Linked()) {
        if (linkFlags & (1 | 4))
            linked->PostLinkRequest(-1, linkFlags, linkTime);
        if (linkFlags & (2 | 8))
            linked->PostLinkRequest(1, linkFlags, linkTime);
    }
    hovered = 1;
    if (CSsBaseLayer* overlay = Layer(2); overlay && slots[2].active) {
        overlay->SetVisible(1);
        // Equal levels mean a steady overlay at that opacity. Different levels start a repeating
        // fade, which runs until HideHoverOverlay replaces it.
        if (slots[2].startLevel == slots[2].endLevel) {
            Layers()->SetLayerProperty(slots[2].number, kSsPropOpacity, slots[2].startLevel, 1);
        } else {
            overlay->Track(kSsTrackTransition).At(kLevelA) = slots[2].endLevel;
            Layers()->StartLayerTransition(slots[2].number, FadeType(2, 8), slots[2].duration, kFadeBetweenLevels, 0,
                                           nullptr);
        }
        if (effect & kSsChipHoverActionOverlay) {
            ApplyGeometry(overlay, states[3], &states[3].source);
            StartAction(overlay, 14, record);
        }
    }
    if (CSsBaseLayer* animated = Layer(3); animated && slots[3].active) {
        animated->SetVisible(1);
        // Restarts the overlay at its first cell with a full wait, so each hover plays it from the
        // beginning.
        slots[3].work[0] = 0;
        slots[3].work[1] = slots[3].duration;
        animated->SetSourceRect(&states[3].source, 1);
    }
    // Each caption has two states: the even one gives the place, the odd one the hover picture.
    // Caption 0 is slot 4 with states 4 and 5, caption 1 is slot 5 with states 6 and 7.
    for (int caption = 0; caption < 2; ++caption) {
        const int slot = 4 + caption;
        CSsBaseLayer* layer = Layer(slot);
        if (!layer)
            continue;
        ApplyGeometry(layer, states[4 + 2 * caption], &states[5 + 2 * caption].source);
        layer->SetVisible(1);
        Layers()->StartLayerTransition(slots[slot].number, 6, kCaptionFadeMs, 0, 0, nullptr);
    }
}

// Runs one update of the chip and returns 1 while it holds the pointer. A nonzero above means a
// chip earlier in the order has already taken the pointer, so this one must leave or stay idle
// even if the point is inside it.
int CSsChipData::UpdateHover(int x, int y, int above)
{
    if (!Layer(0))
        return 0;
    // The picture animations also run for disabled chips, because the enabled test comes after
    // them. A hover lock freezes them.
    if (hoverLock == -1) {
        StepSourceAnimation();
        StepFlicker();
    }
    if (!enabled)
        return 0;
    int result = 0;
    if (hovered) {
        if (above || !HitTest(x, y)) {
            Leave();
        } else {
            StepAnimatedOverlay();
            result = 1;
        }
    } else if (!above && HitTest(x, y)) {
        Enter();
        result = 1;
    }
    // The lock holds the hover state stored by command 12 and is released as soon as the real
    // state differs from it. Disabled chips return earlier, so their lock stays.
    if (hoverLock != -1 && hoverLock != hovered)
        hoverLock = -1;
    return result;
}

void CSsChipData::SetEnabled(int e)
{
    // UpdateHover returns early for a disabled chip, so Leave would not run for it any more. The
    // overlays, captions and a linked chip shown through flag 2 are therefore taken down here.
    // Disabling a chip twice does nothing more.
    if (enabled && !e) {
        hovered = 0;
        HideHoverOverlay();
        HideSlot(3);
        FadeOutCaptions();
        CSsChipData* linked = Linked();
        if (linked && (linkFlags & 2))
            linked->SetVisibleFade(0, linkTime ? linkTime : kDefaultLinkMs);
    }
    enabled = e ? 1 : 0;
}

// Does nothing if the chip already has the wanted state. The idle overlay follows the main layer
// while its slot is active; hiding also drops the captions at once.
void CSsChipData::SetVisible(int v)
{
    v = v ? 1 : 0;
    if (v == visible)
        return;
    visible = v;
    if (CSsBaseLayer* main = Layer(0))
        main->SetVisible(v);
    if (slots[1].active)
        if (CSsBaseLayer* idle = Layer(1))
            idle->SetVisible(v);
    if (!v)
        HideCaptions();
}

// Times below 1 switch at once through SetVisible. Unlike that method, this one does not stop when
// the state is unchanged, so repeating a show call starts the fade-in again.
void CSsChipData::SetVisibleFade(int v, int ms)
{
    if (ms < 1) {
        SetVisible(v);
        return;
    }
    v = v ? 1 : 0;
    visible = v;
    if (CSsBaseLayer* main = Layer(0)) {
        if (v) {
            main->SetVisible(1);
            Layers()->StartLayerTransition(slots[0].number, 6, ms, 0, 0, nullptr);
        } else if (main->IsVisible()) {
            FadeOut(0, 7, ms);
        }
    }
    // The idle overlay switches at once even when the main layer fades.
    if (slots[1].active)
        if (CSsBaseLayer* idle = Layer(1))
            idle->SetVisible(v);
}

// Puts the chip on screen in its normal look, creating the main layer if needed. A hidden chip
// still gets its geometry and returns 1, so it keeps its place in the hover order; 0 means no
// layer could be had.
int CSsChipData::Place(uint32_t stateFlags, int show, int fadeMs)
{
    CSsBaseLayer* main = NeedLayer(0);
    if (!main)
        return 0;
    ApplyGeometry(main, states[0], &states[0].source);
    if (stateFlags && visible)
        Layers()->SetLayerStateFlags(slots[0].number, stateFlags);
    if (visible) {
        main->SetVisible(show ? 1 : 0);
        if (show) {
            if (fadeMs < 1)
                Layers()->StartLayerTransition(slots[0].number, 1, 0, 0, 1, nullptr);
            else
                Layers()->StartLayerTransition(slots[0].number, 6, fadeMs, 0, 0, nullptr);
        }
    }
    if (CSsBaseLayer* caption = Layer(4))
        ApplyGeometry(caption, states[4], &states[4].source);
    if (CSsBaseLayer* caption = Layer(5))
        ApplyGeometry(caption, states[6], &states[6].source);
    return 1;
}

void CSsChipData::StartIdleEffects()
{
    CSsBaseLayer* idle = Layer(1);
    if (slots[1].active && idle) {
        idle->SetVisible(1);
        // Level B gets the start and level A the end of the pulse. With equal levels the overlay
        // is simply shown and no fade starts.
        if (slots[1].startLevel != slots[1].endLevel) {
            idle->Track(kSsTrackTransition).At(kLevelB) = slots[1].startLevel;
            idle->Track(kSsTrackTransition).At(kLevelA) = slots[1].endLevel;
            Layers()->StartLayerTransition(slots[1].number, FadeType(1, 8), slots[1].duration, kFadeBetweenLevels, 0,
                                           nullptr);
        }
    }
    // Bit 0 of the idle flags gives the idle overlay the same action as the main layer. The
    // overlay may be missing here; StartAction ignores a null layer.
    if (idleFlags) {
        StartAction(Layer(0), 16, idleParams);
        if (idleFlags & 1)
            StartAction(idle, 16, idleParams);
    }
}

// Hover actions are ended with the closing action 15, but just on visible layers whose action
// track is running. Idle actions are cut off by stopping the track.
void CSsChipData::StopIdleEffects()
{
    const uint32_t effect = uint32_t(states[0].extra[0]);
    CSsBaseLayer* main = Layer(0);
    if ((effect & kSsChipHoverActionMain) && main && main->IsVisible() && main->IsTrackActive(kSsTrackAction))
        StartAction(main, 15, nullptr);
    CSsBaseLayer* hover = Layer(2);
    if ((effect & kSsChipHoverActionOverlay) && hover && hover->IsVisible() && hover->IsTrackActive(kSsTrackAction))
        StartAction(hover, 15, nullptr);
    if (idleFlags) {
        if (main)
            main->StopTrack(kSsTrackAction);
        if (CSsBaseLayer* idle = Layer(1); idle && (idleFlags & 1))
            idle->StopTrack(kSsTrackAction);
    }
}

int CSsChipData::HideExtraSlotFade(int slot)
{
    if (slot < 1 || slot > 3)
        return 0;
    CSsBaseLayer* layer = Layer(slot);
    if (layer && layer->IsVisible()) {
        if (slots[slot].startLevel != slots[slot].endLevel)
            FadeOut(slot, FadeType(slot, 9), slots[slot].duration);
        else
            layer->SetVisible(0);
    }
    // Cleared even when there was no layer to hide, so Enter and StartIdleEffects leave the slot
    // alone until it is set up again or switched on by command 6.
    slots[slot].active = 0;
    return 1;
}

// Takes down the idle overlay (slot 1) and the hover overlay (slot 2) and marks both inactive.
// Fading also needs different levels; otherwise the layer is hidden at once.
void CSsChipData::HideOverlays(int fade)
{
    for (int slot = 1; slot <= 2; ++slot) {
        CSsBaseLayer* layer = Layer(slot);
        if (layer && layer->IsVisible()) {
            if (fade && slots[slot].startLevel != slots[slot].endLevel)
                FadeOut(slot, FadeType(slot, 9), slots[slot].duration);
            else
                layer->SetVisible(0);
        }
        slots[slot].active = 0;
    }
}

// Slot 0 goes back to its normal place and picture; other slots are merely redrawn. Clearing
// hovered makes the next hover pass treat a pointer still on the chip as a fresh entry.
int CSsChipData::ResetGeometry(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return 0;
    CSsBaseLayer* layer = Layer(slot);
    if (slot == 0) {
        if (layer)
            ApplyGeometry(layer, states[0], &states[0].source);
        hovered = 0;
    }
    if (layer)
        layer->Invalidate(nullptr);
    return 1;
}

// Exchanges the normal and hover pictures in the stored states but leaves the layer as it is, so
// ReapplySource must follow for the change to show. A second swap restores the old look.
void CSsChipData::SwapSourceRects()
{
    std::swap(states[0].source, states[1].source);
}

int CSsChipData::ReapplySource(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return 0;
    CSsBaseLayer* layer = Layer(slot);
    if (slot == 0 && layer)
        layer->SetSourceRect(&states[0].source, 1);
    if (layer)
        layer->Invalidate(nullptr);
    return 1;
}

void CSsChipData::HideCaptions()
{
    HideSlot(4);
    HideSlot(5);
}

void CSsChipData::ShowLinkedChip(int v)
{
    if (CSsChipData* linked = Linked())
        linked->SetVisible(v);
}

int CSsChipData::SetupExtraLayer(int slot, int x, int y, int w, int h, int sx, int sy, int priority, int drawFlags)
{
    if (slot < 1 || slot > 5)
        return 0;
    CSsBaseLayer* layer = NeedLayer(slot);
    if (!layer)
        return 0;
    SsChipState& s = states[3];
    s.x = x;
    s.y = y;
    s.dest = Rect(x, y, w, h);
    s.source = Rect(sx, sy, w, h);
    layer->SetPosition(x, y);
    layer->SetRect(&s.dest);
    layer->SetSourceRect(&s.source, 1);
    layer->SetPriority(priority);
    layer->SetDrawFlags(drawFlags);
    // The layer is not made visible here. The active mark is what lets StartIdleEffects show slot
    // 1 and Enter show slots 2 and 3 later.
    slots[slot].active = 1;
    return 1;
}

int CSsChipData::SetExtraFade(int slot, int a, int b, int duration)
{
    if (slot < 1 || slot > 5)
        return 0;
    SsChipLayerSlot& s = slots[slot];
    // For the two overlays a negative level chooses the alternate fade and its size is used as the
    // level: -64 and 256 give altFade 1 with levels 64 and 256.
    if (slot <= 2) {
        s.altFade = (a < 0 || b < 0) ? 1 : 0;
        s.startLevel = Magnitude(a);
        s.endLevel = Magnitude(b);
        s.duration = duration;
        return 1;
    }
    CSsBaseLayer* layer = NeedLayer(slot);
    if (!layer)
        return 0;
    if (slot == 3) {
        s.endLevel = b;
        s.duration = duration;
        s.work[1] = duration;
        // Takes the cell size from the layer's present source, so SetupExtraLayer has to come
        // first: it sets that source and also writes the position into states[3].x and y, which
        // are replaced by width and height here.
        RECT source{};
        layer->GetSourceRect(&source);
        states[3].source = source;
        states[3].x = Width(source);
        states[3].y = Height(source);
    }
    return 1;
}

int CSsChipData::SetSurfaceSlot(int slot, int keepSource)
{
    // The value is stored as given, so -1 keeps following the manager's default for layers created
    // later. Layers that exist already are bound now to the slot it stands for.
    surfaceSlot = slot;
    const int bound = slot == -1 ? manager->defaultSlot : slot;
    for (int i = 0; i < kSlots; ++i) {
        if (!Layer(i))
            continue;
        if (keepSource)
            Layers()->BindLayerSurfaceKeepSource(slots[i].number, bound);
        else
            Layers()->BindLayerSurface(slots[i].number, bound, 0);
    }
    return 1;
}

// Finds a point on the chip for the pointer, from where the main layer is now and not from the
// stored states. Fails for a missing or empty layer and for one off the screen.
int CSsChipData::GetCursorPoint(POINT* out)
{
    CSsBaseLayer* main = Layer(0);
    if (!main)
        return 0;
    const int left = main->GetX(), top = main->GetY();
    const int w = Width(main->GetRect()), h = Height(main->GetRect());
    if (w <= 0 || h <= 0 || int64_t(left) + w < 0 || int64_t(top) + h < 0 || left > kScreenWidth ||
        top > kScreenHeight)
        return 0;
    POINT p{left + w / 2, top + h / 2};
    if (hitShape != 0) {
        // The centre may be transparent or outside a shaped chip, so up to four points are tried
        // and the first one that hits is taken. At left 100, top 0, size 200 by 80 they are (200,
        // 40), (200, 60), (250, 60) and (150, 20). If none hits, the centre remains.
        const POINT candidates[4] = {
            {left + w / 2, top + h / 2},
            {left + w / 2, top + 3 * h / 4},
            {left + 3 * w / 4, top + 3 * h / 4},
            {left + w / 4, top + h / 4},
        };
        for (const POINT& c : candidates) {
            if (main->HitTestAlpha(c.x, c.y)) {
                p = c;
                break;
            }
        }
    }
    if (out)
        *out = p;
    return p.x >= 0 && p.x <= kScreenWidth && p.y >= 0 && p.y <= kScreenHeight;
}

void CSsChipData::ApplyLinkRequest()
{
    if (linkRequest == 0)
        return;
    // Flags 1 and 2 fade, with 500 ms when no time was given; 4 and 8 switch at once. If both
    // kinds are set, the fade wins.
    const int v = linkRequest > 0 ? 1 : 0;
    if (linkRequestFlags & (1 | 2))
        SetVisibleFade(v, linkRequestTime ? linkRequestTime : kDefaultLinkMs);
    else if (linkRequestFlags & (4 | 8))
        SetVisible(v);
}

// --- the manager ---------------------------------------------------------------------

CSsChipManager::CSsChipManager(CSsScript* host) : m_host(host) {}

CSsChipManager::~CSsChipManager()
{
    DeleteAllChips();
}

// Gives null for numbers out of range and for gaps left by deleted or never created chips, so
// loops up to count must test each result.
CSsChipData* CSsChipManager::Chip(int n) const
{
    if (n < 0 || n >= count || size_t(n) >= chips.size())
        return nullptr;
    return chips[size_t(n)];
}

int CSsChipManager::Reset(int first, int slot)
{
    DeleteAllChips();
    firstLayer = first;
    defaultSlot = slot;
    layersUsed = 0;
    defaultPriority = -1;
    hovered = -1;
    cancelMode = 0;
    defaultChip = -1;
    defaultHoverChannel = -1;
    cancelLabel.clear();
    defaultHoverName.clear();
    modeWord = 0;
    keepOnCancel = 0;
    return 1;
}

// order holds plain pointers to the same chips, so it has to be emptied together with them. Once
// the chips have given back their layers, numbering can start at firstLayer again.
void CSsChipManager::DeleteAllChips()
{
    for (CSsChipData*& chip : chips) {
        delete chip;
        chip = nullptr;
    }
    chips.clear();
    order.clear();
    orderChip.clear();
    count = 0;
    layersUsed = 0;
}

// Needs a number that is in range; CreateChip checks this before calling. The layer numbers the
// chip used are not handed out again until layersUsed is reset.
void CSsChipManager::DeleteChip(int n)
{
    for (size_t i = 0; i < orderChip.size();) {
        // The two lists run in parallel and must lose the same position. The index stays put after
        // an erase because the next entry has moved into it.
        if (orderChip[i] == n) {
            orderChip.erase(orderChip.begin() + std::ptrdiff_t(i));
            order.erase(order.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    delete chips[size_t(n)];
    chips[size_t(n)] = nullptr;
}

int CSsChipManager::CreateChip(int n, int flags, const char* label)
{
    if (n < 0 || n >= kMaxChips)
        return 0;
    if (size_t(n) < chips.size() && chips[size_t(n)])
        DeleteChip(n);
    if (size_t(n) >= chips.size())
        chips.resize(size_t(n) + 1, nullptr);
    // Counts places, not chips: creating chip 5 first gives a count of 6 with five gaps.
    count = int32_t(chips.size());
    CSsChipData* chip = new CSsChipData(this);
    chips[size_t(n)] = chip;
    // Any of the low 28 bits enables the chip, and bit 28 hides it: 0x10000001 is enabled but
    // hidden, 0 is disabled but visible.
    chip->enabled = (uint32_t(flags) & 0x0FFFFFFF) ? 1 : 0;
    chip->visible = (uint32_t(flags) & 0x10000000) ? 0 : 1;
    chip->label = label ? label : "";
    // Setting the priority also creates the main layer right away. Without a default the layer
    // waits until something needs it, at the latest Place.
    if (defaultPriority != -1)
        SetChipLayerProperty(n, 0, kSsPropPriority + 1, defaultPriority);
    return 1;
}

CSsBaseLayer* CSsChipManager::CreateChipLayer(SsChipLayerSlot* slot, int surfaceSlot)
{
    // Numbers are handed out in rising order from firstLayer. The 64-bit sum keeps a large
    // firstLayer from wrapping past the range test.
    const int64_t number = int64_t(firstLayer) + layersUsed;
    if (number < 0 || number > kLastLayer)
        return nullptr;
    CSsLayerManager* layers = Layers();
    CSsBaseLayer* layer = layers->GetLayer(int(number));
    if (!layer)
        return nullptr;
    layer->ResetEffects();
    layer->SetBlitFlags(0);
    layer->SetDrawFlags(0);
    layers->BindLayerSurface(int(number), surfaceSlot == -1 ? defaultSlot : surfaceSlot, 0);
    // Raised after the layer was obtained, so a failed attempt does not use up a number.
    ++layersUsed;
    slot->number = int32_t(number);
    slot->layer = layer;
    return layer;
}

// The short form: the hover look keeps the place and size of the normal one and differs in its
// source position alone.
int CSsChipManager::SetChipRects(int n, int x, int y, int w, int h, int sx, int sy, int hx, int hy)
{
    return SetChipRectsEx(n, x, y, w, h, sx, sy, x, y, w, h, hx, hy);
}

// Stores the two looks without touching a layer. The normal one reaches the screen through Place
// or Leave, the hover one through Enter.
int CSsChipManager::SetChipRectsEx(int n, int x, int y, int w, int h, int sx, int sy, int hx, int hy, int hw, int hh,
                                   int hsx, int hsy)
{
    CSsChipData* chip = Chip(n);
    if (!chip)
        return 0;
    SsChipState& normal = chip->states[0];
    normal.x = x;
    normal.y = y;
    normal.dest = Rect(x, y, w, h);
    normal.source = Rect(sx, sy, w, h);
    SsChipState& hover = chip->states[1];
    hover.x = hx;
    hover.y = hy;
    hover.dest = Rect(hx, hy, hw, hh);
    hover.source = Rect(hsx, hsy, hw, hh);
    return 1;
}

int CSsChipManager::SetChipAnimFlags(int n, int p1, int p2, int p3, int hoverEffect, int stored)
{
    CSsChipData* chip = Chip(n);
    if (!chip)
        return 0;
    int32_t* extra = chip->states[0].extra;
    extra[0] = hoverEffect;
    extra[1] = stored;
    extra[2] = p1;
    extra[3] = p2;
    extra[4] = p3;
    return 1;
}

int CSsChipManager::SetChipStateAnim(int n, int state, const RECT& base, int direction, int frameCount, int period,
                                     int flags)
{
    CSsChipData* chip = Chip(n);
    // States 0 and 2 feed the cell animation. State 1 feeds the flicker, where frameCount and
    // direction are read as an opacity range and its base.
    if (!chip || state < 0 || state > 3)
        return 0;
    SsChipState& s = chip->states[state];
    s.animBase = base;
    s.direction = direction;
    s.frameCount = frameCount;
    // Milliseconds-like script values become frames by / 60: below 60 the
    // animation never steps.
    s.period = std::max(period, 1) / 60;
    s.countdown = s.period;
    s.frame = 0;
    s.backwards = 0;
    s.animFlags = flags;
    return 1;
}

// Flags 1 and 4 hide the linked chip while this one is hovered, 2 and 8 show it; 1 and 2 fade, 4
// and 8 switch at once. The linked chip may be created later, as it is looked up on use.
int CSsChipManager::SetChipLink(int n, int linked, int flags, int ms)
{
    CSsChipData* chip = Chip(n);
    if (!chip)
        return 0;
    chip->linkedChip = linked;
    chip->linkFlags = flags;
    chip->linkTime = ms;
    return 1;
}

int CSsChipManager::SetChipIdleAction(int n, int flags, int p1, int p2, int p3)
{
    CSsChipData* chip = Chip(n);
    if (!chip)
        return 0;
    chip->idleFlags = flags | kIdleActionSet;
    chip->idleParams[0] = p1;
    chip->idleParams[1] = p2;
    chip->idleParams[2] = p3;
    return 1;
}

int CSsChipManager::SetChipCaption(int n, int x, int y, int w, int h, int sx, int sy, int hx, int hy, int priority,
                                   int drawFlags)
{
    return SetChipCaptionEx(n, 0, x, y, w, h, sx, sy, hx, hy, priority, drawFlags);
}

int CSsChipManager::SetChipCaptionEx(int n, int second, int x, int y, int w, int h, int sx, int sy, int hx, int hy,
                                     int priority, int drawFlags)
{
    CSsChipData* chip = Chip(n);
    if (!chip)
        return 0;
    const int first = second ? 6 : 4;
    const int slot = second ? 5 : 4;
    // Both states share place and size; the first takes the normal picture at (sx, sy), the second
    // the hover picture at (hx, hy).
    for (int i = 0; i < 2; ++i) {
        SsChipState& s = chip->states[first + i];
        s.x = x;
        s.y = y;
        s.dest = Rect(x, y, w, h);
        s.source = i == 0 ? Rect(sx, sy, w, h) : Rect(hx, hy, w, h);
    }
    // Property codes count from 1 in this interface, hence the + 1. These calls also create the
    // caption's layer if it does not exist.
    SetChipLayerProperty(n, slot, kSsPropPriority + 1, priority);
    SetChipLayerProperty(n, slot, kSsPropDrawFlags + 1, drawFlags);
    return 1;
}

int CSsChipManager::SetChipExtraLayer(int n, int slot, int x, int y, int w, int h, int sx, int sy, int priority,
                                      int drawFlags)
{
    CSsChipData* chip = Chip(n);
    return chip ? chip->SetupExtraLayer(slot, x, y, w, h, sx, sy, priority, drawFlags) : 0;
}

int CSsChipManager::SetChipExtraFade(int n, int slot, int a, int b, int duration)
{
    CSsChipData* chip = Chip(n);
    return chip ? chip->SetExtraFade(slot, a, b, duration) : 0;
}

int CSsChipManager::SetChipLayerProperty(int n, int slot, int code, int value)
{
    CSsChipData* chip = Chip(n);
    if (!chip || code < 1 || code > kSsPropCount || slot < -1 || slot >= CSsChipData::kSlots)
        return 0;
    // Slot -1 means all slots, and NeedLayer then creates the layers that are missing. The result
    // is 1 if at least one layer took the value.
    const int from = slot == -1 ? 0 : slot;
    const int to = slot == -1 ? CSsChipData::kSlots - 1 : slot;
    int done = 0;
    for (int i = from; i <= to; ++i) {
        if (!chip->NeedLayer(i))
            continue;
        Layers()->SetLayerProperty(chip->slots[i].number, code - 1, value, 1);
        done = 1;
    }
    return done;
}

int CSsChipManager::SetAllChipsLayerProperty(int code, int slot, int value)
{
    if (code < 1 || code > kSsPropCount)
        return 0;
    // Remembered as well, so that chips created afterwards get the same priority on their main
    // layer. A value of -1 means no default.
    if (code == kSsPropPriority + 1)
        defaultPriority = value;
    for (int n = 0; n < count; ++n)
        if (Chip(n))
            SetChipLayerProperty(n, slot, code, value);
    return 1;
}

int CSsChipManager::SetChipNeighbours(int n, int up, int down, int left, int right)
{
    CSsChipData* chip = Chip(n);
    if (!chip)
        return 0;
    chip->neighbours[0] = up;
    chip->neighbours[1] = down;
    chip->neighbours[2] = left;
    chip->neighbours[3] = right;
    return 1;
}

// Joins the existing chips in a ring, with up and left going back, down and right going forward.
// With chips 0, 2 and 5, chip 0 has 5 before it and 2 after it.
int CSsChipManager::LinkChipsInOrder()
{
    std::vector<int> existing;
    for (int n = 0; n < count; ++n)
        if (Chip(n))
            existing.push_back(n);
    if (existing.size() < 2)
        return 0;
    const size_t k = existing.size();
    for (size_t i = 0; i < k; ++i) {
        CSsChipData* chip = Chip(existing[i]);
        // Adding k before subtracting keeps the unsigned index from wrapping below zero for the
        // first chip.
        const int before = existing[(i + k - 1) % k];
        const int after = existing[(i + 1) % k];
        chip->neighbours[0] = chip->neighbours[2] = before;
        chip->neighbours[1] = chip->neighbours[3] = after;
    }
    return 1;
}

int CSsChipManager::SetChipHoverSound(int n, const char* name, int channel)
{
    if (n == -1) {
        defaultHoverName = name ? name : "";
        defaultHoverChannel = channel;
        return 1;
    }
    CSsChipData* chip = Chip(n);
    if (!chip)
        return 0;
    chip->hoverSound = name ? name : "";
    chip->hoverChannel = channel;
    return 1;
}

// Builds the order that UpdateHover walks, so a chip created after this call does not react to the
// pointer until ShowChips runs again.
int CSsChipManager::ShowChips(int fadeMs, uint32_t stateFlags, int show)
{
    order.clear();
    orderChip.clear();
    for (int n = 0; n < count; ++n) {
        CSsChipData* chip = Chip(n);
        if (!chip || !chip->Place(stateFlags, show, fadeMs))
            continue;
        order.push_back(chip);
        orderChip.push_back(n);
    }
    // Lowest priority value first; equal priorities keep the chip order.
    std::vector<size_t> index(order.size());
    for (size_t i = 0; i < index.size(); ++i)
        index[i] = i;
    // Sorts positions and not the lists themselves, so that order and orderChip can be rearranged
    // alike. Layer(0) can be used unchecked because Place succeeded for each entry.
    std::stable_sort(index.begin(), index.end(), [this](size_t a, size_t b) {
        return order[a]->Layer(0)->GetPriority() < order[b]->Layer(0)->GetPriority();
    });
    std::vector<CSsChipData*> sorted;
    std::vector<int32_t> sortedChip;
    for (size_t i : index) {
        sorted.push_back(order[i]);
        sortedChip.push_back(orderChip[i]);
    }
    order.swap(sorted);
    orderChip.swap(sortedChip);
    return 1;
}

int CSsChipManager::BeginSelect(int mode, int keep)
{
    // Mode 0 makes SelectChip stop the idle effects, and the delete bit makes a selection or a
    // label cancel remove the chips.
    modeWord = mode;
    keepOnCancel = keep;
    for (int n = 0; n < count; ++n)
        if (CSsChipData* chip = Chip(n))
            chip->StartIdleEffects();
    return 1;
}

void CSsChipManager::PlayHoverSound(const CSsChipData& chip)
{
    if (!m_host || m_host->IsSkipping())
        return;
    // The chip's own sound needs both a channel and a name; otherwise the manager's default is
    // played if it has a channel.
    if (chip.hoverChannel != -1 && !chip.hoverSound.empty())
        m_host->PlaySystemSeOn(chip.hoverSound.c_str(), chip.hoverChannel);
    else if (defaultHoverChannel != -1)
        m_host->PlaySystemSeOn(defaultHoverName.c_str(), defaultHoverChannel);
}

// Works in three steps: clear the link requests, step the chips, then apply the requests. Applying
// them last lets requests from a chip being left and one being entered settle into a single
// change.
int CSsChipManager::UpdateHover(int x, int y)
{
    if (order.empty())
        return -1;
    for (int n = 0; n < count; ++n)
        if (CSsChipData* chip = Chip(n))
            chip->linkRequest = 0;
    int result = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        // Chips after the winner are still stepped, since one of them may have been hovered and
        // must leave.
        const int above = result != -1;
        if (order[i]->UpdateHover(x, y, above) && !above)
            result = orderChip[i];
    }
    for (int n = 0; n < count; ++n)
        if (CSsChipData* chip = Chip(n))
            chip->ApplyLinkRequest();
    // Compared with the last pass, so the sound plays on entry and not on each update while the
    // pointer rests on the chip.
    if (result != -1 && result != hovered)
        if (CSsChipData* chip = Chip(result))
            PlayHoverSound(*chip);
    hovered = result;
    return result;
}

void CSsChipManager::MovePointer(POINT at)
{
    if (CMainWindow* window = MainWindow())
        window->SetCursorLogical(at);
}

int CSsChipManager::NavigateChips(int direction, POINT* moved)
{
    if (direction < 0 || direction > 3)
        return 0;
    POINT p{0, 0};
    auto send = [&](const POINT& at) {
        MovePointer(at);
        if (moved)
            *moved = at;
        return 1;
    };
    // With nothing hovered the first key press goes to chip 0, whatever the direction. If chip 0
    // does not exist, the first usable chip is taken; if it exists but cannot be pointed at, the
    // walk below starts from it.
    if (hovered == -1) {
        hovered = 0;
        CSsChipData* first = Chip(0);
        if (!first) {
            for (int n = 1; n < count; ++n) {
                CSsChipData* chip = Chip(n);
                if (chip && chip->enabled && chip->GetCursorPoint(&p))
                    return send(p);
            }
            return 0;
        }
        if (first->enabled && first->GetCursorPoint(&p))
            return send(p);
    }
    CSsChipData* chip = Chip(hovered);
    if (count <= 1 || !chip)
        return 0;
    // Skips disabled chips in the same direction. The limit on steps ends the walk when the
    // neighbours form a ring of disabled chips.
    for (int step = 0; step < count - 1; ++step) {
        const int next = chip->neighbours[direction];
        CSsChipData* neighbour = Chip(next);
        if (!neighbour)
            return 0;
        // The first enabled neighbour ends the search with 1 even if it offers no point on the
        // screen; the pointer and moved are then left as they were.
        if (neighbour->enabled) {
            if (neighbour->GetCursorPoint(&p))
                send(p);
            return 1;
        }
        chip = neighbour;
    }
    return 0;
}

int CSsChipManager::SelectChip(int n, std::string* label)
{
    CSsChipData* chosen = Chip(n);
    if (!chosen)
        return 0;
    // Copied before anything else because DeleteAllChips below may destroy the chosen chip, after
    // which the pointer must not be used.
    if (label)
        *label = chosen->label;
    for (int i = 0; i < count; ++i)
        if (CSsChipData* chip = Chip(i))
            chip->HideOverlays(1);
    if (modeWord == 0)
        for (int i = 0; i < count; ++i)
            if (CSsChipData* chip = Chip(i))
                chip->StopIdleEffects();
    if (modeWord & kSsChipModeDelete)
        DeleteAllChips();
    return 1;
}

int CSsChipManager::Cancel(std::string* label, POINT* moved)
{
    if (cancelMode == kSsChipCancelLabel) {
        if (label)
            *label = cancelLabel;
        // With keepOnCancel the label is still given but the chips and their overlays stay as they
        // are.
        if (!keepOnCancel) {
            for (int i = 0; i < count; ++i)
                if (CSsChipData* chip = Chip(i))
                    chip->HideOverlays(1);
            if (modeWord & kSsChipModeDelete)
                DeleteAllChips();
        }
        return 1;
    }
    // Cancelling just moves the pointer to the default chip, so the result stays 0 and no choice
    // is reported.
    if (cancelMode == kSsChipCancelToDefault) {
        CSsChipData* chip = Chip(defaultChip);
        POINT p{0, 0};
        if (chip && chip->enabled && chip->GetCursorPoint(&p)) {
            MovePointer(p);
            if (moved)
                *moved = p;
        }
    }
    return 0;
}

int CSsChipManager::GetChipLabel(int n, std::string* out)
{
    CSsChipData* chip = Chip(n);
    if (!chip)
        return 0;
    if (out)
        *out = chip->label;
    return 1;
}

int CSsChipManager::GetChipCursorPoint(int n, POINT* out)
{
    CSsChipData* chip = Chip(n);
    return chip ? chip->GetCursorPoint(out) : 0;
}

int CSsChipManager::GetChipLayerIndex(int n, int* out)
{
    CSsChipData* chip = Chip(n);
    // A chip whose main layer has not been created yet has a negative number and counts as a
    // failure.
    if (!chip || chip->slots[0].number < 0)
        return 0;
    if (out)
        *out = chip->slots[0].number;
    return 1;
}

int CSsChipManager::QueryChip(int n, int kind, int* out)
{
    CSsChipData* chip = Chip(n);
    if (!chip)
        return 0;
    if (kind == 1) {
        if (out)
            *out = chip->enabled;
        return 1;
    }
    if (kind == 17)
        return GetChipLayerIndex(n, out);
    return 0;
}

// Returns 0 for a missing chip, an unknown code or a refused value. Commands without a result of
// their own give 1.
int CSsChipManager::ChipCommand(int n, int command, int value)
{
    CSsChipData* chip = Chip(n);
    if (!chip || command < 0 || command > 21)
        return 0;
    switch (command) {
    case 0: chip->SetEnabled(value); break;
    case 1: return chip->ResetGeometry(value);
    case 2: chip->SetVisible(value); break;
    case 3: chip->hitShape = value; break;
    case 4: return chip->HideExtraSlotFade(value);
    case 5: chip->StartIdleEffects(); break;
    case 6:
    case 7:
        if (value < 1 || value > 5)
            return 0;
        // Changes the mark alone; a layer already on screen stays until the next Enter, Leave or
        // similar step deals with it.
        chip->slots[value].active = command == 6 ? 1 : 0;
        break;
    case 8: return chip->SetSurfaceSlot(value, 0);
    case 9:
    case 10:
    case 16: return 0;
    case 11: {
        POINT p{0, 0};
        CMainWindow* window = MainWindow();
        // Moves the pointer just when the smart mouse setting is on and the window is active. The
        // point is in logical coordinates and must be converted before GlideCursor gets it.
        if (chip->GetCursorPoint(&p) && Settings().SmartMouse && window && window->IsActive()) {
            window->LogicalToClient(&p);
            window->GlideCursor(p, kGlideSpeed);
        }
        break;
    }
    // Freezes the chip's picture animations until its hover state changes from what it is now.
    case 12: chip->hoverLock = chip->hovered; break;
    case 13: break;
    case 14: return chip->SetSurfaceSlot(value, 1);
    case 15:
        // The swap happens before the value is checked, and the new picture is put on the layer
        // for slot 0 alone, so value should be 0 for it to show at once.
        chip->SwapSourceRects();
        return chip->ReapplySource(value);
    case 17: return chip->ReapplySource(value);
    case 18: chip->HideOverlays(value); break;
    case 19: chip->HideCaptions(); break;
    // Acts on the manager rather than the chip: the next pass counts a pointer already on a chip
    // as new and plays its hover sound again.
    case 20: hovered = -1; break;
    case 21: chip->ShowLinkedChip(value); break;
    }
    return 1;
}

// Codes count from 1 here and are lowered by one for ChipCommand: 1 enables or disables, 22 shows
// or hides linked chips. Results of single chips are dropped, so 1 says just that the code was in
// range.
int CSsChipManager::ChipCommandAll(int command, int value)
{
    if (command < 1 || command > 22)
        return 0;
    for (int n = 0; n < count; ++n)
        if (Chip(n))
            ChipCommand(n, command - 1, value);
    return 1;
}

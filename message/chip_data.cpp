// One chip (CSsChipData): its layers, looks, effects and hover.
#include "message/chips.h"

#include <algorithm>
#include <cstdlib>

#include "data/config_manager.h"
#include "graphics/blit_param.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "layers/layer_track.h"
#include "win32/crt.h"

namespace {

// Start flags of the fades: from the layer's level A, unscaled.
constexpr uint32_t kFadeFromLevel = 0x1000100;
// Back and forth between the two levels, repeating.
constexpr uint32_t kFadeBetweenLevels = 0x3000110;
// Index into the transition track's values. FadeOut writes the starting opacity here; the
// repeating fades write endLevel here, and StartIdleEffects puts startLevel at kLevelB.
constexpr int kLevelA = 52;
constexpr int kLevelB = 56;
constexpr int kCaptionFadeMs = 500;
constexpr int kDefaultLinkMs = 500;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

CSsLayerManager* Layers() { return CSsLayerManager::GetInstance(); }

SsSettings& Settings() { return CSsConfigManager::GetInstance()->GetSettings(); }

// Sums in 64 bits because a signed int overflow would be undefined. Right and bottom are position
// plus size: x 10, w 20 gives right 30.
RECT Rect(int x, int y, int w, int h) { return RECT{x, y, int(int64_t(x) + w), int(int64_t(y) + h)}; }

int Width(const RECT& r) { return r.right - r.left; }

int Height(const RECT& r) { return r.bottom - r.top; }

// The opacity a layer shows now: its blit opacity when that is in force.
int PresentOpacity(const CSsBaseLayer* layer) {
    return (layer->GetBlitParam().flags & kGsBlitOpacityValid) ? layer->GetOpacity() : 256;
}

// Tolerates a missing layer, so callers can pass Layer(n) directly. Null params become a row of
// zeros, which is how the calls of type 15 are made.
void StartAction(CSsBaseLayer* layer, int type, const int32_t* params) {
    static const int32_t kNone[8] = {};
    if (layer) layer->StartAction(type, 0, 0, params ? params : kNone, 0);
}

// Negating INT_MIN does not fit in an int, so it is done in 64 bits and capped at INT32_MAX; -200
// gives 200.
int Magnitude(int v) { return v < 0 ? int(std::min<int64_t>(-int64_t(v), INT32_MAX)) : v; }

}  // namespace

// --- one chip ------------------------------------------------------------------------

CSsChipData::CSsChipData(CSsChipManager* owner) : manager(owner) {}

// Layers are deleted by number, not through the cached pointer, since the layer manager may
// already have dropped them.
CSsChipData::~CSsChipData() {
    for (SsChipLayerSlot& slot : slots) {
        if (slot.number >= 0) Layers()->DeleteLayer(slot.number);
        slot.layer = nullptr;
        slot.number = -1;
    }
}

// Returns null for a bad slot, a slot that never got a layer, or one whose layer is gone. The
// number stays in the slot in that last case, so NeedLayer can bring the layer back under it. Take
// pointers from here rather than from slots[].layer.
CSsBaseLayer* CSsChipData::Layer(int slot) {
    if (slot < 0 || slot >= kSlots || slots[slot].number < 0) return nullptr;
    // The layer manager may have deleted it since: look it up by number.
    slots[slot].layer = Layers()->FindLayer(slots[slot].number);
    return slots[slot].layer;
}

// Layer() with creation. A live layer is returned as it is, a lost one is fetched again under its
// old number, and a slot without a number gets the manager's next free one.
CSsBaseLayer* CSsChipData::NeedLayer(int slot) {
    if (slot < 0 || slot >= kSlots) return nullptr;
    if (CSsBaseLayer* layer = Layer(slot)) return layer;
    // The slot already owns a number, so layersUsed must not grow. The fetched layer has to be
    // bound to its surface again; -1 stands for the manager's default surface slot.
    if (slots[slot].number >= 0) {
        CSsBaseLayer* layer = Layers()->GetLayer(slots[slot].number);
        Layers()->BindLayerSurface(slots[slot].number, surfaceSlot == -1 ? manager->defaultSlot : surfaceSlot, 0);
        return slots[slot].layer = layer;
    }
    return manager->CreateChipLayer(&slots[slot], surfaceSlot);
}

// The link is kept as a chip number and resolved on each use, so a deleted or not yet created chip
// gives null instead of a stale pointer.
CSsChipData* CSsChipData::Linked() { return manager->Chip(linkedChip); }

// With altFade set, 8 (used to fade in) becomes 52 and 9 (used to fade out) becomes 53; other
// types pass through. The slot is not range-checked here.
int CSsChipData::FadeType(int slot, int type) const {
    if (!slots[slot].altFade) return type;
    return type == 8 ? 52 : type == 9 ? 53 : type;
}

// Level A is set to the opacity shown now before the transition starts, so a fade that interrupts
// another goes on from there: a layer caught at 100 fades from 100 instead of jumping to full
// first.
void CSsChipData::FadeOut(int slot, int type, int ms) {
    CSsBaseLayer* layer = Layer(slot);
    if (!layer) return;
    layer->Track(kSsTrackTransition).At(kLevelA) = PresentOpacity(layer);
    Layers()->StartLayerTransition(slots[slot].number, type, ms, kFadeFromLevel, 0, nullptr);
}

void CSsChipData::HideSlot(int slot) {
    if (CSsBaseLayer* layer = Layer(slot)) layer->SetVisible(0);
}

// Captions that are already hidden are skipped; fading them would start a transition on a layer
// nobody sees.
void CSsChipData::FadeOutCaptions() {
    for (int slot = 4; slot <= 5; ++slot) {
        CSsBaseLayer* layer = Layer(slot);
        if (layer && layer->IsVisible()) FadeOut(slot, 7, kCaptionFadeMs);
    }
}

// Equal start and end levels mean the overlay has no fade, so it disappears at once. The active
// flag stays set, which lets the next Enter show the overlay again.
void CSsChipData::HideHoverOverlay() {
    CSsBaseLayer* layer = Layer(2);
    if (!slots[2].active || !layer) return;
    if (slots[2].startLevel == slots[2].endLevel)
        layer->SetVisible(0);
    else if (layer->IsVisible())
        FadeOut(2, FadeType(2, 9), slots[2].duration);
}

// A null source leaves the layer's picture part alone, which keeps the current frame of a running
// source animation. The layer itself must not be null.
void CSsChipData::ApplyGeometry(CSsBaseLayer* layer, const SsChipState& at, const RECT* source) {
    layer->SetPosition(at.x, at.y);
    layer->SetRect(&at.dest);
    if (source) layer->SetSourceRect(source, 1);
    layer->Invalidate(nullptr);
}

// Tests against the normal rectangle even while the hover geometry is applied, so a chip that
// moves on hover does not slip from under the pointer and flip back and forth. Edges count as
// inside.
int CSsChipData::HitTest(int x, int y) {
    CSsBaseLayer* main = Layer(0);
    if (!main || !main->IsVisible()) return 0;
    const RECT& r = states[0].dest;
    const int w = Width(r), h = Height(r);
    switch (hitShape) {
        case 0:
            return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
        // Shapes -1, -2 and -3 cut a quarter off the top and bottom, off the left and right, or
        // off all four sides. With left 100 and right 300, shape -2 accepts x from 150 to 250.
        case -1:
            return x >= r.left && x <= r.right && y >= r.top + h / 4 && y <= r.bottom - h / 4;
        case -2:
            return x >= r.left + w / 4 && x <= r.right - w / 4 && y >= r.top && y <= r.bottom;
        case -3:
            return x >= r.left + w / 4 && x <= r.right - w / 4 && y >= r.top + h / 4 && y <= r.bottom - h / 4;
        // Any other shape tests the picture's alpha, measured from the origin of the normal source
        // rectangle.
        default:
            return CSsBaseLayer::HitTestAlphaInRect(r, POINT{states[0].source.left, states[0].source.top}, x, y, main);
    }
}

// Moves the main layer's source rectangle along a strip of equal frames, one step each time the
// countdown runs out. State 0's flags decide whether it runs at all; while hovered, state 2 can
// supply a strip and counters of its own.
void CSsChipData::StepSourceAnimation() {
    const uint32_t flags0 = uint32_t(states[0].animFlags);
    const bool runs = (flags0 & kSsChipAnimAlways) || ((flags0 & kSsChipAnimIdle) && !hovered) ||
                      ((flags0 & kSsChipAnimHovered) && hovered);
    if (!runs) return;
    SsChipState& a = ((flags0 & kSsChipAnimState2) && hovered) ? states[2] : states[0];
    // A countdown already below 0 (a period under one frame) never steps.
    if (a.countdown < 0) return;
    // A period of 0 starts the countdown at 0, so this takes it to -1 and the test above stops it
    // from then on.
    if (--a.countdown != 0) return;
    const uint32_t flags = uint32_t(a.animFlags);
    a.countdown = a.period;
    a.frame += a.backwards ? -1 : 1;
    if (a.frame > a.frameCount - 1) {
        // The pause replaces the countdown just reloaded: with a period of 10 the remainder 0 to
        // 19 becomes 1 to 20 passes. The product is 64-bit so that a large period cannot overflow.
        if ((flags & kSsChipAnimRandomPause) && a.period > 0) a.countdown = int(GsRand() % (2 * int64_t(a.period))) + 1;
        if (flags & kSsChipAnimPingPong) {
            // The frame is one past the end here, so minus 2 lands on the last but one. Four
            // frames run 0 1 2 3 2 1 0 1, showing each end once per turn.
            a.frame -= 2;
            a.backwards = 1;
        } else {
            a.frame = 0;
        }
    }
    // The matching turn at the start: -1 becomes 1, and the strip runs forwards again.
    if (a.frame < 0) {
        a.frame += 2;
        a.backwards = 0;
    }
    RECT r = a.animBase;
    const int w = Width(r), h = Height(r);
    int dx = 0, dy = 0;
    // Direction 1 steps down the surface, 4 up, 2 left and anything else right. Frame 2 of a strip
    // 64 wide in direction 2 shifts the base by -128.
    if (a.direction == 1)
        dy = a.frame * h;
    else if (a.direction == 4)
        dy = -a.frame * h;
    else if (a.direction == 2)
        dx = -a.frame * w;
    else
        dx = a.frame * w;
    r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    // The counters advance even with the motion effect switched off; only the picture stays put.
    if (Settings().MotionEffect)
        if (CSsBaseLayer* main = Layer(0)) main->SetSourceRect(&r, 1);
}

// State 1's animation fields have another meaning here: frameCount is the width of the random
// range and direction its lowest opacity. A frameCount of 100 and a direction of 156 give 156 to
// 255; a range of 0 or less gives direction itself.
void CSsChipData::StepFlicker() {
    SsChipState& s = states[1];
    if (!(uint32_t(s.animFlags) & kSsChipAnimFlicker) || s.countdown < 0) return;
    if (--s.countdown != 0) return;
    s.countdown = s.period;
    CSsBaseLayer* main = Layer(0);
    if (!main) return;
    GsBlitParam p = main->GetBlitParam();
    // Without this flag the opacity is not in force, and PresentOpacity would report 256 as the
    // start of a later fade.
    p.flags |= kGsBlitOpacityValid;
    const int range = s.frameCount;
    p.opacity = (range > 0 ? GsRand() % range : 0) + s.direction;
    main->SetBlitParam(&p, 1);
}

// Slot 3 reuses the fade fields: endLevel is the last frame number, duration the passes per frame,
// work[0] the frame and work[1] the countdown.
void CSsChipData::StepAnimatedOverlay() {
    SsChipLayerSlot& slot = slots[3];
    CSsBaseLayer* layer = Layer(3);
    if (!layer || slot.endLevel <= 0) return;
    // A countdown below 0 (a period of 0 or less) never steps.
    if (slot.work[1] < 0) return;
    if (--slot.work[1] != 0) return;
    // The last frame is included, so endLevel 3 shows four frames, 0 to 3, before wrapping.
    if (++slot.work[0] > slot.endLevel) slot.work[0] = 0;
    slot.work[1] = slot.duration;
    // SetExtraFade stores the frame height in states[3].y. At a height of 40, frame 2 is read 80
    // below the first.
    const int dy = slot.work[0] * states[3].y;
    const RECT& s = states[3].source;
    const RECT r{s.left, s.top + dy, s.right, s.bottom + dy};
    layer->SetSourceRect(&r, 1);
}

// A request to show wins over one to hide: a positive one overwrites, a negative one is taken only
// when nothing is pending. If the pointer goes from one chip to another with the same linked chip,
// that chip stays shown whichever of the two is updated first.
void CSsChipData::PostLinkRequest(int request, int flags, int ms) {
    if (request > 0 || linkRequest == 0) {
        linkRequest = request;
        linkRequestFlags = flags;
        linkRequestTime = ms;
    }
}

// Undoes Enter. The main layer must exist, which UpdateHover has checked before calling.
void CSsChipData::Leave() {
    CSsBaseLayer* main = Layer(0);
    const uint32_t flags0 = uint32_t(states[0].animFlags);
    // An animation that runs while not hovered sets the source itself, so only position and size
    // are restored; resetting the source would make it jump.
    const bool animates = flags0 & (kSsChipAnimIdle | kSsChipAnimAlways);
    ApplyGeometry(main, states[0], animates ? nullptr : &states[0].source);
    hovered = 0;
    const uint32_t effect = uint32_t(states[0].extra[0]);
    if (effect & kSsChipHoverActionMain) StartAction(main, 15, nullptr);
    if (CSsChipData* linked = Linked()) {
        // Link bits 1 and 4 show the linked chip while this one is not hovered; 2 and 8 show it
        // while it is. Enter posts the opposite pair.
        if (linkFlags & (1 | 4)) linked->PostLinkRequest(1, linkFlags, linkTime);
        if (linkFlags & (2 | 8)) linked->PostLinkRequest(-1, linkFlags, linkTime);
    }
    if (slots[2].active && Layer(2)) {
        HideHoverOverlay();
        if (effect & kSsChipHoverActionOverlay) StartAction(Layer(2), 15, nullptr);
    }
    HideSlot(3);
    FadeOutCaptions();
}

// Applies the hover look to the main layer, posts link requests, then brings up the hover overlay,
// the animated overlay and the captions. As in Leave, the main layer must exist.
void CSsChipData::Enter() {
    CSsBaseLayer* main = Layer(0);
    const uint32_t flags0 = uint32_t(states[0].animFlags);
    // The hover picture is the default. If the source animation runs while hovered, null leaves
    // the source to it; with the motion effect off, a hover animation shows its base frame
    // instead.
    const RECT* source = &states[1].source;
    if (flags0 & (kSsChipAnimHovered | kSsChipAnimAlways))
        source = ((flags0 & kSsChipAnimHovered) && !Settings().MotionEffect) ? &states[0].animBase : nullptr;
    ApplyGeometry(main, states[1], source);
    const uint32_t effect = uint32_t(states[0].extra[0]);
    // The parameters kept by SetChipAnimFlags go to places 0, 1 and 4 of the action's record.
    const int32_t record[5] = {states[0].extra[2], states[0].extra[3], 0, 0, states[0].extra[4]};
    if (effect & kSsChipHoverActionMain) StartAction(main, 14, record);
    if (CSsChipData* linked = Linked()) {
        if (linkFlags & (1 | 4)) linked->PostLinkRequest(-1, linkFlags, linkTime);
        if (linkFlags & (2 | 8)) linked->PostLinkRequest(1, linkFlags, linkTime);
    }
    hovered = 1;
    if (CSsBaseLayer* overlay = Layer(2); overlay && slots[2].active) {
        overlay->SetVisible(1);
        // Equal levels mean a steady overlay at that opacity; otherwise it pulses until Leave
        // fades it out.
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
        // Each visit starts at frame 0 with a full countdown, wherever the last visit stopped.
        slots[3].work[0] = 0;
        slots[3].work[1] = slots[3].duration;
        animated->SetSourceRect(&states[3].source, 1);
    }
    for (int caption = 0; caption < 2; ++caption) {
        const int slot = 4 + caption;
        CSsBaseLayer* layer = Layer(slot);
        if (!layer) continue;
        // The first caption uses states 4 and 5, the second 6 and 7: position from the even one,
        // hover picture from the odd one. Captions have no active test here; having a layer is
        // enough.
        ApplyGeometry(layer, states[4 + 2 * caption], &states[5 + 2 * caption].source);
        layer->SetVisible(1);
        Layers()->StartLayerTransition(slots[slot].number, 6, kCaptionFadeMs, 0, 0, nullptr);
    }
}

// Returns 1 when this chip holds the pointer. A nonzero above means a chip earlier in the order
// already has it, which makes this one leave even if the pointer is inside.
int CSsChipData::UpdateHover(int x, int y, int above) {
    if (!Layer(0)) return 0;
    // A locked chip holds its animations still. They step for disabled chips too, because this
    // comes before the enabled test.
    if (hoverLock == -1) {
        StepSourceAnimation();
        StepFlicker();
    }
    if (!enabled) return 0;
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
    // The lock holds the hover state at the time it was set; the first change of that state
    // releases it, and animations go on with the next pass.
    if (hoverLock != -1 && hoverLock != hovered) hoverLock = -1;
    return result;
}

// Disabling drops the hover state and hides what Enter showed. The main layer's geometry is not
// touched; ResetGeometry(0) restores it.
void CSsChipData::SetEnabled(int e) {
    if (enabled && !e) {
        hovered = 0;
        HideHoverOverlay();
        HideSlot(3);
        FadeOutCaptions();
        CSsChipData* linked = Linked();
        // Called directly, not posted: the manager clears pending requests at the start of each
        // hover pass, so one posted from here could be lost.
        if (linked && (linkFlags & 2)) linked->SetVisibleFade(0, linkTime ? linkTime : kDefaultLinkMs);
    }
    enabled = e ? 1 : 0;
}

// Does nothing when the state is unchanged. Hiding takes the captions along; showing leaves them
// to Enter.
void CSsChipData::SetVisible(int v) {
    v = v ? 1 : 0;
    if (v == visible) return;
    visible = v;
    if (CSsBaseLayer* main = Layer(0)) main->SetVisible(v);
    if (slots[1].active)
        if (CSsBaseLayer* idle = Layer(1)) idle->SetVisible(v);
    if (!v) HideCaptions();
}

// Unlike SetVisible there is no early return for an unchanged state, so showing twice restarts the
// fade. The active idle overlay switches at once. A time below 1 goes to SetVisible.
void CSsChipData::SetVisibleFade(int v, int ms) {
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
    if (slots[1].active)
        if (CSsBaseLayer* idle = Layer(1)) idle->SetVisible(v);
}

// Puts the normal look on the main layer, creating it if needed. ShowChips leaves the chip out of
// its order when this returns 0.
int CSsChipData::Place(uint32_t stateFlags, int show, int fadeMs) {
    CSsBaseLayer* main = NeedLayer(0);
    if (!main) return 0;
    ApplyGeometry(main, states[0], &states[0].source);
    if (stateFlags && visible) Layers()->SetLayerStateFlags(slots[0].number, stateFlags);
    // A chip marked hidden gets its geometry but is neither shown nor given a transition, so show
    // does not override it.
    if (visible) {
        main->SetVisible(show ? 1 : 0);
        if (show) {
            if (fadeMs < 1)
                Layers()->StartLayerTransition(slots[0].number, 1, 0, 0, 1, nullptr);
            else
                Layers()->StartLayerTransition(slots[0].number, 6, fadeMs, 0, 0, nullptr);
        }
    }
    // Captions are only positioned here; they become visible in Enter.
    if (CSsBaseLayer* caption = Layer(4)) ApplyGeometry(caption, states[4], &states[4].source);
    if (CSsBaseLayer* caption = Layer(5)) ApplyGeometry(caption, states[6], &states[6].source);
    return 1;
}

void CSsChipData::StartIdleEffects() {
    CSsBaseLayer* idle = Layer(1);
    if (slots[1].active && idle) {
        idle->SetVisible(1);
        if (slots[1].startLevel != slots[1].endLevel) {
            // Both levels must be in the track before the transition that swings between them
            // starts.
            idle->Track(kSsTrackTransition).At(kLevelB) = slots[1].startLevel;
            idle->Track(kSsTrackTransition).At(kLevelA) = slots[1].endLevel;
            Layers()->StartLayerTransition(slots[1].number, FadeType(1, 8), slots[1].duration, kFadeBetweenLevels, 0,
                                           nullptr);
        }
    }
    // SetChipIdleAction sets a high bit, so this holds after any call to it, even with flags 0.
    // Bit 1 adds the idle overlay to the action.
    if (idleFlags) {
        StartAction(Layer(0), 16, idleParams);
        if (idleFlags & 1) StartAction(idle, 16, idleParams);
    }
}

// Hover actions still running are ended with type 15, as in Leave, while the idle action's track
// is simply stopped.
void CSsChipData::StopIdleEffects() {
    const uint32_t effect = uint32_t(states[0].extra[0]);
    CSsBaseLayer* main = Layer(0);
    if ((effect & kSsChipHoverActionMain) && main && main->IsVisible() && main->IsTrackActive(kSsTrackAction))
        StartAction(main, 15, nullptr);
    CSsBaseLayer* hover = Layer(2);
    if ((effect & kSsChipHoverActionOverlay) && hover && hover->IsVisible() && hover->IsTrackActive(kSsTrackAction))
        StartAction(hover, 15, nullptr);
    if (idleFlags) {
        if (main) main->StopTrack(kSsTrackAction);
        if (CSsBaseLayer* idle = Layer(1); idle && (idleFlags & 1)) idle->StopTrack(kSsTrackAction);
    }
}

int CSsChipData::HideExtraSlotFade(int slot) {
    if (slot < 1 || slot > 3) return 0;
    CSsBaseLayer* layer = Layer(slot);
    if (layer && layer->IsVisible()) {
        if (slots[slot].startLevel != slots[slot].endLevel)
            FadeOut(slot, FadeType(slot, 9), slots[slot].duration);
        else
            layer->SetVisible(0);
    }
    // Cleared even when the layer is missing or already hidden, so a later Enter does not bring
    // the slot back.
    slots[slot].active = 0;
    return 1;
}

// Covers the idle and hover overlays. They stay off until SetupExtraLayer or command 6 makes the
// slot active again.
void CSsChipData::HideOverlays(int fade) {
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

// Slot 0 goes back to its normal look and forgets the hover, so a pointer still over it enters
// again on the next pass. Other slots are just redrawn.
int CSsChipData::ResetGeometry(int slot) {
    if (slot < 0 || slot >= kSlots) return 0;
    CSsBaseLayer* layer = Layer(slot);
    if (slot == 0) {
        if (layer) ApplyGeometry(layer, states[0], &states[0].source);
        hovered = 0;
    }
    if (layer) layer->Invalidate(nullptr);
    return 1;
}

// Changes the records only; ReapplySource(0) puts the new normal picture on the layer.
void CSsChipData::SwapSourceRects() { std::swap(states[0].source, states[1].source); }

int CSsChipData::ReapplySource(int slot) {
    if (slot < 0 || slot >= kSlots) return 0;
    CSsBaseLayer* layer = Layer(slot);
    if (slot == 0 && layer) layer->SetSourceRect(&states[0].source, 1);
    if (layer) layer->Invalidate(nullptr);
    return 1;
}

void CSsChipData::HideCaptions() {
    HideSlot(4);
    HideSlot(5);
}

void CSsChipData::ShowLinkedChip(int v) {
    if (CSsChipData* linked = Linked()) linked->SetVisible(v);
}

// Slots 1 to 5 all record their geometry in states[3], so the last call wins there. Enter rereads
// that record for slots 2 and 3; the other layers keep what is set on them directly.
int CSsChipData::SetupExtraLayer(int slot, int x, int y, int w, int h, int sx, int sy, int priority, int drawFlags) {
    if (slot < 1 || slot > 5) return 0;
    CSsBaseLayer* layer = NeedLayer(slot);
    if (!layer) return 0;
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
    slots[slot].active = 1;
    return 1;
}

int CSsChipData::SetExtraFade(int slot, int a, int b, int duration) {
    if (slot < 1 || slot > 5) return 0;
    SsChipLayerSlot& s = slots[slot];
    if (slot <= 2) {
        // A negative sign on either level selects the alternate fade types, and the levels keep
        // their size: -64 and 200 give altFade 1 with 64 and 200.
        s.altFade = (a < 0 || b < 0) ? 1 : 0;
        s.startLevel = Magnitude(a);
        s.endLevel = Magnitude(b);
        s.duration = duration;
        return 1;
    }
    CSsBaseLayer* layer = NeedLayer(slot);
    if (!layer) return 0;
    if (slot == 3) {
        // For slot 3, a is ignored, b is the last frame number and duration counts hover passes.
        s.endLevel = b;
        s.duration = duration;
        s.work[1] = duration;
        RECT source{};
        layer->GetSourceRect(&source);
        // The layer's present source becomes the first frame, and x and y now hold the frame's
        // size. Call this after SetupExtraLayer, which would overwrite y with a screen position.
        states[3].source = source;
        states[3].x = Width(source);
        states[3].y = Height(source);
    }
    return 1;
}

// Rebinds the layers that exist; those created later pick up surfaceSlot in NeedLayer. -1 selects
// the manager's default.
int CSsChipData::SetSurfaceSlot(int slot, int keepSource) {
    surfaceSlot = slot;
    const int bound = slot == -1 ? manager->defaultSlot : slot;
    for (int i = 0; i < kSlots; ++i) {
        if (!Layer(i)) continue;
        if (keepSource)
            Layers()->BindLayerSurfaceKeepSource(slots[i].number, bound);
        else
            Layers()->BindLayerSurface(slots[i].number, bound, 0);
    }
    return 1;
}

// Finds a point on the chip to put the pointer on. Fails for a chip without a main layer, of no
// size or wholly off screen, and also when the chosen point lies off screen.
int CSsChipData::GetCursorPoint(POINT* out) {
    CSsBaseLayer* main = Layer(0);
    if (!main) return 0;
    const int left = main->GetX(), top = main->GetY();
    const int w = Width(main->GetRect()), h = Height(main->GetRect());
    if (w <= 0 || h <= 0 || int64_t(left) + w < 0 || int64_t(top) + h < 0 || left > kScreenWidth || top > kScreenHeight)
        return 0;
    POINT p{left + w / 2, top + h / 2};
    // The centre of a shaped chip may be transparent, so the first opaque candidate is taken. For
    // 200 by 100 at 300,400 these are 400,450, then 400,475, then 450,475, then 350,425. If none
    // is opaque the centre stands.
    if (hitShape != 0) {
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
    // Filled in before the screen test, so it can be written although 0 is returned.
    if (out) *out = p;
    return p.x >= 0 && p.x <= kScreenWidth && p.y >= 0 && p.y <= kScreenHeight;
}

// Runs after every chip in the pass has posted. Link bits 1 and 2 ask for a fade and win over 4
// and 8, which switch at once; a time of 0 means 500 ms.
void CSsChipData::ApplyLinkRequest() {
    if (linkRequest == 0) return;
    const int v = linkRequest > 0 ? 1 : 0;
    if (linkRequestFlags & (1 | 2))
        SetVisibleFade(v, linkRequestTime ? linkRequestTime : kDefaultLinkMs);
    else if (linkRequestFlags & (4 | 8))
        SetVisible(v);
}

// Layer operations of the layer manager: the property setter, the small
// setters, binding surface slots to layers, placement by anchor point, the
// move and size track makers and the effect starters.
#include "layers/layer_manager.h"

#include "data/config_manager.h"
#include "graphics/surface.h"
#include "layers/base_layer.h"
#include "layers/screen_layer.h"

namespace {

// Words of the transition block that hold its two levels.
constexpr int kLevelA = 52;
constexpr int kLevelB = 56;

// Frames of a track made for a duration: (ms, at least 20) at 60 a second.
int TrackFrames(int ms) { return SsMsToFrames(ms < 20 ? 20 : ms); }

// A block that moves a pair of 16.16 values to a target over `frames`.
void MakeTargetTrack(SsLayerTrack* block, int frames, int fromA, int fromB, int toA, int toB) {
    // Targets go in at 104 and 108, per-frame steps at 120 and 124; the start values enter only
    // the steps and are not stored. The division drops the remainder, so the steps can add up
    // short: 0 to 100 over 60 frames gives 109226 a step, 6553560 in all, 40 below the target of
    // 6553600. That is why the exact target is kept beside the step. Widening to 64 bits first
    // keeps the difference and the product from overflowing an int.
    block->Clear();
    block->Flags() = int32_t(kSsTrackEndAtTarget);
    block->At(104) = SsFixed(toA);
    block->At(108) = SsFixed(toB);
    block->At(120) = int32_t(((int64_t(toA) - fromA) * 65536) / frames);
    block->At(124) = int32_t(((int64_t(toB) - fromB) * 65536) / frames);
}

// Run-to-end of a starter: its own flag, or every effect completes at once
// while screen effects are off.
int RunFlag(int run) { return (run || !CSsConfigManager::GetInstance()->GetSettings().ScreenEffect) ? 1 : 0; }

}  // namespace

// Three kinds of outcome: a bad code or layer gives 0, the cases that return a helper's value pass
// on its own 0 or 1, and the rest give back the caller's result unchanged. Placement by anchor
// belongs to the last kind, so a refused placement still returns result.
int CSsLayerManager::SetLayerProperty(int layer, int code, int value, int result) {
    if (code < 0 || code >= kSsPropCount) return 0;  // no such property: refused
    CSsBaseLayer* l = GetLayer(layer);
    if (!l) return 0;
    switch (code) {
        case kSsPropVisible:
            l->SetVisible(value);
            break;
        case kSsPropStateFlags:
            return SetLayerStateFlags(layer, uint32_t(value));
        case kSsPropDrawFlags:
            return SetLayerDrawFlags(layer, value);
        case kSsPropSurface:
            return BindLayerSurface(layer, value, 0);
        case kSsPropRuleSurface:
            return BindLayerSurface(layer, value, 1);
        case kSsPropSurfaceFit:
            // BindLayerSurfaceFit takes the slot first and the layer second, the reverse of
            // BindLayerSurface; both are ints, so the compiler will not notice a swap.
            return BindLayerSurfaceFit(value, layer);
        case kSsPropRefit:
            // Slot -1 stands for the slot the layer already has, so this binds it again and takes
            // the size from its surface.
            return BindLayerSurfaceFit(-1, layer);
        case kSsPropRuleVague:
            l->SetRuleVague(value);
            break;
        case kSsPropX:
            l->SetPosition(value, l->GetY());
            break;
        case kSsPropY:
            l->SetPosition(l->GetX(), value);
            break;
        case kSsPropPriority:
            l->SetPriority(value);
            break;
        case kSsPropAnchor:
            PlaceLayerByAnchor(layer, uint32_t(value));
            break;
        case kSsPropAddX:
            // The sum is formed in 64 bits because an int addition could overflow, which is
            // undefined; the cast then narrows it back.
            l->SetPosition(int(int64_t(l->GetX()) + value), l->GetY());
            break;
        case kSsPropAddY:
            l->SetPosition(l->GetX(), int(int64_t(l->GetY()) + value));
            break;
        case kSsPropAttachToScreen:
            l->SetParent(m_screen);
            break;
        case kSsPropFillColor:
            // Only the low 24 bits pass, so 0xFF123456 arrives as 0x123456.
            l->SetFillColour(uint32_t(value) & 0xFFFFFF);
            break;
        case kSsPropDelete:
            // Nothing after this may use l: the break leads straight to returning result.
            DeleteLayer(layer);
            break;
        case kSsPropStartDelay:
            l->SetStartDelay(value);
            break;
        case kSsPropCopyFrom:
            CopyLayer(value, layer);
            break;
        case kSsPropBlitFlags:
            l->SetBlitFlags(value);
            break;
        case kSsPropOpacity:
            // Passes the opacity bit alone, not combined with the layer's present flags; the
            // clearing case below reads the flags back and takes out just that one bit.
            l->SetBlitFlags(int32_t(kGsBlitOpacityValid));
            l->SetOpacity(value);
            break;
        case kSsPropClearOpacityFlag:
            l->SetBlitFlags(int32_t(l->GetBlitParam().flags & ~kGsBlitOpacityValid));
            break;
        case kSsPropHighLevel:
            l->Track(kSsTrackTransition).At(kLevelA) = value;
            break;
        case kSsPropLowLevel:
            l->Track(kSsTrackTransition).At(kLevelB) = value;
            break;
        case kSsPropResetLevels:
            // Writes both words of the block directly and starts nothing; a starter has to be
            // called separately for a transition to run.
            l->Track(kSsTrackTransition).At(kLevelA) = 256;
            l->Track(kSsTrackTransition).At(kLevelB) = 0;
            break;
        case kSsPropStopAllTracks:
            l->StopTrack(-1);
            break;
        case kSsPropResetEffects:
            l->ResetEffects();
            break;
        case kSsPropEffectParam: {
            // The whole parameter block is read, changed in one field and written back, so the
            // other blit settings keep their values.
            GsBlitParam p = l->GetBlitParam();
            p.progress = value;
            l->SetBlitParam(&p, 1);
            break;
        }
        case kSsPropStopTrack:
            // Values outside -2 to 9 are ignored, yet the call still returns result. -1 is the
            // value that the stop-all case passes.
            if (value >= -2 && value <= 9) l->StopTrack(value);
            break;
        case kSsPropTransitionDelay:
            l->Track(kSsTrackTransition).Delay() = value;
            break;
        case kSsPropShowDelay:
            l->SetShowDelay(value);
            break;
        case kSsPropMoveDelay:
            l->Track(kSsTrackMove).Delay() = value;
            break;
        case kSsPropResizeDelay:
            l->Track(kSsTrackResize).Delay() = value;
            break;
        case kSsPropScrollDelay:
            l->Track(kSsTrackScroll).Delay() = value;
            break;
        case kSsPropCropDelay:
            l->Track(kSsTrackCrop).Delay() = value;
            break;
        case kSsPropWashColorA:
            // SetWash takes the alpha and both colours together, so each of the three wash cases
            // reads back the two values that it must not change.
            l->SetWash(l->GetWashAlpha(), uint32_t(value), l->GetWashColourB());
            break;
        case kSsPropWashColorB:
            l->SetWash(l->GetWashAlpha(), l->GetWashColourA(), uint32_t(value));
            break;
        case kSsPropWashAlpha:
            l->SetWash(value, l->GetWashColourA(), l->GetWashColourB());
            break;
        case kSsPropSurfaceKeepSource:
            return BindLayerSurfaceKeepSource(layer, value);
        case kSsPropRedraw:
            l->Invalidate(nullptr);
            break;
        default:
            break;  // 12, 13 and 23 do nothing
    }
    return result;
}

int CSsLayerManager::SetLayerStateFlags(int layer, uint32_t value) {
    CSsBaseLayer* l = GetLayer(layer);
    if (!l) return 0;
    l->SetStateFlags(value);
    return 1;
}

int CSsLayerManager::SetLayerDrawFlags(int layer, int32_t value) {
    CSsBaseLayer* l = GetLayer(layer);
    if (!l) return 0;
    l->SetDrawFlags(value);
    return 1;
}

int CSsLayerManager::SetLayerPosition(int layer, int x, int y) {
    CSsBaseLayer* l = GetLayer(layer);
    if (!l) return 0;
    l->SetPosition(x, y);
    return 1;
}

int CSsLayerManager::SetLayerSize(int layer, int w, int h) {
    CSsBaseLayer* l = GetLayer(layer);
    if (!l) return 0;
    l->SetSize(w, h);
    return 1;
}

int CSsLayerManager::SetLayerRect(const RECT* rect, int layer, int source) {
    CSsBaseLayer* l = GetLayer(layer);
    if (!l) return 0;
    if (source)
        l->SetSourceRect(rect, 1);
    else
        l->SetRect(rect);
    return 1;
}

// The surface can be null for an empty slot and is passed on as it is. With keepSource the layer's
// present source rectangle is read before the new surface goes in and is handed over with it;
// otherwise a null rectangle is given.
void CSsLayerManager::ShowSlot(CSsBaseLayer* layer, int slot, int keepSource) {
    CGsSurface* surface = GetSlotSurface(slot);
    if (!keepSource) {
        layer->SetSurface(surface, nullptr);
        return;
    }
    RECT source;
    layer->GetSourceRect(&source);
    layer->SetSurface(surface, &source);
}

// With rule set, only the slot number is recorded. Otherwise the number is recorded even when it
// is out of range; the layer's surface is then left as it was and the call still returns 1.
int CSsLayerManager::BindLayerSurface(int layer, int slot, int rule) {
    CSsBaseLayer* l = GetLayer(layer);
    if (!l) return 0;
    if (rule) {
        l->SetRuleSlot(slot);
        return 1;
    }
    l->SetSurfaceSlot(slot);
    if (SlotInRange(slot)) ShowSlot(l, slot, 0);
    return 1;
}

int CSsLayerManager::BindLayerSurfaceKeepSource(int layer, int slot) {
    CSsBaseLayer* l = GetLayer(layer);
    if (!l) return 0;
    l->SetSurfaceSlot(slot);
    if (SlotInRange(slot)) ShowSlot(l, slot, 1);
    return 1;
}

int CSsLayerManager::BindLayerSurfaceFit(int slot, int layer) {
    CSsBaseLayer* l = GetLayer(layer);
    if (!l) return 0;
    if (slot == -1) slot = l->GetSurfaceSlot();
    // Unlike the two binders above, this one refuses a slot out of range before changing the
    // layer, which also covers a layer whose own slot number is out of range.
    if (!SlotInRange(slot)) return 0;
    l->SetSurfaceSlot(slot);
    ShowSlot(l, slot, 0);
    CGsSurface* surface = l->GetSurface();
    // The size comes from the surface that the layer holds after the bind; an empty slot makes the
    // layer 0 by 0.
    l->SetSize(surface ? surface->GetWidth() : 0, surface ? surface->GetHeight() : 0);
    return 1;
}

// Starts from the anchor point stored in the slot's surface, then lets the flags shift or replace
// it. It moves nothing. On 0 out is left unwritten, and out may be null when only the answer
// matters.
int CSsLayerManager::GetAnchorPosition(int layer, uint32_t flags, POINT* out) {
    CSsBaseLayer* l = GetLayer(layer);
    if (!l) return 0;
    const int slot = l->GetSurfaceSlot();
    if (!SlotInRange(slot)) return 0;
    CGsSurface* surface = GetSlotSurface(slot);
    if (!surface) return 0;
    POINT p{0, 0};
    surface->GetAnchor1(&p);
    const int w = surface->GetWidth();
    const int h = surface->GetHeight();
    static constexpr struct {
        uint32_t flag;
        int shift;
    } kShifts[] = {{kSsAnchorLeft320, -320}, {kSsAnchorLeft480, -480}, {kSsAnchorLeft160, -160},
                   {kSsAnchorRight320, 320}, {kSsAnchorRight160, 160}, {kSsAnchorRight480, 480}};
    // Only the first matching shift in table order counts: with both Left320 and Right160 set, an
    // anchor x of 640 becomes 320, not 480.
    for (const auto& s : kShifts) {
        if (flags & s.flag) {
            p.x += s.shift;
            break;
        }
    }
    // These replace the coordinate, so any shift above is lost, and when several for one axis are
    // set the last test wins. For a 400 wide surface the four x results are -400, kScreenWidth,
    // -200 and kScreenWidth - 200. The y tests work alike and independently, so a corner can be
    // asked for with one flag of each axis.
    if (flags & kSsAnchorOffLeft) p.x = -w;
    if (flags & kSsAnchorOffRight) p.x = kScreenWidth;
    if (flags & kSsAnchorHalfOffLeft) p.x = -(w / 2);
    if (flags & kSsAnchorHalfOffRight) p.x = kScreenWidth - w / 2;
    if (flags & kSsAnchorOffTop) p.y = -h;
    if (flags & kSsAnchorOffBottom) p.y = kScreenHeight;
    if (flags & kSsAnchorHalfOffTop) p.y = -(h / 2);
    if (flags & kSsAnchorHalfOffBottom) p.y = kScreenHeight - h / 2;
    if (out) *out = p;
    return 1;
}

int CSsLayerManager::PlaceLayerByAnchor(int layer, uint32_t flags) {
    POINT p;
    if (!GetAnchorPosition(layer, flags, &p)) return 0;
    // p is set only when the call above succeeds, and that call has already found this layer.
    GetLayer(layer)->SetPosition(p.x, p.y);
    return 1;
}

int CSsLayerManager::ResizeLayerAnchored(int layer, int w, int h, int flags) {
    CSsBaseLayer* l = GetLayer(layer);
    if (!l) return 0;
    return l->ResizeAnchored(w, h, flags);
}

// Resizes the source rectangle, not the layer, around a kept edge: 0x2 keeps the right and 0x4 the
// middle, 0x20 the bottom and 0x40 the middle of the height. With neither bit of an axis the left
// or top stays, and the far edge wins if both are set. For a source from 100 to 300 and w 100, the
// new left is 200 with 0x2, 150 with 0x4 and 100 with neither.
int CSsLayerManager::ResizeLayerSourceAnchored(int layer, int w, int h, int flags) {
    CSsBaseLayer* l = GetLayer(layer);
    if (!l) return 0;
    RECT s;
    l->GetSourceRect(&s);
    auto edge = [](LONG low, LONG high, int size, int keepHigh, int keepMiddle) -> LONG {
        if (keepHigh) return LONG(int64_t(high) - size);
        if (keepMiddle) return LONG(int64_t(low) + (int64_t(high) - low) / 2 - size / 2);
        return low;
    };
    const LONG left = edge(s.left, s.right, w, flags & 0x2, flags & 0x4);
    const LONG top = edge(s.top, s.bottom, h, flags & 0x20, flags & 0x40);
    // The far edges are derived from the new near ones, so the rectangle measures w by h whichever
    // edge was kept.
    const RECT moved{left, top, LONG(int64_t(left) + w), LONG(int64_t(top) + h)};
    l->SetSourceRect(&moved, 1);
    return 1;
}

// The target comes before the start here, while MakeSizeTrack takes the start first. Both only
// fill the caller's block; it takes effect once it is handed to a starter such as StartLayerMove.
int CSsLayerManager::MakeMoveTrack(int toX, int toY, SsLayerTrack* block, int fromX, int fromY, int ms) {
    MakeTargetTrack(block, TrackFrames(ms), fromX, fromY, toX, toY);
    return 1;
}

int CSsLayerManager::MakeSizeTrack(int ms, SsLayerTrack* block, int fromW, int fromH, int toW, int toH) {
    MakeTargetTrack(block, TrackFrames(ms), fromW, fromH, toW, toH);
    return 1;
}

// --- effect starters -------------------------------------------------------------------

int CSsLayerManager::StartLayerTransition(int layer, int type, int ms, uint32_t startFlags, int run,
                                          CGsSurface* image) {
    CSsBaseLayer* l = GetLayer(layer);
    if (!l) return 0;
    // Shows the layer before the transition starts; the move, resize, crop, scroll and rotation
    // starters do not touch visibility here.
    l->SetVisible(1);
    l->StartTransition(type, ms, startFlags, RunFlag(run), image);
    return 1;
}

namespace {
using BlockStarter = int (CSsBaseLayer::*)(const SsLayerTrack* block, int fromCurrent, int run);

// A geometric track of the layer from its current state.
int StartBlock(CSsLayerManager* manager, int layer, BlockStarter start, const SsLayerTrack* block, int run) {
    // The five starters below share this lookup and differ only in the member pointer they pass.
    // The starter's own int result is dropped, so 1 means that the layer was found.
    CSsBaseLayer* l = manager->GetLayer(layer);
    if (!l) return 0;
    (l->*start)(block, 1, RunFlag(run));
    return 1;
}
}  // namespace

int CSsLayerManager::StartLayerMove(int layer, const SsLayerTrack* block, int run) {
    return StartBlock(this, layer, &CSsBaseLayer::StartMove, block, run);
}

int CSsLayerManager::StartLayerResize(int layer, const SsLayerTrack* block, int run) {
    return StartBlock(this, layer, &CSsBaseLayer::StartResize, block, run);
}

int CSsLayerManager::StartLayerCrop(int layer, const SsLayerTrack* block, int run) {
    return StartBlock(this, layer, &CSsBaseLayer::StartCrop, block, run);
}

int CSsLayerManager::StartLayerScroll(int layer, const SsLayerTrack* block, int run) {
    return StartBlock(this, layer, &CSsBaseLayer::StartScroll, block, run);
}

int CSsLayerManager::StartLayerRotation(int layer, const SsLayerTrack* block, int run) {
    return StartBlock(this, layer, &CSsBaseLayer::StartRotation, block, run);
}

namespace {
// Flags 0 show the layer; flag bit 0 marks it for the next captured scene.
void PrepareScripted(CSsBaseLayer* l, int flags) {
    // Other values without bit 0, such as 2, change neither visibility nor marks. A marked layer
    // is not shown here; a capture of marked layers shows it for the picture and then leaves it
    // pending show.
    if (flags == 0)
        l->SetVisible(1);
    else if (flags & 1)
        l->SetStateFlags(kSsLayerMarked);
}
}  // namespace

// flags serves twice: it prepares the layer before the start and is then passed whole to
// StartAction. StartLayerAnimation does the same with StartAnimation.
int CSsLayerManager::StartLayerAction(int layer, int type, int flags, int relative, const int32_t* params, int run) {
    CSsBaseLayer* l = GetLayer(layer);
    if (!l) return 0;
    PrepareScripted(l, flags);
    l->StartAction(type, flags, relative, params, RunFlag(run));
    return 1;
}

int CSsLayerManager::StartLayerAnimation(int layer, int type, int flags, int relative, const int32_t* params, int run) {
    CSsBaseLayer* l = GetLayer(layer);
    if (!l) return 0;
    PrepareScripted(l, flags);
    l->StartAnimation(type, flags, relative, params, RunFlag(run));
    return 1;
}

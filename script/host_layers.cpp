// The script host's layer operations behind the layer commands: moves,
// resizes, crops and scrolls as tracks, the pulse, value and rectangle
// actions, the two background pages, a picture put on a layer, and the
// queries that copy layer values into per-save integer variables. They work
// through the layer manager; a layer number outside 0-1455 gives 0.
#include <cstring>

#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "layers/layer_track.h"
#include "script/host.h"
#include "script/script_data.h"

namespace {

constexpr uint32_t kPictureLoadFlags = 3;
constexpr int kParamWords = 32;

CSsLayerManager* Layers() { return CSsLayerManager::GetInstance(); }

int Width(const CGsSprite* layer) { return layer->GetRect().right - layer->GetRect().left; }

int Height(const CGsSprite* layer) { return layer->GetRect().bottom - layer->GetRect().top; }

int32_t Fixed(int v) { return int32_t(uint32_t(v) << 16); }

void PutRect(int32_t* out, const RECT& r) {
    out[0] = r.left;
    out[1] = r.top;
    out[2] = r.right;
    out[3] = r.bottom;
}

}  // namespace

// --- tracks and actions ---------------------------------------------------------------

namespace {

using Starter = int (CSsLayerManager::*)(int layer, const SsLayerTrack* block, int run);

// A track from the layer's position (or size) to (x, y) over ms, started by
// the given starter; instant while skipping.
int StartTween(CSsScript* host, int layer, bool size, int x, int y, int ms, int extraFlags, Starter start) {
    CSsBaseLayer* l = Layers()->GetLayer(layer);
    if (!l) return 0;
    SsLayerTrack block;
    if (size)
        Layers()->MakeSizeTrack(ms, &block, Width(l), Height(l), x, y);
    else
        Layers()->MakeMoveTrack(x, y, &block, l->GetX(), l->GetY(), ms);
    block.Flags() |= extraFlags;
    (Layers()->*start)(layer, &block, host->IsSkipping());
    return 1;
}

// An action of the layer itself with a parameter block; run to its end
// while skipping or with screen effects off.
int StartOwnAction(CSsScript* host, int layer, int type, const int32_t* values, int count) {
    CSsBaseLayer* l = Layers()->GetLayer(layer);
    if (!l) return 0;
    int32_t params[kParamWords] = {};
    std::memcpy(params, values, size_t(count) * sizeof(int32_t));
    l->StartAction(type, 0, 0, params, host->EffectsAtOnce());
    return 1;
}

int TweenRect(CSsScript* host, int type, const RECT& end, const RECT& start, int layer, int ms, int extra) {
    int32_t values[10];
    PutRect(values, start);
    PutRect(values + 4, end);
    values[8] = ms;
    values[9] = extra;
    return StartOwnAction(host, layer, type, values, 10);
}

}  // namespace

int CSsScript::MoveLayer(int layer, int x, int y, int ms) {
    return StartTween(this, layer, false, x, y, ms, 0, &CSsLayerManager::StartLayerMove);
}

int CSsScript::ScrollLayer(int layer, int x, int y, int ms) {
    return StartTween(this, layer, false, x, y, ms, 0, &CSsLayerManager::StartLayerScroll);
}

int CSsScript::ResizeLayer(int layer, int w, int h, int ms, int extraFlags) {
    return StartTween(this, layer, true, w, h, ms, extraFlags, &CSsLayerManager::StartLayerResize);
}

int CSsScript::CropLayer(int layer, int w, int h, int ms, int extraFlags) {
    return StartTween(this, layer, true, w, h, ms, extraFlags, &CSsLayerManager::StartLayerCrop);
}

int CSsScript::PulseLayerSize(int flags, int layer, int w, int h, int word) {
    CSsBaseLayer* l = Layers()->GetLayer(layer);
    if (!l) return 0;
    SsLayerTrack block;
    block.Flags() = int32_t(uint32_t(flags) | kSsTrackEndless);
    // The swing's amplitude in whole pixels (the oscillating step scales
    // the sine by it), its centre the current size in 16.16.
    block.At(104) = w;
    block.At(108) = h;
    block.At(120) = Fixed(Width(l));
    block.At(124) = Fixed(Height(l));
    block.At(60) = word;
    Layers()->StartLayerResize(layer, &block, IsSkipping());
    return 1;
}

int CSsScript::StartLayerValueAction(const int32_t values[6], int layer, int duration) {
    int32_t block[7];
    std::memcpy(block, values, 6 * sizeof(int32_t));
    block[6] = duration;
    return StartOwnAction(this, layer, 26, block, 7);
}

int CSsScript::TweenLayerRect(const RECT& end, const RECT& start, int layer, int ms, int extra) {
    return TweenRect(this, 27, end, start, layer, ms, extra);
}

int CSsScript::TweenLayerSourceRect(const RECT& end, const RECT& start, int layer, int ms, int extra) {
    return TweenRect(this, 28, end, start, layer, ms, extra);
}

// --- backgrounds and pictures -------------------------------------------------------

int CSsScript::BackPage() {
    CSsBaseLayer* front = Layers()->GetLayer(0);
    return front && front->IsVisible() ? 1 : 0;
}

namespace {

// The picture into the layer's own surface slot, then the layer refitted to
// it; 0 when the slot is not 0-84 or the picture cannot be loaded.
int LoadOntoLayer(CSsBaseLayer* l, int layer, const char* name) {
    const int slot = l->GetSurfaceSlot();
    if (slot < 0 || slot >= CSsLayerManager::kSlots) return 0;
    if (!Layers()->LoadSlotSurface(name, slot, kPictureLoadFlags)) return 0;
    Layers()->SetLayerProperty(layer, kSsPropRefit, 0, 1);
    return 1;
}

}  // namespace

int CSsScript::PrepareBackground(const char* name, int x, int y) {
    const int page = BackPage();
    CSsBaseLayer* l = Layers()->GetLayer(page);
    if (!l) return 0;
    l->SetPosition(x, y);
    l->StopTrack(-1);
    if (!LoadOntoLayer(l, page, name)) return 0;
    CommitCharSlots();
    Layers()->SetLayerProperty(page, kSsPropStateFlags, kSsLayerMarked, 1);
    return 1;
}

int CSsScript::PrepareBackgroundAt(const char* name, int x, int y) {
    const int page = BackPage();
    CSsBaseLayer* l = Layers()->GetLayer(page);
    if (!l) return 0;
    if (!LoadOntoLayer(l, page, name)) return 0;
    CommitCharSlots();
    Layers()->SetLayerProperty(page, kSsPropStateFlags, kSsLayerMarked, 1);
    l->SetPosition(x, y);
    l->StopTrack(-1);
    return 1;
}

int CSsScript::GetBackgroundPage(int variable, int which) {
    const int back = BackPage();
    SetIntVar(SS_BANK_INT, variable, which == 0 ? back : 1 - back);
    return 1;
}

int CSsScript::SetLayerImage(const char* name, int layer, int anchor) {
    CSsBaseLayer* l = Layers()->GetLayer(layer);
    if (!l || !LoadOntoLayer(l, layer, name)) return 0;
    Layers()->SetLayerProperty(layer, kSsPropAnchor, anchor, 1);
    return 1;
}

// --- queries ---------------------------------------------------------------------------

int CSsScript::GetAnchorPosition(int anchorFlags, int layer, int asFixed, int variableX, int variableY) {
    POINT p{0, 0};
    if (!Layers()->GetAnchorPosition(layer, anchorFlags, &p)) return 0;
    SetIntVar(SS_BANK_INT, variableX, asFixed ? Fixed(p.x) : p.x);
    SetIntVar(SS_BANK_INT, variableY, asFixed ? Fixed(p.y) : p.y);
    return 1;
}

int CSsScript::GetLayerPosition(int layer, int variableX, int variableY, int variablePriority) {
    CSsBaseLayer* l = Layers()->GetLayer(layer);
    if (!l) return 0;
    if (variableX != -1) SetIntVar(SS_BANK_INT, variableX, l->GetX());
    if (variableY != -1) SetIntVar(SS_BANK_INT, variableY, l->GetY());
    if (variablePriority != -1) SetIntVar(SS_BANK_INT, variablePriority, l->GetPriority());
    return 1;
}

int CSsScript::GetLayerSize(int layer, int heightFlag, int variable) {
    CSsBaseLayer* l = Layers()->GetLayer(layer);
    if (!l) return 0;
    SetIntVar(SS_BANK_INT, variable, heightFlag ? Height(l) : Width(l));
    return 1;
}

int CSsScript::GetLayerValue(int layer, int code, int variable) {
    CSsBaseLayer* l = Layers()->GetLayer(layer);
    if (!l) return 0;
    int value = 0;
    switch (code) {
        case 1:
            value = l->IsVisible();
            break;
        case 4:
            value = l->GetSurfaceSlot();
            break;
        case 5:
            value = l->GetRuleSlot();
            break;
        case 9:
            value = l->GetX();
            break;
        case 10:
            value = l->GetY();
            break;
        case 11:
            value = l->GetPriority();
            break;
        case 13:
            value = Width(l);
            break;
        case 14:
            value = Height(l);
            break;
        case 18:
            value = int(l->GetFillColour());
            break;
        case 23:
            value = l->GetOpacity();
            break;
        default:
            break;
    }
    SetIntVar(SS_BANK_INT, variable, value);
    return 1;
}

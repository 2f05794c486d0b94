// The chips of a context (CSsChipManager): creation, the setters, the
// priority order, the hover pass, keyboard steps, picking and cancelling,
// and the chip command table.
#include "message/chips.h"

#include <algorithm>

#include "window/app_frame.h"
#include "window/game_window.h"
#include "data/config_manager.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"

namespace {

constexpr int kGlideSpeed = 4000;
// Keeps idleFlags nonzero once an idle action is set, even when the caller's own flags are 0.
constexpr int32_t kIdleActionSet = 0x10000000;

CSsLayerManager* Layers() { return CSsLayerManager::GetInstance(); }

SsSettings& Settings() { return CSsConfigManager::GetInstance()->GetSettings(); }

RECT Rect(int x, int y, int w, int h) { return RECT{x, y, int(int64_t(x) + w), int(int64_t(y) + h)}; }

}  // namespace

namespace {

// One table shared by all managers; m_host tells the callee which script is calling.
CSsChipManager::HostCalls g_hostCalls;

}  // namespace

void CSsChipManager::SetHostCalls(HostCalls calls) { g_hostCalls = calls; }

CSsChipManager::CSsChipManager(CSsScript* host) : m_host(host) {}

CSsChipManager::~CSsChipManager() { DeleteAllChips(); }

// Null for a number out of range and for a gap left by a deleted or skipped number, so callers
// must test the result.
CSsChipData* CSsChipManager::Chip(int n) const {
    if (n < 0 || n >= count || size_t(n) >= chips.size()) return nullptr;
    return chips[size_t(n)];
}

// Drops all chips and starts layer numbers again from first. In the fields set to -1, that value
// means none.
int CSsChipManager::Reset(int first, int slot) {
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

// Owns the chips, and each one deletes its layers. The order lists hold plain pointers to the same
// chips, so they must be emptied together.
void CSsChipManager::DeleteAllChips() {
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

// The number must name an existing entry, as CreateChip ensures. Its place stays as a null gap so
// other chips keep their numbers, and the layer numbers it used are not handed out again until
// layersUsed is reset.
void CSsChipManager::DeleteChip(int n) {
    // order and orderChip run in parallel and must lose the same entry. The index stays put after
    // an erase because the next entry has moved into its place.
    for (size_t i = 0; i < orderChip.size();) {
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

// Creates chip n, replacing one already there. The chip takes no part in hovering until ShowChips
// rebuilds the order.
int CSsChipManager::CreateChip(int n, int flags, const char* label) {
    if (n < 0 || n >= kMaxChips) return 0;
    if (size_t(n) < chips.size() && chips[size_t(n)]) DeleteChip(n);
    // Numbers may be skipped; the places between are null.
    if (size_t(n) >= chips.size()) chips.resize(size_t(n) + 1, nullptr);
    count = int32_t(chips.size());
    CSsChipData* chip = new CSsChipData(this);
    chips[size_t(n)] = chip;
    // Any of the low 28 bits enables the chip, and 0x10000000 makes it start hidden: 0x10000001 is
    // enabled but not visible.
    chip->enabled = (uint32_t(flags) & 0x0FFFFFFF) ? 1 : 0;
    chip->visible = (uint32_t(flags) & 0x10000000) ? 0 : 1;
    chip->label = label ? label : "";
    // Must follow the changes to chips and count, since the setter finds the chip through Chip(n).
    // It also creates the main layer straight away.
    if (defaultPriority != -1) SetChipLayerProperty(n, 0, kSsPropPriority + 1, defaultPriority);
    return 1;
}

// Layer numbers are handed out in the order slots first need them: with firstLayer 100 and 3 used,
// the next is 103. The caller gets null when the range is used up.
CSsBaseLayer* CSsChipManager::CreateChipLayer(SsChipLayerSlot* slot, int surfaceSlot) {
    const int64_t number = int64_t(firstLayer) + layersUsed;
    if (number < 0 || number > kLastLayer) return nullptr;
    CSsLayerManager* layers = Layers();
    CSsBaseLayer* layer = layers->GetLayer(int(number));
    if (!layer) return nullptr;
    // The layer may carry settings from an earlier use of its number, so effects and flags are
    // cleared before it is bound.
    layer->ResetEffects();
    layer->SetBlitFlags(0);
    layer->SetDrawFlags(0);
    layers->BindLayerSurface(int(number), surfaceSlot == -1 ? defaultSlot : surfaceSlot, 0);
    // Counted after the layer is obtained, so a failed attempt does not use up a number.
    ++layersUsed;
    slot->number = int32_t(number);
    slot->layer = layer;
    return layer;
}

// The hover look keeps the normal place and size and differs only in its picture. Here hx and hy
// are a source position, while in SetChipRectsEx they are a screen position.
int CSsChipManager::SetChipRects(int n, int x, int y, int w, int h, int sx, int sy, int hx, int hy) {
    return SetChipRectsEx(n, x, y, w, h, sx, sy, x, y, w, h, hx, hy);
}

// Only fills the records. Place, Enter and Leave copy them to the layer, so a chip on screen does
// not change at once.
int CSsChipManager::SetChipRectsEx(int n, int x, int y, int w, int h, int sx, int sy, int hx, int hy, int hw, int hh,
                                   int hsx, int hsy) {
    CSsChipData* chip = Chip(n);
    if (!chip) return 0;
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

// hoverEffect holds the bits that Enter and Leave test for the main and overlay actions; p1 to p3
// are handed to the action started on entering.
int CSsChipManager::SetChipAnimFlags(int n, int p1, int p2, int p3, int hoverEffect, int stored) {
    CSsChipData* chip = Chip(n);
    if (!chip) return 0;
    int32_t* extra = chip->states[0].extra;
    extra[0] = hoverEffect;
    extra[1] = stored;
    extra[2] = p1;
    extra[3] = p2;
    extra[4] = p3;
    return 1;
}

// State 0 is the normal source animation and state 2 its variant while hovered. For state 1, the
// flicker, frameCount is the opacity range and direction the lowest opacity. The counters start
// afresh on every call.
int CSsChipManager::SetChipStateAnim(int n, int state, const RECT& base, int direction, int frameCount, int period,
                                     int flags) {
    CSsChipData* chip = Chip(n);
    if (!chip || state < 0 || state > 3) return 0;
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

// The linked number is not checked, because it is looked up at each use; the other chip may be
// created later.
int CSsChipManager::SetChipLink(int n, int linked, int flags, int ms) {
    CSsChipData* chip = Chip(n);
    if (!chip) return 0;
    chip->linkedChip = linked;
    chip->linkFlags = flags;
    chip->linkTime = ms;
    return 1;
}

int CSsChipManager::SetChipIdleAction(int n, int flags, int p1, int p2, int p3) {
    CSsChipData* chip = Chip(n);
    if (!chip) return 0;
    chip->idleFlags = flags | kIdleActionSet;
    chip->idleParams[0] = p1;
    chip->idleParams[1] = p2;
    chip->idleParams[2] = p3;
    return 1;
}

int CSsChipManager::SetChipCaption(int n, int x, int y, int w, int h, int sx, int sy, int hx, int hy, int priority,
                                   int drawFlags) {
    return SetChipCaptionEx(n, 0, x, y, w, h, sx, sy, hx, hy, priority, drawFlags);
}

// Fills a pair of states with the same place and two pictures, normal and hover: 4 and 5 for the
// first caption, 6 and 7 for the second.
int CSsChipManager::SetChipCaptionEx(int n, int second, int x, int y, int w, int h, int sx, int sy, int hx, int hy,
                                     int priority, int drawFlags) {
    CSsChipData* chip = Chip(n);
    if (!chip) return 0;
    const int first = second ? 6 : 4;
    const int slot = second ? 5 : 4;
    for (int i = 0; i < 2; ++i) {
        SsChipState& s = chip->states[first + i];
        s.x = x;
        s.y = y;
        s.dest = Rect(x, y, w, h);
        s.source = i == 0 ? Rect(sx, sy, w, h) : Rect(hx, hy, w, h);
    }
    // Setting a property creates the caption's layer, and having a layer is what makes Enter show
    // the caption. The + 1 matches the setter's codes, which start at 1.
    SetChipLayerProperty(n, slot, kSsPropPriority + 1, priority);
    SetChipLayerProperty(n, slot, kSsPropDrawFlags + 1, drawFlags);
    return 1;
}

int CSsChipManager::SetChipExtraLayer(int n, int slot, int x, int y, int w, int h, int sx, int sy, int priority,
                                      int drawFlags) {
    CSsChipData* chip = Chip(n);
    return chip ? chip->SetupExtraLayer(slot, x, y, w, h, sx, sy, priority, drawFlags) : 0;
}

int CSsChipManager::SetChipExtraFade(int n, int slot, int a, int b, int duration) {
    CSsChipData* chip = Chip(n);
    return chip ? chip->SetExtraFade(slot, a, b, duration) : 0;
}

// Codes count from 1, the layer manager's properties from 0. Slot -1 means every slot, and slots
// without a layer get one, which uses up layer numbers. Returns 1 if at least one slot was set.
int CSsChipManager::SetChipLayerProperty(int n, int slot, int code, int value) {
    CSsChipData* chip = Chip(n);
    if (!chip || code < 1 || code > kSsPropCount || slot < -1 || slot >= CSsChipData::kSlots) return 0;
    const int from = slot == -1 ? 0 : slot;
    const int to = slot == -1 ? CSsChipData::kSlots - 1 : slot;
    int done = 0;
    for (int i = from; i <= to; ++i) {
        if (!chip->NeedLayer(i)) continue;
        Layers()->SetLayerProperty(chip->slots[i].number, code - 1, value, 1);
        done = 1;
    }
    return done;
}

int CSsChipManager::SetAllChipsLayerProperty(int code, int slot, int value) {
    if (code < 1 || code > kSsPropCount) return 0;
    // Remembered so that CreateChip can give the same priority to the main layer of chips made
    // later.
    if (code == kSsPropPriority + 1) defaultPriority = value;
    for (int n = 0; n < count; ++n)
        if (Chip(n)) SetChipLayerProperty(n, slot, code, value);
    return 1;
}

// The places 0 to 3 are the direction values NavigateChips takes: up, down, left, right.
int CSsChipManager::SetChipNeighbours(int n, int up, int down, int left, int right) {
    CSsChipData* chip = Chip(n);
    if (!chip) return 0;
    chip->neighbours[0] = up;
    chip->neighbours[1] = down;
    chip->neighbours[2] = left;
    chip->neighbours[3] = right;
    return 1;
}

// Joins the existing chips into a ring by number, up and left going back, down and right going on.
// With chips 0, 2 and 5, chip 0 has 5 before it and 2 after it.
int CSsChipManager::LinkChipsInOrder() {
    std::vector<int> existing;
    for (int n = 0; n < count; ++n)
        if (Chip(n)) existing.push_back(n);
    if (existing.size() < 2) return 0;
    const size_t k = existing.size();
    for (size_t i = 0; i < k; ++i) {
        CSsChipData* chip = Chip(existing[i]);
        // Adding k first keeps the unsigned index from wrapping below zero at i = 0.
        const int before = existing[(i + k - 1) % k];
        const int after = existing[(i + 1) % k];
        chip->neighbours[0] = chip->neighbours[2] = before;
        chip->neighbours[1] = chip->neighbours[3] = after;
    }
    return 1;
}

// Chip -1 sets the default that PlayHoverSound uses for chips without a name or channel of their
// own.
int CSsChipManager::SetChipHoverSound(int n, const char* name, int channel) {
    if (n == -1) {
        defaultHoverName = name ? name : "";
        defaultHoverChannel = channel;
        return 1;
    }
    CSsChipData* chip = Chip(n);
    if (!chip) return 0;
    chip->hoverSound = name ? name : "";
    chip->hoverChannel = channel;
    return 1;
}

// Places all chips and rebuilds the order the hover pass follows. Chips created, or given a new
// priority, after this need another call to take their proper place.
int CSsChipManager::ShowChips(int fadeMs, uint32_t stateFlags, int show) {
    order.clear();
    orderChip.clear();
    for (int n = 0; n < count; ++n) {
        CSsChipData* chip = Chip(n);
        // Chips without a main layer are left out, which the comparison below relies on when it
        // uses Layer(0) untested.
        if (!chip || !chip->Place(stateFlags, show, fadeMs)) continue;
        order.push_back(chip);
        orderChip.push_back(n);
    }
    // Lowest priority value first; equal priorities keep the chip order.
    std::vector<size_t> index(order.size());
    // Sorts indexes instead of chips so that both lists can be rearranged alike. Priorities 5, 2,
    // 5 for chips 0, 1, 2 give the order 1, 0, 2.
    for (size_t i = 0; i < index.size(); ++i) index[i] = i;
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

// mode is read again by SelectChip and Cancel, and keep by Cancel, so this comes before either.
int CSsChipManager::BeginSelect(int mode, int keep) {
    modeWord = mode;
    keepOnCancel = keep;
    for (int n = 0; n < count; ++n)
        if (CSsChipData* chip = Chip(n)) chip->StartIdleEffects();
    return 1;
}

// Silent while the host is skipping or its calls are not set.
void CSsChipManager::PlayHoverSound(const CSsChipData& chip) {
    if (!m_host || !g_hostCalls.isSkipping || !g_hostCalls.playSe || g_hostCalls.isSkipping(m_host)) return;
    if (chip.hoverChannel != -1 && !chip.hoverSound.empty())
        g_hostCalls.playSe(m_host, chip.hoverSound.c_str(), chip.hoverChannel);
    else if (defaultHoverChannel != -1)
        g_hostCalls.playSe(m_host, defaultHoverName.c_str(), defaultHoverChannel);
}

// One hover pass: clear link requests, update the chips in priority order, apply the requests,
// then sound. The first chip that claims the pointer is the result, or -1. With an empty order it
// returns early and leaves hovered unchanged.
int CSsChipManager::UpdateHover(int x, int y) {
    if (order.empty()) return -1;
    for (int n = 0; n < count; ++n)
        if (CSsChipData* chip = Chip(n)) chip->linkRequest = 0;
    int result = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        // The loop goes on after a chip has claimed the pointer, because the rest must still leave
        // their hover state and step their animations.
        const int above = result != -1;
        if (order[i]->UpdateHover(x, y, above) && !above) result = orderChip[i];
    }
    // Applied once all chips have posted, so that a show and a hide for the same linked chip are
    // settled first.
    for (int n = 0; n < count; ++n)
        if (CSsChipData* chip = Chip(n)) chip->ApplyLinkRequest();
    if (result != -1 && result != hovered)
        if (CSsChipData* chip = Chip(result)) PlayHoverSound(*chip);
    hovered = result;
    return result;
}

void CSsChipManager::MovePointer(POINT at) {
    if (CGsGameWindow* window = GsMainWindow()) window->SetCursorLogical(at);
}

// Moves the pointer to a chip; hovered follows in the next hover pass. Returns 1 when a target was
// found.
int CSsChipManager::NavigateChips(int direction, POINT* moved) {
    if (direction < 0 || direction > 3) return 0;
    POINT p{0, 0};
    auto send = [&](const POINT& at) {
        MovePointer(at);
        if (moved) *moved = at;
        return 1;
    };
    if (hovered == -1) {
        // With nothing hovered, navigation begins at chip 0. If that chip is disabled or has no
        // usable point, the walk below starts from its neighbours.
        hovered = 0;
        CSsChipData* first = Chip(0);
        if (!first) {
            for (int n = 1; n < count; ++n) {
                CSsChipData* chip = Chip(n);
                if (chip && chip->enabled && chip->GetCursorPoint(&p)) return send(p);
            }
            return 0;
        }
        if (first->enabled && first->GetCursorPoint(&p)) return send(p);
    }
    CSsChipData* chip = Chip(hovered);
    if (count <= 1 || !chip) return 0;
    // Disabled neighbours are stepped over in the same direction. The limit ends the walk when a
    // ring has no other enabled chip: with 4 chips, after 3 steps.
    for (int step = 0; step < count - 1; ++step) {
        const int next = chip->neighbours[direction];
        CSsChipData* neighbour = Chip(next);
        if (!neighbour) return 0;
        if (neighbour->enabled) {
            // A neighbour without a usable point still counts as handled, but then moved is not
            // written.
            if (neighbour->GetCursorPoint(&p)) send(p);
            return 1;
        }
        chip = neighbour;
    }
    return 0;
}

// The label is copied first, because the mode may delete all chips at the end. Idle effects are
// stopped only in mode 0.
int CSsChipManager::SelectChip(int n, std::string* label) {
    CSsChipData* chosen = Chip(n);
    if (!chosen) return 0;
    if (label) *label = chosen->label;
    for (int i = 0; i < count; ++i)
        if (CSsChipData* chip = Chip(i)) chip->HideOverlays(1);
    if (modeWord == 0)
        for (int i = 0; i < count; ++i)
            if (CSsChipData* chip = Chip(i)) chip->StopIdleEffects();
    if (modeWord & kSsChipModeDelete) DeleteAllChips();
    return 1;
}

// Returns 1 only when cancelling ends the choice with the cancel label. The default-chip mode just
// moves the pointer there and returns 0, so the selection goes on.
int CSsChipManager::Cancel(std::string* label, POINT* moved) {
    if (cancelMode == kSsChipCancelLabel) {
        if (label) *label = cancelLabel;
        if (!keepOnCancel) {
            for (int i = 0; i < count; ++i)
                if (CSsChipData* chip = Chip(i)) chip->HideOverlays(1);
            if (modeWord & kSsChipModeDelete) DeleteAllChips();
        }
        return 1;
    }
    if (cancelMode == kSsChipCancelToDefault) {
        CSsChipData* chip = Chip(defaultChip);
        POINT p{0, 0};
        if (chip && chip->enabled && chip->GetCursorPoint(&p)) {
            MovePointer(p);
            if (moved) *moved = p;
        }
    }
    return 0;
}

int CSsChipManager::GetChipLabel(int n, std::string* out) {
    CSsChipData* chip = Chip(n);
    if (!chip) return 0;
    if (out) *out = chip->label;
    return 1;
}

int CSsChipManager::GetChipCursorPoint(int n, POINT* out) {
    CSsChipData* chip = Chip(n);
    return chip ? chip->GetCursorPoint(out) : 0;
}

int CSsChipManager::GetChipLayerIndex(int n, int* out) {
    CSsChipData* chip = Chip(n);
    if (!chip || chip->slots[0].number < 0) return 0;
    if (out) *out = chip->slots[0].number;
    return 1;
}

// Kind 1 gives the enabled state and 17 the main layer's number; other kinds return 0 and leave
// out alone.
int CSsChipManager::QueryChip(int n, int kind, int* out) {
    CSsChipData* chip = Chip(n);
    if (!chip) return 0;
    if (kind == 1) {
        if (out) *out = chip->enabled;
        return 1;
    }
    if (kind == 17) return GetChipLayerIndex(n, out);
    return 0;
}

// Returns 0 for an unknown chip or command. Commands that hand back a method's result can also
// return 0; the others return 1.
int CSsChipManager::ChipCommand(int n, int command, int value) {
    CSsChipData* chip = Chip(n);
    if (!chip || command < 0 || command > 21) return 0;
    switch (command) {
        case 0:
            chip->SetEnabled(value);
            break;
        case 1:
            return chip->ResetGeometry(value);
        case 2:
            chip->SetVisible(value);
            break;
        case 3:
            chip->hitShape = value;
            break;
        case 4:
            return chip->HideExtraSlotFade(value);
        case 5:
            chip->StartIdleEffects();
            break;
        case 6:
        case 7:
            if (value < 1 || value > 5) return 0;
            // Changes only the flag. The layer itself is shown or hidden when the next hover or
            // idle step looks at it.
            chip->slots[value].active = command == 6 ? 1 : 0;
            break;
        case 8:
            return chip->SetSurfaceSlot(value, 0);
        case 9:
        case 10:
        case 16:
            return 0;
        case 11: {
            POINT p{0, 0};
            CGsGameWindow* window = GsMainWindow();
            // The pointer glides only with the setting on and the window active, yet the command
            // returns 1 either way. The point is in logical coordinates and must be converted
            // before the glide.
            if (chip->GetCursorPoint(&p) && Settings().SmartMouse && window && window->IsActive()) {
                window->LogicalToClient(&p);
                window->GlideCursor(p, kGlideSpeed);
            }
            break;
        }
        case 12:
            // Freezes the chip's animations until its hover state differs from the present one.
            chip->hoverLock = chip->hovered;
            break;
        case 13:
            break;
        case 14:
            return chip->SetSurfaceSlot(value, 1);
        case 15:
            // The swap happens whatever value is, but only value 0 puts the swapped picture on the
            // layer.
            chip->SwapSourceRects();
            return chip->ReapplySource(value);
        case 17:
            return chip->ReapplySource(value);
        case 18:
            chip->HideOverlays(value);
            break;
        case 19:
            chip->HideCaptions();
            break;
        case 20:
            // Acts on the manager, not on chip n. The next pass that finds a hovered chip treats
            // it as new and plays its sound again.
            hovered = -1;
            break;
        case 21:
            chip->ShowLinkedChip(value);
            break;
    }
    return 1;
}

// Commands are numbered one higher here than in ChipCommand: 3 runs command 2, SetVisible. Results
// of single chips are ignored.
int CSsChipManager::ChipCommandAll(int command, int value) {
    if (command < 1 || command > 22) return 0;
    for (int n = 0; n < count; ++n)
        if (Chip(n)) ChipCommand(n, command - 1, value);
    return 1;
}

// The message window's buttons: the table of their looks, their states, the
// showing and hiding of the window's pieces (frame, button strip, glyphs,
// buttons, backlog pieces, face) and the hit test.
#include "message/message_buttons.h"

#include "layers/base_layer.h"
#include "message/message.h"

namespace {

// Transition words of the track block: the high and low levels.
constexpr int kHighLevel = 52;
constexpr uint32_t kUnscaled = 0x100;
// Only the frame's own fades pass this word to StartTransition; the button strip, glyphs and
// buttons fade with kUnscaled.
constexpr uint32_t kBetweenLevels = 0x3000100;

// Stands for an id without a table row; all its rectangles are empty, so applying it would shrink
// a layer to nothing at (0, 0).
const SsButtonRowInfo kNone{false, {}, {}, {}};

// Ids 0-24; ids 15-24 belong to the backlog view (made by Init's own steps).
const SsButtonRowInfo kRows[25] = {
    {true, {998, 682, 1044, 702}, {206, 470, 252, 490}, {206, 490, 252, 510}},   // 0 skip
    {true, {942, 682, 996, 702}, {152, 470, 206, 490}, {152, 490, 206, 510}},    // 1 auto
    {true, {1092, 62, 1124, 94}, {830, 470, 862, 502}, {862, 470, 894, 502}},    // 2 older page
    {true, {1092, 680, 1124, 712}, {894, 470, 926, 502}, {926, 470, 958, 502}},  // 3 newer page
    kNone,
    {true, {781, 682, 817, 702}, {0, 470, 36, 490}, {0, 490, 36, 510}},        // 5 quick save
    {true, {818, 682, 854, 702}, {36, 470, 72, 490}, {36, 490, 72, 510}},      // 6 quick load
    {true, {856, 682, 892, 702}, {72, 470, 108, 490}, {72, 490, 108, 510}},    // 7 return
    {true, {895, 682, 939, 702}, {108, 470, 152, 490}, {108, 490, 152, 510}},  // 8 backlog
    kNone,
    {true, {1071, 682, 1127, 702}, {252, 470, 308, 490}, {252, 490, 308, 510}},  // 10 menu bar
    kNone,
    kNone,
    {true, {1092, 94, 1124, 126}, {958, 470, 990, 502}, {990, 470, 1022, 502}},      // 13 thumb
    {true, {1156, 663, 1220, 719}, {1086, 470, 1150, 526}, {1086, 470, 1150, 526}},  // 14 ornament
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,                                                                 // 15-19 highlights
    {false, {0, 0, 140, 52}, {550, 470, 690, 522}, {690, 470, 830, 522}},  // 20-24 voice buttons
    {false, {0, 0, 140, 52}, {550, 470, 690, 522}, {690, 470, 830, 522}},
    {false, {0, 0, 140, 52}, {550, 470, 690, 522}, {690, 470, 830, 522}},
    {false, {0, 0, 140, 52}, {550, 470, 690, 522}, {690, 470, 830, 522}},
    {false, {0, 0, 140, 52}, {550, 470, 690, 522}, {690, 470, 830, 522}},
};

// Shown and hidden with the window; the hit-test order (the last two only
// with the backlog view).
const int kWindowList[] = {0, 1, 8, 5, 6, 7, 10, 14};
// The hit test takes the first 7 or all 9 entries by a literal count, so 3 and 2 must stay last
// and a new id needs that count changed too. Id 14 is shown with the window but is absent here, so
// it is never reported as hit.
const int kHitOrder[] = {0, 1, 8, 5, 6, 7, 10, 3, 2};

// Accepts a null layer, which lets callers pass optional pieces unchecked; SsFadeIn and SsFadeOut
// dereference theirs at once.
void ShowLayer(CSsBaseLayer* layer, int fade) {
    if (!layer) return;
    if (fade)
        SsFadeIn(layer);
    else
        layer->SetVisible(1);
}

void HideLayer(CSsBaseLayer* layer, int fade) {
    if (!layer) return;
    if (fade)
        SsFadeOut(layer);
    else
        layer->SetVisible(0);
}

}  // namespace

// An id outside 0-24 gets kNone, so the reference is valid for any argument.
const SsButtonRowInfo& SsButtonRow(int id) { return id >= 0 && id < 25 ? kRows[id] : kNone; }

// Look 0 picks the normal cell and any other look the hover cell, so states 1 and 2 are drawn
// alike. With full set, the size and position come from the table as well: id 0 becomes 46 by 20
// at (998, 682). Without it the layer stays where it was last placed.
void SsApplyButtonLook(CSsBaseLayer* layer, int id, int look, bool full) {
    if (!layer || id < 0 || id >= 25) return;
    const SsButtonRowInfo& row = kRows[id];
    const RECT& source = look == 0 ? row.normal : row.hover;
    layer->SetSourceRect(&source, 1);
    if (!full) return;
    const RECT r{0, 0, row.screen.right - row.screen.left, row.screen.bottom - row.screen.top};
    layer->SetRect(&r);
    layer->SetPosition(row.screen.left, row.screen.top);
}

void SsFadeIn(CSsBaseLayer* layer) {
    // A transition still running, such as a fade-out, is stopped first so that it cannot go on
    // against the new one.
    layer->StopTrack(kSsTrackTransition);
    layer->SetVisible(1);
    layer->StartTransition(6, 250, kUnscaled, 0, nullptr);
}

void SsFadeOut(CSsBaseLayer* layer) {
    // A layer already hidden is left alone. A visible one is still visible on return, as only the
    // transition is started here.
    if (!layer->IsVisible()) return;
    layer->StartTransition(7, 250, kUnscaled, 0, nullptr);
}

void SsSetOpacity(CSsBaseLayer* layer, int opacity) {
    layer->SetOpacity(opacity);
    // The transition track holds its own high level; writing it along with the opacity keeps the
    // two in agreement for a later fade.
    layer->Track(kSsTrackTransition).At(kHighLevel) = opacity;
}

// --- states --------------------------------------------------------------------------------

int CSsMessage::SetButtonState(int id, int state) {
    if (id < 0 || id >= kButtons || !buttonLayers[id]) return -1;
    state = state < 0 ? 0 : state > 2 ? 2 : state;
    // An unchanged state returns before the layer is touched, so calling this again does not put
    // size or position back to the table's values.
    if (buttonStates[id] == state) return state;
    // Highlights 15-19 have no cells in the table; their state is expressed by visibility alone,
    // with both 1 and 2 meaning shown.
    if (id >= 15 && id <= 19)
        buttonLayers[id]->SetVisible(state != 0);
    else
        SsApplyButtonLook(buttonLayers[id], id, state, true);
    buttonStates[id] = state;
    return state;
}

// Differs from SetButtonState in two ways: the look is applied even when the state is unchanged,
// and only the source cell changes, so a layer moved since keeps its place.
void CSsMessage::SetButtonLook(int id, int state) {
    if (id < 0 || id >= kButtons || !buttonLayers[id]) return;
    state = state < 0 ? 0 : state > 2 ? 2 : state;
    if (id >= 15 && id <= 19)
        buttonLayers[id]->SetVisible(state != 0);
    else
        SsApplyButtonLook(buttonLayers[id], id, state, false);
    buttonStates[id] = state;
}

void CSsMessage::ResetButton(int id) {
    if (id < 0 || id >= kButtons) return;
    // The state is cleared before the layer check, so an id whose layer does not exist still ends
    // at 0.
    buttonStates[id] = 0;
    if (!buttonLayers[id]) return;
    buttonLayers[id]->SetVisible(0);
    if (id < 15 || id > 19) SsApplyButtonLook(buttonLayers[id], id, 0, true);
}

// --- showing and hiding ------------------------------------------------------------------

void CSsMessage::ShowFrame(int fade, int count) {
    if (!frame) return;
    // A negative or too large count means every slot, while 0 means none. The backlog view passes
    // its glyph base here, so only the window's own glyphs are affected and the history's glyphs,
    // laid out from that base on, are left alone.
    const int n = count < 0 || count > kGlyphSlots ? kGlyphSlots : count;
    if (fade) {
        frame->StopTrack(kSsTrackTransition);
        frame->SetVisible(1);
        frame->StartTransition(6, 250, kBetweenLevels, 0, nullptr);
        if (style == 0 && buttonStrip) SsFadeIn(buttonStrip);
        for (int i = 0; i < n; ++i)
            if (slots[i].used) SsFadeIn(slots[i].layer);
        return;
    }
    // The immediate path also sets the levels again: the frame returns to windowOpacity and to y
    // 500, keeping its x.
    SsSetOpacity(frame, windowOpacity);
    frame->SetPosition(frame->GetX(), 500);
    frame->SetVisible(1);
    if (style == 0 && buttonStrip) buttonStrip->SetVisible(1);
    for (int i = 0; i < n; ++i) {
        CSsBaseLayer* l = slots[i].layer;
        if (!l) continue;
        if (slots[i].used) l->SetVisible(1);
        // Done for unused slots too, although they are not shown, so a glyph placed there later
        // does not start from an old opacity.
        SsSetOpacity(l, 256);
    }
}

void CSsMessage::HideFrame(int fade, int count) {
    if (!frame) return;
    const int n = count < 0 || count > kGlyphSlots ? kGlyphSlots : count;
    if (fade) {
        // The frame leaves by transition 11, not the 7 of SsFadeOut, and therefore needs its own
        // visibility check.
        if (frame->IsVisible()) frame->StartTransition(11, 250, kBetweenLevels, 0, nullptr);
        if (style == 0 && buttonStrip) SsFadeOut(buttonStrip);
        for (int i = 0; i < n; ++i)
            if (slots[i].layer && slots[i].layer->IsVisible()) SsFadeOut(slots[i].layer);
        return;
    }
    frame->SetVisible(0);
    if (style == 0 && buttonStrip) buttonStrip->SetVisible(0);
    for (int i = 0; i < n; ++i)
        if (slots[i].layer && slots[i].layer->IsVisible()) slots[i].layer->SetVisible(0);
}

void CSsMessage::ShowBacklogPanel(int fade) { ShowLayer(backlogPanel, fade); }

void CSsMessage::HideBacklogPanel(int fade) { HideLayer(backlogPanel, fade); }

// Relies on backlogPageCount and backlogEntries being filled already; EnterBacklogView sets the
// count and renders the page before it calls this.
void CSsMessage::ShowBacklogLayers(int fade) {
    for (CSsBaseLayer* l : {backlogPanel, backlogTrack, backlogTop, backlogBottom}) ShowLayer(l, fade);
    ShowLayer(buttonLayers[2], fade);
    ShowLayer(buttonLayers[3], fade);
    if (backlogPageCount > 0) ShowLayer(buttonLayers[13], fade);
    // The replay buttons of the voiced entries fade in over 500 ms.
    for (int e = 0; e < kBacklogEntries; ++e) {
        CSsBaseLayer* button = buttonLayers[20 + e];
        if (!button || !backlogEntries[e].present) continue;
        if (!fade) {
            button->SetVisible(1);
            continue;
        }
        button->StopTrack(kSsTrackTransition);
        button->SetVisible(1);
        button->StartTransition(6, 500, kUnscaled, 0, nullptr);
    }
}

void CSsMessage::HideBacklogLayers(int fade) {
    for (CSsBaseLayer* l : {backlogPanel, backlogTrack, backlogTop, backlogBottom}) HideLayer(l, fade);
    // Covers the highlights as well, which ShowBacklogLayers does not bring back; they reappear
    // through their button state.
    for (int id : {2, 3, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}) HideLayer(buttonLayers[id], fade);
}

// Flag 1 shows the face and any other value removes it. While the window is hidden only faceShown
// changes, and ShowWindowFor acts on it later.
void CSsMessage::ShowFace(int flag) {
    if (flag == 1) {
        faceShown = 1;
        if (faceLayer && IsVisible()) faceLayer->SetVisible(1);
        return;
    }
    if (IsVisible() && faceShown && faceLayer) faceLayer->SetVisible(0);
    faceShown = 0;
}

void CSsMessage::ShowWindowFor(int forStyle, int fade) {
    // A frame that is already visible ends the call, so the buttons, backlog pieces and face are
    // not refreshed either.
    if (!frame || frame->IsVisible()) return;
    const int saved = style;
    style = forStyle;  // ShowFrame shows the strip of style 0 only
    ShowFrame(fade, -1);
    style = saved;
    SsShowWindowButtons(this, fade);
    if (backlogActive) ShowBacklogLayers(fade);
    if (faceShown) ShowLayer(faceLayer, fade);
}

void CSsMessage::HideWindowFor(int forStyle, int fade) {
    // Comes before the early returns, so the wait icons are reset even if there is no frame or it
    // is already hidden.
    ResetWaitIcons();
    if (!frame) return;
    // Only a fade stops at a hidden frame; an immediate hide goes on and forces every piece off.
    if (fade && !frame->IsVisible()) return;
    const int saved = style;
    style = forStyle;
    HideFrame(fade, -1);
    style = saved;
    SsHideWindowButtons(this, fade);
    // A fade may include the backlog pieces while the view is closed, because SsFadeOut passes
    // over hidden layers.
    if (backlogActive || fade) HideBacklogLayers(fade);
    // faceShown is left as it is, so the next ShowWindowFor brings the face back.
    HideLayer(faceLayer, fade);
}

void SsShowWindowButtons(CSsMessage* m, int fade) {
    for (int id : kWindowList) ShowLayer(m->buttonLayers[id], fade);
}

void SsHideWindowButtons(CSsMessage* m, int fade) {
    for (int id : kWindowList) HideLayer(m->buttonLayers[id], fade);
}

// --- the hit test --------------------------------------------------------------------------

int SsHitTestWindowButtons(CSsMessage* m, int x, int y) {
    const bool frameShown = m->frame && m->frame->IsVisible();
    const bool panelShown = m->backlogPanel && m->backlogPanel->IsVisible();
    if ((!frameShown && !panelShown) || m->IsAnimating()) return -1;
    // A track running on the strip blocks only the window's buttons; the backlog entries and thumb
    // below are still tested.
    if (!(m->buttonStrip && m->buttonStrip->IsAnyTrackActive())) {
        const int n = m->backlogActive && m->backlogPanel ? 9 : 7;
        for (int i = 0; i < n; ++i) {
            const int id = kHitOrder[i];
            CSsBaseLayer* shown = m->buttonLayers[id];
            CSsBaseLayer* hit = m->hitLayers[id];
            // Visibility and idleness are asked of the drawn layer, but the point is tested
            // against the separate hit layer. The first match in kHitOrder wins.
            if (shown && hit && shown->IsVisible() && !shown->IsAnyTrackActive() && hit->HitTestRect(x, y)) return id;
        }
    }
    if (!m->backlogActive) return -1;
    // The backlog view's voiced entries (later ones win), then the thumb,
    // hidden or not.
    int found = -1;
    for (int e = 0; e < CSsMessage::kBacklogEntries; ++e) {
        if (!m->backlogEntries[e].present) continue;
        // A highlight is hidden in state 0, so its visibility is not asked for; otherwise the
        // pointer could not find an entry that is not yet lit.
        if (CSsBaseLayer* highlight = m->buttonLayers[15 + e]; highlight && highlight->HitTestRect(x, y))
            found = 15 + e;
        if (CSsBaseLayer* button = m->buttonLayers[20 + e]; button && button->HitTestRect(x, y)) found = 20 + e;
    }
    CSsBaseLayer* thumb = m->buttonLayers[13];
    // The thumb takes precedence over any entry found above.
    return thumb && thumb->HitTestRect(x, y) ? 13 : found;
}

// --- keyboard positions ------------------------------------------------------------------

namespace {

// The button of each keyboard position (0: none, the pointer parked).
const int kPositionButton[16] = {-1, 0, 1, 8, 7, 6, 5, 14, 2, 3, 20, 21, 22, 23, 24, 10};
// The window's cycle, stepped forward by NextKeyPosition.
const int kWindowCycle[] = {0, 15, 1, 2, 3, 4, 5, 6};
// Must equal the number of entries in kWindowCycle, since both the search and the wrap-around use
// it.
constexpr int kWindowCycleLength = 8;
// Positions 10-14 stand for backlog entries 0-4, matching the replay buttons 20-24 in
// kPositionButton.
constexpr int kFirstEntryPosition = 10;
constexpr int kEntries = 5;

// Only voiced entries count as present, so the keyboard skips the others.
bool EntryPresent(CSsMessage* m, int e) {
    SsVoiceRecord unused;
    return m->GetBacklogEntryVoice(e, &unused) != 0;
}

int WindowCycleIndex(int position) {
    for (int i = 0; i < kWindowCycleLength; ++i)
        if (kWindowCycle[i] == position) return i;
    return -1;
}

}  // namespace

void CSsMessage::NextKeyPosition(int* position) {
    const int p = *position;
    if (!backlogActive) {
        // A position outside the cycle, such as one left over from the backlog view, restarts at
        // 0. Otherwise 0 goes to 15, 15 to 1, and 6 wraps to 0.
        const int i = WindowCycleIndex(p);
        *position = i < 0 ? 0 : kWindowCycle[(i + 1) % kWindowCycleLength];
        return;
    }
    if (p == 8) {
        *position = 9;
        return;
    }
    // With only entries 1 and 3 voiced, repeated steps run 8, 9, 11, 13 and back to 8. Any
    // position foreign to the view enters at 8.
    if (p < 9 || p > kFirstEntryPosition + kEntries - 1) {
        *position = 8;
        return;
    }
    // From 9 or an entry: the next present entry, else back to 8.
    for (int e = p - kFirstEntryPosition + 1; e < kEntries; ++e)
        if (EntryPresent(this, e)) {
            *position = kFirstEntryPosition + e;
            return;
        }
    *position = 8;
}

void CSsMessage::PrevKeyPosition(int* position) {
    const int p = *position;
    if (!backlogActive) {
        // Adding the length less one steps back without a negative remainder: from 0 the index
        // becomes 7, which is position 6.
        const int i = WindowCycleIndex(p);
        *position = i < 0 ? 0 : kWindowCycle[(i + kWindowCycleLength - 1) % kWindowCycleLength];
        return;
    }
    if (p == 9) {
        *position = 8;
        return;
    }
    // The reverse of NextKeyPosition: with entries 1 and 3 voiced, the steps run 8, 13, 11, 9, 8.
    // From position 10 the search starts at -1, finds nothing and gives 9.
    if (p == 8 || (p >= kFirstEntryPosition && p < kFirstEntryPosition + kEntries)) {
        // 8: the last present entry; an entry: the one before it; else 9.
        const int from = p == 8 ? kEntries - 1 : p - kFirstEntryPosition - 1;
        for (int e = from; e >= 0; --e)
            if (EntryPresent(this, e)) {
                *position = kFirstEntryPosition + e;
                return;
            }
        *position = 9;
        return;
    }
    *position = 8;
}

int CSsMessage::ButtonToKeyPosition(int id) {
    // Position 0 holds -1 in the table, so negative ids are refused and the search starts at 1.
    // Buttons without a position, such as the thumb 13, also give -1.
    if (id < 0) return -1;
    for (int p = 1; p < 16; ++p)
        if (kPositionButton[p] == id) return p;
    return -1;
}

int CSsMessage::KeyPositionCentre(int position, POINT* out) {
    if (position == 0) {
        *out = POINT{1279, 719};
        return 1;
    }
    const int id = position > 0 && position < 16 ? kPositionButton[position] : -1;
    CSsBaseLayer* layer = id >= 0 ? buttonLayers[id] : nullptr;
    // An unknown position or a button without a layer yields (0, 0) and still returns 1, so the
    // result does not tell the caller of a miss.
    if (!layer) {
        *out = POINT{0, 0};
        return 1;
    }
    const RECT& r = layer->GetRect();
    // Uses the layer's current position, not the table's, so buttons moved at run time are found.
    // Button 0 at its table place gives 998 + 23 = 1021 and 682 + 10 = 692.
    out->x = layer->GetX() + (r.right - r.left) / 2;
    out->y = layer->GetY() + (r.bottom - r.top) / 2;
    return 1;
}

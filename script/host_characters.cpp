// The script host's character slots and animation slots. A character slot
// shows its picture on one of two layers (the front and back page of the
// pair) and changes pictures by a cross-fade on a layer of bank 1 that
// holds both pictures; an animation slot draws the frames of a strip, one
// after another, into a surface slot that a layer shows.
#include <algorithm>
#include <cstring>

#include "base/string_util.h"
#include "graphics/blit_param.h"
#include "graphics/surface.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "message/message.h"
#include "script/host.h"
#include "script/script_data.h"
#include "win32/crt.h"

namespace {

constexpr uint32_t kPictureLoadFlags = 3;
constexpr int kCrossFadeType = 38;
constexpr uint32_t kCrossFadeFlags = kSsTrackEndAtTarget | kSsTrackOddFrames;  // hide at the end, show the link
constexpr int kClearGlyphsFlag = 0x2;

CSsLayerManager* Layers() { return CSsLayerManager::GetInstance(); }

bool ValidSlot(int slot) { return slot >= 0 && slot < kSsCharSlots; }

bool Visible(const CSsBaseLayer* layer) { return layer && layer->IsVisible(); }

// The tracks a new picture stops before it is shown: move, resize, action,
// particle and animation.
void StopPictureTracks(CSsBaseLayer* layer) {
    // The transition track is not in this list, so a transition already running on the layer is
    // left alone here.
    for (int track : {kSsTrackMove, kSsTrackResize, kSsTrackAction, kSsTrackParticle, kSsTrackAnimation})
        layer->StopTrack(track);
}

void Hide(CSsBaseLayer* layer) {
    layer->SetVisible(0);
    layer->StopTrack(-1);
}

// Filling with zeros and copying at most 15 characters keeps the name terminated: a 20-character
// name is stored as its first 15.
void CopyName(char (&out)[16], const char* name) {
    std::memset(out, 0, sizeof out);
    std::strncpy(out, name, sizeof out - 1);
}

// Takes only the size from the layer's rectangle and the place from its position: a rectangle
// 10,20 to 110,220 on a layer at 300,50 gives 300,50 to 400,250.
RECT Placed(const CSsBaseLayer* layer) {
    const RECT& r = layer->GetRect();
    return RECT{layer->GetX(), layer->GetY(), layer->GetX() + (r.right - r.left), layer->GetY() + (r.bottom - r.top)};
}

// The source rectangle of a layer's picture drawn into a work surface at
// its place in `area`.
void DrawInto(CGsSurface* work, CGsSurface* picture, CSsBaseLayer* layer, const RECT& area) {
    // A missing surface draws nothing, and the caller is not told.
    if (!work || !picture) return;
    RECT source{};
    layer->GetSourceRect(&source);
    GsBlitParam plain{};
    work->BltAt(layer->GetX() - area.left, layer->GetY() - area.top, picture, &source, &plain);
}

}  // namespace

// --- character slots ---------------------------------------------------------------

int CSsScript::ShowCharacter(int slot, const char* name, int anchor, int type, int ms, int flags) {
    // Returns 1 only when a transition was started. A refusal, a failed load, a picture that is
    // only prepared and an immediate change all give 0.
    if (!ValidSlot(slot)) return 0;
    const int a = SsCharLayerA(slot), b = SsCharLayerB(slot), c = SsCharFadeLayer(slot);
    CSsBaseLayer* la = Layers()->GetLayer(a);
    CSsBaseLayer* lb = Layers()->GetLayer(b);
    CSsBaseLayer* lc = Layers()->GetLayer(c);
    if (!la || !lb || !lc) return 0;

    // The new picture goes to the page that is not in view: B while A is visible, otherwise A.
    // With neither page visible there is no old layer, and the picture appears without a
    // cross-fade.
    int n = a;
    CSsBaseLayer* newLayer = la;
    CSsBaseLayer* oldLayer = nullptr;
    if (la->IsVisible()) {
        n = b;
        newLayer = lb;
        oldLayer = la;
        // The incoming page and the fade layer take the visible page's priority, so the picture
        // keeps its depth during the fade and after it.
        lb->SetPriority(la->GetPriority());
        lc->SetPriority(la->GetPriority());
    } else if (lb->IsVisible()) {
        oldLayer = lb;
        la->SetPriority(lb->GetPriority());
        lc->SetPriority(lb->GetPriority());
    }
    StopPictureTracks(newLayer);

    const int surfaceSlot = newLayer->GetSurfaceSlot();
    // A failed load leaves before the slot's record is written, so the record still describes the
    // previous picture, which stays visible.
    if (surfaceSlot < 0 || !Layers()->LoadSlotSurface(name, surfaceSlot, kPictureLoadFlags)) return 0;
    // Refit and anchor are set after the load and before Placed reads the layer below, because the
    // fade area is computed from the resulting position and size.
    Layers()->SetLayerProperty(n, kSsPropRefit, 0, 1);
    Layers()->SetLayerProperty(n, kSsPropAnchor, anchor, 1);

    SsCharSlot& record = charSlots[slot];
    CopyName(record.name, name);
    record.anchor = anchor;
    record.shown = 1;
    record.committed = 0;
    // The third character becomes a number, so a '4' there is stored as 4. A shorter name leaves
    // the earlier value in place.
    if (std::strlen(name) > 2) record.digit = name[2] - '0';

    if (flags & kClearGlyphsFlag) {
        if (CSsMessage* message = GetMessage()) message->ClearGlyphs();
        // The bit is used up here and must not reach the transition, which receives the remaining
        // flags.
        flags &= ~kClearGlyphsFlag;
    }

    // Type 0 only prepares the picture: it is loaded and its layer marked, but visibility does not
    // change and an old picture stays in view.
    if (type == 0) {
        record.committed = 1;
        newLayer->SetStateFlags(kSsLayerMarked);
        return 0;
    }

    if (ms != 0 && type != 1 && !EffectsAtOnce()) {
        // With nothing to fade from, the transition runs directly on the new page and the fade
        // layer is not used.
        if (!oldLayer) {
            Layers()->StartLayerTransition(n, type, ms, flags, 0, nullptr);
            return 1;
        }
        const RECT oldPlace = Placed(oldLayer), newPlace = Placed(newLayer);
        // The same surface in the same place would fade into itself, so the old page simply stays
        // shown.
        if (oldLayer->GetSurface() == newLayer->GetSurface() && std::memcmp(&oldPlace, &newPlace, sizeof oldPlace) == 0)
            return 0;
        // The cross-fade needs two work surfaces: the slot of the fade layer
        // and the one after it.
        const int work = lc->GetSurfaceSlot();
        // If the slots are out of range, or a work surface is missing or cannot be created,
        // control falls through to the immediate change at the end, so the new picture still
        // appears.
        if (work >= 0 && work + 1 < CSsLayerManager::kSlots) {
            StopPictureTracks(lc);
            // One area covers both pictures, so each keeps its place when they differ in size or
            // position. An old picture spanning x 100 to 300 and a new one 150 to 400 give a width
            // of 300, with the new one drawn at offset 50.
            const RECT area = GsRectUnion(oldPlace, newPlace);
            const int w = area.right - area.left, h = area.bottom - area.top;
            CGsSurface* w1 = Layers()->GetSlotSurface(work);
            CGsSurface* w2 = Layers()->GetSlotSurface(work + 1);
            if (w1 && w2 && w1->Create(w, h, 32) && w2->Create(w, h, 32)) {
                w1->Buffer()->TakePages();  // the fade reads and writes them whole
                w2->Buffer()->TakePages();
                const int o = n == a ? b : a;
                DrawInto(w1, Layers()->GetSlotSurface(n), newLayer, area);
                DrawInto(w2, Layers()->GetSlotSurface(o), oldLayer, area);
                Layers()->SetLayerProperty(c, kSsPropRefit, 0, 1);
                Layers()->SetLayerPosition(c, area.left, area.top);
                Layers()->SetLayerSize(c, w, h);
                Layers()->SetLayerProperty(c, kSsPropAttachToScreen, 0, 1);
                // Both pages are hidden while the fade layer stands in for them. The pending mark
                // set on the new page records which one must appear, and IsCharacterBusy relies on
                // it.
                la->SetVisible(0);
                lb->SetVisible(0);
                newLayer->SetStateFlags(kSsLayerPendingShow);
                lc->SetLinkLayer(newLayer);
                Layers()->StartLayerTransition(c, kCrossFadeType, ms, uint32_t(flags) | kCrossFadeFlags, IsSkipping(),
                                               w2);
                return 1;
            }
        }
    }

    // At once: the new picture shown, the old one hidden.
    newLayer->StopTrack(-1);
    newLayer->SetVisible(1);
    if (oldLayer) Hide(oldLayer);
    return 0;
}

// Returns 1 if a page was visible, even when it is hidden at once. With neither page visible it
// returns 0 and leaves the record untouched.
int CSsScript::HideCharacter(int slot, int type, int ms, int flags) {
    if (!ValidSlot(slot)) return 0;
    const int a = SsCharLayerA(slot), b = SsCharLayerB(slot);
    int shown = -1;
    if (Visible(Layers()->GetLayer(a)))
        shown = a;
    else if (Visible(Layers()->GetLayer(b)))
        shown = b;
    if (shown < 0) return 0;
    // The record is emptied before the picture has gone, so during a fade-out the slot already
    // counts as empty.
    ClearCharSlot(slot);
    if (ms != 0 && type != 1 && !IsSkipping())
        Layers()->StartLayerTransition(shown, type, ms, flags, 0, nullptr);
    else
        Hide(Layers()->GetLayer(shown));
    return 1;
}

// Besides answering, this call tidies up: once no transition runs, it hides the fade layer and
// shows a page still marked as pending.
int CSsScript::IsCharacterBusy(int slot) {
    if (!ValidSlot(slot)) return 0;
    CSsBaseLayer* la = Layers()->GetLayer(SsCharLayerA(slot));
    CSsBaseLayer* lb = Layers()->GetLayer(SsCharLayerB(slot));
    CSsBaseLayer* lc = Layers()->FindLayer(SsCharFadeLayer(slot));
    if (!la || !lb) return 0;
    if (Visible(lc)) {
        if (lc->IsTrackActive(kSsTrackTransition)) return 1;
        lc->SetVisible(0);
        CSsBaseLayer* shown = la->IsVisible() ? lb : la;
        CSsBaseLayer* hidden = la->IsVisible() ? la : lb;
        if (shown->GetStateFlags() & kSsLayerPendingShow) {
            shown->SetVisible(1);
            shown->SetStateFlags(shown->GetStateFlags() & ~kSsLayerPendingShow);
        }
        hidden->SetVisible(0);
        return 0;
    }
    // Transitions without a cross-fade, a first appearance or a fade-out, run on the pages
    // themselves.
    if (la->IsTrackActive(kSsTrackTransition) || lb->IsTrackActive(kSsTrackTransition)) return 1;
    // A cross-fade whose layer was hidden before it ended (a screen opened
    // over the scene): the new picture shows, as at the fade's end, not
    // neither of the two.
    if (!la->IsVisible() && !lb->IsVisible())
        for (CSsBaseLayer* l : {la, lb})
            if (l->GetStateFlags() & kSsLayerPendingShow) {
                l->SetVisible(1);
                // The mark must go once the page is shown. Otherwise a later call that finds both
                // pages hidden, for example after HideCharacter, would bring the picture back.
                l->SetStateFlags(l->GetStateFlags() & ~kSsLayerPendingShow);
            }
    if (lc) lc->SetVisible(0);
    return 0;
}

int CSsScript::SetCharacterPriority(int slot, int priority) {
    if (!ValidSlot(slot)) return 0;
    CSsBaseLayer* la = Layers()->GetLayer(SsCharLayerA(slot));
    CSsBaseLayer* lb = Layers()->GetLayer(SsCharLayerB(slot));
    if (!la || !lb) return 0;
    // The visible page gets the given priority and the other one more: with 50 and only B visible,
    // B gets 50 and A 51. A goes first when both or neither are visible.
    const bool aFirst = la->IsVisible() || !lb->IsVisible();
    la->SetPriority(aFirst ? priority : priority + 1);
    lb->SetPriority(aFirst ? priority + 1 : priority);
    return 1;
}

// The chosen pair takes the lowest priority found among the A pages, and the others follow in
// index order, 10 apart. With three pairs, a lowest value of 100 and pair 1 chosen, pair 1 gets
// 100, pair 0 gets 110 and pair 2 gets 120.
int CSsScript::ReorderCharacters(int pair) {
    if (pair < 0 || pair >= kSsCharPairs) return 0;
    int base = 0x10000;
    for (int i = 0; i < kSsCharPairs; ++i)
        if (CSsBaseLayer* l = Layers()->GetLayer(SsCharLayerA(i))) base = std::min(base, l->GetPriority());
    auto place = [](int i, int priority) {
        for (int layer : {SsCharLayerA(i), SsCharLayerB(i)})
            if (CSsBaseLayer* l = Layers()->GetLayer(layer)) l->SetPriority(priority);
    };
    place(pair, base);
    int next = base;
    for (int i = 0; i < kSsCharPairs; ++i)
        if (i != pair) place(i, next += 10);
    return 1;
}

// A nonzero flag asks for the page in view, zero for the other one. If both pages or neither are
// visible, the answer is A either way.
int CSsScript::GetCharacterLayer(int slot, int frontFlag) {
    const int a = SsCharLayerA(slot), b = SsCharLayerB(slot);
    const bool aShown = Visible(Layers()->GetLayer(a));
    const bool bShown = Visible(Layers()->GetLayer(b));
    if (frontFlag) return aShown || !bShown ? a : b;
    return aShown && !bShown ? b : a;
}

int CSsScript::StoreCharacterLayer(int frontFlag, int slot, int variable) {
    // On a bad slot the script variable keeps its old value.
    if (!ValidSlot(slot)) return 0;
    SetIntVar(SS_BANK_INT, variable, GetCharacterLayer(slot, frontFlag));
    return 1;
}

// Clears records only and does not touch the layers. Slot -1 empties all of them and charSlotWord
// too; other invalid numbers are ignored.
void CSsScript::ClearCharSlot(int slot) {
    if (slot == -1) {
        std::memset(charSlots, 0, sizeof charSlots);
        charSlotWord = 0;
    } else if (ValidSlot(slot)) {
        std::memset(&charSlots[slot], 0, sizeof charSlots[slot]);
    }
}

void CSsScript::CommitCharSlots() {
    for (SsCharSlot& record : charSlots) record.committed = record.shown;
}

// --- animation slots ------------------------------------------------------------------

SsAnimSlot* CSsScript::FindAnimSlot(const char* text) {
    if (!text || !*text) return nullptr;
    for (SsAnimSlot& slot : animSlots) {
        // One byte longer than the stored name, so the copy is terminated even if all 16 bytes are
        // used.
        char name[17] = {};
        std::memcpy(name, slot.name, sizeof slot.name);
        if (name[0] && GsFindNoCase(text, name)) return &slot;
    }
    return nullptr;
}

SsAnimSlot* CSsScript::FreeAnimSlot() {
    // An unnamed slot is preferred, then the highest-numbered one whose state is 0. If all are
    // taken, slot 15 is given up.
    for (SsAnimSlot& slot : animSlots)
        if (!slot.name[0]) return &slot;
    for (int i = kSsAnimSlots - 1; i >= 0; --i)
        if (animSlots[i].state == 0) return &animSlots[i];
    return &animSlots[15];
}

// Reuses a matching slot or takes a free one. The layer, surfaces and frame size are not set here,
// and UpdateAnimSlots passes over the slot while its state is 0.
int CSsScript::SetAnimSlot(const char* name, int flags, int period) {
    SsAnimSlot* slot = FindAnimSlot(name);
    if (!slot) slot = FreeAnimSlot();
    CopyName(slot->name, name);
    slot->active = 1;
    slot->flags = uint32_t(flags);
    slot->period = period > 0 ? period : 3;
    // Only a slot resting at frame 0 gets a new random wait, so a cycle under way is not
    // interrupted.
    if (slot->frame == 0) slot->countdown = 32 + GsRand() % 128;
    return 1;
}

int CSsScript::StopAnimSlot(const char* name) {
    // The animation runs on until it is back at frame 0. A later SetAnimSlot replaces the flags
    // and can so withdraw the request.
    if (SsAnimSlot* slot = FindAnimSlot(name)) slot->flags |= kSsAnimStopAtCycleEnd;
    return 1;
}

int CSsScript::UpdateAnimSlots() {
    const bool instant = EffectsAtOnce();
    for (SsAnimSlot& slot : animSlots) {
        if (slot.active != 1 || slot.state == 0) continue;
        CSsBaseLayer* layer = Layers()->FindLayer(slot.layer);
        // The countdown also stands still while the layer is hidden or in transition.
        if (!Visible(layer) || layer->IsTrackActive(kSsTrackTransition)) continue;
        // When effects run at once no new cycle starts, but one already under way may finish.
        if (instant && slot.frame == 0) continue;
        StepAnimSlot(&slot, layer);
    }
    return 1;
}

void CSsScript::StepAnimSlot(SsAnimSlot* slot, CSsBaseLayer* layer) {
    if (slot->pageBound && slot->frame == 0) return;
    if (--slot->countdown > 0) return;
    // The frame number moves back and forth, as step is reversed at both ends: with a last frame
    // of 3 it runs 0, 1, 2, 3, 2, 1, 0.
    const int f = std::clamp(slot->frame, 0, std::max(slot->lastFrame, 0)) + slot->step;
    slot->frame = f;
    slot->countdown = slot->period > 1 && (slot->flags & kSsAnimDoubleDue) ? slot->period - 1 : slot->period;
    if (f == 0) {
        slot->step = -slot->step;
        if (slot->flags & kSsAnimStopAtCycleEnd) {
            // The code below still runs, so the resting frame 0 is drawn before the slot falls
            // idle.
            slot->active = 0;
        } else {
            if (!(slot->flags & kSsAnimDoubleDue)) {
                if (slot->flags & kSsAnimSecondBlink) {
                    slot->flags &= ~kSsAnimSecondBlink;
                } else if (--slot->repeat <= 0 && !(slot->flags & kSsAnimNoDoubleBlink) && GsRand() % 8 == 0) {
                    slot->flags |= kSsAnimDoubleDue;
                    slot->repeat = 3;
                }
            }
            if (slot->flags & kSsAnimDoubleDue) {
                slot->flags = (slot->flags | kSsAnimSecondBlink) & ~kSsAnimDoubleDue;
                // The second blink follows almost at once, instead of after the long random wait
                // of at least 128 updates.
                slot->countdown = 2;
            } else {
                slot->countdown = 128 + GsRand() % 256;
            }
        }
    }
    if (f == slot->lastFrame) {
        // The last frame is held two updates longer: with a period of 3 it stays for 5.
        slot->countdown += 2;
        slot->step = -slot->step;
    }
    // The frame drawn into the target slot, then the layer's area redrawn.
    if (slot->frameHeight <= 0 || slot->frameWidth <= 0) return;
    CGsSurface* source = Layers()->GetSlotSurface(slot->sourceSlot);
    CGsSurface* target = Layers()->GetSlotSurface(slot->targetSlot);
    // The frame and countdown have already moved on, so a missing surface skips the drawing but
    // not the timing.
    if (!source || !target) return;
    // Frames lie one below another in the strip: frame 2 at a height of 40 covers rows 80 to 120.
    const RECT frame{0, f * slot->frameHeight, slot->frameWidth, (f + 1) * slot->frameHeight};
    GsBlitParam plain{};
    target->BltAt(slot->x, slot->y, source, &frame, &plain);
    const RECT redraw{slot->redraw[0], slot->redraw[1], slot->redraw[2], slot->redraw[3]};
    layer->Invalidate(&redraw);
}

// The saved state of a script layer (SsLayerState): writing one, restoring
// one, and the object words of the blit parameters derived again on load.
#include "layers/layer_state.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"

void SsLayerState::GetTrack(int track, SsLayerTrack* out) const {
    std::memcpy(out->words, &words[(kTracks + track * int(sizeof(SsLayerTrack))) / 4], sizeof(SsLayerTrack));
}

void SsLayerState::PutTrack(int track, const SsLayerTrack& block) {
    std::memcpy(&words[(kTracks + track * int(sizeof(SsLayerTrack))) / 4], block.words, sizeof(SsLayerTrack));
}

void SsLayerState::ToBytes(uint8_t out[kBytes]) const {
    for (int i = 0; i < kWords; ++i) ssbytes::Put32(out + i * 4, uint32_t(words[i]));
}

void SsLayerState::FromBytes(const uint8_t in[kBytes]) {
    for (int i = 0; i < kWords; ++i) words[i] = int32_t(ssbytes::Get32(in + i * 4));
}

namespace {

void PutRect(SsLayerState* s, int offset, const RECT& r) {
    s->At(offset) = r.left;
    s->At(offset + 4) = r.top;
    s->At(offset + 8) = r.right;
    s->At(offset + 12) = r.bottom;
}

// Positions and rectangle edges of a save are held to a range the sprite
// tree computes with (sums of a few of them stay far inside 32 bits).
constexpr int32_t kPlaceLimit = 1 << 24;
int32_t Held(int32_t v) { return std::clamp(v, -kPlaceLimit, kPlaceLimit); }

RECT ReadRect(const SsLayerState& s, int offset) {
    return RECT{Held(s.At(offset)), Held(s.At(offset + 4)), Held(s.At(offset + 8)), Held(s.At(offset + 12))};
}

// The transition type that draws with a second image.
constexpr int kCrossFadeType = 38;
// Blit-flag bits whose word 13 has no source after a load but the cross-fade's.
constexpr uint32_t kImageFlags = kGsBlitCrossFade | kGsBlitRefract | kGsBlitDisplace;
// Word of the transition block with the blit flags written at its end.
constexpr int kEndBlitFlags = 20;

}  // namespace

int CSsBaseLayer::SaveState(SsLayerState* out) {
    int32_t param[kGsBlitParamWords];
    GsBlitParamToWords(m_param, param);
    for (int i = 0; i < kGsBlitParamWords; ++i) out->words[i] = param[i];
    out->At(SsLayerState::kX) = m_x;
    out->At(SsLayerState::kY) = m_y;
    PutRect(out, SsLayerState::kSourceRect, m_source);
    PutRect(out, SsLayerState::kRect, m_rect);
    out->At(SsLayerState::kValid) = 1;
    out->At(SsLayerState::kVisible) = m_visible;
    out->At(SsLayerState::kPriority) = m_priority;
    out->At(SsLayerState::kStateFlags) = int32_t(m_stateFlags);
    out->At(SsLayerState::kDrawFlags) = m_drawFlags;
    out->At(SsLayerState::kSurfaceSlot) = m_surfaceSlot;
    out->At(SsLayerState::kRuleSlot) = m_ruleSlot;
    out->At(SsLayerState::kRuleVague) = m_ruleVague;
    out->At(SsLayerState::kStartDelay) = m_startDelay;
    out->At(SsLayerState::kShowDelay) = m_showDelay;
    out->At(SsLayerState::kFillColour) = int32_t(m_fillColour);
    for (int track = 0; track < kSsTrackCount; ++track) out->PutTrack(track, m_tracks[track]);
    return 1;
}

int CSsBaseLayer::LoadState(const SsLayerState* record) {
    CSsLayerManager* manager = CSsLayerManager::GetInstance();
    ResetEffects();
    m_surfaceSlot = record->At(SsLayerState::kSurfaceSlot);
    m_ruleSlot = record->At(SsLayerState::kRuleSlot);
    m_ruleVague = record->At(SsLayerState::kRuleVague);
    if (m_surfaceSlot != -1) SetSurface(manager->GetSlotSurface(m_surfaceSlot), nullptr);

    // The object words mean nothing in another run: derive them again.
    GsBlitParam p;
    GsBlitParamFromWords(record->words, &p);
    for (int track = 0; track < kSsTrackCount; ++track) record->GetTrack(track, &m_tracks[track]);
    SsLayerTrack& transition = m_tracks[kSsTrackTransition];
    // Pictures are taken from slots that hold one; none is made for an empty slot.
    auto slotPicture = [manager](int slot) -> CGsSurface* {
        CSsSurfaceData* entry = manager->GetSlotEntry(slot);
        return entry ? &entry->surface : nullptr;
    };
    p.secondSurface = slotPicture(m_ruleSlot);
    if (uint32_t(p.flags) & kImageFlags) {
        const bool crossFade = (uint32_t(p.flags) & kImageFlags) == kGsBlitCrossFade &&
                               transition.Type() == kCrossFadeType && m_surfaceSlot >= 0 &&
                               m_surfaceSlot < CSsLayerManager::kSlots - 1;
        p.image = crossFade ? slotPicture(m_surfaceSlot + 1) : nullptr;
        if (!p.image) {
            // No source for the second image: that transition ends here.
            p.flags = int32_t(uint32_t(p.flags) & ~kImageFlags);
            transition.At(kEndBlitFlags) = int32_t(uint32_t(transition.At(kEndBlitFlags)) & ~kImageFlags);
            transition.Active() = 0;
            transition.Type() = 0;
        }
    }
    SetBlitParam(&p, 1);

    const RECT source = ReadRect(*record, SsLayerState::kSourceRect);
    SetSourceRect(&source, 1);
    // A turned layer draws through spans mapped from its rotation block;
    // without one it is drawn unturned.
    if (uint32_t(m_param.flags) & kGsBlitTexturedSpans) {
        if (RebuildRotationSpans()) {
            m_param.mapper = &m_mapper;
        } else {
            m_param.flags = int32_t(uint32_t(m_param.flags) & ~kGsBlitTexturedSpans);
            m_param.mapper = nullptr;
        }
    }
    const RECT rect = ReadRect(*record, SsLayerState::kRect);
    SetRect(&rect);
    SetPosition(Held(record->At(SsLayerState::kX)), Held(record->At(SsLayerState::kY)));
    SetPriority(record->At(SsLayerState::kPriority));
    SetVisible(record->At(SsLayerState::kVisible));
    m_stateFlags = uint32_t(record->At(SsLayerState::kStateFlags));
    SetDrawFlags(record->At(SsLayerState::kDrawFlags));
    m_fillColour = uint32_t(record->At(SsLayerState::kFillColour));
    m_startDelay = record->At(SsLayerState::kStartDelay);
    m_showDelay = record->At(SsLayerState::kShowDelay);
    return 1;
}

int CSsBaseLayer::ResizeAnchored(int w, int h, int flags) {
    const int64_t width = int64_t(m_rect.right) - m_rect.left;
    const int64_t height = int64_t(m_rect.bottom) - m_rect.top;
    int64_t x = m_x, y = m_y;
    if (flags & 0x2)
        x += width - w;
    else if (flags & 0x4)
        x += width / 2 - w / 2;
    if (flags & 0x20)
        y += height - h;
    else if (flags & 0x40)
        y += height / 2 - h / 2;
    SetPosition(int(x), int(y));
    const RECT r{0, 0, w, h};
    SetRect(&r);
    return 1;
}

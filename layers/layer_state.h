// SsLayerState: the saved state of one script layer, 496 little-endian
// 32-bit words (1,984 bytes), a file format (it is stored in saved games).
// Words are addressed by byte offset; CSsBaseLayer::SaveState writes one and
// CSsBaseLayer::LoadState restores one.
#pragma once

#include <cstdint>

#include "layers/layer_track.h"

struct SsLayerState {
    static constexpr int kBytes = 1984;
    static constexpr int kWords = kBytes / 4;
    // Byte offsets of the fields.
    enum : int {
        kBlitParam = 0,  // 14 words, the object words written as 0
        kX = 56,
        kY = 60,
        kSourceRect = 64,  // left, top, right, bottom
        kRect = 80,
        kValid = 96,  // 1 in every written record
        kVisible = 100,
        kPriority = 104,
        kStateFlags = 108,
        kDrawFlags = 112,
        kSurfaceSlot = 116,
        kRuleSlot = 120,
        kRuleVague = 124,
        kStartDelay = 128,
        kShowDelay = 132,
        kReserved = 136,
        kFillColour = 140,
        kTracks = 144,  // the ten blocks in block order, 184 bytes each
    };

    int32_t words[kWords] = {};

    int32_t& At(int offset) { return words[offset / 4]; }
    int32_t At(int offset) const { return words[offset / 4]; }
    void Clear() { *this = SsLayerState{}; }
    // Track block `track` as stored at its offset.
    void GetTrack(int track, SsLayerTrack* out) const;
    void PutTrack(int track, const SsLayerTrack& block);
    // The record as little-endian bytes, and back.
    void ToBytes(uint8_t out[kBytes]) const;
    void FromBytes(const uint8_t in[kBytes]);
};
static_assert(sizeof(SsLayerState) == SsLayerState::kBytes);
static_assert(SsLayerState::kTracks + kSsTrackCount * int(sizeof(SsLayerTrack)) == SsLayerState::kBytes);

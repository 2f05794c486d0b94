// SsLayerTrack: one effect-track block of a script layer, 46 signed 32-bit
// words (184 bytes). The block is stored whole in saved games, so its layout
// is a file format: words are addressed by their byte offset. The common
// words are named here; each kind names its own.
#pragma once

#include <cstdint>

struct SsLayerTrack {
    static constexpr int kWords = 46;
    int32_t words[kWords] = {};

    int32_t& At(int offset) { return words[offset / 4]; }
    int32_t At(int offset) const { return words[offset / 4]; }

    int32_t& Active() { return words[0]; }
    int32_t& Type() { return words[1]; }
    int32_t& Flags() { return words[2]; }
    int32_t& StartFlags() { return words[4]; }
    int32_t& Delay() { return words[6]; }
    int32_t Active() const { return words[0]; }
    int32_t Type() const { return words[1]; }
    int32_t Flags() const { return words[2]; }
    int32_t StartFlags() const { return words[4]; }
    int32_t Delay() const { return words[6]; }

    void Clear() { *this = SsLayerTrack{}; }
};
static_assert(sizeof(SsLayerTrack) == 184);

// The blocks of a layer, in their saved order.
enum : int {
    kSsTrackTransition = 0,
    kSsTrackMove = 1,
    kSsTrackResize = 2,
    kSsTrackScroll = 3,
    kSsTrackCrop = 4,
    kSsTrackRotation = 5,
    kSsTrackParticle = 6,
    kSsTrackAction = 7,
    kSsTrackAnimation = 8,
    kSsTrackSpare = 9,
    kSsTrackCount = 10,
};

// Bits of the common flags word (offset 8).
enum : uint32_t {
    kSsTrackNoFinish = 0x10,           // never finished by a run-to-end loop
    kSsTrackEndAtTarget = 0x10000000,  // transition: hide the layer at the end
    kSsTrackOddFrames = 0x20000000,    // transition: show the link layer at the end
    kSsTrackThirdFrames = 0x40000000,
    kSsTrackEndless = 0x80000000,  // endless or oscillating
};

struct SsFrameTick;

// The two holds every stepping kind begins with. A start delay counts down
// one tick at a time (true while it holds the step; a finishing tick ends
// it); the gating bits step a track on odd frames only, or else on every
// third frame (true on a frame they skip).
bool SsTrackDelayHolds(SsLayerTrack& t, const SsFrameTick* tick);
bool SsTrackGateSkips(uint32_t flags, const SsFrameTick* tick);

// Start-flag bit that repeats a track (and keeps it from run-to-end loops).
constexpr uint32_t kSsStartRepeat = 0x10;

// The 16.16 form of a whole value (any int: the bits above 16 fall off).
inline int32_t SsFixed(int v) { return int32_t(uint32_t(v) << 16); }

// Milliseconds to frames at 60 per second: (ms, at least 1) * 60 / 1000.
inline int SsMsToFrames(int ms) {
    if (ms < 1) ms = 1;
    return int(int64_t(ms) * 60 / 1000);
}

// Shared pieces of the action track (block 7): the words every type reads,
// the arithmetic its motions share and the step of the types kept in
// track_action_paths.cpp. Internal to the layers library.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/blit_tables.h"
#include "layers/base_layer.h"
#include "layers/frame_tick.h"
#include "win32/crt.h"

namespace ssaction {

// Common words of the action block, by byte offset.
enum : int {
    kFrame = 28,     // n: steps taken since the start
    kDuration = 48,  // frames, for the types that end by time
};

// The parameter record of a start: words past the record's end read as 0
// only because callers pass 32 words; a null record reads as all 0.
struct Params {
    const int32_t* words;
    int32_t operator[](int i) const { return words ? words[i] : 0; }
};

// One step in progress: the tick and whether the track ends in it.
struct Step {
    SsFrameTick* tick;
    bool ended = false;     // the track ends in this step
    bool reported = false;  // a cycle ended (endless types report it)
    int Mark() const { return (tick->onTime || ended) ? 1 : 0; }
};

inline int32_t Narrow(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// A non-negative remainder.
inline int64_t Modulo(int64_t v, int64_t m) {
    const int64_t r = v % m;
    return r < 0 ? r + m : r;
}
// 16.16 sine and cosine of a phase or angle, reduced into the table first.
inline int32_t Sine512(int64_t angle512) { return GsSineTable512[Modulo(angle512, 512)]; }
inline int32_t Cosine512(int64_t angle512) { return GsSineTable512[Modulo(angle512, 512) + 128]; }
inline int32_t Sine1024(int64_t angle1024) { return GsSineTable1024[Modulo(angle1024, 1024)]; }
inline int32_t Cosine1024(int64_t angle1024) { return GsCosineTable1024[Modulo(angle1024, 1024)]; }
// amount * sine16 >> 16, a floor shift of the 64-bit product.
inline int64_t Scaled(int64_t amount, int64_t sine16) { return (amount * sine16) >> 16; }
// A phase moved by a speed, back to 0 above `last`.
inline int32_t Advance(int32_t phase, int32_t speed, int last) {
    const int64_t p = int64_t(phase) + speed;
    return p > last ? 0 : Narrow(p);
}
// Random 0..k-1, or 0 for k of 0 or below.
inline int RandomBelow(int64_t k) { return k > 0 ? int(GsRand() % k) : 0; }
// Milliseconds as frames, with a default for 0 and at least one frame.
inline int Frames(int ms, int whenZero) { return std::max(1, SsMsToFrames(ms == 0 ? whenZero : ms)); }
// One coordinate of a tween: moved by its velocity, done when it reaches
// or passes its target in the velocity's direction (or has no velocity),
// and then held on the target.
inline bool TweenAxis(int32_t& value, int32_t velocity, int32_t target) {
    const int32_t moved = Narrow(int64_t(value) + velocity);
    if (velocity == 0 || (velocity > 0 && moved >= target) || (velocity < 0 && moved <= target)) {
        value = target;
        return true;
    }
    value = moved;
    return false;
}

// The rotation block's corners follow the layer's position.
void QuadFollows(CSsBaseLayer& layer);
int MotionEffect();

// The types of track_action_paths.cpp: 26-30, 34-36, 38, 40-44, 49-51, 54, 56.
// Each set-up -> true for the types whose phase word (32) starts cleared.
bool SetUpPath(CSsBaseLayer& layer, SsLayerTrack& t, int type, int flags, int relative, Params p, int run);
bool StepPath(CSsBaseLayer& layer, SsLayerTrack& t, Step& s);

}  // namespace ssaction

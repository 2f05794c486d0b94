// The four tweens of a script layer: move (the position, block 1), resize
// (the rectangle's size, block 2), scroll (the source rectangle's origin,
// block 3) and crop (the source rectangle's size, block 4). Each moves a
// 16.16 value per axis by a velocity that an acceleration changes, within
// optional limits, for a number of frames or until it reaches a target;
// resize and crop can instead swing along a sine about a centre.
//
// Sums of 16.16 words wrap as unsigned 32-bit values and products are taken
// in 64 bits, so any block (from a script or a saved game) steps without
// overflow; `>> 16` floors.
#include "layers/base_layer.h"

#include "graphics/blit_tables.h"
#include "layers/frame_tick.h"

namespace {

// Words of the tween block, by byte offset.
enum : int {
    kCleared28 = 28,
    kCounter = 32,
    kDuration = 48,
    kPeriod = 60,
    kValueX = 96,
    kValueY = 100,
    kTargetX = 104,  // oscillating: the amplitude in whole pixels
    kTargetY = 108,
    kVelocityX = 120,  // oscillating: the centre
    kVelocityY = 124,
    kVelocityLimitX = 128,
    kVelocityLimitY = 132,
    kAccelerationX = 136,
    kAccelerationY = 140,
    kAccelerationLimitX = 144,
    kAccelerationLimitY = 148,
};

// Words of the rotation block the move keeps in step with the position.
enum : int {
    kRotationWidth = 112,
    kRotationHeight = 116,
    kRotationQuad = 120,
};

// Anchor flags of resize and crop.
enum : uint32_t {
    kKeepRight = 0x2,
    kKeepCentreX = 0x4,
    kKeepBottom = 0x20,
    kKeepCentreY = 0x40,
};

int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int64_t Length(int32_t from, int32_t to) { return int64_t(to) - from; }
int Whole(int32_t fixed) { return fixed >> 16; }
int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// The start of a span of length n cut or grown from the span of `length`
// at `from` with one axis' anchor flags: its end kept, its centre kept, or
// its start.
int32_t Anchored(int32_t from, int64_t length, int32_t n, uint32_t flags, uint32_t keepEnd, uint32_t keepCentre) {
    int64_t start = from;
    if (flags & keepEnd)
        start = from + length - n;
    else if (flags & keepCentre)
        start = from + length / 2 - n / 2;
    return Wrap(start);
}

// One axis of a tween that is not oscillating: the value moves by the old
// velocity, then the velocity by the acceleration, then both limits clamp
// toward the acceleration's sign. -> whether the axis has arrived at its
// target (for tracks that end there).
bool StepAxis(SsLayerTrack& t, int value, int target, int velocity, int velocityLimit, int acceleration,
              int accelerationLimit) {
    t.At(value) = Add(t.At(value), t.At(velocity));
    t.At(velocity) = Add(t.At(velocity), t.At(acceleration));
    const int32_t a = t.At(acceleration);
    if (const int32_t limit = t.At(accelerationLimit)) {
        if ((a > 0 && a > limit) || (a < 0 && a < limit)) t.At(acceleration) = limit;
    }
    if (const int32_t limit = t.At(velocityLimit)) {
        const int32_t v = t.At(velocity);
        if ((a > 0 && v > limit) || (a < 0 && v < limit)) t.At(velocity) = limit;
    }
    const int32_t v = t.At(velocity);
    return v == 0 || (v > 0 && t.At(value) >= t.At(target)) || (v < 0 && t.At(value) <= t.At(target));
}

// The swing of an oscillating axis at the current counter.
int32_t Swing(const SsLayerTrack& t, int amplitude, int centre) {
    int32_t period = t.At(kPeriod);
    if (period < 1) period = 1;
    int64_t at = int64_t(t.At(kCounter)) % period;
    if (at < 0) at += period;
    const int64_t phase = at * 1024 / period;
    const int64_t swing = int64_t(t.At(amplitude)) * GsSineTable1024[phase];
    return int32_t(uint32_t(uint64_t(swing)) + uint32_t(t.At(centre)));
}

enum class Step { Wait, Run, Ended };

// Steps a tween block's value once; `swings` for the kinds that may
// oscillate. Wait: nothing happened (a delay or a frame it skips).
Step StepTween(SsLayerTrack& t, SsFrameTick* tick, bool swings) {
    if (SsTrackDelayHolds(t, tick)) return Step::Wait;
    const uint32_t flags = uint32_t(t.Flags());
    if (SsTrackGateSkips(flags, tick)) return Step::Wait;
    t.At(kCounter) = Add(t.At(kCounter), 1);

    if (swings && (flags & kSsTrackEndless)) {
        if (tick->finishing) {
            t.At(kValueX) = t.At(kVelocityX);
            t.At(kValueY) = t.At(kVelocityY);
        } else {
            t.At(kValueX) = Swing(t, kTargetX, kVelocityX);
            t.At(kValueY) = Swing(t, kTargetY, kVelocityY);
        }
        return Step::Run;
    }
    const bool doneX = StepAxis(t, kValueX, kTargetX, kVelocityX, kVelocityLimitX, kAccelerationX, kAccelerationLimitX);
    const bool doneY = StepAxis(t, kValueY, kTargetY, kVelocityY, kVelocityLimitY, kAccelerationY, kAccelerationLimitY);
    bool ended;
    if (flags & kSsTrackEndAtTarget) {
        ended = doneX && doneY;
        if (ended) {
            t.At(kValueX) = t.At(kTargetX);
            t.At(kValueY) = t.At(kTargetY);
        }
    } else {
        ended = t.At(kCounter) >= t.At(kDuration);
    }
    if (!ended) return Step::Run;
    t.Type() = 0;
    t.Active() = 0;
    return Step::Ended;
}

// A copied-in block started from the layer's current value.
void StartFrom(SsLayerTrack& t, int32_t x, int32_t y) {
    t.Active() = 1;
    t.Type() = 1;
    t.At(kCleared28) = 0;
    t.At(kCounter) = 0;
    t.At(kValueX) = x;
    t.At(kValueY) = y;
}

}  // namespace

int CSsBaseLayer::StartMove(const SsLayerTrack* block, int fromCurrent, int run) {
    SsLayerTrack& t = m_tracks[kSsTrackMove];
    t = block ? *block : SsLayerTrack{};
    if (fromCurrent) StartFrom(t, SsFixed(m_x), SsFixed(m_y));
    if (run == 1) RunToEnd(kSsTrackMove);
    return 1;
}

int CSsBaseLayer::StartResize(const SsLayerTrack* block, int fromCurrent, int run) {
    SsLayerTrack& t = m_tracks[kSsTrackResize];
    t = block ? *block : SsLayerTrack{};
    if (fromCurrent)
        StartFrom(t, SsFixed(Wrap(Length(m_rect.left, m_rect.right))),
                  SsFixed(Wrap(Length(m_rect.top, m_rect.bottom))));
    if (run == 1) RunToEnd(kSsTrackResize);
    return 1;
}

int CSsBaseLayer::StartScroll(const SsLayerTrack* block, int fromCurrent, int run) {
    SsLayerTrack& t = m_tracks[kSsTrackScroll];
    t = block ? *block : SsLayerTrack{};
    if (fromCurrent) StartFrom(t, SsFixed(m_source.left), SsFixed(m_source.top));
    if (run == 1) RunToEnd(kSsTrackScroll);
    return 1;
}

int CSsBaseLayer::StartCrop(const SsLayerTrack* block, int fromCurrent, int run) {
    SsLayerTrack& t = m_tracks[kSsTrackCrop];
    t = block ? *block : SsLayerTrack{};
    if (fromCurrent)
        StartFrom(t, SsFixed(Wrap(Length(m_source.left, m_source.right))),
                  SsFixed(Wrap(Length(m_source.top, m_source.bottom))));
    if (run == 1) RunToEnd(kSsTrackCrop);
    return 1;
}

int CSsBaseLayer::StepMove(SsFrameTick* tick) {
    SsLayerTrack& t = m_tracks[kSsTrackMove];
    const Step step = StepTween(t, tick, false);
    if (step == Step::Wait) return 0;
    const bool ended = step == Step::Ended;
    const int mark = tick->onTime || ended;
    const int x = Whole(t.At(kValueX)), y = Whole(t.At(kValueY));
    if (ended || x != m_x || y != m_y) {
        tick->changed = 1;
        SetPositionEx(x, y, mark);
    }
    // The rotation's quad follows the position.
    SsLayerTrack& r = m_tracks[kSsTrackRotation];
    const int32_t w = r.At(kRotationWidth), h = r.At(kRotationHeight);
    const int32_t quad[6] = {m_x, m_y, Add(m_x, w), m_y, m_x, Add(m_y, h)};
    for (int i = 0; i < 6; ++i) r.At(kRotationQuad + 4 * i) = quad[i];
    return ended;
}

int CSsBaseLayer::StepResize(SsFrameTick* tick) {
    SsLayerTrack& t = m_tracks[kSsTrackResize];
    const Step step = StepTween(t, tick, true);
    if (step == Step::Wait) return 0;
    const bool ended = step == Step::Ended;
    const int mark = tick->onTime || ended;
    const uint32_t flags = uint32_t(t.Flags());
    const int w = Whole(t.At(kValueX)), h = Whole(t.At(kValueY));
    // The anchors keep an edge or the centre of the rectangle, placed at
    // the position, where it was.
    const int x = Anchored(m_x, Length(m_rect.left, m_rect.right), w, flags, kKeepRight, kKeepCentreX);
    const int y = Anchored(m_y, Length(m_rect.top, m_rect.bottom), h, flags, kKeepBottom, kKeepCentreY);
    SetPositionEx(x, y, mark);
    const RECT rect{0, 0, w, h};
    SetRectEx(&rect, mark);
    if (mark) tick->changed = 1;
    return ended;
}

int CSsBaseLayer::StepScroll(SsFrameTick* tick) {
    SsLayerTrack& t = m_tracks[kSsTrackScroll];
    const Step step = StepTween(t, tick, false);
    if (step == Step::Wait) return 0;
    const bool ended = step == Step::Ended;
    const int mark = tick->onTime || ended;
    const int left = Whole(t.At(kValueX)), top = Whole(t.At(kValueY));
    const RECT source{left, top, Wrap(left + Length(m_source.left, m_source.right)),
                      Wrap(top + Length(m_source.top, m_source.bottom))};
    SetSourceRect(&source, mark);
    if (mark) tick->changed = 1;
    return ended;
}

int CSsBaseLayer::StepCrop(SsFrameTick* tick) {
    SsLayerTrack& t = m_tracks[kSsTrackCrop];
    const Step step = StepTween(t, tick, true);
    if (step == Step::Wait) return 0;
    const bool ended = step == Step::Ended;
    const int mark = tick->onTime || ended;
    const uint32_t flags = uint32_t(t.Flags());
    const int w = Whole(t.At(kValueX)), h = Whole(t.At(kValueY));
    const int left = Anchored(m_source.left, Length(m_source.left, m_source.right), w, flags, kKeepRight, kKeepCentreX);
    const int top = Anchored(m_source.top, Length(m_source.top, m_source.bottom), h, flags, kKeepBottom, kKeepCentreY);
    const RECT source{left, top, Add(left, w), Add(top, h)};
    SetSourceRect(&source, mark);
    if (mark) tick->changed = 1;
    return ended;
}

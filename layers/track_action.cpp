// The action track (block 7): ready-made motions of a layer. This file holds
// the start and the step of the track and the types that swing or throw the
// layer: spirals and throws, shakes with decay or a cycle count, the raster
// waves, pulses, sways and flights with animated cells. The paths, tweens,
// hops, blinks, leaves and sequences are in track_action_paths.cpp.
#include "layers/track_action.h"

#include "data/config_manager.h"

using namespace ssaction;

namespace {

// Words of the swinging types.
enum : int {
    // These are byte offsets into one block that each type lays out for itself. The same word can
    // mean different things: 60 is an angle for type 1 and an amplitude for type 4, and 72 is a
    // radius growth, a decay or a count of cycles. Read a word through the names of the running
    // type.
    kPhase = 32,    // 4-8, 12-17: phase of the 512-step circle
    kCentreX = 96,  // 1, 3: 16.16; 2, 4-8, 16, 17: base position 16.16
    kCentreY = 100,
    kStartAngle = 60,  // 1, 3: 1024 steps per turn
    kAngleSpeed = 68,
    kRadiusGrowth = 72,  // 16.16 per frame
    kVelocityX = 120,    // 2: 16.16 per frame
    kVelocityY = 124,
    kAmplitude = 60,  // 4-7: pixels
    kSpeed = 68,      // 4-7, 12-17: phase steps per frame
    kDecay = 72,      // 4, 5: amplitude decay; 6, 7: cycles left
};

// Words of the two-axis shake (type 8), x then y.
enum : int { kShakeAmp = 104, kShakeSpeed = 112, kShakeDecay = 120, kShakePhase = 128, kShakeAlive = 136 };

// Words of the raster waves (types 10, 11, 24, 25).
enum : int {
    kWavePhase = 36,      // 512 steps
    kWaveLineStep = 40,   // phase step per line
    // Word 48 is the duration of the types that end by time. A wave can use it as amplitude
    // because its end-at-target flag keeps StepAction from comparing it with the frame count.
    kWaveAmplitude = 48,  // 16.16
    kWaveAdvance = 52,    // phase step per frame
    kWaveDrawn = 60,      // whole pixels, read by the drawing
    kWaveTarget = 64,     // 16.16
    kWaveVelocity = 68,   // 16.16 per frame
};
// A wave started with this bit takes over the amplitude and phase left in the block, which
// StartAction does not clear, so a running wave can change speed or target without a jump.
constexpr uint32_t kWaveContinue = 0x2000000;

// Words of the pulses (types 12-15) and the bubble (42).
enum : int {
    kBaseW = 96,
    kBaseH = 100,
    kAmpX = 104,
    kAmpY = 108,
    kPulseX = 112,  // centre (12-15), position (42)
    kPulseY = 116,
    kDecayX = 120,
    kDecayY = 124,
    kEndPhase = 124,  // 13
};

// Words of the flight (type 20).
enum : int {
    kFlightDirection = 36,  // 512 steps
    kFlightCells = 40,
    kFlightCellFrames = 48,
    kFlightSpeed = 52,
    kFlightSpeedRange = 56,
    kFlightCell0 = 80,  // source rectangle of cell 0, 80-92
    kFlightX = 96,      // 16.16
    kFlightY = 100,
    kSpawnX = 104,
    kSpawnY = 108,
    kSpawnRangeX = 112,
    kSpawnRangeY = 116,
    kFlightVX = 120,
    kFlightVY = 124,
    kFlightCell = 132,  // the cell shown, kept apart from the frame counter
};

constexpr int kScreenW = 1280, kScreenH = 720;

int Width(const CSsBaseLayer& l) { return int(l.GetRect().right - l.GetRect().left); }
int Height(const CSsBaseLayer& l) { return int(l.GetRect().bottom - l.GetRect().top); }

// --- spiral, ray, throw ---------------------------------------------------------

void StepSpiral(CSsBaseLayer& l, SsLayerTrack& t, bool ray) {
    // The point is worked out from the frame count and not from the last position, so rounding
    // does not add up. With speed 8 and start angle 256, frame 32 gives angle 512, half a turn of
    // the 1024-step circle.
    const int64_t n = t.At(kFrame);
    const int64_t angle1024 = ray ? t.At(kStartAngle) : int64_t(t.At(kAngleSpeed)) * n + t.At(kStartAngle);
    // The radius is cut to whole pixels toward zero: a growth of 0x8000, half a pixel a frame,
    // gives 2 at frame 5. Whole pixels times a 16.16 cosine stay in 16.16, ready to be added to
    // the centre.
    const int64_t r = int64_t(t.At(kRadiusGrowth)) * n / 65536;
    l.SetPosition(Narrow((Cosine1024(angle1024) * r + t.At(kCentreX)) >> 16),
                  Narrow((Sine1024(angle1024) * r + t.At(kCentreY)) >> 16));
}

void StepThrow(CSsBaseLayer& l, SsLayerTrack& t) {
    // The pull downward is an eighth of a pixel per frame, added before the move. From rest, eight
    // steps bring the speed to one pixel per frame and the fall to 4.5 pixels.
    t.At(kVelocityY) = Narrow(int64_t(t.At(kVelocityY)) + 0x2000);
    t.At(kCentreY) = Narrow(int64_t(t.At(kCentreY)) + t.At(kVelocityY));
    t.At(kCentreX) = Narrow(int64_t(t.At(kCentreX)) + t.At(kVelocityX));
    l.SetPosition(t.At(kCentreX) >> 16, t.At(kCentreY) >> 16);
}

// --- shakes ---------------------------------------------------------------------

void StepShake(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    const int type = t.Type();
    // Advance drops the remainder when it wraps, so with a positive speed each cycle lands exactly
    // on 0, the point where decay and count are handled. Speed 100 gives 100 to 500 and then 0,
    // six steps a cycle.
    t.At(kPhase) = Advance(t.At(kPhase), t.At(kSpeed), 511);
    if (t.At(kPhase) == 0) {
        if (type == 4 || type == 5) {
            // Amplitude 10 with decay 4 swings at 10, 6 and 2 pixels, and the third return to
            // phase 0 ends the shake there, where the sine is 0 and the layer stands on its base.
            t.At(kAmplitude) = Narrow(int64_t(t.At(kAmplitude)) - t.At(kDecay));
            if (t.At(kAmplitude) < 1) {
                t.At(kAmplitude) = 0;
                s.ended = true;
            }
        } else {
            // For types 6 and 7 the same word holds the cycles left; a start value of 3 ends at
            // the third return to 0, and 1 or less ends at the first.
            t.At(kDecay) = Narrow(int64_t(t.At(kDecay)) - 1);
            if (t.At(kDecay) < 1) s.ended = true;
        }
    }
    const int64_t offset = Scaled(t.At(kAmplitude), Sine512(t.At(kPhase)));
    int64_t x = t.At(kCentreX) >> 16, y = t.At(kCentreY) >> 16;
    if (type == 4 || type == 6)
        y += offset;
    else
        x += offset;
    // Mark() reads s.ended, so the end has to be decided above this call; otherwise the last
    // position could go unmarked on a late tick.
    l.SetPositionEx(Narrow(x), Narrow(y), s.Mark());
}

void SetUpTwoAxisShake(CSsBaseLayer& l, SsLayerTrack& t, Params p) {
    // Each parameter packs two signed 16-bit numbers, x in the high half and y in the low:
    // 0x000A0005 is 10 and 5, 0xFFFE0003 is -2 and 3.
    const auto high = [](int32_t v) { return int32_t(int16_t(uint32_t(v) >> 16)); };
    const auto low = [](int32_t v) { return int32_t(int16_t(uint32_t(v) & 0xFFFF)); };
    t.At(kCentreX) = SsFixed(l.GetX());
    t.At(kCentreY) = SsFixed(l.GetY());
    t.At(kShakeAmp) = high(p[0]);
    t.At(kShakeAmp + 4) = low(p[0]);
    t.At(kShakeSpeed) = high(p[1]);
    t.At(kShakeSpeed + 4) = low(p[1]);
    t.At(kShakeDecay) = high(p[2]);
    t.At(kShakeDecay + 4) = low(p[2]);
    t.At(kShakePhase) = 0;
    t.At(kShakePhase + 4) = 0;
    t.At(kShakeAlive) = 1;
    t.At(kShakeAlive + 4) = 1;
    const bool endless = t.At(kShakeDecay) == 0 && t.At(kShakeDecay + 4) == 0;
    t.Flags() = int32_t(endless ? 0x90000000u : 0x10000000u);
}

void StepTwoAxisShake(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    const bool endless = uint32_t(t.Flags()) & kSsTrackEndless;
    int64_t at[2];
    for (int axis = 0; axis < 2; ++axis) {
        const int o = 4 * axis;
        int32_t& phase = t.At(kShakePhase + o);
        int32_t& amp = t.At(kShakeAmp + o);
        phase = Advance(phase, t.At(kShakeSpeed + o), 511);
        if (phase == 0) {
            amp = Narrow(int64_t(amp) - t.At(kShakeDecay + o));
            if (amp <= 0) {
                // A finished axis is frozen with its phase on 0. Whatever amplitude is left, the
                // sine there is 0, so the axis rests on its base position while the other goes on.
                t.At(kShakeSpeed + o) = 0;
                t.At(kShakeDecay + o) = 0;
                if (!endless) t.At(kShakeAlive + o) = 0;
            }
        }
        at[axis] = (t.At((axis ? kCentreY : kCentreX)) >> 16) + Scaled(amp, Sine512(phase));
    }
    if (!t.At(kShakeAlive) && !t.At(kShakeAlive + 4)) s.ended = true;
    l.SetPositionEx(Narrow(at[0]), Narrow(at[1]), s.Mark());
}

// --- raster waves ---------------------------------------------------------------

void SetUpWave(SsLayerTrack& t, Params p) {
    t.Flags() = int32_t(uint32_t(p[4]) | kSsTrackEndAtTarget);
    if (!(uint32_t(p[4]) & kWaveContinue)) {
        t.At(kWaveDrawn) = p[0];
        t.At(kWaveAmplitude) = SsFixed(p[0]);
        t.At(kWavePhase) = 0;
    }
    t.At(kWaveVelocity) = p[1];
    t.At(kWaveTarget) = SsFixed(p[2]);
    t.At(kWaveLineStep) = p[3];
    t.At(kWaveAdvance) = p[5] != 0 ? p[5] : p[3];
}

void StepWave(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    const int type = t.Type();
    if (type == 10 || type == 24) {
        const int32_t velocity = t.At(kWaveVelocity);
        const int64_t amplitude = int64_t(t.At(kWaveAmplitude)) + velocity;
        const int32_t target = t.At(kWaveTarget);
        if (velocity == 0) {
            t.Type() = 11;  // either wave stands as type 11
        } else if ((velocity > 0 && amplitude >= target) || (velocity < 0 && amplitude <= target)) {
            t.At(kWaveAmplitude) = target;
            if (uint32_t(t.Flags()) & kSsTrackEndless)
                t.Type() = type + 1;
            else
                s.ended = true;
        } else {
            // No clamp is needed: the sum lies between the old amplitude and the target, both
            // 32-bit values.
            t.At(kWaveAmplitude) = int32_t(amplitude);
        }
        t.At(kWaveDrawn) = t.At(kWaveAmplitude) >> 16;
    }
    // Modulo keeps the remainder, unlike Advance, so the wave runs on without a hitch and may run
    // backward: 500 plus 20 gives 8, and 4 minus 10 gives 506.
    t.At(kWavePhase) = int32_t(Modulo(int64_t(t.At(kWavePhase)) + t.At(kWaveAdvance), 512));
    if (s.Mark()) l.Invalidate(nullptr);
}

// --- pulses and sways -----------------------------------------------------------

void SetUpPulse(CSsBaseLayer& l, SsLayerTrack& t, Params p) {
    t.At(kBaseW) = Width(l);
    t.At(kBaseH) = Height(l);
    t.At(kPulseX) = l.GetX();
    t.At(kPulseY) = l.GetY();
    t.At(kAmpX) = p[0];
    t.At(kAmpY) = p[1];
}

// An amplitude moved toward 0 by its decay; true when it reached or crossed 0.
bool Decay(int32_t& amplitude, int32_t decay) {
    // An amplitude of -6 with decay 4 goes to -2 and then to 2, which reports the crossing. An
    // amplitude of 0 reports at once, and a decay of 0 leaves a nonzero amplitude where it is.
    if (amplitude > 0) {
        amplitude = Narrow(int64_t(amplitude) - decay);
        return amplitude <= 0;
    }
    if (amplitude < 0) {
        amplitude = Narrow(int64_t(amplitude) + decay);
        return amplitude >= 0;
    }
    return true;
}

// The size about the centre (or the position) for a sine value.
void ApplyPulse(CSsBaseLayer& l, SsLayerTrack& t, int64_t sine, int64_t swayX, int mark) {
    // At the sine's peak an amplitude of 20 makes the layer 20 pixels wider and moves it 10 to the
    // left, which keeps the centre still. A negative sine shrinks it in the same way.
    const int64_t dx = Scaled(t.At(kAmpX), sine), dy = Scaled(t.At(kAmpY), sine);
    l.SetPositionEx(Narrow(t.At(kPulseX) + swayX - dx / 2), Narrow(t.At(kPulseY) - dy / 2), mark);
    const RECT r{0, 0, Narrow(t.At(kBaseW) + dx), Narrow(t.At(kBaseH) + dy)};
    l.SetRectEx(&r, mark);
}

void StepPulse(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    const int type = t.Type();
    if (type == 13) {
        // Type 13 runs one stretch from its start phase to its end phase without wrapping, and is
        // held exactly on the end phase. A speed of 0 could not get there, so it ends at once.
        const int32_t speed = t.At(kSpeed), end = t.At(kEndPhase);
        const int64_t phase = int64_t(t.At(kPhase)) + speed;
        if (speed == 0 || (speed > 0 && phase >= end) || (speed < 0 && phase <= end)) {
            t.At(kPhase) = end;
            s.ended = true;
        } else {
            t.At(kPhase) = int32_t(phase);
        }
        // The sign of the phase is dropped so that a phase below 0 mirrors the one above: going
        // from -128 to 0 with speed 16 starts at the full size change and settles on the base size
        // in 8 steps.
        ApplyPulse(l, t, Sine512(std::abs(int64_t(t.At(kPhase)))), 0, s.Mark());
        return;
    }
    t.At(kPhase) = Advance(t.At(kPhase), t.At(kSpeed), 511);
    const int32_t phase = t.At(kPhase);
    // Type 12 decays once a cycle, types 14 and 15 at the half cycle too, where the sine is also
    // 0. The half counts when the phase lands on 256 exactly: speed 16 does, speed 100 does not.
    const bool swing = phase == 0 || (type != 12 && phase == 256);
    if (swing) {
        const bool x = Decay(t.At(kAmpX), t.At(kDecayX));
        const bool y = Decay(t.At(kAmpY), t.At(kDecayY));
        if (x || y || type == 15) s.ended = true;
    }
    ApplyPulse(l, t, Sine512(phase), 0, s.Mark());
}

void StepSway(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    t.At(kPhase) = Advance(t.At(kPhase), t.At(kSpeed), 511);
    if (s.tick->skip) return;
    const int32_t sine = Sine512(t.At(kPhase));
    int64_t x = t.At(kCentreX) >> 16;
    const int64_t y = (t.At(kCentreY) >> 16) + Scaled(t.At(kAmpY), sine);
    if (t.Type() == 16) x += Scaled(t.At(kAmpX), sine);
    l.SetPositionEx(Narrow(x), Narrow(y), s.Mark());
}

// Words of the bubble (type 42) beyond the pulse's.
enum : int { kSwayPhase = 12, kSwaySpeed = 72, kRise = 132, kSwayAmplitude = 136 };

void SetUpBubble(CSsBaseLayer& l, SsLayerTrack& t, int flags, Params p) {
    t.Flags() = int32_t(uint32_t(flags) | 0x90000000u);
    SetUpPulse(l, t, p);
    t.At(kDecayX) = p[2];
    t.At(kDecayY) = p[3];
    t.At(kSpeed) = p[4];
    t.At(kRise) = p[6];
    t.At(kSwayAmplitude) = p[7];
    t.At(kSwaySpeed) = p[9];
    t.At(kPhase) = 0;
    t.At(kSwayPhase) = 0;
}

void StepBubble(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    // Wrapping above 255 uses the first half of the circle, where the sine is not negative. With
    // positive amplitudes the bubble thus swells from its base size and returns, and sways to one
    // side; speed 16 gives 16 steps a swell.
    t.At(kPhase) = Advance(t.At(kPhase), t.At(kSpeed), 255);
    t.At(kSwayPhase) = Advance(t.At(kSwayPhase), t.At(kSwaySpeed), 255);
    if (t.At(kPhase) == 0) {
        const bool x = Decay(t.At(kAmpX), t.At(kDecayX));
        const bool y = Decay(t.At(kAmpY), t.At(kDecayY));
        if (x || y) s.ended = true;
    }
    t.At(kPulseY) = Narrow(int64_t(t.At(kPulseY)) - t.At(kRise));
    ApplyPulse(l, t, Sine512(t.At(kPhase)), Scaled(t.At(kSwayAmplitude), Sine512(t.At(kSwayPhase))), s.Mark());
}

// --- flight ---------------------------------------------------------------------

// A random part toward the sign of k: 0..k-1, -(0..-k-1), or 0.
int64_t RandomToward(int64_t k) { return k < 0 ? -int64_t(RandomBelow(-k)) : RandomBelow(k); }

void ShowCell(CSsBaseLayer& l, const SsLayerTrack& t) {
    const int64_t w = int64_t(t.At(kFlightCell0 + 8)) - t.At(kFlightCell0);
    const int64_t shift = w * t.At(kFlightCell);
    const RECT r{Narrow(t.At(kFlightCell0) + shift), t.At(kFlightCell0 + 4), Narrow(t.At(kFlightCell0 + 8) + shift),
                 t.At(kFlightCell0 + 12)};
    l.SetSourceRect(&r, 1);
}

void Spawn(CSsBaseLayer& l, SsLayerTrack& t) {
    const int64_t x = int64_t(t.At(kSpawnX)) + RandomBelow(t.At(kSpawnRangeX));
    const int64_t y = int64_t(t.At(kSpawnY)) + RandomToward(t.At(kSpawnRangeY));
    const int64_t speed = int64_t(t.At(kFlightSpeed)) + RandomBelow(t.At(kFlightSpeedRange));
    const int64_t direction512 = t.At(kFlightDirection);
    t.At(kFlightX) = Narrow(x * 65536);
    t.At(kFlightY) = Narrow(y * 65536);
    t.At(kFlightVX) = Narrow(speed * Cosine512(direction512));
    t.At(kFlightVY) = Narrow(speed * Sine512(direction512));
    t.At(kFlightCell) = 0;
    ShowCell(l, t);
}

void SetUpFlight(CSsBaseLayer& l, SsLayerTrack& t, Params p) {
    t.Flags() = int32_t(0x90000000u);
    t.At(kSpawnX) = p[0];
    t.At(kSpawnY) = p[1];
    t.At(kSpawnRangeX) = p[2];
    t.At(kSpawnRangeY) = p[3];
    t.At(kFlightDirection) = p[4];
    t.At(kFlightSpeed) = p[5];
    t.At(kFlightSpeedRange) = p[6];
    t.At(kFlightCells) = p[7];
    t.At(kFlightCellFrames) = std::max(1, p[8]);
    RECT source;
    l.GetSourceRect(&source);
    t.At(kFlightCell0) = source.left;
    t.At(kFlightCell0 + 4) = source.top;
    t.At(kFlightCell0 + 8) = source.right;
    t.At(kFlightCell0 + 12) = source.bottom;
    Spawn(l, t);
    l.SetPosition(t.At(kFlightX) >> 16, t.At(kFlightY) >> 16);
}

void StepFlight(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    t.At(kFlightX) = Narrow(int64_t(t.At(kFlightX)) + t.At(kFlightVX));
    t.At(kFlightY) = Narrow(int64_t(t.At(kFlightY)) + t.At(kFlightVY));
    const int x = t.At(kFlightX) >> 16, y = t.At(kFlightY) >> 16;
    l.SetPositionEx(x, y, s.Mark());
    // StepAction has already counted this step. With 4 cells of 3 frames the cell changes at
    // frames 3, 6 and 9 and is back on cell 0 at 12.
    if (t.At(kFrame) % std::max(1, t.At(kFlightCellFrames)) == 0) {
        const int64_t next = int64_t(t.At(kFlightCell)) + 1;
        t.At(kFlightCell) = next >= t.At(kFlightCells) || next < 0 ? 0 : int32_t(next);
        ShowCell(l, t);
    }
    const int32_t vx = t.At(kFlightVX), vy = t.At(kFlightVY);
    // A layer is gone when it has left by the side it is heading for, so one that spawns beyond
    // the opposite edge can still fly in.
    const bool gone = (vx < 0 && int64_t(x) + Width(l) < 0) || (vx > 0 && x > kScreenW) ||
                      (vy < 0 && int64_t(y) + Height(l) < 0) || (vy > 0 && y > kScreenH);
    if (gone) Spawn(l, t);
}

}  // namespace

namespace ssaction {

int MotionEffect() { return CSsConfigManager::GetInstance()->GetSettings().MotionEffect; }

void QuadFollows(CSsBaseLayer& l) {
    SsLayerTrack& r = l.Track(kSsTrackRotation);
    const int64_t x = l.GetX(), y = l.GetY();
    // The corners are top left, top right and bottom left, with words 112 and 116 as width and
    // height: at (100, 50) with 200 by 80 they are (100, 50), (300, 50) and (100, 130). Call this
    // after the position is set.
    const int32_t corners[6] = {Narrow(x), Narrow(y), Narrow(x + r.At(112)),
                                Narrow(y), Narrow(x), Narrow(y + r.At(116))};
    for (int i = 0; i < 6; ++i) r.At(120 + 4 * i) = corners[i];
}

}  // namespace ssaction

namespace {

// Whether a phase moved by `speed` each step (back to 0 above 511) comes
// back to 0.
bool PhaseReturns(int64_t phase, int64_t speed) {
    // Advance wraps upward alone. A falling phase meets 0 just when it is a multiple of the speed:
    // 96 with speed -32 goes 64, 32, 0, while 100 goes 4, -28 and on down.
    if (speed > 0) return true;
    if (speed == 0) return phase == 0;
    return phase >= 0 && phase % -speed == 0;
}

// Whether a pulse axis stays away from 0: its decay never moves it there.
bool AmplitudeStays(int32_t amplitude, int32_t decay) { return amplitude != 0 && decay <= 0; }

}  // namespace

// Foretells from the block's words whether the step can still bring the end, without changing the
// block. The rules here mirror those of StepShake, StepTwoAxisShake and StepPulse, so a changed
// end rule there needs the same change here.
bool CSsBaseLayer::ActionNeverEnds(const SsLayerTrack& t) {
    // Without this flag every type ends by its duration word.
    if (!(uint32_t(t.Flags()) & kSsTrackEndAtTarget)) return false;
    const bool returns = PhaseReturns(t.At(kPhase), t.At(kSpeed));
    switch (t.Type()) {
        case 4:
        case 5:
            return !returns || (t.At(kDecay) <= 0 && t.At(kAmplitude) >= 1);
        case 6:
        case 7:
            return !returns;
        case 8:
            for (int o : {0, 4})
                if (t.At(kShakeAlive + o) && (!PhaseReturns(t.At(kShakePhase + o), t.At(kShakeSpeed + o)) ||
                                              (t.At(kShakeAmp + o) > 0 && t.At(kShakeDecay + o) <= 0)))
                    return true;
            return false;
        case 12:
            // A pulse ends when either axis reaches 0, so it runs on if both stay away from it or
            // the phase does not return.
            return !returns ||
                   (AmplitudeStays(t.At(kAmpX), t.At(kDecayX)) && AmplitudeStays(t.At(kAmpY), t.At(kDecayY)));
        // The types that end by a rule of their own (10 and 24 reach their
        // target or turn into 11 and 25).
        case 10:
        case 13:
        case 14:
        case 15:
        case 24:
        case 26:
        case 27:
        case 28:
        case 30:
        case 32:
        case 35:
        case 40:
        case 41:
        case 42:
        case 43:
        case 44:
        case 51:
        case 54:
            return false;
        // The others (the waves 11 and 25, the blink 38, the arc 56 and the
        // motions that run until stopped) end only by their duration word.
        default:
            return true;
    }
}

// Fills the block for one type and makes it active. Words a type does not write keep their old
// values, which a continuing wave and type 15 rely on. Types not listed here go to SetUpPath, and
// a run of 1 hands the track to RunToEnd.
int CSsBaseLayer::StartAction(int type, int flags, int relative, const int32_t* params, int run) {
    SsLayerTrack& t = m_tracks[kSsTrackAction];
    const Params p{params};
    t.Flags() = 0;
    t.Type() = type;
    t.Active() = 1;
    t.At(kFrame) = 0;
    bool clearPhase = false;
    switch (type) {
        case 1:
        case 3:
            t.At(kCentreX) = SsFixed(p[0]);
            t.At(kCentreY) = SsFixed(p[1]);
            t.At(kStartAngle) = p[2];
            t.At(kAngleSpeed) = p[3];
            t.At(kRadiusGrowth) = p[4];
            t.At(kDuration) = p[5];
            break;
        case 2:
            t.At(kCentreX) = SsFixed(p[0]);
            t.At(kCentreY) = SsFixed(p[1]);
            t.At(kVelocityX) = p[2];
            t.At(kVelocityY) = p[3];
            t.At(kDuration) = p[4];
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            t.Flags() = int32_t(kSsTrackEndAtTarget);
            t.At(kCentreX) = SsFixed(m_x);
            t.At(kCentreY) = SsFixed(m_y);
            t.At(kAmplitude) = p[0];
            t.At(kSpeed) = p[1];
            t.At(kDecay) = p[2];
            clearPhase = true;
            break;
        case 8:
            SetUpTwoAxisShake(*this, t, p);
            clearPhase = true;
            break;
        case 10:
        case 24:
            SetUpWave(t, p);
            break;
        case 12:
        case 14:
            t.Flags() = int32_t(uint32_t(flags) | (type == 12 ? 0x10000000u : 0x90000000u));
            SetUpPulse(*this, t, p);
            t.At(kDecayX) = p[2];
            t.At(kDecayY) = p[3];
            t.At(kSpeed) = p[4];
            clearPhase = true;
            break;
        case 13:
            t.Flags() = int32_t(uint32_t(flags) | kSsTrackEndAtTarget);
            SetUpPulse(*this, t, p);
            t.At(kPhase) = p[2];
            t.At(kEndPhase) = p[3];
            t.At(kSpeed) = p[4];
            break;
        case 15:
            // Type 15 writes no words: it goes on with the amplitudes, phase, speed and base that
            // a pulse before it left in the block, and StepPulse ends it at the next swing point.
            t.Flags() = int32_t(uint32_t(flags) | kSsTrackEndAtTarget);
            break;
        case 16:
        case 17:
            t.Flags() = int32_t(0x90000000u);
            t.At(kCentreX) = SsFixed(m_x);
            t.At(kCentreY) = SsFixed(m_y);
            t.At(kAmpX) = p[0];
            t.At(kAmpY) = p[1];
            t.At(kSpeed) = p[2];
            // Both phases have a sine of 0, so the layer starts at its base; from 256 the first
            // swing goes the opposite way.
            t.At(kPhase) = relative ? 256 : 0;
            break;
        case 20:
            SetUpFlight(*this, t, p);
            break;
        case 42:
            SetUpBubble(*this, t, flags, p);
            break;
        default:
            clearPhase = SetUpPath(*this, t, type, flags, relative, p, run);
            break;
    }
    if (clearPhase) t.At(kPhase) = 0;
    if (run == 1) RunToEnd(kSsTrackAction);
    return 1;
}

// Advances the track by one tick: a delay or a gate may hold it back, then the frame is counted,
// the type moves the layer, and the end is handled last. Returns 1 when the track ended or a cycle
// was completed.
int CSsBaseLayer::StepAction(SsFrameTick* tick) {
    SsLayerTrack& t = m_tracks[kSsTrackAction];
    // A held or skipped tick leaves before the frame count, so it uses up none of the duration.
    if (SsTrackDelayHolds(t, tick)) return 0;
    const uint32_t flags = uint32_t(t.Flags());
    if (SsTrackGateSkips(flags, tick)) return 0;
    t.At(kFrame) = Narrow(int64_t(t.At(kFrame)) + 1);

    Step s{tick};
    // The types that end by time know it before they move.
    if (!(flags & kSsTrackEndAtTarget) && t.At(kFrame) >= t.At(kDuration)) s.ended = true;
    switch (t.Type()) {
        case 1:
            StepSpiral(*this, t, false);
            break;
        case 2:
            StepThrow(*this, t);
            break;
        case 3:
            StepSpiral(*this, t, true);
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            StepShake(*this, t, s);
            break;
        case 8:
            StepTwoAxisShake(*this, t, s);
            break;
        case 10:
        case 11:
        case 24:
        case 25:
            StepWave(*this, t, s);
            break;
        case 12:
        case 13:
        case 14:
        case 15:
            StepPulse(*this, t, s);
            break;
        case 16:
        case 17:
            StepSway(*this, t, s);
            break;
        case 20:
            StepFlight(*this, t, s);
            break;
        case 42:
            StepBubble(*this, t, s);
            break;
        default:
            StepPath(*this, t, s);
            break;
    }
    if (s.ended) EndTrack(kSsTrackAction);
    if (s.ended || tick->onTime) tick->changed = 1;
    return (s.ended || s.reported) ? 1 : 0;
}

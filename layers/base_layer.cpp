// The script layer: the per-frame update of its tracks, delays, the
// run-to-end rule, stopping, hit tests and the raster-wave drawing.
#include "layers/base_layer.h"

#include <cstdlib>

#include "graphics/blit_engine.h"
#include "graphics/blit_tables.h"
#include "graphics/surface.h"
#include "layers/frame_tick.h"
#include "win32/crt.h"

namespace {

// Action types drawn line by line.
bool IsRasterWave(int type) { return type == 10 || type == 11 || type == 24 || type == 25; }

// The order in which Update steps the tracks; the run-to-end loop of
// FinishAllTracks uses it without the particle track.
constexpr int kStepOrder[] = {kSsTrackTransition, kSsTrackMove,      kSsTrackResize, kSsTrackScroll,  kSsTrackCrop,
                              kSsTrackRotation,   kSsTrackAnimation, kSsTrackAction, kSsTrackParticle};

}  // namespace

CSsBaseLayer::CSsBaseLayer(CGsSurface* surface, CGsSprite* parent) : CGsSurfaceSprite(parent, surface) {}

CSsBaseLayer::~CSsBaseLayer() = default;

SsFrameTick CSsBaseLayer::FinishingTick() {
    SsFrameTick tick;
    tick.onTime = 0;
    tick.oddFrame = 1;
    tick.thirdFrame = 1;
    tick.confirm = 0;
    tick.finishing = 1;
    tick.changed = 0;
    tick.skip = 0;
    return tick;
}

// A hidden layer counts down its show delay, even when frozen, and steps no track. The call that
// shows it returns as well, so its tracks can move from the next call on.
void CSsBaseLayer::Update(SsFrameTick* tick) {
    if (!m_visible) {
        if (m_showDelay > 0 && --m_showDelay == 0) SetVisible(1);
        return;
    }
    if (m_frozen) return;
    // A delay of 3 uses up three calls, and the tracks first step in the fourth. A finishing tick
    // drops the wait and steps them in the same call.
    if (m_startDelay > 0) {
        if (!tick->finishing) {
            --m_startDelay;
            return;
        }
        m_startDelay = 0;
    }
    // Active is read just before each step, so a track that an earlier step in this order starts
    // or ends is treated accordingly in the same frame.
    for (int track : kStepOrder)
        if (m_tracks[track].Active()) StepTrack(track, tick);
}

int CSsBaseLayer::StepTrack(int track, SsFrameTick* tick) {
    switch (track) {
        case kSsTrackTransition:
            return StepTransition(tick);
        case kSsTrackMove:
            return StepMove(tick);
        case kSsTrackResize:
            return StepResize(tick);
        case kSsTrackScroll:
            return StepScroll(tick);
        case kSsTrackCrop:
            return StepCrop(tick);
        case kSsTrackRotation:
            return StepRotation(tick);
        case kSsTrackParticle:
            return StepParticle(tick);
        case kSsTrackAction:
            return StepAction(tick);
        case kSsTrackAnimation:
            return StepAnimation(tick);
        default:
            return 0;
    }
}

// Steps the track directly, without Update's checks for a hidden or frozen layer. The start delay
// belongs to the whole layer, so dropping it here releases the other tracks too.
void CSsBaseLayer::RunToEnd(int track) {
    m_startDelay = 0;
    SsFrameTick tick = FinishingTick();
    SsLayerTrack& t = m_tracks[track];
    // A track that can never end as it stands is left running at once (the
    // check runs before every step: a step may turn a track into one that
    // never ends). The cap only stops what the check does not know.
    const auto neverEnds = [&t, track]() {
        return track == kSsTrackAction ? ActionNeverEnds(t) : track == kSsTrackAnimation && AnimationNeverEnds(t);
    };
    constexpr int kMaxSteps = 1 << 18;
    // All conditions are read again before each step because a step may rewrite the block. Active
    // must be exactly 1 here, while Update steps a track on any non-zero value.
    for (int steps = 0; steps < kMaxSteps && t.Active() == 1 && !(uint32_t(t.StartFlags()) & kSsStartRepeat) &&
                        !(uint32_t(t.Flags()) & kSsTrackNoFinish) && t.Flags() >= 0 && !neverEnds();
         ++steps)
        StepTrack(track, &tick);
}

int CSsBaseLayer::FinishAllTracks() {
    if (m_frozen) return 1;
    m_startDelay = 0;
    // Each track runs to its end before the next one begins, unlike in Update, where they advance
    // side by side.
    for (int track : kStepOrder)
        if (track != kSsTrackParticle) RunToEnd(track);
    return 1;
}

// A null block resets the track to a default one. Only a run value of exactly 1 finishes it at
// once.
int CSsBaseLayer::LoadTrack(int track, const SsLayerTrack* block, int run) {
    m_tracks[track] = block ? *block : SsLayerTrack{};
    if (run == 1) RunToEnd(track);
    return 1;
}

int CSsBaseLayer::SaveTrack(int track, SsLayerTrack* out) const {
    if (out) *out = m_tracks[track];
    return 1;
}

// Clears the type as well as the active word; StopTrack leaves the type in the block.
int CSsBaseLayer::EndTrack(int track) {
    m_tracks[track].Type() = 0;
    m_tracks[track].Active() = 0;
    return 1;
}

int CSsBaseLayer::LoadTransitionTrack(const SsLayerTrack* block, int, int run) {
    return LoadTrack(kSsTrackTransition, block, run);
}
int CSsBaseLayer::SaveTransitionTrack(SsLayerTrack* out) { return SaveTrack(kSsTrackTransition, out); }
int CSsBaseLayer::SaveMoveTrack(SsLayerTrack* out) { return SaveTrack(kSsTrackMove, out); }
int CSsBaseLayer::SaveResizeTrack(SsLayerTrack* out) { return SaveTrack(kSsTrackResize, out); }
int CSsBaseLayer::SaveRotationTrack(SsLayerTrack* out) { return SaveTrack(kSsTrackRotation, out); }
int CSsBaseLayer::SaveScrollTrack(SsLayerTrack* out) { return SaveTrack(kSsTrackScroll, out); }
int CSsBaseLayer::SaveCropTrack(SsLayerTrack* out) { return SaveTrack(kSsTrackCrop, out); }
int CSsBaseLayer::LoadParticleTrack(const SsLayerTrack* block, int flag) {
    LoadTrack(kSsTrackParticle, block, 0);
    if (flag) m_tracks[kSsTrackParticle].At(20) = 0;
    return 1;
}
int CSsBaseLayer::SaveParticleTrack(SsLayerTrack* out) { return SaveTrack(kSsTrackParticle, out); }
int CSsBaseLayer::LoadActionTrack(const SsLayerTrack* block, int, int run) {
    return LoadTrack(kSsTrackAction, block, run);
}
int CSsBaseLayer::SaveActionTrack(SsLayerTrack* out) { return SaveTrack(kSsTrackAction, out); }
// The run argument is ignored and 0 passed on, so loading an animation does not step it.
int CSsBaseLayer::LoadAnimationTrack(const SsLayerTrack* block, int, int) {
    return LoadTrack(kSsTrackAnimation, block, 0);
}
int CSsBaseLayer::SaveAnimationTrack(SsLayerTrack* out) { return SaveTrack(kSsTrackAnimation, out); }

// Replaces just bit 0x20 of the blit flags: 0x21 with draw flags 0 becomes 0x01. Nothing is
// invalidated here, unlike in SetBlitFlags.
void CSsBaseLayer::SetDrawFlags(int32_t flags) {
    m_drawFlags = flags;
    m_param.flags = (m_param.flags & ~kSsDrawSourceAlpha) | (flags & kSsDrawSourceAlpha);
}

int CSsBaseLayer::SetBlitFlags(int32_t flags) {
    m_param.flags = flags | DrawSourceAlpha();
    Invalidate(nullptr);
    return 1;
}

// A visible layer ignores the call. A frame count of 0 starts no countdown, because Update only
// acts on a positive one.
void CSsBaseLayer::SetShowDelay(int ms) {
    if (!m_visible) m_showDelay = SsMsToFrames(ms);
}

// The draw flags are kept, so SetBlitFlags(0) still leaves bit 0x20 set if they hold it. That call
// also requests the redraw.
void CSsBaseLayer::ResetEffects() {
    m_startDelay = 0;
    m_showDelay = 0;
    m_frozen = 0;
    m_stateFlags = 0;
    SetBlitFlags(0);
    for (SsLayerTrack& t : m_tracks) t.Clear();
    m_washAlpha = 0;
    m_link = nullptr;
}

void CSsBaseLayer::StopTrack(int track) {
    if (track < -2 || track >= kSsTrackCount) return;
    if (track < 0) {
        for (SsLayerTrack& t : m_tracks) t.Active() = 0;
    } else {
        m_tracks[track].Active() = 0;
    }
    // Both delays go even when a single track is stopped: the other active tracks may step from
    // the next update, and a hidden layer that was counting down stays hidden until something else
    // shows it.
    m_startDelay = 0;
    m_showDelay = 0;
}

// The result is the active words ORed together, so test it for non-zero rather than for 1. The
// spare track is not looked at.
int CSsBaseLayer::IsAnyTrackActive() const {
    if (!m_visible) return 0;
    int32_t any = 0;
    for (int track = 0; track < kSsTrackSpare; ++track) any |= m_tracks[track].Active();
    return any;
}

int CSsBaseLayer::IsTrackActive(int track) const {
    if (!m_visible || track < 0 || track >= kSsTrackCount) return 0;
    return m_tracks[track].Active();
}

// The left and top edges are inside, the right and bottom ones outside: a layer at x = 10 with
// width 5 is hit from 10 to 14. The 64-bit sums keep extreme coordinates from overflowing.
int CSsBaseLayer::HitTestRect(int x, int y) const {
    const int64_t width = int64_t(m_rect.right) - m_rect.left;
    const int64_t height = int64_t(m_rect.bottom) - m_rect.top;
    return x >= m_x && x < m_x + width && y >= m_y && y < m_y + height;
}

int CSsBaseLayer::HitTestAlpha(int x, int y) const {
    if (!m_visible || !HitTestRect(x, y) || !m_surface) return 0;
    // The point is moved into the surface through the source rectangle: with the layer at 100 and
    // a source left of 32, x = 105 reads column 37. A value above 0xFFFFFF has a non-zero top
    // byte, the alpha.
    return m_surface->GetPixel(m_source.left + x - m_x, m_source.top + y - m_y, 1) > 0xFFFFFFu;
}

int CSsBaseLayer::HitTestAlphaInRect(const RECT& rect, POINT origin, int x, int y, const CSsBaseLayer* layer) {
    if (!layer || !layer->m_visible || !layer->m_surface) return 0;
    if (x < rect.left || x > rect.right || y < rect.top || y > rect.bottom) return 0;
    return layer->m_surface->GetPixel(origin.x + x - rect.left, origin.y + y - rect.top, 1) > 0xFFFFFFu;
}

int CSsBaseLayer::Draw(CGsSurface* target, const RECT* rect) {
    const SsLayerTrack& action = m_tracks[kSsTrackAction];
    // DrawRasterWave dereferences both the surface and the rectangle, so a call lacking either
    // goes to the base class.
    if (action.Active() == 1 && IsRasterWave(action.Type()) && m_surface && rect) {
        DrawRasterWave(target, rect);
        return 1;
    }
    return CGsSurfaceSprite::Draw(target, rect);
}

// An amplitude of 20 or -20 gives a margin of 20. Widening to 64 bits before abs keeps the
// smallest 32-bit value valid.
bool CSsBaseLayer::CoversOpaquely(const RECT& area, POINT parentOrigin) const {
    const SsLayerTrack& action = m_tracks[kSsTrackAction];
    int64_t margin = 0;
    // A line moves by at most the amplitude (the sine table's values are
    // at most 65536 either way).
    if (action.Active() == 1 && IsRasterWave(action.Type())) margin = std::abs(int64_t(action.At(60)));
    return CGsSurfaceSprite::CoversOpaquely(area, parentOrigin, margin);
}

// Works in two passes: the first computes the left edge of every clipped line into m_waveLineX,
// the second draws the lines from there.
void CSsBaseLayer::DrawRasterWave(CGsSurface* target, const RECT* clip) {
    const SsLayerTrack& action = m_tracks[kSsTrackAction];
    const int type = action.Type();
    const int32_t step = action.At(40);
    const int32_t amplitude = action.At(60);
    // The phase is advanced past the lines above the clip, so a partial redraw continues the same
    // wave: phase 100, step 8 and a clip 10 lines down start at 180. Unsigned arithmetic lets it
    // wrap without signed overflow.
    int32_t phase = int32_t(uint32_t(action.At(36)) + uint32_t(step) * uint32_t(clip->top - m_rect.top));
    const int firstLine = m_source.top + (clip->top - m_rect.top);
    // Types 24 and 25 alternate the direction from the layer's first line,
    // wherever the drawn part starts.
    int sign = (int64_t(clip->top) - m_rect.top) % 2 ? -1 : 1;
    // Where each line starts.
    std::vector<int32_t>& lineX = m_waveLineX;
    // Clearing keeps the vector's capacity, which spares an allocation on later draws.
    lineX.clear();
    for (int y = clip->top; y < clip->bottom; ++y) {
        int p = phase;
        // With step 0 these two types take a random phase for each line, so every redraw looks
        // different.
        if ((type == 24 || type == 25) && step == 0) p = GsRand() % 512;
        // The mask wraps any phase, negative ones included, into the 512 entries. A table value of
        // 32768 with amplitude 20 shifts the line by 10; the division truncates toward zero, so
        // both directions are treated alike.
        const int64_t wave = int64_t(GsSineTable512[p & 511]) * amplitude / 65536;
        int offset = int(wave);
        if (type == 24 || type == 25) {
            offset *= sign;
            sign = -sign;
        }
        lineX.push_back(m_rect.left + offset);
        phase = int32_t(uint32_t(phase) + uint32_t(step));
    }
    // An empty clip leaves no lines, and data() would then give the engine nothing to read.
    if (lineX.empty()) return;
    // A plain copy draws all the lines in one pass; any other operation
    // line by line.
    const uint32_t flags = static_cast<uint32_t>(m_param.flags);
    // Mirroring is tested separately because operation 0 alone does not rule it out here.
    if (!flags || (GsSelectBlitOp(flags) == 0 && !(flags & (kGsBlitMirrorX | kGsBlitMirrorY)))) {
        const RECT source{m_source.left, firstLine, m_source.right, firstLine + static_cast<int>(lineX.size())};
        // The target's own engine takes precedence over the shared one.
        CGsBlitEngine* engine = target->Engine() ? target->Engine() : GsGetBlitEngine();
        engine->CopyRows(target, lineX.data(), clip->top, m_surface, &source, &m_param);
        return;
    }
    int line = firstLine;
    for (size_t i = 0; i < lineX.size(); ++i, ++line) {
        const RECT source{m_source.left, line, m_source.right, line + 1};
        target->BltAt(lineX[i], clip->top + static_cast<int>(i), m_surface, &source, &m_param);
    }
}

// Changes the block, so call it once per step: a delay of 2 holds the track for two steps and lets
// the third through. A finishing tick drops the delay and proceeds at once.
bool SsTrackDelayHolds(SsLayerTrack& t, const SsFrameTick* tick) {
    if (t.Delay() <= 0) return false;
    if (tick->finishing) {
        t.Delay() = 0;
        return false;
    }
    --t.Delay();
    return true;
}

// If both flags are set, the odd-frame one decides. FinishingTick sets both frame marks, so this
// gate holds back no step of a run to the end.
bool SsTrackGateSkips(uint32_t flags, const SsFrameTick* tick) {
    if (flags & kSsTrackOddFrames) return !tick->oddFrame;
    if (flags & kSsTrackThirdFrames) return !tick->thirdFrame;
    return false;
}

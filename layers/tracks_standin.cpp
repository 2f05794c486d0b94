// Stand-ins for the geometric, particle and animation tracks until
// their steps are built: each start applies the block's end state at once
// (the target position, size, source rectangle or angle) and leaves the
// track idle, so callers that wait on it go on; a block that a load makes
// active ends at its first step.
#include "layers/base_layer.h"

#include "script/host.h"

namespace {

// Tween-block words.
enum : int {
    kValueX = 96,
    kValueY = 100,
    kTargetX = 104,
    kTargetY = 108,
    kCentreX = 120,
    kCentreY = 124,
    kRotationTarget = 48,
};

constexpr uint32_t kKeepRight = 0x2, kKeepCentreX = 0x4, kKeepBottom = 0x20, kKeepCentreY = 0x40;

// Where a tween ends: the target, the centre of an oscillation, or the value
// it holds.
void TweenEnd(const SsLayerTrack& t, int32_t fromX, int32_t fromY, int* x, int* y) {
    const uint32_t flags = uint32_t(t.Flags());
    int32_t vx = fromX, vy = fromY;
    if (flags & kSsTrackEndless) {
        vx = t.At(kCentreX);
        vy = t.At(kCentreY);
    } else if (flags & kSsTrackEndAtTarget) {
        vx = t.At(kTargetX);
        vy = t.At(kTargetY);
    }
    *x = vx >> 16;
    *y = vy >> 16;
}

// The left edge of a span of width w cut or grown from [left, right) with the
// anchor bits for one axis.
int Anchored(int left, int right, int w, uint32_t flags, uint32_t keepEnd, uint32_t keepCentre) {
    if (flags & keepEnd) return right - w;
    if (flags & keepCentre) return left + (right - left) / 2 - w / 2;
    return left;
}

}  // namespace

int CSsBaseLayer::StartMove(const SsLayerTrack* block, int fromCurrent, int) {
    SsLayerTrack& t = m_tracks[kSsTrackMove];
    t = block ? *block : SsLayerTrack{};
    int x, y;
    TweenEnd(t, fromCurrent ? SsFixed(m_x) : t.At(kValueX), fromCurrent ? SsFixed(m_y) : t.At(kValueY), &x, &y);
    SetPosition(x, y);
    return EndTrack(kSsTrackMove);
}

int CSsBaseLayer::StartResize(const SsLayerTrack* block, int fromCurrent, int) {
    SsLayerTrack& t = m_tracks[kSsTrackResize];
    t = block ? *block : SsLayerTrack{};
    const int width = m_rect.right - m_rect.left, height = m_rect.bottom - m_rect.top;
    int w, h;
    TweenEnd(t, fromCurrent ? SsFixed(width) : t.At(kValueX), fromCurrent ? SsFixed(height) : t.At(kValueY), &w, &h);
    const uint32_t flags = uint32_t(t.Flags());
    SetPosition(m_x + Anchored(0, width, w, flags, kKeepRight, kKeepCentreX),
                m_y + Anchored(0, height, h, flags, kKeepBottom, kKeepCentreY));
    const RECT rect{0, 0, w, h};
    SetRect(&rect);
    return EndTrack(kSsTrackResize);
}

int CSsBaseLayer::StartScroll(const SsLayerTrack* block, int fromCurrent, int) {
    SsLayerTrack& t = m_tracks[kSsTrackScroll];
    t = block ? *block : SsLayerTrack{};
    int left, top;
    TweenEnd(t, fromCurrent ? SsFixed(m_source.left) : t.At(kValueX), fromCurrent ? SsFixed(m_source.top) : t.At(kValueY),
             &left, &top);
    const RECT source{left, top, left + (m_source.right - m_source.left), top + (m_source.bottom - m_source.top)};
    SetSourceRect(&source, 1);
    return EndTrack(kSsTrackScroll);
}

int CSsBaseLayer::StartCrop(const SsLayerTrack* block, int fromCurrent, int) {
    SsLayerTrack& t = m_tracks[kSsTrackCrop];
    t = block ? *block : SsLayerTrack{};
    int w, h;
    TweenEnd(t, fromCurrent ? SsFixed(m_source.right - m_source.left) : t.At(kValueX),
             fromCurrent ? SsFixed(m_source.bottom - m_source.top) : t.At(kValueY), &w, &h);
    const uint32_t flags = uint32_t(t.Flags());
    const int left = Anchored(m_source.left, m_source.right, w, flags, kKeepRight, kKeepCentreX);
    const int top = Anchored(m_source.top, m_source.bottom, h, flags, kKeepBottom, kKeepCentreY);
    const RECT source{left, top, left + w, top + h};
    SetSourceRect(&source, 1);
    return EndTrack(kSsTrackCrop);
}

int CSsBaseLayer::StartRotation(const SsLayerTrack* block, int, int) {
    SsLayerTrack& t = m_tracks[kSsTrackRotation];
    t = block ? *block : SsLayerTrack{};
    if (uint32_t(t.Flags()) & kSsTrackEndAtTarget) {
        m_param.progress = ((t.At(kRotationTarget) % 512) + 512) % 512;
        Invalidate(nullptr);
    }
    return EndTrack(kSsTrackRotation);
}

int CSsBaseLayer::StartParticle(int, int rangeLow, int rangeHigh, int particleFlags, int variants,
                                const RECT* area, int first) {
    SsLayerTrack& t = m_tracks[kSsTrackParticle];
    t.At(12) = variants;
    t.At(16) = particleFlags;
    if (first) t.At(20) = 0;
    if (area) {
        t.At(80) = area->left;
        t.At(84) = area->top;
        t.At(88) = area->right;
        t.At(92) = area->bottom;
    }
    t.At(104) = rangeLow;
    t.At(108) = rangeHigh;
    return EndTrack(kSsTrackParticle);
}

int CSsBaseLayer::RetuneParticle(int mode, int ms, int run) {
    m_stateFlags &= ~kSsLayerStaysShown;
    m_tracks[kSsTrackParticle].At(20) = 1;
    if (mode == -1 || mode == -2) {
        EndTrack(kSsTrackParticle);
        EndTrack(kSsTrackMove);
        if (mode == -1) SetVisible(0);
        return 1;
    }
    StartTransition(7, ms, 0, run, nullptr);
    return 1;
}

int CSsBaseLayer::StartAnimation(int, int, int, const int32_t*, int) {
    return EndTrack(kSsTrackAnimation);
}

int CSsBaseLayer::StepMove(SsFrameTick*) { return EndTrack(kSsTrackMove); }
int CSsBaseLayer::StepResize(SsFrameTick*) { return EndTrack(kSsTrackResize); }
int CSsBaseLayer::StepRotation(SsFrameTick*) { return EndTrack(kSsTrackRotation); }
int CSsBaseLayer::StepScroll(SsFrameTick*) { return EndTrack(kSsTrackScroll); }
int CSsBaseLayer::StepCrop(SsFrameTick*) { return EndTrack(kSsTrackCrop); }
int CSsBaseLayer::StepParticle(SsFrameTick*) {
    EndTrack(kSsTrackParticle);
    return 0;
}
int CSsBaseLayer::StepAnimation(SsFrameTick*) { return EndTrack(kSsTrackAnimation); }

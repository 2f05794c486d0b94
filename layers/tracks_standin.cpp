// Stand-ins for the particle and animation tracks until their steps are
// built: each start leaves the track idle, so callers that wait on it go on;
// a block that a load makes active ends at its first step.
#include "layers/base_layer.h"

#include "script/host.h"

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

int CSsBaseLayer::StepParticle(SsFrameTick*) {
    EndTrack(kSsTrackParticle);
    return 0;
}
int CSsBaseLayer::StepAnimation(SsFrameTick*) { return EndTrack(kSsTrackAnimation); }

// Stand-ins for the action track until its steps are built: its start
// leaves the track idle, so callers that wait on it go on; a block that a
// load makes active ends at its first step.
#include "layers/base_layer.h"

#include "script/host.h"

int CSsBaseLayer::StartAction(int, int, int, const int32_t*, int) {
    return EndTrack(kSsTrackAction);
}

int CSsBaseLayer::StepAction(SsFrameTick*) { return EndTrack(kSsTrackAction); }

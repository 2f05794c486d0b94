// Test hooks of the presenter seam (Direct3D 9 over the fake back end):
// frame capture, the destination of the last stretch, a present counter,
// the pixels locked, injected device loss, the renderers a window has and a high-DPI scale.
// Active while a gsfake::Fake exists.
#pragma once

#include <cstdint>
#include <vector>

#include "win32/types.h"

namespace gsfake {

// The pixels (0xAARRGGBB, row by row) of the surface that was last
// stretched into the back buffer before the last Present, at the size of
// the stretched source rectangle; empty before the first.
const std::vector<uint32_t>& LastFrame();
SIZE LastFrameSize();
// Where that stretch went, in renderer output pixels.
RECT LastDestination();
// Presents that showed a frame.
int PresentCount();
// The device is found lost at the next Present; the `presents` presents
// after it still find it lost and not yet to be reset (each makes the
// presenter wait), then it may be reset.
void InjectDeviceLost(int presents);
// Which renderers a window can have (default: both). Neither: every device
// creation fails.
void SetRenderers(bool accelerated, bool software);
// Renderer output pixels per client unit (default 1; 2 for a high-DPI
// desktop).
void SetOutputScale(int scale);
// Resets of the device that made its renderer anew.
int ResetCount();
// Pixels of the surfaces' locked rectangles so far (what was copied in).
int64_t LockedPixels();

}  // namespace gsfake

// The movie graph's hooks for the rest of the seam: the pump that shows due
// pictures (called from the message pump on the main thread), and the
// synchronous decode of the fake back end.
#pragma once

namespace gs::movie {

// Decodes (synchronous mode) and shows each graph's newly due picture.
void Pump();

// Under the fake: decode on the main thread at each pump instead of on a
// worker thread, so runs on the virtual clock repeat exactly.
void SetSynchronousDecode(bool on);
bool SynchronousDecode();

// Pictures shown since the process started (all graphs).
int PicturesShown();
// The most decoded pictures one graph held at once since the process
// started.
int PicturesHeldPeak();

}  // namespace gs::movie

// Test hooks of the movie graph. Part of gsfake/fake.h; each request ends
// with the Fake that was active when it was made.
#pragma once

namespace gsfake::movie {

// Graphs decode on the main thread at each message pump instead of on a
// worker thread, against the virtual clock (and the manual sound output),
// so a run repeats exactly.
void UseSynchronousDecode();

// Movie pictures shown so far (each due picture counts once); the fake
// presenter's LastFrame holds the last one shown while no game frame
// followed it.
int PicturesShown();

// The most decoded pictures one movie held at once since the process
// started (a few ahead of the clock, whatever the file).
int PicturesHeldPeak();

}  // namespace gsfake::movie

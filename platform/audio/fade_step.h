// The registered fade step of the audio engine (gs/audio_step.h) and the
// fake's synchronous mode.
#pragma once

namespace gs::audio {

// The engine's thread leaves the step out while the current Fake lives.
void UseSynchronousFades();
// Runs the registered step on the calling thread (nothing when none).
void RunFadeStep();

}  // namespace gs::audio

// Test hooks of the audio seam: the manual output, a device lost on demand,
// and the engine's fade step run on the test's thread. Part of gsfake/fake.h;
// each request ends with the Fake that was active when it was made.
#pragma once

#include <cstdint>

namespace gsfake::audio {

// Mastering voices made from now on have no device and no thread: the test
// pulls passes with RenderPasses.
void UseManual();
// Mixes n passes of 480 stereo frames into out (n * 960 floats; null
// discards them). Nothing happens without a mastering voice.
void RenderPasses(int n, float* out);
// Frames mixed since the mastering voice was made.
uint64_t FramesRendered();
// The output device goes away now: the mixer goes on with the null output
// (a pass for every 10 ms of the seam's clock, virtual under the fake).
void LoseDevice();
// A new device appears: the mixer goes back to its first output.
void AddDevice();
// True while the mixer runs on the null output.
bool OnNullOutput();

// The engine's fade step is left out by its thread from now on and runs
// only in RunFadeStep, on the caller's thread.
void UseSynchronousFades();
void RunFadeStep();

// The mixer's loops run in their four-lane form from now on, also where
// the processor would take the eight-lane one (both give the same samples).
void UseFourLaneMixing();

}  // namespace gsfake::audio

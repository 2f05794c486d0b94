// The audio engine's periodic fade step, as the seam sees it. The engine
// hands its step to the seam when it starts and takes it back when it ends;
// normally the engine's own thread runs it every 100 ms. Under the fake's
// synchronous fades (gsfake/fake_audio.h) the engine's thread leaves it out
// and the test runs it on its own thread, on the virtual clock.
#pragma once

#include "win32/types.h"

typedef void (*GsAudioStepProc)(void* context);

// Registers the step (proc null: none). One engine at a time.
void GsAudioSetFadeStep(GsAudioStepProc proc, void* context);
// TRUE when the engine's own thread is to run the step.
BOOL GsAudioFadeStepOnThread();

// The audio engine's fade step as registered with the seam.
#include "audio/fade_step.h"

#include <atomic>
#include <mutex>

#include "core/seam.h"
#include "gs/audio_step.h"

namespace gs::audio {
namespace {

// Held while the step runs, not just while it is swapped: once GsAudioSetFadeStep returns, the old
// step is no longer running. The step itself must not call it.
std::mutex g_stepLock;
GsAudioStepProc g_step = nullptr;
void* g_stepContext = nullptr;
std::atomic<uint64_t> g_syncGeneration{0};
std::atomic<bool> g_sync{false};

}  // namespace

void UseSynchronousFades() {
    // Stored before the flag, so a reader that sees g_sync set sees this generation too.
    g_syncGeneration = gs::seam::FakeGeneration();
    g_sync = true;
}

void RunFadeStep() {
    std::lock_guard<std::mutex> hold(g_stepLock);
    if (g_step != nullptr) g_step(g_stepContext);
}

}  // namespace gs::audio

void GsAudioSetFadeStep(GsAudioStepProc proc, void* context) {
    std::lock_guard<std::mutex> hold(gs::audio::g_stepLock);
    gs::audio::g_step = proc;
    gs::audio::g_stepContext = context;
}

BOOL GsAudioFadeStepOnThread() {
    using namespace gs::audio;
    // g_sync is never cleared; a request lapses when its generation stops matching.
    const bool sync = g_sync.load() && gs::seam::FakeActive() && g_syncGeneration.load() == gs::seam::FakeGeneration();
    return sync ? FALSE : TRUE;
}

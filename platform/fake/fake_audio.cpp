// Fake hooks of the audio seam.
#include "gsfake/fake_audio.h"

#include "audio/device.h"
#include "audio/fade_step.h"
#include "audio/mixer.h"

namespace gsfake::audio {

// Lets a test drive the audio engine by hand and watch it. The calls that need the engine go
// through WithActiveEngine, whose callback may get null; they then do nothing, or return their
// starting value of 0 or false.
void UseManual() { gs::audio::RequestManualOutput(); }

// Pass i writes at out + i * 960, so pass 2 starts at float 1920 and out needs room for n * 960
// floats. A null out is handed on as null for every pass.
void RenderPasses(int n, float* out) {
    gs::audio::WithActiveEngine([&](gs::audio::Engine* engine) {
        if (engine == nullptr) return;
        for (int i = 0; i < n; ++i) engine->RenderPass(out == nullptr ? nullptr : out + static_cast<size_t>(i) * 960);
    });
}

uint64_t FramesRendered() {
    uint64_t frames = 0;
    gs::audio::WithActiveEngine([&](gs::audio::Engine* engine) {
        if (engine != nullptr) frames = engine->FramesRendered();
    });
    return frames;
}

void LoseDevice() {
    gs::audio::WithActiveEngine([](gs::audio::Engine* engine) {
        if (engine != nullptr && engine->GetDevice() != nullptr) engine->GetDevice()->Lost();
    });
}

void AddDevice() {
    gs::audio::WithActiveEngine([](gs::audio::Engine* engine) {
        if (engine != nullptr && engine->GetDevice() != nullptr) engine->GetDevice()->Added();
    });
}

// False also when there is no engine or device, so it does not prove that a real output is open.
bool OnNullOutput() {
    bool null = false;
    gs::audio::WithActiveEngine([&](gs::audio::Engine* engine) {
        if (engine != nullptr && engine->GetDevice() != nullptr)
            null = engine->GetDevice()->GetMode() == gs::audio::Device::Mode::Null;
    });
    return null;
}

void UseSynchronousFades() { gs::audio::UseSynchronousFades(); }
void RunFadeStep() { gs::audio::RunFadeStep(); }
void UseFourLaneMixing() { gs::audio::RequestNarrowMixing(); }

}  // namespace gsfake::audio

// The sound manager over a program folder with small sound packs, on the
// fake's manual output with synchronous fades; the virtual clock, the
// mixer's passes and the fade steps go on together in Run.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "window/app_frame.h"
#include "data/config_manager.h"
#include "data/pack_builder.h"
#include "data/resource_manager.h"
#include "game_folder.h"
#include "gsfake/fake.h"
#include "sound/ogg_fixture.h"
#include "sound/sound.h"
#include "win32/resource.h"
#include "win32/window.h"

namespace soundfx {

class SoundManager : public ::testing::Test {
protected:
    void SetUp() override {
        gsfake::audio::UseManual();
        gsfake::audio::UseSynchronousFades();
        CGsAppFrame::GetFrame()->SetupInstance(GsModuleHandle(), nullptr, nullptr, SW_SHOWNORMAL);
        CSsConfigManager::GetInstance()->Init();
        const std::string folder = gsfake::TempRoot() + "/program";
        // Tones of 0.1 s, and a mono and a stereo one of a second.
        std::vector<uint8_t> tone = Ogg("tone", 2, 4800), mono = Ogg("mono", 1, 48000), wide = Ogg("wide", 2, 48000);
        Pack(folder + "/Bgm.pak", {{"m01", tone}, {"m02", tone}});
        Pack(folder + "/Se.pak", {{"click", tone}, {"both", tone}, {"mono", mono}, {"wide", wide}});
        Pack(folder + "/SE03.pak", {{"both", tone}});
        Pack(folder + "/Voice.pak", {{"xab01", tone}, {"k01", tone}});
        Pack(folder + "/VoiceA.pak", {{"xzz01", tone}});
        sound = CSsSound::GetInstance();
        ASSERT_EQ(sound->Init(), 1);
    }
    void TearDown() override {
        CSsSound::DeleteInstance();
        CSsResourceManager::DeleteInstance();
        CSsConfigManager::DeleteInstance();
    }
    std::vector<uint8_t> Ogg(const std::string& name, int channels, int frames) {
        std::string path =
            oggfx::MakeOgg(gsfake::TempRoot(), name, channels, 48000, oggfx::TonePcm(channels, 48000, frames));
        return oggfx::ReadAll(path);
    }
    void Pack(const std::string& path, const std::vector<GsPackBuildEntry>& entries) {
        ASSERT_TRUE(gstest::WritePack(path, entries));
    }
    // The gain the voice of a channel hands the mixer (-1 without a source voice).
    float Gain(int kind, int channel) {
        float g = -1.0f;
        CGsXAudioVoice* v = sound->GetVoice(kind, channel);
        if (v && v->GetSourceVoice()) v->GetSourceVoice()->GetVolume(&g);
        return g;
    }
    // ms of sound: one pass per 10 ms of the clock, a fade step every 100 ms;
    // the mixed output when `out` is given.
    void Run(int ms, std::vector<float>* out = nullptr) {
        std::vector<float> pass(960);
        for (int t = 0; t < ms; t += 10) {
            gsfake::Advance(10);
            gsfake::audio::RenderPasses(1, pass.data());
            if (out) out->insert(out->end(), pass.begin(), pass.end());
            if (++m_passes % 10 == 0) gsfake::audio::RunFadeStep();
        }
    }
    SsSettings& Settings() { return CSsConfigManager::GetInstance()->GetSettings(); }

    gsfake::Fake fake;
    CSsSound* sound = nullptr;

private:
    int m_passes = 0;
};

// Root mean square of one output channel (0 left, 1 right) of interleaved
// stereo samples.
inline double Rms(const std::vector<float>& s, int channel) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = size_t(channel); i < s.size(); i += 2, ++n) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

}  // namespace soundfx

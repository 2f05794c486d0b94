// The sound manager over a program folder with small sound packs, on the
// fake's manual output with synchronous fades: the gains that reach the
// mixer, the switches and the pack searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "window/app_frame.h"
#include "data/config_manager.h"
#include "data/pack_builder.h"
#include "data/pack_file.h"
#include "data/resource_manager.h"
#include "gsfake/fake.h"
#include "sound/sound_fixture.h"
#include "sound/sound.h"
#include "sound/xaudio.h"
#include "win32/resource.h"
#include "win32/window.h"

namespace {

using soundfx::SoundManager;

// The main window starts the audio engine ahead of the sound's Init: Init
// keeps that engine and plays through it. A release ends it, and the next
// Init starts another.
TEST_F(SoundManager, AnEngineStartedAheadOfInitIsKeptAndTheNextInitAfterAReleaseStartsOne) {
    sound->ReleaseAll();
    ASSERT_EQ(CGsXAudio::Peek(), nullptr);
    sound->StartAudio();
    CGsXAudio* early = CGsXAudio::Peek();
    ASSERT_NE(early, nullptr);
    ASSERT_NE(early->GetMasteringVoice(), nullptr);
    ASSERT_EQ(sound->Init(), 1);
    EXPECT_EQ(CGsXAudio::Peek(), early);
    EXPECT_EQ(sound->Play(SS_SOUND_SE, 0, "click", 0, 0, 0, 0), 1);
    std::vector<float> out;
    Run(50, &out);
    EXPECT_GT(soundfx::Rms(out, 0), 0.01);
    sound->ReleaseAll();
    ASSERT_EQ(CGsXAudio::Peek(), nullptr);
    ASSERT_EQ(sound->Init(), 1);
    ASSERT_NE(CGsXAudio::Peek(), nullptr);
    EXPECT_NE(CGsXAudio::Peek()->GetMasteringVoice(), nullptr);
    EXPECT_EQ(sound->Play(SS_SOUND_SE, 0, "click", 0, 0, 0, 0), 1);
    out.clear();
    Run(50, &out);
    EXPECT_GT(soundfx::Rms(out, 0), 0.01);
}

// The quit's release of the audio engine stops its fade thread, which rests
// 100 ms between its steps: the stop ends that rest instead of waiting it
// out (on the fake's clock, which stands still meanwhile, a rest that is a
// plain sleep would end only once the stop itself slept the clock on).
TEST_F(SoundManager, TheEnginesReleaseDoesNotWaitOutItsFadeThreadsRest) {
    ASSERT_NE(CGsXAudio::Peek(), nullptr);
    const std::vector<uint32_t> before = gsfake::SleepLog();
    sound->ReleaseAll();
    ASSERT_EQ(CGsXAudio::Peek(), nullptr);
    const std::vector<uint32_t> after = gsfake::SleepLog();
    ASSERT_GE(after.size(), before.size());
    EXPECT_EQ(std::count(after.begin() + long(before.size()), after.end(), 100u), 0) << "the release slept 100 ms";
}

// What reaches the voice for kind volumes and attenuations, per kind; the
// effect volume serves both effect kinds.
TEST_F(SoundManager, GainsFollowKindVolumeAndAttenuation) {
    struct Case {
        int kind, channel;
        const char* name;
        int volume, attenuation;
        float gain;
    } cases[] = {
        {SS_SOUND_BGM, 0, "m01", 10, 0, 1.0f},          {SS_SOUND_BGM, 1, "m01", 5, 512, 0.125f},
        {SS_SOUND_SE, 3, "click", 10, 1024, 0.0f},      {SS_SOUND_SE, 98, "click", 10, -50, 1.0f},
        {SS_SOUND_SE_STREAM, 2, "click", 5, 0, 0.25f},  {SS_SOUND_VOICE, 0, "k01", 0, 0, 0.0f},
        {SS_SOUND_VOICE_ALT, 5, "k01", 10, 256, 0.75f}, {SS_SOUND_VOICE_STREAM, 3, "k01", 5, 2000, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind));
        sound->SetKindVolume(c.kind, c.volume);
        ASSERT_EQ(sound->Play(c.kind, c.channel, c.name, c.attenuation, 0, 0, 0), 1);
        EXPECT_FLOAT_EQ(Gain(c.kind, c.channel), c.gain);
        EXPECT_EQ(sound->GetAttenuation(c.kind, c.channel), c.attenuation);
    }
    // A later kind volume is applied over the stored attenuation.
    sound->SetKindVolume(SS_SOUND_BGM, 10);
    EXPECT_FLOAT_EQ(Gain(SS_SOUND_BGM, 1), 0.5f);
    EXPECT_EQ(sound->GetKindVolume(SS_SOUND_SE_STREAM), sound->GetKindVolume(SS_SOUND_SE));
    // Channels outside a kind's bound do nothing.
    EXPECT_EQ(sound->Play(SS_SOUND_BGM, 2, "m01", 0, 0, 1, 0), 0);
    EXPECT_EQ(sound->Play(SS_SOUND_SE, -1, "click", 0, 0, 1, 0), 0);
    EXPECT_EQ(sound->Play(6, 0, "click", 0, 0, 1, 0), 0);
}

// A kind volume changed under a running fade holds after the fade ends.
TEST_F(SoundManager, KindVolumeChangedDuringAFadeHolds) {
    sound->SetKindVolume(SS_SOUND_SE, 10);
    ASSERT_EQ(sound->Play(SS_SOUND_SE, 0, "click", 0, 0, 1, 0), 1);
    sound->FadeVolume(SS_SOUND_SE, 0, 0, 512, 1000, 0);
    gsfake::Advance(500);
    gsfake::audio::RunFadeStep();
    sound->SetKindVolume(SS_SOUND_SE, 5);
    gsfake::Advance(600);
    gsfake::audio::RunFadeStep();
    EXPECT_FLOAT_EQ(Gain(SS_SOUND_SE, 0), 0.125f);
}

// A kind volume changed within one fade step of a fade's start, or twice
// within one step, keeps the fade on its curve (scaled to the new volume):
// the level never jumps toward full.
TEST_F(SoundManager, KindVolumeChangesKeepAFadeOnItsCurve) {
    sound->SetKindVolume(SS_SOUND_SE, 10);
    ASSERT_EQ(sound->Play(SS_SOUND_SE, 0, "click", 1024, 0, 1, 0), 1);
    ASSERT_EQ(sound->FadeVolume(SS_SOUND_SE, 0, 1024, 0, 2000, 0), 1);
    struct Change {
        int at;  // ms after the fade's start
        int volume;
    } changes[] = {{10, 8}, {1010, 6}, {1020, 9}};
    int volume = 10, t = 0;
    const auto curve = [&](int ms) {
        const float r = float(2000 - std::min(ms, 2000)) / 2000.0f;
        const float v = float(volume) / 10.0f;
        return v * v * (1.0f - r * r);
    };
    for (int step = 100; step <= 2100; step += 100) {
        for (const Change& c : changes)
            if (c.at > t && c.at < step) {
                gsfake::Advance(uint32_t(c.at - t));
                t = c.at;
                sound->SetKindVolume(SS_SOUND_SE, c.volume);
                volume = c.volume;
            }
        gsfake::Advance(uint32_t(step - t));
        t = step;
        gsfake::audio::RunFadeStep();
        SCOPED_TRACE(step);
        EXPECT_LE(Gain(SS_SOUND_SE, 0), curve(step) + 1e-4f);
        EXPECT_GE(Gain(SS_SOUND_SE, 0), curve(step) - 1e-4f);
    }
    EXPECT_FLOAT_EQ(Gain(SS_SOUND_SE, 0), 0.81f);
}

// Switches, the per-character voice switch and the pack searches.
TEST_F(SoundManager, SwitchesAndSearches) {
    Settings().BgmOn = 0;
    EXPECT_EQ(sound->Play(SS_SOUND_BGM, 0, "m01", 0, 0, 1, 0), 1);
    EXPECT_EQ(sound->IsPlaying(SS_SOUND_BGM, 0), 0);
    EXPECT_EQ(sound->Halt(SS_SOUND_BGM, 1, 0), 1);
    Settings().BgmOn = 1;
    EXPECT_EQ(sound->Play(SS_SOUND_BGM, 0, "M01", 0, 0, 1, 0), 1);  // names ignore case
    EXPECT_EQ(sound->IsPlaying(SS_SOUND_BGM, 0), 1);
    EXPECT_EQ(sound->Play(SS_SOUND_BGM, 1, "click", 0, 0, 1, 0), 0);  // music only from Bgm.pak
    EXPECT_EQ(sound->Play(SS_SOUND_SE, 1, "both", 0, 0, 0, 0), 1);
    EXPECT_EQ(sound->Play(SS_SOUND_SE, 2, "missing", 0, 0, 0, 0), 0);

    struct Case {
        const char* name;
        int maskX, maskY;
        int allowed;
    } cases[] = {
        {"xab01", 1 << 3, 0, 1}, {"xab01", ~(1 << 3), -1, 0}, {"Xz01", 1 << 5, 0, 1}, {"xaa01", ~1, -1, 0},
        {"y01", 0, 1, 1},        {"Y01", -1, 0, 0},           {"k01", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings().CharVoiceMaskX = c.maskX;
        Settings().CharVoiceMaskY = c.maskY;
        EXPECT_EQ(sound->IsVoiceAllowed(c.name), c.allowed);
    }
    Settings().CharVoiceMaskX = -1;
    // An x-name missing from Voice.pak is found in VoiceA.pak.
    EXPECT_EQ(sound->Play(SS_SOUND_VOICE, 0, "xzz01", 0, 0, 0, 0), 1);
    EXPECT_EQ(sound->IsPlaying(SS_SOUND_VOICE, 0), 1);
    EXPECT_EQ(sound->HasLooped(SS_SOUND_VOICE, 0), 0);
    EXPECT_EQ(sound->Play(SS_SOUND_VOICE_STREAM, 0, "k01", 0, 0, 1, 0), 1);
    Settings().VoiceOn = 0;
    EXPECT_EQ(sound->StartPreparedVoice(0, 0), 1);
    EXPECT_EQ(sound->PrepareVoice(1, 0, 0, "k01"), 1);
    EXPECT_EQ(sound->PlayMovie("..\\x.mpg"), 0);
    EXPECT_EQ(sound->PlayMovie("op.mpg"), 0);  // not in the movie folder
}

// What a pan makes of each output channel, relative to the centred sound:
// a mono source feeds both outputs, a stereo one keeps its sides apart.
TEST_F(SoundManager, PansReachTheOutputAsChannelGains) {
    struct Case {
        const char* name;
        int pan;
        double left, right;
    } cases[] = {
        {"mono", -1024, 1.0, 0.0}, {"mono", 512, 0.5, 1.0},   {"mono", 5000, 0.0, 1.0},
        {"wide", -1024, 1.0, 0.0}, {"wide", -256, 1.0, 0.75}, {"wide", 1024, 0.0, 1.0},
    };
    auto measure = [this](const char* name, int pan, double* left, double* right) {
        ASSERT_EQ(sound->Play(SS_SOUND_SE, 0, name, 0, pan, 0, 0), 1);
        Run(20);  // the first passes ramp to the new matrix
        std::vector<float> out;
        Run(300, &out);
        *left = soundfx::Rms(out, 0);
        *right = soundfx::Rms(out, 1);
        sound->Stop(SS_SOUND_SE, 0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " pan " + std::to_string(c.pan));
        double refLeft = 0, refRight = 0, left = 0, right = 0;
        measure(c.name, 0, &refLeft, &refRight);
        measure(c.name, c.pan, &left, &right);
        ASSERT_GT(refLeft, 0.01);
        ASSERT_GT(refRight, 0.01);
        EXPECT_NEAR(left / refLeft, c.left, 0.01);
        EXPECT_NEAR(right / refRight, c.right, 0.01);
    }
}

// Damaged sound packs leave their sounds silent and the game going on: a pack
// that does not open (cut short, a garbage index) and one holding a sound that
// is not Ogg are one stderr line each, with the pack's Linux path and the
// first sound asked of it, once per run, however often the sound is asked for
// or the sound manager starts; nothing is told before a sound is asked for.
TEST_F(SoundManager, DamagedPacksAreReportedOnceAndStaySilent) {
    CSsSound::DeleteInstance();
    const std::string folder = gsfake::TempRoot() + "/program";
    const std::vector<uint8_t> tone = Ogg("tone", 2, 4800);
    auto rewrite = [](const std::string& path, const std::function<void(std::vector<uint8_t>&)>& damage) {
        std::vector<uint8_t> bytes = oggfx::ReadAll(path);
        ASSERT_GT(bytes.size(), sizeof(GsPackHeader));
        damage(bytes);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    Pack(folder + "/Bgm.pak", {{"m01", tone}, {"m02", tone}});
    rewrite(folder + "/Bgm.pak", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); });
    Pack(folder + "/SE03.pak", {{"both", tone}});
    rewrite(folder + "/SE03.pak", [](std::vector<uint8_t>& b) {
        GsPackHeader h;
        std::memcpy(&h, b.data(), sizeof h);
        ASSERT_LT(h.indexOffset, b.size());
        for (size_t i = h.indexOffset; i < b.size(); ++i) b[i] = uint8_t(i * 37 + 11);
    });
    Pack(folder + "/Voice.pak", {{"xab01", tone}, {"k01", std::vector<uint8_t>(4096, 0x5a)}});

    testing::internal::CaptureStderr();
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        sound = CSsSound::GetInstance();
        ASSERT_EQ(sound->Init(), 1);
        if (start == 0) {
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            testing::internal::CaptureStderr();
        }
        EXPECT_EQ(sound->Play(SS_SOUND_BGM, 0, "m01", 0, 0, 1, 0), 0);
        EXPECT_EQ(sound->IsPlaying(SS_SOUND_BGM, 0), 0);
        for (int channel : {0, 1}) {
            EXPECT_EQ(sound->Play(SS_SOUND_VOICE, channel, "k01", 0, 0, 0, 0), 0);
            EXPECT_EQ(sound->Play(SS_SOUND_VOICE_STREAM, channel, "k01", 0, 0, 0, 0), 0);
        }
        // The other packs and the pack's other sounds play on.
        EXPECT_EQ(sound->Play(SS_SOUND_SE, 0, "both", 0, 0, 0, 0), 1);
        EXPECT_EQ(sound->Play(SS_SOUND_VOICE, 2, "xab01", 0, 0, 0, 0), 1);
        std::vector<float> out;
        Run(50, &out);
        EXPECT_GT(soundfx::Rms(out, 0), 0.01);
        EXPECT_EQ(sound->IsPlaying(SS_SOUND_VOICE, 2), 1);
        CSsSound::DeleteInstance();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "ziza: the sound pack " + folder +
                       "/Bgm.pak is damaged; its sounds are not heard (first asked for: m01)\n"
                       "ziza: the sound pack " +
                       folder +
                       "/Voice.pak is damaged; its sound k01 is not heard\n"
                       "ziza: the sound pack " +
                       folder + "/SE03.pak is damaged; its sounds are not heard (first asked for: both)\n");
}

// A game without some sound packs plays silent where they are missing: the
// first request of a sound that no pack holds names the missing pack its kind
// would have (both voice packs missing: the one the name is looked for in
// first), once a pack; a sound that another pack holds plays, and a game
// with one voice pack of the two is told nothing.
TEST_F(SoundManager, MissingPacksAreToldAtTheFirstSoundTheyLeaveSilent) {
    CSsSound::DeleteInstance();
    const std::string folder = gsfake::TempRoot() + "/program";
    struct Case {
        const char* what;
        std::vector<const char*> removed;
        std::string told;  // the lines after the file name's folder
    } cases[] = {
        // (in this order: a pack is told once a run)
        {"one voice pack of the two", {"VoiceA.pak"}, ""},
        {"no music, effects or voices",
         {"Bgm.pak", "Se.pak", "Voice.pak"},
         "Se.pak is missing; its sounds are not heard (first asked for: only)\n"
         "Bgm.pak is missing; its sounds are not heard (first asked for: m01)\n"
         "VoiceA.pak is missing; its sounds are not heard (first asked for: k01)\n"
         "Voice.pak is missing; its sounds are not heard (first asked for: xab01)\n"},
    };
    const std::vector<uint8_t> tone = Ogg("tone", 2, 4800);
    Settings().CharVoiceMaskX = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : c.removed) std::filesystem::remove(folder + "/" + name);
        Pack(folder + "/SE01.pak", {{"click", tone}});
        sound = CSsSound::GetInstance();
        ASSERT_EQ(sound->Init(), 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(sound->Play(SS_SOUND_SE, 0, "click", 0, 0, 0, 0), 1);  // in SE01.pak
        EXPECT_EQ(sound->Play(SS_SOUND_SE, 1, "only", 0, 0, 0, 0), 0);
        EXPECT_EQ(sound->Play(SS_SOUND_SE, 1, "other", 0, 0, 0, 0), 0);
        for (const char* music : {"m01", "m02"}) sound->Play(SS_SOUND_BGM, 0, music, 0, 0, 1, 0);
        for (const char* voice : {"k01", "xab01", "k02"}) sound->Play(SS_SOUND_VOICE, 0, voice, 0, 0, 0, 0);
        std::string expected;
        for (size_t at = 0, end; at < c.told.size(); at = end + 1) {
            end = c.told.find('\n', at);
            expected += "ziza: the sound pack " + folder + "/" + c.told.substr(at, end - at + 1);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
        CSsSound::DeleteInstance();
    }
}

}  // namespace

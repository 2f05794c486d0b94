// Plain voices on the manual output: whole-sound play, passes, stop and
// resume, pan matrices, fades on the virtual clock, and the failures that
// leave a voice closed.
#include "sound/voice.h"

#include <memory>

#include <cmath>

#include "sound/voice_streaming.h"
#include "voice_fixture.h"

namespace {

using voicefx::kPass;

class Voice : public voicefx::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        MakePack({{"mono48", 1, 48000, 24000}, {"stereo48", 2, 48000, 9600}, {"six48", 6, 48000, 4800}});
        mono = Pcm("mono48");
        stereo = Pcm("stereo48");
    }
    std::vector<int16_t> mono, stereo;
};

class AudioEngine : public voicefx::AudioFixture {};

// The engine's start (StartEngine) and its fade thread's start are two
// calls: Start() through the engine starts the thread again, and leaves
// the engine as it is.
TEST_F(AudioEngine, StartThroughTheEngineStartsItsFadeThread) {
    CGsXAudio* audio = CGsXAudio::GetInstance();
    IXAudio2MasteringVoice* master = audio->GetMasteringVoice();
    ASSERT_NE(master, nullptr);
    EXPECT_TRUE(audio->HasThread());
    EXPECT_EQ(audio->Stop(), 1);
    EXPECT_FALSE(audio->HasThread());
    audio->Start();
    EXPECT_TRUE(audio->HasThread());
    EXPECT_EQ(audio->GetMasteringVoice(), master);
    EXPECT_EQ(audio->StartEngine(), 1);  // already started: the same voice
    EXPECT_EQ(audio->GetMasteringVoice(), master);
}

TEST_F(Voice, PlaysTheWholeSoundOnceFrameForFrame) {
    CGsXAudioVoice v;
    ASSERT_EQ(v.OpenFromPack("STEREO48", &pack), 1);  // names are case-insensitive
    EXPECT_EQ(v.GetFormat().nChannels, 2);
    v.SetPasses(1);
    ASSERT_EQ(v.Play(), 1);
    EXPECT_EQ(v.GetState(), GS_VOICE_PLAYING);
    std::vector<float> out = Render(21);
    for (int i = 0; i < 9600 * 2; ++i) ASSERT_EQ(out[i], stereo[i] / 32768.0f) << i;
    for (size_t i = 9600 * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f);
    EXPECT_EQ(v.GetQueuedBuffers(), 0);
    // Played to its end: the state stays Playing, and a play without a new
    // open queues nothing.
    EXPECT_EQ(v.GetState(), GS_VOICE_PLAYING);
    EXPECT_EQ(v.Play(), 1);
    EXPECT_EQ(v.GetQueuedBuffers(), 0);
}

TEST_F(Voice, PassCountsRepeatTheBufferAndZeroIsRefused) {
    CGsXAudioVoice v;
    ASSERT_EQ(v.OpenFromPack("mono48", &pack), 1);
    v.SetPasses(3);
    ASSERT_EQ(v.Play(), 1);
    std::vector<float> out = Render(151);
    for (int i = 0; i < 3 * 24000; ++i) ASSERT_EQ(out[2 * i], mono[static_cast<size_t>(i % 24000)] / 32768.0f) << i;
    EXPECT_EQ(out[2 * 3 * 24000], 0.0f);
    EXPECT_EQ(v.GetQueuedBuffers(), 0);
    EXPECT_EQ(v.GetCompletedPasses(), 0);  // plain voices do not count passes

    ASSERT_EQ(v.OpenFromPack("mono48", &pack), 1);
    v.SetPasses(GS_VOICE_ENDLESS);
    ASSERT_EQ(v.Play(), 1);
    Render(300);
    EXPECT_EQ(v.GetQueuedBuffers(), 1);

    ASSERT_EQ(v.OpenFromPack("mono48", &pack), 1);
    v.SetPasses(0);  // loop count -1
    EXPECT_EQ(v.Play(), 0);
}

TEST_F(Voice, StopAndPlayContinueWhereItStopped) {
    CGsXAudioVoice v;
    ASSERT_EQ(v.OpenFromPack("mono48", &pack), 1);
    v.SetPasses(1);
    ASSERT_EQ(v.Play(), 1);
    std::vector<float> first = Render(3);
    ASSERT_EQ(v.Stop(), 1);
    EXPECT_EQ(v.GetState(), GS_VOICE_STOPPED);
    Render(5);
    ASSERT_EQ(v.Play(), 1);
    std::vector<float> second = Render(2);
    for (int i = 0; i < 2 * kPass; ++i) ASSERT_EQ(second[2 * i], mono[static_cast<size_t>(3 * kPass + i)] / 32768.0f);
}

TEST_F(Voice, PanMatricesForMonoAndStereoAndOutOfRangePansAreClamped) {
    struct Case {
        const char* entry;
        float pan;
        float left, right;  // gain of the left and right output
    } cases[] = {
        {"mono48", -0.5f, 1.0f, 0.5f},
        {"stereo48", 0.25f, 0.75f, 1.0f},
        {"mono48", 2.0f, 0.0f, 1.0f},
        {"stereo48", -3.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry + std::string(" pan ") + std::to_string(c.pan));
        CGsXAudioVoice v;
        ASSERT_EQ(v.OpenFromPack(c.entry, &pack), 1);
        v.SetPasses(1);
        v.SetPan(c.pan);
        ASSERT_EQ(v.Play(), 1);
        std::vector<float> out = Render(1);
        const bool isMono = v.GetFormat().nChannels == 1;
        const std::vector<int16_t>& pcm = isMono ? mono : stereo;
        for (int i = 0; i < kPass; ++i) {
            const float l = pcm[static_cast<size_t>(isMono ? i : 2 * i)] / 32768.0f;
            const float r = pcm[static_cast<size_t>(isMono ? i : 2 * i + 1)] / 32768.0f;
            ASSERT_FLOAT_EQ(out[2 * i], l * c.left) << i;
            ASSERT_FLOAT_EQ(out[2 * i + 1], r * c.right) << i;
        }
        v.Close();
    }
}

TEST_F(Voice, SoundsOfMoreThanTwoChannelsPlayDownMixedAndUnpanned) {
    const std::vector<int16_t> six = Pcm("six48");
    ASSERT_EQ(six.size(), 4800u * 6);
    CGsXAudioVoice v;
    ASSERT_EQ(v.OpenFromPack("six48", &pack), 1);
    EXPECT_EQ(v.GetFormat().nChannels, 6);
    EXPECT_EQ(v.GetFormat().nBlockAlign, 12);
    v.SetPasses(1);
    v.SetPan(-1.0f);  // a pan changes nothing of it
    ASSERT_EQ(v.Play(), 1);
    std::vector<float> out = Render(11);
    for (int i = 0; i < 4800; ++i) {
        float sum = 0;
        for (int c = 0; c < 6; ++c) sum += six[static_cast<size_t>(6 * i + c)];
        ASSERT_NEAR(out[2 * i], sum / (6 * 32768.0f), 1e-6f) << i;
        ASSERT_EQ(out[2 * i + 1], out[2 * i]) << i;
    }
    EXPECT_EQ(out[2 * 4800], 0.0f);
}

TEST(Fade, CurveSettlesOnItsTargetAndEnds) {
    gsfake::Fake fake;
    GsFade fade;
    fade.Reset();
    fade.from = 0.0f;
    fade.to = 1.0f;
    fade.duration = 1000;
    fade.flags = GS_FADE_CAPPED;
    fade.cap = 1.0f;
    fade.start = timeGetTime();
    fade.active = 1;
    struct Point {
        uint32_t at;
        float value;
        int active;
    } points[] = {{100, 0.19f, 1}, {250, 0.4375f, 1}, {500, 0.75f, 1}, {999, 0.999999f, 1}, {1000, 1.0f, 0}};
    uint32_t now = 0;
    for (const Point& p : points) {
        gsfake::Advance(p.at - now);
        now = p.at;
        EXPECT_NEAR(fade.Advance(), p.value, 1e-5f) << p.at;
        EXPECT_EQ(fade.active, p.active) << p.at;
    }
    EXPECT_EQ(fade.current, 1.0f);
    // A capped fade never goes above its cap.
    GsFade up = fade;
    up.from = 0.5f;
    up.to = 2.0f;
    up.active = 1;
    up.start = timeGetTime();
    gsfake::Advance(1000);
    EXPECT_EQ(up.Advance(), 1.0f);
}

TEST_F(Voice, VolumeFadeReachesItsTargetAtTheRightStepAndPass) {
    CGsXAudioVoice v;
    ASSERT_EQ(v.OpenFromPack("mono48", &pack), 1);
    v.SetPasses(GS_VOICE_ENDLESS);
    ASSERT_EQ(v.Play(), 1);
    v.StartVolumeFade(0, 1000, 0.0f, 1.0f, 1.0f);
    // Nothing is applied before the first step.
    float gain = -1;
    v.GetSourceVoice()->GetVolume(&gain);
    EXPECT_EQ(gain, 1.0f);
    size_t frame = 0;
    for (int k = 1; k <= 12; ++k) {
        Step(100);
        const float r = k >= 10 ? 0.0f : (1000.0f - 100.0f * k) / 1000.0f;
        const float want = 1.0f - r * r;
        v.GetSourceVoice()->GetVolume(&gain);
        ASSERT_NEAR(gain, want, 1e-6f) << "step " << k;
        EXPECT_EQ(v.GetVolumeFade().active, k < 10 ? 1 : 0) << "step " << k;
        // The pass after the step ends on the new gain; the pass after that holds it.
        std::vector<float> out = Render(10);
        for (int p = 0; p < 10; ++p) {
            const size_t last = frame + static_cast<size_t>(p * kPass + kPass - 1);
            ASSERT_NEAR(out[2 * (p * kPass + kPass - 1)], mono[last % mono.size()] / 32768.0f * want, 1e-6f)
                << "step " << k << " pass " << p;
        }
        frame += 10 * kPass;
    }
    EXPECT_EQ(v.GetState(), GS_VOICE_PLAYING);
}

TEST_F(Voice, FadeWithTheStopFlagStopsAndStopCancelsOnlyTheVolumeFade) {
    CGsXAudioVoice v;
    ASSERT_EQ(v.OpenFromPack("mono48", &pack), 1);
    v.SetPasses(GS_VOICE_ENDLESS);
    ASSERT_EQ(v.Play(), 1);
    v.StartVolumeFade(1, 0, 1.0f, 0.0f, 1.0f);  // duration 0: the target at the next step
    Step(1);
    float gain = -1;
    v.GetSourceVoice()->GetVolume(&gain);
    EXPECT_EQ(gain, 0.0f);
    EXPECT_EQ(v.GetState(), GS_VOICE_STOPPED);

    ASSERT_EQ(v.Play(), 1);
    v.StartVolumeFade(0, 1000, 1.0f, 0.0f, 1.0f);
    v.StartPanFade(1000, 0.0f, -1.0f, 0);
    Step(100);
    ASSERT_EQ(v.Stop(), 1);
    EXPECT_EQ(v.GetVolumeFade().active, 0);
    EXPECT_EQ(v.GetPanFade().active, 1);
    Step(900);
    EXPECT_EQ(v.GetPanFade().active, 0);
    EXPECT_EQ(v.GetPanFade().current, -1.0f);
}

TEST_F(Voice, AnOpenDropsThePreviousSoundsFadesThePanFadeWithItsStopIncluded) {
    // A pan fade to the far left that stops its voice at the end, and a
    // volume fade to silence; a new sound opened half-way plays on at full
    // level, unpanned, after both fades would have ended.
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "plain");
        std::unique_ptr<CGsXAudioVoice> v(streamed ? new CGsXAudioVoiceStreaming : new CGsXAudioVoice);
        ASSERT_EQ(v->OpenFromPack("mono48", &pack), 1);
        v->SetPasses(GS_VOICE_ENDLESS);
        ASSERT_EQ(v->Play(), 1);
        v->StartPanFade(1000, 0.0f, -1.0f, 1);
        v->StartVolumeFade(0, 1000, 1.0f, 0.0f, 1.0f);
        Step(500);
        Render(1);
        ASSERT_EQ(v->GetPanFade().active, 1);

        ASSERT_EQ(v->OpenFromPack("mono48", &pack), 1);
        v->SetPasses(GS_VOICE_ENDLESS);
        ASSERT_EQ(v->Play(), 1);
        EXPECT_EQ(v->GetPanFade().active, 0);
        EXPECT_EQ(v->GetVolumeFade().active, 0);
        Step(600);
        EXPECT_EQ(v->GetState(), GS_VOICE_PLAYING);
        std::vector<float> out = Render(2);
        for (int i = 0; i < 2 * kPass; ++i) {
            const float want = mono[static_cast<size_t>(i)] / 32768.0f;
            ASSERT_EQ(out[2 * i], want) << i;
            ASSERT_EQ(out[2 * i + 1], want) << i;
        }
        v->Close();
    }
}

TEST_F(Voice, FailedOpensLeaveTheVoiceClosed) {
    CGsXAudioVoice v;
    EXPECT_EQ(v.OpenFromPack("missing", &pack), 0);
    EXPECT_EQ(v.OpenFromPack("broken", &pack), 0);
    EXPECT_EQ(v.OpenFromPack("mono48", nullptr), 0);
    EXPECT_EQ(v.GetSourceVoice(), nullptr);
    EXPECT_EQ(v.Play(), 0);
    EXPECT_EQ(v.Stop(), 0);
    EXPECT_EQ(v.OpenFromFile("C:\\no\\such.ogg"), 0);
    std::string path;
    ASSERT_TRUE(GsLinuxPathToEngine((gsfake::TempRoot() + "/mono48.ogg").c_str(), &path));
    EXPECT_EQ(v.OpenFromFile(path.c_str()), 1);
}

TEST_F(Voice, VoicesLeaveTheRegistryWhenDeleted) {
    const int before = CGsXAudio::GetInstance()->GetVoiceCount();
    {
        CGsXAudioVoice a, b;
        ASSERT_EQ(a.OpenFromPack("mono48", &pack), 1);
        ASSERT_EQ(b.OpenFromPack("mono48", &pack), 1);
        EXPECT_EQ(CGsXAudio::GetInstance()->GetVoiceCount(), before + 2);
    }
    EXPECT_EQ(CGsXAudio::GetInstance()->GetVoiceCount(), before);
    EXPECT_EQ(CGsXAudio::GetInstance()->RemoveVoice(nullptr), 0);
}

// The engine's fade thread steps every registered voice: a voice joins the
// registry only once it is whole (at its first open, not while a base
// constructor runs and the streamed voice's own parts are still unbuilt),
// once however often it opens, and leaves it before it is taken apart.
TEST_F(Voice, AVoiceJoinsTheRegistryOnlyWhenWhole) {
    CGsXAudio* engine = CGsXAudio::GetInstance();
    const int before = engine->GetVoiceCount();
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "plain");
        {
            std::unique_ptr<CGsXAudioVoice> v(streamed ? new CGsXAudioVoiceStreaming : new CGsXAudioVoice);
            EXPECT_EQ(engine->GetVoiceCount(), before);  // built, not yet registered
            ASSERT_EQ(v->OpenFromPack("mono48", &pack), 1);
            EXPECT_EQ(engine->GetVoiceCount(), before + 1);
            ASSERT_EQ(v->OpenFromPack("mono48", &pack), 1);
            EXPECT_EQ(engine->GetVoiceCount(), before + 1);
        }
        EXPECT_EQ(engine->GetVoiceCount(), before);
        EXPECT_EQ(engine->RemoveVoice(nullptr), 0);
    }
}

TEST(VoiceWithoutEngine, EveryOpenFailsAndTheGameRunsSilent) {
    gsfake::Fake fake;
    gsfake::audio::UseManual();
    {
        // The engine exists but was never started: no mastering voice.
        CGsXAudioVoice v;
        std::string folder;
        ASSERT_TRUE(GsLinuxPathToEngine(gsfake::TempRoot().c_str(), &folder));
        std::string path = oggfx::MakeOgg(gsfake::TempRoot(), "s", 1, 22050, oggfx::TonePcm(1, 22050, 2000));
        std::string enginePath;
        ASSERT_TRUE(GsLinuxPathToEngine(path.c_str(), &enginePath));
        EXPECT_EQ(v.OpenFromFile(enginePath.c_str()), 0);
        EXPECT_EQ(v.Play(), 0);
        v.SetVolume(0.5f);
        v.SetPan(0.5f);
    }
    CGsXAudio::DeleteInstance();
}

}  // namespace

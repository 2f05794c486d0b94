// Streamed voices on the manual output: buffer sizes, a long stream played
// through its buffer joins and looped at its loop start, short sounds,
// sounds of whole buffers, pass counts and the close that drains.
#include "sound/voice_streaming.h"

#include <thread>

#include "voice_fixture.h"

namespace {

using voicefx::kPass;

// Each voice is a local of its test body, so it is destroyed before TearDown deletes the engine it
// plays through.
class Streamed : public voicefx::AudioFixture {};

TEST_F(Streamed, BuffersHoldATenthOfASecondInWholeFrames) {
    MakePack({{"s44", 2, 44100, 4000}, {"m8", 1, 8000, 4000}, {"s11", 2, 11025, 4000}, {"m22", 1, 22050, 4000}});
    struct Case {
        const char* entry;
        // A tenth of a second is rate * block align / 10 bytes. 11025 Hz stereo gives 4,410, which
        // would split a 4-byte frame, so 4,408 (1,102 frames) is expected. 8000 Hz mono would give
        // only 1,600, and the expected 4,096 shows a lower bound on the size.
        int size;
    } cases[] = {{"s44", 17640}, {"m8", 4096}, {"s11", 4408}, {"m22", 4410}};
    for (const Case& c : cases) {
        CGsXAudioVoiceStreaming v;
        ASSERT_EQ(v.OpenFromPack(c.entry, &pack), 1) << c.entry;
        EXPECT_EQ(v.GetBufferSize(), c.size) << c.entry;
    }
}

TEST_F(Streamed, SoundAt11025StereoPlaysWhole) {
    MakePack({{"s11", 2, 11025, 30000}});
    CGsXAudioVoiceStreaming v;
    ASSERT_EQ(v.OpenFromPack("s11", &pack), 1);
    v.SetPasses(1);
    ASSERT_EQ(v.Play(), 1);
    XAUDIO2_VOICE_STATE state;
    // The sound lasts about 2.72 seconds, some 273 passes of 10 ms. The limit of 400 only ends the
    // loop if the queue never empties.
    for (int i = 0; i < 400 && v.GetQueuedBuffers() > 0; ++i) Render(1);
    v.GetSourceVoice()->GetState(&state);
    EXPECT_EQ(state.SamplesPlayed, 30000u);
}

TEST_F(Streamed, ALongStreamPlaysThroughItsJoinsAndLoopsBackAtItsLoopStart) {
    const int frames = 30 * 48000;
    // Neither a multiple of the 4,800-frame buffer nor of the 480-frame pass, so the jump back has
    // to land inside a buffer.
    const int loopStart = 123457;
    MakePack({{"bgm", 2, 48000, frames}});
    const std::vector<int16_t> pcm = Pcm("bgm");
    ASSERT_EQ(pcm.size(), static_cast<size_t>(frames) * 2);
    CGsXAudioVoiceStreaming v;
    ASSERT_EQ(v.OpenFromPack("bgm", &pack), 1);
    v.SetPasses(GS_VOICE_ENDLESS);
    v.SetLoopStart(loopStart);
    ASSERT_EQ(v.Play(), 1);
    // Play fills the whole ring of ten buffers, one second of sound, before anything is rendered.
    EXPECT_EQ(v.GetQueuedBuffers(), 10);
    const int passes = frames / kPass + 500;  // the whole stream and five seconds of its loop
    std::vector<float> out = Render(passes);
    int firstRepeat = -1;
    for (int j = 0; j < passes * kPass; ++j) {
        // Output frame 1,440,000 must be source frame 123,457 again. The 240,000 frames rendered
        // after the seam stop at source frame 363,457, well before the end, so the loop wraps only
        // once.
        const int src = j < frames ? j : loopStart + (j - frames);
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(out[static_cast<size_t>(2 * j + c)], pcm[static_cast<size_t>(2 * src + c)] / 32768.0f)
                << "output frame " << j;
        if (j == frames) firstRepeat = j;
    }
    // Shows that the comparison really ran past the seam and did not end before it.
    EXPECT_EQ(firstRepeat, frames);
    EXPECT_EQ(v.GetCompletedPasses(), 1);
    EXPECT_EQ(v.GetQueuedBuffers(), 10);
}

TEST_F(Streamed, AShortSoundIsSubmittedAtOnceAndEndsTheStream) {
    MakePack({{"se", 1, 48000, 10000}});
    const std::vector<int16_t> pcm = Pcm("se");
    CGsXAudioVoiceStreaming v;
    ASSERT_EQ(v.OpenFromPack("se", &pack), 1);
    v.SetPasses(1);
    ASSERT_EQ(v.Play(), 1);
    // 20,000 bytes in buffers of 9,600: three buffers, the last one short.
    EXPECT_EQ(v.GetQueuedBuffers(), 3);
    // 800 bytes, or 400 frames, are left for the third buffer.
    EXPECT_EQ(v.GetFilledLength(2), 20000 - 2 * 9600);
    // The sound ends inside pass 21; the remaining output up to frame 12,000 must be silent.
    std::vector<float> out = Render(25);
    for (int j = 0; j < 10000; ++j) ASSERT_EQ(out[static_cast<size_t>(2 * j)], pcm[static_cast<size_t>(j)] / 32768.0f);
    for (int j = 10000; j < 25 * kPass; ++j) ASSERT_EQ(out[static_cast<size_t>(2 * j)], 0.0f);
    EXPECT_EQ(v.GetQueuedBuffers(), 0);
    EXPECT_EQ(v.GetCompletedPasses(), 1);
}

TEST_F(Streamed, ASoundOfWholeBuffersStillLoopsAndPassCountsEndIt) {
    // 48 kHz mono: buffers of 9,600 bytes (4,800 frames); the sound is 12 buffers.
    const int frames = 12 * 4800;
    MakePack({{"whole", 1, 48000, frames}});
    const std::vector<int16_t> pcm = Pcm("whole");
    CGsXAudioVoiceStreaming v;
    ASSERT_EQ(v.OpenFromPack("whole", &pack), 1);
    v.SetPasses(3);
    v.SetLoopStart(1000);
    ASSERT_EQ(v.Play(), 1);
    // The first pass plays all 57,600 frames, the other two only the 56,600 from the loop start:
    // 170,800 in all.
    const int total = frames + 2 * (frames - 1000);
    std::vector<float> out = Render(total / kPass + 20);
    for (int j = 0; j < total; ++j) {
        // Frames 57,600 and 114,200 both map to source frame 1,000, the starts of the second and
        // third pass.
        int src = j < frames ? j : 1000 + (j - frames) % (frames - 1000);
        ASSERT_EQ(out[static_cast<size_t>(2 * j)], pcm[static_cast<size_t>(src)] / 32768.0f) << j;
    }
    for (size_t j = static_cast<size_t>(total); j < out.size() / 2; ++j) ASSERT_EQ(out[2 * j], 0.0f) << j;
    EXPECT_EQ(v.GetCompletedPasses(), 3);
    EXPECT_EQ(v.GetQueuedBuffers(), 0);
}

TEST_F(Streamed, CloseWhilePlayingDrainsWithoutWaitingAndStopsTheRefills) {
    MakePack({{"bgm", 2, 44100, 5 * 44100}});
    CGsXAudioVoiceStreaming v;
    ASSERT_EQ(v.OpenFromPack("bgm", &pack), 1);
    v.SetPasses(GS_VOICE_ENDLESS);
    ASSERT_EQ(v.Play(), 1);
    // 300 ms uses up three buffers, so the close comes after refills have begun.
    Render(30);
    const size_t sleepsBefore = gsfake::SleepLog().size();
    v.Close();
    EXPECT_EQ(gsfake::SleepLog().size(), sleepsBefore);
    EXPECT_EQ(v.GetState(), GS_VOICE_NONE);
    EXPECT_EQ(v.GetSourceVoice(), nullptr);
    EXPECT_EQ(v.GetRingIndex(), 0);
    std::vector<float> out = Render(5);
    for (float f : out) ASSERT_EQ(f, 0.0f);
    // The voice opens and plays again.
    ASSERT_EQ(v.OpenFromPack("bgm", &pack), 1);
    v.SetPasses(1);
    ASSERT_EQ(v.Play(), 1);
    Render(1);
    // One pass is a tenth of the first buffer, so all ten are still queued.
    EXPECT_EQ(v.GetQueuedBuffers(), 10);
}

TEST_F(Streamed, StopPausesWithTheBuffersQueuedAndPlayResumes) {
    MakePack({{"bgm", 1, 48000, 96000}});
    const std::vector<int16_t> pcm = Pcm("bgm");
    CGsXAudioVoiceStreaming v;
    ASSERT_EQ(v.OpenFromPack("bgm", &pack), 1);
    v.SetPasses(1);
    ASSERT_EQ(v.Play(), 1);
    // 7,200 frames is one and a half buffers, so the stop falls in the middle of a buffer and the
    // resume must continue at frame 7,200.
    Render(15);
    ASSERT_EQ(v.Stop(), 1);
    Render(10);
    EXPECT_EQ(v.GetQueuedBuffers(), 10);
    ASSERT_EQ(v.Play(), 1);
    std::vector<float> out = Render(5);
    for (int j = 0; j < 5 * kPass; ++j)
        ASSERT_EQ(out[static_cast<size_t>(2 * j)], pcm[static_cast<size_t>(15 * kPass + j)] / 32768.0f) << j;
}

}  // namespace

namespace {

// The mixer on its own thread (the null output on the virtual clock) while the main thread reopens, plays, stops and
// closes a streamed voice: refills never touch freed buffers or a closed decoder.
TEST(StreamedOnTheMixingThread, CloseAndReopenWhileTheMixerRuns) {
    // Manual output is not chosen here, so the engine mixes on its own thread. Without the
    // fixture, the test starts and deletes the engine itself.
    gsfake::Fake fake;
    gsfake::audio::UseSynchronousFades();
    ASSERT_EQ(CGsXAudio::GetInstance()->StartEngine(), 1);
    std::vector<GsPackBuildEntry> entries;
    for (int rate : {22050, 44100}) {
        std::string path =
            oggfx::MakeOgg(gsfake::TempRoot(), "s" + std::to_string(rate), 2, rate, oggfx::TonePcm(2, rate, rate / 2));
        ASSERT_FALSE(path.empty());
        entries.push_back({"s" + std::to_string(rate), oggfx::ReadAll(path)});
    }
    const std::string folder = gsfake::TempRoot() + "/program";
    ASSERT_TRUE(gstest::WritePack(folder + "/Bgm.pak", entries));
    std::string engineFolder;
    ASSERT_TRUE(GsLinuxPathToEngine(folder.c_str(), &engineFolder));
    CGsPackFile pack;
    ASSERT_EQ(pack.Open("Bgm.pak", engineFolder.c_str()), 1);

    // 50 ms of the clock; the mixing thread renders them on its own.
    auto run = [] {
        // Read before the clock moves: read afterwards, the count could already include the new
        // frames, and the wait would be for frames that never come.
        const uint64_t next = gsfake::audio::FramesRendered() + 5 * 480;
        gsfake::Advance(50);
        // The limit keeps a stalled mixer from hanging the test.
        for (long spin = 0; spin < 10000000 && gsfake::audio::FramesRendered() < next; ++spin)
            std::this_thread::yield();
    };
    {
        CGsXAudioVoiceStreaming v;
        for (int round = 0; round < 40; ++round) {
            // Alternating the rates changes the buffer size at every reopen, between 17,640 and
            // 8,820 bytes.
            ASSERT_EQ(v.OpenFromPack(round % 2 ? "s22050" : "s44100", &pack), 1);
            v.SetPasses(round % 3 == 0 ? 1 : GS_VOICE_ENDLESS);
            // At most 3,900, inside even the shorter sound of 11,025 frames.
            v.SetLoopStart(round * 100);
            ASSERT_EQ(v.Play(), 1);
            for (int i = 0; i < 4; ++i) {
                run();
                // Every fourth round pauses and resumes half-way through its 200 ms, while the
                // mixer is live.
                if (round % 4 == 1 && i == 1) {
                    v.Stop();
                    v.Play();
                }
            }
            // Only 200 ms of a half-second sound have been asked for, so even the single-pass
            // rounds close in mid-play.
            v.Close();
        }
        EXPECT_GT(gsfake::audio::FramesRendered(), 0u);
    }
    // The voice's scope has ended by now, and the fake, declared first, outlives the engine.
    CGsXAudio::DeleteInstance();
}

}  // namespace

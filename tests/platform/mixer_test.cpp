// The mixer on the manual output, sample-exact: buffers, regions and loops,
// notifications and their order, gain and matrix ramps, the resampler,
// stop, flush and destroy, and the null output after a lost device.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "gsfake/fake.h"
#include "win32/xaudio2.h"

namespace {

// Frames in one mixing pass: 10 ms at the 48000 Hz output rate, so 100 passes make one second.
// Rendered output is interleaved stereo, so frame i sits at out[2 * i] (left) and out[2 * i + 1]
// (right).
constexpr int kPass = 480;

// Describes 16-bit PCM, so a frame is channels * 2 bytes. Nothing is checked here: the refusal
// tests pass channel counts and rates that CreateSourceVoice has to turn down.
WAVEFORMATEX Format(int channels, int rate) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(channels);
    f.nSamplesPerSec = static_cast<DWORD>(rate);
    f.wBitsPerSample = 16;
    f.nBlockAlign = static_cast<WORD>(channels * 2);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    return f;
}

// Counts whole frames only: the division drops an incomplete last frame before the size is turned
// into bytes, so 400 samples in stereo give 200 frames and 800 bytes. The result points into pcm,
// which therefore has to outlive the queued buffer and must not be resized meanwhile. Regions and
// loop fields stay zero, meaning the whole buffer played once.
XAUDIO2_BUFFER Buffer(const std::vector<int16_t>& pcm, int channels, void* context = nullptr, UINT32 flags = 0) {
    XAUDIO2_BUFFER b{};
    b.Flags = flags;
    b.AudioBytes = static_cast<UINT32>(pcm.size() / static_cast<size_t>(channels) * channels * 2);
    b.pAudioData = reinterpret_cast<const BYTE*>(pcm.data());
    b.pContext = context;
    return b;
}

// Records the notifications in order; an optional action runs at each buffer end.
struct Recorder : IXAudio2VoiceCallback {
    std::vector<std::string> log;
    std::function<void(void*)> onBufferEnd;
    // Off by default, so that the tests comparing the whole log need not list the start and end of
    // each pass.
    bool logPasses = false;
    void OnVoiceProcessingPassStart(UINT32) override {
        if (logPasses) log.push_back("pass");
    }
    void OnVoiceProcessingPassEnd() override {
        if (logPasses) log.push_back("/pass");
    }
    void OnStreamEnd() override { log.push_back("stream"); }
    void OnBufferStart(void* c) override { log.push_back("start " + Name(c)); }
    // The entry is logged before the action runs, so whatever the action sets off is logged after
    // the end that caused it.
    void OnBufferEnd(void* c) override {
        log.push_back("end " + Name(c));
        if (onBufferEnd) onBufferEnd(c);
    }
    void OnLoopEnd(void* c) override { log.push_back("loop " + Name(c)); }
    void OnVoiceError(void*, HRESULT) override { log.push_back("error"); }
    // A buffer's context has to be null or a NUL-terminated string such as kA, because it is read
    // as text here.
    static std::string Name(void* c) { return c == nullptr ? "-" : static_cast<const char*>(c); }
};

// Arrays rather than literals: they convert to the void* context without a cast, and a callback
// can tell the buffers apart by address.
char kA[] = "a";
char kB[] = "b";

// Gives each test a fresh engine on the manual output, where time moves only when Render asks for
// passes. The callbacks of those passes have run by the time Render returns, so a test can read
// its Recorder straight afterwards without a lock or a wait.
class Mixer : public ::testing::Test {
protected:
    // The manual output is chosen before the engine and its mastering voice exist. Source voices
    // come last because they need both an initialised engine and a mastering voice.
    void SetUp() override {
        gsfake::audio::UseManual();
        ASSERT_EQ(CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2,
                                   reinterpret_cast<void**>(&engine)),
                  S_OK);
        ASSERT_EQ(engine->Initialize(0, XAUDIO2_ANY_PROCESSOR), S_OK);
        ASSERT_EQ(engine->CreateMasteringVoice(&master), S_OK);
    }
    // Runs even when SetUp stopped at a failed assertion, hence the null check. Releasing the
    // engine also takes the voices a test has left alive.
    void TearDown() override {
        if (engine) engine->Release();
    }
    // Uses EXPECT because a fatal assertion cannot be used in a function that returns a value;
    // after a failed creation the caller gets null.
    IXAudio2SourceVoice* Voice(int channels, int rate, IXAudio2VoiceCallback* cb = nullptr) {
        WAVEFORMATEX f = Format(channels, rate);
        IXAudio2SourceVoice* v = nullptr;
        EXPECT_EQ(engine->CreateSourceVoice(&v, &f, 0, 2.0f, cb), S_OK);
        return v;
    }
    // Pulls the passes at once and returns two floats per frame, so one pass gives 960 values.
    // Successive calls continue where the last one stopped.
    std::vector<float> Render(int passes) {
        std::vector<float> out(static_cast<size_t>(passes) * kPass * 2);
        gsfake::audio::RenderPasses(passes, out.data());
        return out;
    }
    static UINT32 Queued(IXAudio2SourceVoice* v) {
        XAUDIO2_VOICE_STATE s{};
        v->GetState(&s);
        return s.BuffersQueued;
    }

    // A member, so it is constructed before SetUp creates the engine and destroyed only after
    // TearDown has released it.
    gsfake::Fake fake;
    IXAudio2* engine = nullptr;
    IXAudio2MasteringVoice* master = nullptr;
};

// Gives neighbouring frames different values, so an output sample tells which source frame it came
// from. first + frames - 1 has to stay within 32767 or the values wrap.
std::vector<int16_t> Ramp(int frames, int first = 0) {
    std::vector<int16_t> pcm(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) pcm[static_cast<size_t>(i)] = static_cast<int16_t>(first + i);
    return pcm;
}

// The two buffers hold 0 to 699 and 700 to 999, so gapless playback reads as one ramp. The first
// ends at frame 700, inside the second pass (480 to 959); if the buffer submitted by the callback
// waited for the next pass, frames 700 to 959 would be silent.
TEST_F(Mixer, TwoBuffersComeOutFrameForFrameAndACallbackSubmitPlaysInTheSamePass) {
    Recorder rec;
    IXAudio2SourceVoice* v = Voice(1, 48000, &rec);
    std::vector<int16_t> first = Ramp(700), second = Ramp(300, 700);
    XAUDIO2_BUFFER a = Buffer(first, 1, kA);
    ASSERT_EQ(v->SubmitSourceBuffer(&a), S_OK);
    // The second buffer is submitted only when the first has ended.
    rec.onBufferEnd = [&](void* c) {
        // Without this test the end of the second buffer would submit it again, and the ramp would
        // never stop at frame 1000.
        if (c == kA) {
            XAUDIO2_BUFFER b = Buffer(second, 1, kB, XAUDIO2_END_OF_STREAM);
            EXPECT_EQ(v->SubmitSourceBuffer(&b), S_OK);
        }
    };
    v->Start();
    std::vector<float> out = Render(3);
    // Exact comparison is right here: a 16-bit integer divided by 32768 has an exact float value,
    // and at 48000 Hz with unit gain nothing else is computed. A mono voice without a matrix goes
    // to both sides in full.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(out[2 * i], i / 32768.0f) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], i / 32768.0f) << "frame " << i;
    }
    for (int i = 1000; i < 3 * kPass; ++i) ASSERT_EQ(out[2 * i], 0.0f);
    // Only the second buffer carries the end-of-stream flag, so "stream" appears once, after that
    // buffer's own end.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"start a", "end a", "start b", "end b", "stream"}));
    XAUDIO2_VOICE_STATE s{};
    v->GetState(&s);
    EXPECT_EQ(s.BuffersQueued, 0u);
    // The count runs across buffers: 700 + 300.
    EXPECT_EQ(s.SamplesPlayed, 1000u);
}

// A constant source is used so that resampling cannot change the level and the gain alone shapes
// the output. The one-second buffer outlasts the three passes rendered at each rate.
TEST_F(Mixer, GainChangeRampsOverOnePassAtAnyRate) {
    for (int rate : {48000, 44100, 22050}) {
        SCOPED_TRACE(rate);
        IXAudio2SourceVoice* v = Voice(1, rate);
        std::vector<int16_t> pcm(static_cast<size_t>(rate), 16384);
        XAUDIO2_BUFFER b = Buffer(pcm, 1);
        v->SubmitSourceBuffer(&b);
        v->Start();
        std::vector<float> before = Render(1);
        EXPECT_EQ(before[0], 0.5f);
        v->SetVolume(0.5f);
        std::vector<float> ramp = Render(2);
        for (int i = 0; i < kPass; ++i) {
            // The ramp is counted from i + 1, so the first frame has already moved (1 - 0.5 / 480,
            // about 0.999) and the last one reaches the new gain of 0.5 exactly. The following
            // pass is therefore steady at 0.5 * 0.5 = 0.25.
            const float g = 1.0f + (0.5f - 1.0f) * (static_cast<float>(i + 1) / kPass);
            ASSERT_FLOAT_EQ(ramp[2 * i], 0.5f * g) << i;
            ASSERT_FLOAT_EQ(ramp[2 * i + 1], 0.5f * g) << i;
        }
        for (int i = kPass; i < 2 * kPass; ++i) ASSERT_EQ(ramp[2 * i], 0.25f);
        // Voices are summed, so one left playing would add to the output of the next rate.
        v->DestroyVoice();
    }
}

// Both voices hold four passes of constant samples, more than the three rendered, so neither runs
// dry while the levels are compared.
TEST_F(Mixer, MonoAndStereoMatricesAndTheSaturatedMaster) {
    std::vector<int16_t> mono(kPass * 4, 16384);
    std::vector<int16_t> stereo(kPass * 8);
    for (size_t i = 0; i < stereo.size(); i += 2) {
        stereo[i] = 8192;       // left 0.25
        stereo[i + 1] = -8192;  // right -0.25
    }
    IXAudio2SourceVoice* m = Voice(1, 48000);
    IXAudio2SourceVoice* s = Voice(2, 48000);
    XAUDIO2_BUFFER bm = Buffer(mono, 1), bs = Buffer(stereo, 2);
    m->SubmitSourceBuffer(&bm);
    s->SubmitSourceBuffer(&bs);
    const float panMono[2] = {1.0f, 0.5f};           // pan -0.5
    const float panStereo[4] = {0.75f, 0, 0, 1.0f};  // pan 0.25
    ASSERT_EQ(m->SetOutputMatrix(nullptr, 1, 2, panMono), S_OK);
    ASSERT_EQ(s->SetOutputMatrix(nullptr, 2, 2, panStereo), S_OK);
    // The source channel count given has to match the voice's: this passes a mono matrix to a
    // stereo voice. The refusal must leave panStereo in force, as the levels checked below depend
    // on it.
    EXPECT_EQ(s->SetOutputMatrix(nullptr, 1, 2, panMono), E_INVALIDARG);
    m->Start();
    s->Start();
    // Matrices set before the first pass apply from its first frame.
    std::vector<float> out = Render(1);
    // Left is mono 0.5 * 1 plus stereo 0.25 * 0.75, which is 0.6875; right is 0.5 * 0.5 - 0.25 *
    // 1, which is 0.
    EXPECT_FLOAT_EQ(out[0], 0.5f + 0.25f * 0.75f);
    EXPECT_FLOAT_EQ(out[1], 0.25f - 0.25f);

    // The master is not clamped; the sum is saturated.
    master->SetVolume(4.0f);
    // This pass carries the ramp to the new master gain and is thrown away; the next one is
    // steady. There the left side would be 0.6875 * 4 = 2.75 and is held at 1.0, while the right
    // side stays at 0.
    Render(1);
    out = Render(1);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    float mv = 0;
    master->GetVolume(&mv);
    EXPECT_EQ(mv, 4.0f);
}

TEST_F(Mixer, SourcesOfMoreThanTwoChannelsPlayDownMixedAndUnpanned) {
    // Every channel to both sides at 1 / channels, at the output rate and
    // resampled; the gain applies, a matrix is refused.
    for (int channels : {3, 6}) {
        for (int rate : {48000, 24000}) {
            SCOPED_TRACE(std::to_string(channels) + " channels at " + std::to_string(rate));
            // A tenth of a second of source for the 50 ms rendered, so the frame n + 1 used for
            // interpolation always exists.
            std::vector<int16_t> pcm(static_cast<size_t>(rate / 10 * channels));
            // A repeatable pattern from -10000 to 9999 in which neighbours lie far apart (-10000,
            // -2081, 5838), so a wrong frame or channel index shows up. The subtraction wraps in
            // size_t, and the cast to 16 bits brings back the negative value.
            for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
            IXAudio2SourceVoice* v = Voice(channels, rate);
            ASSERT_NE(v, nullptr);
            XAUDIO2_BUFFER b = Buffer(pcm, channels);
            ASSERT_EQ(v->SubmitSourceBuffer(&b), S_OK);
            // Sized for six channels by two outputs; with three channels only the first six
            // entries belong to the matrix.
            const float levels[12] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
            EXPECT_EQ(v->SetOutputMatrix(nullptr, static_cast<UINT32>(channels), 2, levels), E_INVALIDARG);
            v->SetVolume(0.5f);
            v->Start();
            std::vector<float> out = Render(5);
            // The expected down-mix of one source frame: the channel samples are added as
            // integers' float values and scaled once by 32768 times the channel count.
            const auto mean = [&](size_t frame) {
                float sum = 0;
                for (int c = 0; c < channels; ++c) sum += pcm[frame * channels + static_cast<size_t>(c)];
                return sum / (32768.0f * static_cast<float>(channels));
            };
            for (int j = 0; j < 5 * kPass; ++j) {
                // The source position is kept as an integer in 48000ths of a frame, so it does not
                // drift. At 24000 Hz, output frame 3 gives 72000: source frame 1 and t = 0.5,
                // halfway to frame 2.
                const uint64_t pos = static_cast<uint64_t>(j) * static_cast<uint64_t>(rate);
                const size_t n = static_cast<size_t>(pos / 48000);
                const float t = static_cast<float>(pos % 48000) * (1.0f / 48000);
                const float want = 0.5f * (mean(n) + (mean(n + 1) - mean(n)) * t);
                // A tolerance is allowed because the mixer may add and scale the channels in
                // another order than mean does. The two sides must still be identical to each
                // other.
                ASSERT_NEAR(out[2 * j], want, 1e-6f) << "frame " << j;
                ASSERT_EQ(out[2 * j + 1], out[2 * j]) << "frame " << j;
            }
            v->DestroyVoice();
        }
    }
}

// One buffer's regions and loop count, in source frames, with the outcome worked out by hand. A
// length of 0 means up to the end: of the data for the play region, of the play region for the
// loop.
struct LoopCase {
    UINT32 loopCount;
    UINT32 playBegin, playLength, loopBegin, loopLength;
    int expectedFrames;  // -1: plays on
    // Compared only when expectedFrames is not negative; an endless loop is checked against a
    // lower bound instead.
    int loopEnds;
};

class MixerLoops : public Mixer, public ::testing::WithParamInterface<LoopCase> {};

// Builds the expected list of source frames with a small model of the loop rules and compares one
// second of output with it, silence after the end included. The hand-counted length in the case
// guards the model itself.
TEST_P(MixerLoops, PlayAndLoopRegionsRepeatTheLoopRegion) {
    const LoopCase c = GetParam();
    Recorder rec;
    IXAudio2SourceVoice* v = Voice(1, 48000, &rec);
    std::vector<int16_t> pcm = Ramp(1000, 1);  // frame i holds i + 1
    XAUDIO2_BUFFER b = Buffer(pcm, 1, kA);
    b.PlayBegin = c.playBegin;
    b.PlayLength = c.playLength;
    b.LoopBegin = c.loopBegin;
    b.LoopLength = c.loopLength;
    b.LoopCount = c.loopCount;
    ASSERT_EQ(v->SubmitSourceBuffer(&b), S_OK);
    v->Start();
    const int passes = 100;
    std::vector<float> out = Render(passes);
    // The expected sequence of source frames.
    std::vector<int> expect;
    // 1000 is the number of frames in pcm, so the two have to change together.
    const int playEnd = c.playLength ? static_cast<int>(c.playBegin + c.playLength) : 1000;
    const int loopBegin = static_cast<int>(c.loopBegin);
    const int loopEnd = c.loopLength ? loopBegin + static_cast<int>(c.loopLength) : playEnd;
    int pos = static_cast<int>(c.playBegin);
    UINT32 left = c.loopCount;
    // The limit on the list's length is what ends this for an endless loop. For the case with
    // three loops: frames 100 to 499, then 300 to 499 twice, then 300 to 899, which is 400 + 200 +
    // 200 + 600 = 1400.
    while (static_cast<int>(expect.size()) < passes * kPass) {
        // While loops remain, playback turns back at the end of the loop region; only the final
        // run goes on to the end of the play region.
        int end = left > 0 ? loopEnd : playEnd;
        if (pos == end) {
            if (left == 0) break;
            if (left != XAUDIO2_LOOP_INFINITE) --left;
            pos = loopBegin;
            continue;
        }
        // Adds 1 because frame i holds i + 1. No source sample is then 0, and silence cannot be
        // mistaken for the first frame.
        expect.push_back(pos++ + 1);
    }
    if (c.expectedFrames >= 0) {
        ASSERT_EQ(static_cast<int>(expect.size()), c.expectedFrames);
    }
    for (size_t i = 0; i < static_cast<size_t>(passes) * kPass; ++i) {
        float want = i < expect.size() ? expect[i] / 32768.0f : 0.0f;
        ASSERT_EQ(out[2 * i], want) << "frame " << i;
    }
    int loops = 0;
    for (const std::string& e : rec.log) loops += e == "loop a";
    if (c.expectedFrames >= 0) {
        EXPECT_EQ(loops, c.loopEnds);
        EXPECT_EQ(rec.log.back(), "end a");
        EXPECT_EQ(Queued(v), 0u);
    } else {
        // A loose bound: after the first 1000 frames, the remaining 47000 hold 94 repeats of the
        // 500-frame loop region.
        EXPECT_GT(loops, 40);
        EXPECT_EQ(Queued(v), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, MixerLoops,
                         ::testing::Values(LoopCase{0, 0, 0, 0, 0, 1000, 0},          // once
                                           LoopCase{1, 0, 0, 0, 0, 2000, 1},          // whole buffer twice
                                           LoopCase{3, 100, 800, 300, 200, 1400, 3},  // regions, 3 loops
                                           LoopCase{2, 0, 0, 0, 0, 3000, 2},
                                           LoopCase{255, 0, 0, 500, 0, -1, 0}),  // until stopped
                         [](const ::testing::TestParamInfo<LoopCase>& info) {
                             // Test names must be unique and free of punctuation; the index keeps
                             // two cases with the same loop count apart.
                             return "Count" + std::to_string(info.param.loopCount) + "Case" +
                                    std::to_string(info.index);
                         });

// The first buffer plays 300 frames twice and the second 300 once. The loop falls at frame 300 in
// the first pass; frames 600 and 900, where the buffers end, both fall in the second. The third
// pass finds an empty queue, yet the started voice is still told of its start and end.
TEST_F(Mixer, NotificationOrderAroundLoopsAndTheStreamEnd) {
    Recorder rec;
    rec.logPasses = true;
    IXAudio2SourceVoice* v = Voice(1, 48000, &rec);
    std::vector<int16_t> pcm = Ramp(300);
    XAUDIO2_BUFFER a = Buffer(pcm, 1, kA);
    a.LoopCount = 1;
    XAUDIO2_BUFFER b = Buffer(pcm, 1, kB, XAUDIO2_END_OF_STREAM);
    v->SubmitSourceBuffer(&a);
    v->SubmitSourceBuffer(&b);
    v->Start();
    Render(3);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"pass", "start a", "loop a", "/pass", "pass", "end a", "start b",
                                                 "end b", "stream", "/pass", "pass", "/pass"}));
}

// The buffer holds exactly three passes. The two rendered while stopped must take nothing from it,
// so that the second pass of data is heard on restart and the third is left for the silent voice.
TEST_F(Mixer, StopAndStartResumeInPlaceAndSilentVoicesStillConsume) {
    IXAudio2SourceVoice* v = Voice(1, 48000);
    std::vector<int16_t> pcm = Ramp(kPass * 3);
    XAUDIO2_BUFFER b = Buffer(pcm, 1);
    v->SubmitSourceBuffer(&b);
    v->Start();
    Render(1);
    v->Stop();
    std::vector<float> stopped = Render(2);
    for (float f : stopped) ASSERT_EQ(f, 0.0f);
    EXPECT_EQ(Queued(v), 1u);
    v->Start();
    std::vector<float> out = Render(1);
    EXPECT_EQ(out[0], kPass / 32768.0f);  // the frame after the first pass

    // Gain 0 consumes: the last pass of data ends the buffer.
    v->SetVolume(0.0f);
    // A mixer that skipped a voice at gain 0 without advancing it would leave the buffer queued
    // here.
    Render(1);
    EXPECT_EQ(Queued(v), 0u);
}

// Shows that the queue count changes with the call while the notifications wait for the next pass,
// which delivers them even though the voice is stopped. One pass is rendered first so that the
// first buffer is partly read when the flush comes.
TEST_F(Mixer, FlushEmptiesTheQueueAtOnceAndNotifiesAtTheNextPass) {
    Recorder rec;
    IXAudio2SourceVoice* v = Voice(1, 48000, &rec);
    std::vector<int16_t> pcm = Ramp(kPass * 2);
    XAUDIO2_BUFFER a = Buffer(pcm, 1, kA), b = Buffer(pcm, 1, kB);
    v->SubmitSourceBuffer(&a);
    v->SubmitSourceBuffer(&b);
    v->Start();
    Render(1);
    // Started: the buffer being read stays.
    ASSERT_EQ(v->FlushSourceBuffers(), S_OK);
    EXPECT_EQ(Queued(v), 1u);
    // Stopped (the latched stop applies): nothing stays.
    v->Stop();
    ASSERT_EQ(v->FlushSourceBuffers(), S_OK);
    EXPECT_EQ(Queued(v), 0u);
    // Drops the "start a" of the first pass, so that the comparison below sees only what the
    // flushes cause.
    rec.log.clear();
    Render(1);
    // In the order of the flushes, not of submission: the waiting buffer went first, the one being
    // read only after the stop. The pass after that must not repeat them.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"end b", "end a"}));
    Render(1);
    EXPECT_EQ(rec.log.size(), 2u);
}

// The buffer under test is 400 samples in stereo: 200 frames of 4 bytes. The changes go just past
// a limit where there is one: 798 bytes is 199.5 frames, 150 + 51 ends at 201 of 200 frames, and
// 50 + 51 at 101 of a 100-frame play region.
TEST_F(Mixer, InvalidBuffersAndFormatsAreRefused) {
    IXAudio2SourceVoice* v = Voice(2, 44100);
    std::vector<int16_t> pcm(400);
    struct Case {
        const char* what;
        std::function<void(XAUDIO2_BUFFER&)> change;
    } cases[] = {
        {"no bytes", [](XAUDIO2_BUFFER& b) { b.AudioBytes = 0; }},
        {"half a frame", [](XAUDIO2_BUFFER& b) { b.AudioBytes = 798; }},
        {"no data", [](XAUDIO2_BUFFER& b) { b.pAudioData = nullptr; }},
        {"loop count 256", [](XAUDIO2_BUFFER& b) { b.LoopCount = 256; }},
        {"loop count -1", [](XAUDIO2_BUFFER& b) { b.LoopCount = 0xFFFFFFFFu; }},
        {"loop fields without a count", [](XAUDIO2_BUFFER& b) { b.LoopLength = 10; }},
        {"play region past the end",
         [](XAUDIO2_BUFFER& b) {
             b.PlayBegin = 150;
             b.PlayLength = 51;
         }},
        {"loop region past the play region",
         [](XAUDIO2_BUFFER& b) {
             b.PlayLength = 100;
             b.LoopCount = 1;
             b.LoopBegin = 50;
             b.LoopLength = 51;
         }},
        {"unknown flag", [](XAUDIO2_BUFFER& b) { b.Flags = 2; }},
    };
    // Starts from a valid buffer each time, so that the one change is the reason for the refusal.
    for (const Case& c : cases) {
        XAUDIO2_BUFFER b = Buffer(pcm, 2);
        c.change(b);
        EXPECT_EQ(v->SubmitSourceBuffer(&b), XAUDIO2_E_INVALID_CALL) << c.what;
    }
    EXPECT_EQ(Queued(v), 0u);
    // The voice is never started, so nothing leaves the queue and it fills to its limit of 64.
    for (int i = 0; i < 64; ++i) {
        XAUDIO2_BUFFER b = Buffer(pcm, 2);
        ASSERT_EQ(v->SubmitSourceBuffer(&b), S_OK);
    }
    XAUDIO2_BUFFER b = Buffer(pcm, 2);
    EXPECT_EQ(v->SubmitSourceBuffer(&b), XAUDIO2_E_INVALID_CALL) << "65th buffer";

    // The rates lie one step outside the range of 1000 to 200000 Hz. The output pointer has to
    // stay null after a refusal.
    for (WAVEFORMATEX f : {Format(0, 44100), Format(256, 44100), Format(1, 999), Format(2, 200001)}) {
        IXAudio2SourceVoice* bad = nullptr;
        EXPECT_EQ(engine->CreateSourceVoice(&bad, &f), XAUDIO2_E_INVALID_CALL);
        EXPECT_EQ(bad, nullptr);
    }
    WAVEFORMATEX eight = Format(1, 44100);
    eight.wBitsPerSample = 8;
    IXAudio2SourceVoice* bad = nullptr;
    EXPECT_EQ(engine->CreateSourceVoice(&bad, &eight), XAUDIO2_E_INVALID_CALL);
}

// One second of source at any of these rates has to last exactly 100 passes; the extra pass
// rendered shows that the voice falls silent on time and does not overrun.
TEST_F(Mixer, OneSecondAtEveryRateTakesExactly48000OutputFrames) {
    for (int rate : {8000, 11025, 22050, 44100, 96000}) {
        SCOPED_TRACE(rate);
        Recorder rec;
        IXAudio2SourceVoice* v = Voice(1, rate, &rec);
        std::vector<int16_t> pcm(static_cast<size_t>(rate), 16384);
        XAUDIO2_BUFFER b = Buffer(pcm, 1, kA);
        v->SubmitSourceBuffer(&b);
        v->Start();
        std::vector<float> out = Render(101);
        int sounding = 0;
        for (int i = 0; i < 101 * kPass; ++i)
            if (out[2 * i] != 0.0f) {
                // Sounding frames must form one unbroken run from frame 0: after a silent frame, i
                // would be ahead of the count.
                ASSERT_EQ(i, sounding) << "a gap";
                ++sounding;
            }
        EXPECT_EQ(sounding, 48000);
        EXPECT_EQ(out[2 * 1000], 0.5f);  // a constant stays constant
        EXPECT_EQ(Queued(v), 0u);
        v->DestroyVoice();
    }
}

// Five parts of 4410 frames with one constant value. Interpolation at a join needs the next
// buffer's first frame; a voice that blended towards silence there would dip below 0.25.
TEST_F(Mixer, ResampledBuffersJoinWithoutAGap) {
    IXAudio2SourceVoice* v = Voice(2, 44100);
    std::vector<std::vector<int16_t>> parts;
    for (int k = 0; k < 5; ++k) parts.emplace_back(4410 * 2, static_cast<int16_t>(8192));
    for (auto& p : parts) {
        XAUDIO2_BUFFER b = Buffer(p, 2);
        v->SubmitSourceBuffer(&b);
    }
    v->Start();
    std::vector<float> out = Render(60);
    // The output length rounded up: 22050 source frames at 44100 Hz give 24000.
    const int frames = (5 * 4410 * 48000 + 44099) / 44100;
    // Stops before the last output frame, which lies past the last source frame and has no
    // successor to interpolate with.
    for (int i = 0; i < frames - 1; ++i) ASSERT_EQ(out[2 * i], 0.25f) << i;
    ASSERT_EQ(out[2 * (frames + 1)], 0.0f);
}

TEST_F(Mixer, ResamplingInterpolatesLinearlyBetweenSourceFrames) {
    // A varying source at 44.1 kHz: mono with a pan, stereo with a pan and
    // with a full matrix.
    struct Case {
        int channels;
        float m[4];  // [d * channels + s]
    } cases[] = {{1, {1.0f, 0.5f}}, {2, {0.75f, 0, 0, 1.0f}}, {2, {0.5f, 0.25f, 0.125f, 1.0f}}};
    for (const Case& c : cases) {
        const int ch = c.channels;
        IXAudio2SourceVoice* v = Voice(ch, 44100);
        std::vector<int16_t> pcm(static_cast<size_t>(44100 * ch));
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
        XAUDIO2_BUFFER b = Buffer(pcm, ch);
        v->SubmitSourceBuffer(&b);
        ASSERT_EQ(v->SetOutputMatrix(nullptr, static_cast<UINT32>(ch), 2, c.m), S_OK);
        v->Start();
        std::vector<float> out = Render(20);
        for (int j = 0; j < 20 * kPass; ++j) {
            // For output frame 1 the position is 44100 / 48000: source frame 0 and t = 0.91875, so
            // the sample lies close to source frame 1.
            const uint64_t pos = static_cast<uint64_t>(j) * 44100;
            const size_t n = static_cast<size_t>(pos / 48000);
            const float t = static_cast<float>(pos % 48000) * (1.0f / 48000);
            float s[2];
            for (int k = 0; k < ch; ++k) {
                const float a = pcm[ch * n + k] / 32768.0f, bb = pcm[ch * (n + 1) + k] / 32768.0f;
                s[k] = a + (bb - a) * t;
            }
            // The matrix goes by output row, then source channel: for stereo, m[0] and m[1] feed
            // the left side, m[2] and m[3] the right. A mono voice has one entry per side.
            const float l = ch == 1 ? s[0] * c.m[0] : s[0] * c.m[0] + s[1] * c.m[1];
            const float r = ch == 1 ? s[0] * c.m[1] : s[0] * c.m[2] + s[1] * c.m[3];
            ASSERT_FLOAT_EQ(out[2 * j], l) << ch << " channels, frame " << j;
            ASSERT_FLOAT_EQ(out[2 * j + 1], r) << ch << " channels, frame " << j;
        }
        v->DestroyVoice();
    }
}

// Every sample of a voice, exactly (not within a step), as the plain
// expressions give it: the source frame (interpolated at 48 kHz, a + (b - a)
// * t), then with steady levels k = gain x level: mono s * k, stereo
// l * k0 + r * k1; over a ramp (at (i + 1) / 480 of the pass) mono s * g * m,
// stereo (l * m0 + r * m1) * g. In the processor's own vector form and in the
// four-lane form alike.
struct ExactCase {
    int channels, rate;
    // g0 and m0 hold for passes 0 and 1, g1 and m1 from pass 3 on; pass 2 ramps between them.
    float g0, g1;
    float m0[4], m1[4];  // [d * channels + s]
};

// The parameter picks the mixing form: true forces the four-lane one, false leaves the processor's
// own.
class MixerExact : public Mixer, public ::testing::WithParamInterface<bool> {};

TEST_P(MixerExact, SteadyAndRampedLevelsAtEveryRateGiveThePlainExpressions) {
    if (GetParam()) gsfake::audio::UseFourLaneMixing();
    const ExactCase cases[] = {
        {1, 48000, 1.0f, 0.3f, {1.0f, 0.5f}, {0.25f, 1.0f}},
        {1, 44100, 0.9f, 0.3f, {1.0f, 0.5f}, {0.25f, 1.0f}},
        {1, 22050, 0.5f, 1.0f, {0.5f, 1.0f}, {1.0f, 0.0f}},
        {2, 48000, 1.0f, 0.7f, {0.5f, 0.25f, 0.125f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.5f}},
        {2, 44100, 0.8f, 1.0f, {0.75f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.3f}},
        {2, 22050, 1.0f, 0.6f, {0.5f, 0.25f, 0.125f, 1.0f}, {0.9f, 0.0f, 0.0f, 0.2f}},
        {2, 32000, 0.7f, 0.7f, {1.0f, 0.0f, 0.0f, 1.0f}, {0.6f, 0.3f, 0.2f, 0.8f}},
        {1, 11025, 1.0f, 0.25f, {1.0f, 1.0f}, {0.5f, 0.75f}},
    };
    for (const ExactCase& c : cases) {
        const int ch = c.channels;
        SCOPED_TRACE(testing::Message() << ch << " channels at " << c.rate);
        IXAudio2SourceVoice* v = Voice(ch, c.rate);
        std::vector<int16_t> pcm(static_cast<size_t>(c.rate / 10 * ch));
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
        XAUDIO2_BUFFER b = Buffer(pcm, ch);
        v->SubmitSourceBuffer(&b);
        // Levels set before Start apply from the first frame without a ramp, which is why passes 0
        // and 1 are expected to be steady.
        ASSERT_EQ(v->SetVolume(c.g0), S_OK);
        ASSERT_EQ(v->SetOutputMatrix(nullptr, static_cast<UINT32>(ch), 2, c.m0), S_OK);
        v->Start();
        std::vector<float> out = Render(2);
        // Gain and matrix change between the same two passes, so both ramps run together over pass
        // 2.
        ASSERT_EQ(v->SetVolume(c.g1), S_OK);
        ASSERT_EQ(v->SetOutputMatrix(nullptr, static_cast<UINT32>(ch), 2, c.m1), S_OK);
        const std::vector<float> later = Render(3);
        out.insert(out.end(), later.begin(), later.end());
        for (int j = 0; j < 5 * kPass; ++j) {
            const uint64_t pos = static_cast<uint64_t>(j) * static_cast<uint64_t>(c.rate);
            const size_t n = static_cast<size_t>(pos / 48000);
            const float t = static_cast<float>(pos % 48000) * (1.0f / 48000);
            float s[2];
            for (int k = 0; k < ch; ++k) {
                const float a = static_cast<float>(pcm[ch * n + k]) * (1.0f / 32768.0f);
                s[k] = a;
                // At 48000 Hz the position falls on a source frame each time and t is 0, so the
                // sample itself is the answer.
                if (c.rate != 48000) {
                    const float bb = static_cast<float>(pcm[ch * (n + 1) + k]) * (1.0f / 32768.0f);
                    s[k] = a + (bb - a) * t;
                }
            }
            const int pass = j / kPass;
            float l, r;
            if (pass == 2) {
                // Runs from 1/480 on the pass's first frame to exactly 1 on its last, so the ramp
                // ends on the new levels and pass 3 carries on without a step.
                const float tr = static_cast<float>(j % kPass + 1) / kPass;
                const float g = c.g0 + (c.g1 - c.g0) * tr;
                float m[4];
                for (int i = 0; i < 4; ++i) m[i] = c.m0[i] + (c.m1[i] - c.m0[i]) * tr;
                // The grouping is part of the expectation. Float multiplication is not associative
                // and the comparison below is exact, so regrouping these factors, here or in the
                // mixer, can change the last bit and fail the test.
                l = ch == 1 ? s[0] * g * m[0] : (s[0] * m[0] + s[1] * m[1]) * g;
                r = ch == 1 ? s[0] * g * m[1] : (s[0] * m[2] + s[1] * m[3]) * g;
            } else {
                const float g = pass < 2 ? c.g0 : c.g1;
                const float* m = pass < 2 ? c.m0 : c.m1;
                // With steady levels gain and matrix are multiplied first and the sample
                // afterwards, unlike in the ramp.
                const float k[4] = {g * m[0], g * m[1], g * m[2], g * m[3]};
                l = ch == 1 ? s[0] * k[0] : s[0] * k[0] + s[1] * k[1];
                r = ch == 1 ? s[0] * k[1] : s[0] * k[2] + s[1] * k[3];
            }
            ASSERT_EQ(out[2 * j], l) << "frame " << j;
            ASSERT_EQ(out[2 * j + 1], r) << "frame " << j;
        }
        v->DestroyVoice();
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, MixerExact, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FourLanes" : "ProcessorsOwn";
                         });

// Many voices of every kind at once, with buffers that end, loop and join
// inside passes, fades and a master ramp: the four-lane form and the
// processor's own (eight lanes with AVX2) give the same output, bit for bit.
std::vector<float> MixScene(bool fourLanes) {
    // Local to the call, so that the two scenes start from the same state and the mixing form
    // chosen for one does not depend on a fixture.
    gsfake::Fake fake;
    gsfake::audio::UseManual();
    if (fourLanes) gsfake::audio::UseFourLaneMixing();
    IXAudio2* engine = nullptr;
    IXAudio2MasteringVoice* master = nullptr;
    EXPECT_EQ(
        CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, reinterpret_cast<void**>(&engine)),
        S_OK);
    EXPECT_EQ(engine->Initialize(0, XAUDIO2_ANY_PROCESSOR), S_OK);
    EXPECT_EQ(engine->CreateMasteringVoice(&master), S_OK);
    const int rates[] = {48000, 44100, 22050, 32000, 11025, 96000};
    std::vector<std::vector<int16_t>> pcm;
    pcm.reserve(18);
    std::vector<IXAudio2SourceVoice*> voices;
    for (int i = 0; i < 18; ++i) {
        // Gives 1, 2, 6, 2, 1, 6 channels in turn, paired with the six rates above.
        const int ch = i % 3 == 2 ? 6 : i % 2 + 1;
        const int rate = rates[i % 6];
        // About a seventh of a second plus an offset per voice, so that buffer ends fall inside
        // passes and at different places. Voice 0 has 6857 frames: 14 passes and 137 frames.
        pcm.emplace_back(static_cast<size_t>((rate / 7 + 13 * i) * ch));
        std::vector<int16_t>& p = pcm.back();
        for (size_t k = 0; k < p.size(); ++k) p[k] = static_cast<int16_t>((k * (7919 + 2 * i)) % 24000 - 12000);
        WAVEFORMATEX f = Format(ch, rate);
        IXAudio2SourceVoice* v = nullptr;
        EXPECT_EQ(engine->CreateSourceVoice(&v, &f, 0, 2.0f, nullptr), S_OK);
        XAUDIO2_BUFFER b = Buffer(p, ch);
        // Voices 0, 4, 8, 12 and 16 loop for good and never reach their second buffer; the others
        // loop one to three times and then join it.
        b.LoopCount = i % 4 == 0 ? XAUDIO2_LOOP_INFINITE : static_cast<UINT32>(i % 4);
        v->SubmitSourceBuffer(&b);
        XAUDIO2_BUFFER again = Buffer(p, ch);
        // The second buffer starts at another offset for each voice after the first. The largest,
        // 527, is well below the shortest buffer's length, so the play region stays valid.
        again.PlayBegin = static_cast<UINT32>(i * 31);
        v->SubmitSourceBuffer(&again);
        v->SetVolume(0.2f + 0.04f * static_cast<float>(i));
        v->Start();
        voices.push_back(v);
    }
    std::vector<float> out;
    std::vector<float> pass(kPass * 2);
    for (int p = 0; p < 200; ++p) {
        // Passes 3, 10, 17 and so on start a fade, with steady passes between, so both kinds of
        // mixing are covered. x moves in eighths from 0 to 1 and differs between neighbouring
        // voices.
        if (p % 7 == 3) {
            for (size_t i = 0; i < voices.size(); ++i) {
                const float x = static_cast<float>((p + static_cast<int>(i)) % 9) / 8.0f;
                voices[i]->SetVolume(1.0f - 0.5f * x);
                const float mono[2] = {1.0f - x, x};
                const float stereo[4] = {1.0f - x, i % 5 == 0 ? 0.25f : 0.0f, 0.0f, x};
                // Voices with i % 3 == 2 have six channels and accept no matrix. Among the stereo
                // ones only voice 15 gets the 0.25 that mixes right into left; the others keep the
                // sides apart.
                if (i % 3 != 2) voices[i]->SetOutputMatrix(nullptr, i % 2 + 1, 2, i % 2 ? stereo : mono);
            }
        }
        // The master goes to 0.5 at passes 10 and 110 and back to 1 at 60 and 160. Pass 10 also
        // starts a fade of the voices, so the two ramps overlap there.
        if (p % 50 == 10) master->SetVolume(p % 100 == 10 ? 0.5f : 1.0f);
        gsfake::audio::RenderPasses(1, pass.data());
        out.insert(out.end(), pass.begin(), pass.end());
    }
    // Done before pcm goes out of scope, since the looping voices still have buffers pointing into
    // it.
    engine->Release();
    return out;
}

TEST(MixerForms, FourLanesAndTheProcessorsOwnFormMixTheSameSamples) {
    const std::vector<float> own = MixScene(false);
    const std::vector<float> four = MixScene(true);
    ASSERT_EQ(own.size(), four.size());
    // Compares bits rather than values, so that 0.0 and -0.0 count as different; the search for
    // the first difference uses the same rule.
    EXPECT_EQ(std::memcmp(own.data(), four.data(), own.size() * sizeof(float)), 0)
        << "first difference at sample "
        << std::mismatch(
               own.begin(), own.end(), four.begin(),
               [](float a, float b) {
                   return std::memcmp(&a, &b, sizeof a) == 0;
               }).first -
               own.begin();
    // Guards against two silent scenes passing as equal: over half of the 192000 samples must
    // sound.
    EXPECT_GT(std::count_if(own.begin(), own.end(), [](float v) { return v != 0.0f; }), 100000);
}

// The callback sleeps for 50 ms so that DestroyVoice is called from this thread while a pass is
// running on the other. Once the call has returned, a callback that still begins is counted as a
// fault.
TEST_F(Mixer, DestroyWaitsForTheRunningPassAndNoCallbackFollows) {
    struct Slow : Recorder {
        std::atomic<bool> inCallback{false};
        std::atomic<int> afterDestroy{0};
        std::atomic<bool> destroyed{false};
        void OnVoiceProcessingPassStart(UINT32) override {
            // Tested on entry, so the callback that was already running when the voice was
            // destroyed is not counted.
            if (destroyed) ++afterDestroy;
            inCallback = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    } slow;
    IXAudio2SourceVoice* v = Voice(1, 48000, &slow);
    std::vector<int16_t> pcm(48000, 100);
    XAUDIO2_BUFFER b = Buffer(pcm, 1);
    v->SubmitSourceBuffer(&b);
    v->Start();
    std::atomic<bool> stop{false};
    // The output is discarded; only the callbacks matter. No fatal assertion may come between here
    // and the join, since returning early would destroy a joinable thread and end the program.
    std::thread mixing([&] {
        while (!stop) gsfake::audio::RenderPasses(1, nullptr);
    });
    while (!slow.inCallback) std::this_thread::yield();
    v->DestroyVoice();
    slow.destroyed = true;
    // Leaves the mixing thread time to run further passes without the voice, in which a late
    // callback would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    mixing.join();
    EXPECT_EQ(slow.afterDestroy.load(), 0);
}

// The 100-frame buffer ends inside the first pass, so the action runs on the mixing path itself.
// flush starts as S_OK, which means the refusal seen below can only have been written by the
// callback.
TEST_F(Mixer, FlushAndDestroyInsideACallbackAreRefused) {
    Recorder rec;
    IXAudio2SourceVoice* v = Voice(1, 48000, &rec);
    HRESULT flush = S_OK;
    rec.onBufferEnd = [&](void*) {
        flush = v->FlushSourceBuffers();
        v->DestroyVoice();
    };
    std::vector<int16_t> pcm(100, 1);
    XAUDIO2_BUFFER b = Buffer(pcm, 1, kA);
    v->SubmitSourceBuffer(&b);
    v->Start();
    Render(1);
    EXPECT_EQ(flush, XAUDIO2_E_INVALID_CALL);
    // DestroyVoice returns nothing, so the refusal is shown by the voice still answering.
    EXPECT_EQ(Queued(v), 0u);  // still alive
    v->DestroyVoice();
}

// The one-second buffer is split: 50 passes on the manual output, the other 50 on the null output,
// which follows the fake clock.
TEST_F(Mixer, ALostDeviceGoesOnWithTheNullOutputAndTheVoiceEndsOnTime) {
    IXAudio2SourceVoice* v = Voice(1, 48000);
    std::vector<int16_t> pcm(48000, 1000);  // one second
    XAUDIO2_BUFFER b = Buffer(pcm, 1);
    v->SubmitSourceBuffer(&b);
    v->Start();
    Render(50);  // half a second on the device
    gsfake::audio::LoseDevice();
    // The null output runs by itself, so its progress is polled in real time, for 4000 sleeps of 1
    // ms at most. The count is returned so that a timeout shows how far it got.
    auto waitFor = [](uint64_t frames) {
        for (int i = 0; i < 4000 && gsfake::audio::FramesRendered() < frames; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return gsfake::audio::FramesRendered();
    };
    for (int i = 0; i < 200 && !gsfake::audio::OnNullOutput(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Fatal, because the clock steps below mean nothing unless the null output is already
    // following them.
    ASSERT_TRUE(gsfake::audio::OnNullOutput());
    // 490 ms is 49 passes, 99 in total, which leaves one pass of the buffer unread. The next 10 ms
    // plays it, and the voice must end there, neither earlier nor later.
    gsfake::Advance(490);
    EXPECT_GE(waitFor(99 * kPass), 99u * kPass);
    EXPECT_EQ(Queued(v), 1u);
    gsfake::Advance(10);
    EXPECT_GE(waitFor(100 * kPass), 100u * kPass);
    EXPECT_EQ(Queued(v), 0u);
    // A new device: back to the first output, where passes are pulled again.
    gsfake::audio::AddDevice();
    for (int i = 0; i < 200 && gsfake::audio::OnNullOutput(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(gsfake::audio::OnNullOutput());
}

// Walks the required order: Initialize, then one mastering voice, then source voices. Each step is
// first tried too early and refused. The debug class id has to give a working engine as well.
TEST(MixerEngine, VoicesNeedAnInitialisedEngineAndAMasteringVoice) {
    gsfake::Fake fake;
    gsfake::audio::UseManual();
    IXAudio2* engine = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_XAudio2_Debug, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2,
                               reinterpret_cast<void**>(&engine)),
              S_OK);
    WAVEFORMATEX f = Format(1, 44100);
    IXAudio2SourceVoice* v = nullptr;
    IXAudio2MasteringVoice* m = nullptr;
    EXPECT_EQ(engine->CreateMasteringVoice(&m), XAUDIO2_E_INVALID_CALL);
    ASSERT_EQ(engine->Initialize(0, XAUDIO2_ANY_PROCESSOR), S_OK);
    EXPECT_EQ(engine->CreateSourceVoice(&v, &f), XAUDIO2_E_INVALID_CALL);
    ASSERT_EQ(engine->CreateMasteringVoice(&m), S_OK);
    IXAudio2MasteringVoice* second = nullptr;
    EXPECT_EQ(engine->CreateMasteringVoice(&second), XAUDIO2_E_INVALID_CALL);
    EXPECT_EQ(engine->CreateSourceVoice(&v, &f), S_OK);
    // Once the mastering voice is gone, new source voices are refused again, although one made
    // earlier still exists.
    m->DestroyVoice();
    IXAudio2SourceVoice* w = nullptr;
    EXPECT_EQ(engine->CreateSourceVoice(&w, &f), XAUDIO2_E_INVALID_CALL);
    engine->Release();  // takes the remaining voice with it

    void* other = nullptr;
    const CLSID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, &other), REGDB_E_CLASSNOTREG);
}

// Without a sound card ALSA's library prints its own errors while SDL looks
// for a device; the probe keeps them off the terminal (the seam's own line
// says the game runs silent).
TEST(MixerEngine, TheDeviceProbePrintsNoLibraryErrors) {
    const char* was = std::getenv("SDL_AUDIODRIVER");
    // Copied, because setenv below may replace the storage that getenv returned.
    const std::string before = was ? was : "";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    // Sends out what is already buffered, so that earlier text does not end up in the capture.
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    const int saved = dup(2);
    dup2(fileno(capture), 2);
    IXAudio2* engine = nullptr;
    IXAudio2MasteringVoice* m = nullptr;
    // Plain conditions instead of assertions: a fatal one here would return with stderr still
    // redirected and the environment changed.
    if (CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2,
                         reinterpret_cast<void**>(&engine)) == S_OK) {
        if (engine->Initialize(0, XAUDIO2_ANY_PROCESSOR) == S_OK && engine->CreateMasteringVoice(&m) == S_OK)
            m->DestroyVoice();
        engine->Release();
    }
    // Has to come before stderr is put back, or buffered text from the probe would go to the
    // terminal and escape the check.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // A variable that was not set is removed again rather than left as an empty string.
    if (was)
        setenv("SDL_AUDIODRIVER", before.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    // Shows that the probe really got as far as a mastering voice; otherwise an empty capture
    // would prove nothing. The voice is already destroyed, so the pointer is only compared with
    // null.
    ASSERT_NE(m, nullptr);
    std::string text;
    std::rewind(capture);
    // c is an int so that EOF stays distinct from a byte of 0xFF.
    for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
    std::fclose(capture);
    EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
}

}  // namespace

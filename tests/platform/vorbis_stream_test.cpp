// The Ogg Vorbis stream against FFmpeg's own Vorbis decoder, its lengths,
// decode ends and seeks, and the streams it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "data/memory_stream.h"
#include "ffmpeg_vorbis.h"
#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "sound/ogg_fixture.h"
#include "sound/ogg_stream.h"

namespace {

// Decodes the whole stream in chunks of `chunk` bytes.
std::vector<int16_t> DecodeAll(IGsXAudioStream* s, int chunk) {
    std::vector<int16_t> pcm;
    std::vector<char> buffer(static_cast<size_t>(chunk));
    // Stops on the end flag or on an empty result, so a stream that runs dry without raising the
    // flag cannot loop forever. Samples that arrive together with the flag are appended before the
    // loop is left.
    for (;;) {
        int got = 0, end = 0;
        EXPECT_EQ(s->Decode(buffer.data(), chunk, &got, &end), 1);
        const int16_t* p = reinterpret_cast<const int16_t*>(buffer.data());
        // got counts bytes, and a sample takes two.
        pcm.insert(pcm.end(), p, p + got / 2);
        if (end || got == 0) break;
    }
    return pcm;
}

// The Fake supplies the temporary directory in which Make encodes a tone. Make returns a Linux
// path, which has to go through GsLinuxPathToEngine before OpenFile can take it.
class VorbisStream : public ::testing::Test {
protected:
    std::string Make(const std::string& name, int channels, int rate, int frames) {
        std::string path =
            oggfx::MakeOgg(gsfake::TempRoot(), name, channels, rate, oggfx::TonePcm(channels, rate, frames));
        EXPECT_FALSE(path.empty()) << "oggenc failed";
        return path;
    }
    gsfake::Fake fake;
};

// frames counts time steps, not samples: 20000 frames in 2 channels are 40000 samples or 80000
// bytes.
struct Source {
    int channels, rate, frames;
};

class VorbisAgainstFfmpeg : public VorbisStream, public ::testing::WithParamInterface<Source> {};

TEST_P(VorbisAgainstFfmpeg, DecodesToTheSamePcmWithinOneStep) {
    const Source src = GetParam();
    std::string path = Make("tone", src.channels, src.rate, src.frames);
    std::vector<int16_t> want;
    int channels = 0, rate = 0;
    // The reference decodes the same encoded file, so whatever the encoding lost is missing on
    // both sides and only the decoders' own differences remain.
    ASSERT_TRUE(reference::DecodeVorbis(path, &want, &channels, &rate));
    EXPECT_EQ(channels, src.channels);
    EXPECT_EQ(rate, src.rate);

    // The stream and its bytes are declared before hold, so they are destroyed after the audio
    // stream that reads from them has been released.
    CGsMemoryStream bytes;
    std::vector<uint8_t> file = oggfx::ReadAll(path);
    bytes.SetData(file.data(), static_cast<int>(file.size()));
    auto* s = new CGsXAudioStreamVorbis();
    s->AddRef();
    // The object is counted: AddRef above takes the one reference, and this deleter gives it back
    // through Release even when an ASSERT leaves the test early.
    std::unique_ptr<IGsXAudioStream, void (*)(IGsXAudioStream*)> hold(s, [](IGsXAudioStream* p) { p->Release(); });
    WAVEFORMATEX f{};
    ASSERT_EQ(s->OpenStream(&bytes, &f), 1);
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, src.channels);
    EXPECT_EQ(f.nSamplesPerSec, static_cast<DWORD>(src.rate));
    EXPECT_EQ(f.wBitsPerSample, 16);
    // A block is one frame of two bytes per channel: 4 for stereo, so 44100 Hz gives 176400 bytes
    // per second.
    EXPECT_EQ(f.nBlockAlign, src.channels * 2);
    EXPECT_EQ(f.nAvgBytesPerSec, static_cast<DWORD>(src.channels * 2 * src.rate));
    EXPECT_EQ(s->GetTotalBytes(), src.frames * src.channels * 2);
    // The duration is cut to whole milliseconds: 30000 frames at 22050 Hz last 1360.54 ms and must
    // give 1360.
    EXPECT_EQ(s->GetDurationMs(), static_cast<int>(1000.0 * src.frames / src.rate));

    // Scaling the chunk by the channel count keeps it at 2048 whole frames per call.
    std::vector<int16_t> got = DecodeAll(s, 4096 * src.channels);
    // oggenc keeps the exact length and vorbisfile trims to it; FFmpeg may
    // leave out part of the last block, never more.
    ASSERT_EQ(got.size(), static_cast<size_t>(src.frames * src.channels));
    // Needed before the loop below, which runs over want and indexes got with the same i. The next
    // check limits the shortfall to 2048 frames.
    ASSERT_LE(want.size(), got.size());
    ASSERT_GE(want.size() + static_cast<size_t>(2048 * src.channels), got.size());
    // Tolerance: one quantisation step of 16-bit PCM (the decoders' float
    // arithmetic differs in the last bits).
    int worst = 0;
    for (size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
    EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(Sources, VorbisAgainstFfmpeg,
                         ::testing::Values(Source{2, 44100, 88200}, Source{1, 22050, 30000}, Source{2, 48000, 20000}),
                         [](const ::testing::TestParamInfo<Source>& info) {
                             // Gives names such as 2ch44100. Googletest needs them to be unique,
                             // so a further Source must differ in channels or rate.
                             return std::to_string(info.param.channels) + "ch" + std::to_string(info.param.rate);
                         });

TEST_F(VorbisStream, TwoSecondsOfStereoAndTheDecodeEnds) {
    std::string path = Make("two", 2, 44100, 88200);
    std::string enginePath;
    ASSERT_TRUE(GsLinuxPathToEngine(path.c_str(), &enginePath));
    CGsXAudioStreamVorbis s;
    WAVEFORMATEX f{};
    ASSERT_EQ(s.OpenFile(enginePath.c_str(), &f), 1);
    EXPECT_EQ(s.GetTotalBytes(), 352800);
    EXPECT_EQ(s.GetDurationMs(), 2000);

    char buffer[4096];
    int got = -1, end = -1;
    // Asking for zero bytes succeeds and is not taken for the end of the stream. Both outputs
    // start at -1 to show that the call writes them.
    EXPECT_EQ(s.Decode(buffer, 0, &got, &end), 1);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(end, 0);
    // 250 frames (1,000 bytes) before the end.
    ASSERT_EQ(s.Seek(88200 - 250), 1);
    // 250 frames of 4 bytes are left, so 1000 of the 4096 bytes come back. The end flag arrives
    // with that last data and stays set on the empty call after it.
    EXPECT_EQ(s.Decode(buffer, 4096, &got, &end), 1);
    EXPECT_EQ(got, 1000);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(s.Decode(buffer, 4096, &got, &end), 1);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(end, 1);
    // A request shorter than one frame is a decode error.
    ASSERT_EQ(s.Seek(0), 1);
    // A stereo frame takes 4 bytes, so 2 cannot hold one; unlike a request for zero bytes, this
    // fails.
    EXPECT_EQ(s.Decode(buffer, 2, &got, &end), 0);
    EXPECT_EQ(got, 0);
    // The stream is still open on the first file here; a failed open must leave it closed, not on
    // the old file.
    EXPECT_EQ(s.OpenFile("C:\\no\\such.ogg", &f), 0);
    EXPECT_FALSE(s.IsOpen());
}

TEST_F(VorbisStream, SeeksAreSampleExact) {
    std::string path = Make("seek", 2, 44100, 60000);
    CGsMemoryStream bytes;
    std::vector<uint8_t> file = oggfx::ReadAll(path);
    bytes.SetData(file.data(), static_cast<int>(file.size()));
    CGsXAudioStreamVorbis s;
    WAVEFORMATEX f{};
    ASSERT_EQ(s.OpenStream(&bytes, &f), 1);
    // The straight decode serves as the reference: with two channels, frame n starts at sample 2n.
    std::vector<int16_t> all = DecodeAll(&s, 8192);
    ASSERT_EQ(all.size(), 120000u);
    for (int frame : {0, 1, 1023, 12345, 40000, 59999}) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(s.Seek(frame), 1);
        int16_t part[200];
        int got = 0, end = 0;
        ASSERT_EQ(s.Decode(part, static_cast<int>(sizeof part), &got, &end), 1);
        // Near the end fewer than 100 frames remain: from frame 59999 there is one, so n is 2
        // samples and got must be 4 bytes.
        const int n = std::min(100, 60000 - frame) * 2;
        ASSERT_EQ(got, n * 2);
        for (int i = 0; i < n; ++i) ASSERT_EQ(part[i], all[static_cast<size_t>(frame * 2 + i)]) << i;
    }
    // Positions past the length or below zero are refused, not clamped.
    EXPECT_EQ(s.Seek(60001), 0);
    EXPECT_EQ(s.Seek(-1), 0);
}

// A stream that cannot seek.
class ForwardOnly : public CGsMemoryStream {
public:
    int Seek(int, int) override { return 0; }
};

TEST_F(VorbisStream, RefusesStreamsItCannotDescribe) {
    std::string a = Make("a", 1, 22050, 5000), b = Make("b", 2, 44100, 5000);
    std::vector<uint8_t> one = oggfx::ReadAll(a), other = oggfx::ReadAll(b);
    std::vector<uint8_t> chained = one;
    // Two complete streams back to back, mono at 22050 Hz and stereo at 44100 Hz, which no single
    // WAVEFORMATEX can describe.
    chained.insert(chained.end(), other.begin(), other.end());
    // Noise, so that the audio spans many pages.
    std::vector<int16_t> noise(44100);
    // The fixed seed gives the same noise on each run. The upper half of the state is used because
    // the low bits of such a generator repeat in short cycles.
    uint32_t seed = 1;
    for (int16_t& v : noise) v = static_cast<int16_t>((seed = seed * 1103515245u + 12345u) >> 16);
    const std::vector<uint8_t> longer = oggfx::ReadAll(oggfx::MakeOgg(gsfake::TempRoot(), "noise", 1, 22050, noise));
    std::vector<uint8_t> truncated(longer.begin(), longer.begin() + static_cast<long>(longer.size() * 2 / 3));
    std::vector<uint8_t> headersOnly(one.begin(), one.begin() + 200);
    std::vector<uint8_t> garbage(4000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131 + 7);
    struct Case {
        const char* what;
        std::vector<uint8_t>* bytes;
    } cases[] = {{"two links", &chained}, {"cut in the headers", &headersOnly}, {"garbage", &garbage}};
    for (const Case& c : cases) {
        CGsMemoryStream bytes;
        bytes.SetData(c.bytes->data(), static_cast<int>(c.bytes->size()));
        CGsXAudioStreamVorbis s;
        WAVEFORMATEX f{};
        EXPECT_EQ(s.OpenStream(&bytes, &f), 0) << c.what;
        EXPECT_FALSE(s.IsOpen()) << c.what;
    }
    {
        ForwardOnly bytes;
        // These bytes are an uncut file, so the failing Seek is what makes the open fail.
        bytes.SetData(one.data(), static_cast<int>(one.size()));
        CGsXAudioStreamVorbis s;
        WAVEFORMATEX f{};
        EXPECT_EQ(s.OpenStream(&bytes, &f), 0) << "not seekable";
    }
    {
        // A stream cut in its audio opens (the length comes from the last
        // whole page) and decodes what is there, then ends.
        CGsMemoryStream bytes;
        bytes.SetData(truncated.data(), static_cast<int>(truncated.size()));
        CGsXAudioStreamVorbis s;
        WAVEFORMATEX f{};
        ASSERT_EQ(s.OpenStream(&bytes, &f), 1) << "cut in its audio";
        const std::vector<int16_t> pcm = DecodeAll(&s, 4096);
        EXPECT_GT(pcm.size(), 0u);
        // The noise is mono, so its size is the full sample count that a cut stream must stay
        // below.
        EXPECT_LT(pcm.size(), noise.size());
        // The length announced must be the length actually delivered, at two bytes per mono
        // sample; a length taken from the uncut file would fail here.
        EXPECT_EQ(static_cast<size_t>(s.GetTotalBytes()), pcm.size() * 2);
        EXPECT_EQ(s.GetDurationMs(), static_cast<int>(pcm.size() * 1000 / 22050));
        // What it decodes is the start of the whole stream.
        CGsMemoryStream whole;
        whole.SetData(longer.data(), static_cast<int>(longer.size()));
        CGsXAudioStreamVorbis full;
        ASSERT_EQ(full.OpenStream(&whole, &f), 1);
        const std::vector<int16_t> all = DecodeAll(&full, 4096);
        ASSERT_GE(all.size(), pcm.size());
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), all.begin()));
    }
}

TEST(VorbisStreamRefs, ReleaseAfterOneAddRefDeletes) {
    // It has to live on the heap, because the Release below deletes it; s must not be used after
    // that.
    auto* s = new CGsXAudioStreamVorbis();
    EXPECT_EQ(s->AddRef(), 0);
    EXPECT_EQ(s->Release(), 0);  // ASan reports a leak otherwise
}

}  // namespace

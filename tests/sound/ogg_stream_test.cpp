// The Ogg Vorbis stream's samples against vorbisfile's own ov_read: the
// float-to-16-bit conversion value by value, and whole files read from a
// pack (in several buffer sizes and after seeks) sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "data/pack_entry_stream.h"
#include "data/pack_file.h"
#include "game_folder.h"
#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "sound/ogg_fixture.h"
#include "sound/ogg_stream.h"

namespace {

// --- the conversion -----------------------------------------------------------

struct Sample {
    // Full scale is 1.0. Most entries are written as a value over 32768, so the numerator reads in
    // 16-bit steps: 2.5f / 32768 lies halfway between 2 and 3 and goes to the even 2.
    float in;
    int16_t out;
};

// ov_read's answers: times 32768, rounded to the nearest with ties to even,
// saturated; beyond 32 bits (and NaN) the processor's conversion gives its
// "indefinite" integer, which saturates to -32768.
const Sample kSamples[] = {
    {0.0f, 0},
    {-0.0f, 0},
    {0.5f / 32768, 0},
    {1.5f / 32768, 2},
    {2.5f / 32768, 2},
    {-0.5f / 32768, 0},
    {-1.5f / 32768, -2},
    {-2.5f / 32768, -2},
    {std::nextafter(0.5f, 0.0f) / 32768, 0},
    {std::nextafter(0.5f, 1.0f) / 32768, 1},
    {1e-40f, 0},
    {12345.25f / 32768, 12345},
    {-12345.75f / 32768, -12346},
    {32766.5f / 32768, 32766},
    {32767.0f / 32768, 32767},
    {1.0f, 32767},
    {1.7f, 32767},
    {-1.0f, -32768},
    {-32768.5f / 32768, -32768},
    {-1.7f, -32768},
    {65535.99f, 32767},
    {65536.0f, -32768},  // 2^31: past the conversion's range
    {-65536.0f, -32768},
    {1e30f, -32768},
    {-1e30f, -32768},
    {std::numeric_limits<float>::infinity(), -32768},
    {-std::numeric_limits<float>::infinity(), -32768},
    {std::numeric_limits<float>::quiet_NaN(), -32768},
};
// Also the modulus by which the test walks the table, so a new entry is covered without further
// changes.
constexpr int kSampleCount = static_cast<int>(sizeof kSamples / sizeof kSamples[0]);

// For a fixed frame and channel the index shift + f * channels + c passes through the whole table
// as shift runs, so every place in every layout meets every value. The frame counts 7, 8, 9 and
// 16, 23 include lengths on, just below and just above a multiple of eight, where a leftover part
// follows or stands alone.
TEST(VorbisFloatsToPcm16, EverySampleAsOvReadMakesItInEveryLayoutAndPlace) {
    // Each value at every frame and channel of several layouts, so that it
    // passes through the vector steps and the tails alike.
    for (int channels : {1, 2, 3, 6}) {
        for (int frames : {1, 7, 8, 9, 16, 23, 40}) {
            for (int shift = 0; shift < kSampleCount; ++shift) {
                std::vector<std::vector<float>> planes(static_cast<size_t>(channels));
                std::vector<const float*> pcm;
                for (int c = 0; c < channels; ++c) {
                    for (int f = 0; f < frames; ++f)
                        planes[static_cast<size_t>(c)].push_back(
                            kSamples[(shift + f * channels + c) % kSampleCount].in);
                    // The pointer is taken only once the plane is filled, since push_back may move
                    // its storage.
                    pcm.push_back(planes[static_cast<size_t>(c)].data());
                }
                // One sample more than needed, holding a mark that must survive the conversion.
                std::vector<int16_t> out(static_cast<size_t>(frames * channels) + 1, 0x5A5A);
                GsVorbisFloatsToPcm16(pcm.data(), channels, frames, out.data());
                for (int f = 0; f < frames; ++f)
                    for (int c = 0; c < channels; ++c) {
                        // The same index as in the filling loop; the two must change together.
                        const Sample& s = kSamples[(shift + f * channels + c) % kSampleCount];
                        ASSERT_EQ(out[static_cast<size_t>(f * channels + c)], s.out)
                            << "in " << s.in << ", " << channels << " channels, frame " << f << " of " << frames;
                    }
                ASSERT_EQ(out.back(), 0x5A5A) << "written past the frames";
            }
        }
    }
}

// --- whole files ----------------------------------------------------------------

struct Memory {
    // Points at the caller's bytes without owning them. pos never passes their end, because reads
    // are cut short and seeks outside are refused; MemRead's subtraction relies on that.
    const std::vector<uint8_t>* data;
    size_t pos;
};

// Works as fread does for vorbisfile: returns whole items, and 0 at the end of the data.
size_t MemRead(void* out, size_t size, size_t count, void* src) {
    Memory* m = static_cast<Memory*>(src);
    const size_t n = std::min(size * count, m->data->size() - m->pos);
    std::memcpy(out, m->data->data() + m->pos, n);
    m->pos += n;
    return size ? n / size : 0;
}

// Works as fseek does. The end itself is a valid target, and a refused seek leaves the position
// where it was.
int MemSeek(void* src, ogg_int64_t offset, int origin) {
    Memory* m = static_cast<Memory*>(src);
    const int64_t base = origin == SEEK_SET   ? 0
                         : origin == SEEK_CUR ? static_cast<int64_t>(m->pos)
                                              : static_cast<int64_t>(m->data->size());
    const int64_t to = base + offset;
    if (to < 0 || to > static_cast<int64_t>(m->data->size())) return -1;
    m->pos = static_cast<size_t>(to);
    return 0;
}

long MemTell(void* src) { return static_cast<long>(static_cast<Memory*>(src)->pos); }

// vorbisfile itself over the bytes in memory: ov_read (16-bit signed little
// endian), with ov_pcm_seek for the seeks.
class Plain {
public:
    // vorbisfile keeps the address of m_memory, so the object must stay where it was built, and
    // bytes must outlive it. There is no close callback because nothing here has to be closed.
    explicit Plain(const std::vector<uint8_t>& bytes) : m_memory{&bytes, 0} {
        ov_callbacks cb{&MemRead, &MemSeek, nullptr, &MemTell};
        m_open = ov_open_callbacks(&m_memory, &m_file, nullptr, 0, cb) == 0;
    }
    ~Plain() {
        // Only a file that opened is cleared.
        if (m_open) ov_clear(&m_file);
    }
    bool Open() const { return m_open; }
    bool Seek(int frame) { return ov_pcm_seek(&m_file, frame) == 0; }
    // Up to `bytes` bytes (all of the rest when negative).
    std::vector<int16_t> Read(long bytes) {
        // ov_read may return fewer bytes than asked for, so the loop goes on until the length is
        // reached or nothing more comes.
        std::vector<int16_t> pcm;
        std::vector<char> chunk(4096);
        while (bytes < 0 || static_cast<long>(pcm.size() * 2) < bytes) {
            // Never asks for more than the rest, so the read position ends exactly at the
            // requested length and a following Read goes on from there.
            const long want = bytes < 0 ? 4096 : std::min<long>(4096, bytes - static_cast<long>(pcm.size() * 2));
            int link = 0;
            // The arguments after the length ask for little endian, 2-byte, signed samples.
            const long n = ov_read(&m_file, chunk.data(), static_cast<int>(want), 0, 2, 1, &link);
            // Zero is the end of the file and a negative value an error; either way the result
            // comes out short and the comparison fails if the engine's stream gave more.
            if (n <= 0) break;
            const int16_t* p = reinterpret_cast<const int16_t*>(chunk.data());
            pcm.insert(pcm.end(), p, p + n / 2);
        }
        return pcm;
    }

private:
    Memory m_memory;
    OggVorbis_File m_file;
    bool m_open = false;
};

// The engine's stream in buffers of `chunk` bytes, up to `bytes` bytes (all
// of the rest when negative).
std::vector<int16_t> ReadStream(CGsXAudioStreamVorbis* s, int chunk, long bytes) {
    std::vector<int16_t> pcm;
    std::vector<char> buffer(static_cast<size_t>(chunk));
    while (bytes < 0 || static_cast<long>(pcm.size() * 2) < bytes) {
        const int want = bytes < 0 ? chunk : static_cast<int>(std::min<long>(chunk, bytes - long(pcm.size() * 2)));
        // Reset on each pass, so a Decode that fails without setting them ends the loop instead of
        // counting the previous chunk again.
        int got = 0, end = 0;
        EXPECT_EQ(s->Decode(buffer.data(), want, &got, &end), 1);
        const int16_t* p = reinterpret_cast<const int16_t*>(buffer.data());
        pcm.insert(pcm.end(), p, p + got / 2);
        // Checked after the samples are added, because the last chunk can arrive together with the
        // end flag.
        if (end || got == 0) break;
    }
    return pcm;
}

struct File {
    const char* name;
    // frames counts per channel; the file holds frames * channels samples.
    int channels, rate, frames;
    bool loud;  // a full-scale square with noise: the decoder overshoots and ov_read clips
};

// Mono to six channels, at four rates. The tests use the index here to find a file's encoded data
// in bytes, so SetUp must go through the table in this order.
const File kFiles[] = {
    {"mono44", 1, 44100, 44100 * 3, false}, {"stereo44", 2, 44100, 44100 * 3, false},
    {"loud48", 2, 48000, 48000 * 2, true},  {"loud22", 1, 22050, 22050 * 2, true},
    {"three", 3, 32000, 32000, false},      {"six", 6, 44100, 44100, true},
};

// A square wave close to full scale with noise on top. The noise comes from a generator with a
// fixed seed, so every run encodes the same samples.
std::vector<int16_t> LoudPcm(int channels, int rate, int frames) {
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    uint32_t noise = 12345;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1103515245u + 12345u;
            // The quotient counts half periods: channel 0 has 600 of them per second, a 300 Hz
            // square, and channel 1 has 900, which is 450 Hz.
            const bool high = (i * (c + 2) * 300 / rate) % 2 == 0;
            // The noise adds -2768 to 2767, so the high half spans 27232 to 32767 and the low half
            // -32768 to -27233. That just fits 16 bits; a larger swing would wrap in the cast.
            const int v = (high ? 30000 : -30000) + static_cast<int>((noise >> 16) % 5536) - 2768;
            pcm[static_cast<size_t>(i * channels + c)] = static_cast<int16_t>(v);
        }
    return pcm;
}

class VorbisStreamAgainstOvRead : public ::testing::Test {
protected:
    // Encodes each file once and puts the result both in the pack, for the engine's stream, and in
    // bytes, for vorbisfile, so both decode identical data.
    void SetUp() override {
        std::vector<GsPackBuildEntry> entries;
        entries.push_back({"first", std::vector<uint8_t>(1000, 0x11)});  // the sounds lie past the pack's start
        for (const File& f : kFiles) {
            const std::string path = oggfx::MakeOgg(
                gsfake::TempRoot(), f.name, f.channels, f.rate,
                f.loud ? LoudPcm(f.channels, f.rate, f.frames) : oggfx::TonePcm(f.channels, f.rate, f.frames));
            ASSERT_FALSE(path.empty()) << "oggenc failed";
            entries.push_back({f.name, oggfx::ReadAll(path)});
            bytes.push_back(entries.back().data);
        }
        entries.push_back({"last", std::vector<uint8_t>(1000, 0x22)});
        const std::string folder = gsfake::TempRoot() + "/program";
        ASSERT_TRUE(gstest::WritePack(folder + "/Sound.pak", entries));
        std::string engineFolder;
        ASSERT_TRUE(GsLinuxPathToEngine(folder.c_str(), &engineFolder));
        ASSERT_EQ(pack.Open("Sound.pak", engineFolder.c_str()), 1);
    }

    // Declared before the pack, so it is set up first and destroyed last.
    gsfake::Fake fake;
    CGsPackFile pack;
    std::vector<std::vector<uint8_t>> bytes;  // each file's, in kFiles' order
};

TEST_F(VorbisStreamAgainstOvRead, WholeFilesGiveTheSameSamplesInEveryBufferSize) {
    for (size_t i = 0; i < std::size(kFiles); ++i) {
        const File& f = kFiles[i];
        Plain plain(bytes[i]);
        ASSERT_TRUE(plain.Open()) << f.name;
        const std::vector<int16_t> want = plain.Read(-1);
        ASSERT_GE(want.size(), static_cast<size_t>(f.frames * f.channels)) << f.name;
        if (f.loud) {
            // Without a clipped sample the loud files would say nothing about saturation.
            ASSERT_GT(std::count_if(want.begin(), want.end(), [](int16_t v) { return v == 32767 || v == -32768; }), 0)
                << f.name << ": nothing clipped";
        }
        // A streamed voice's buffer, a plain voice's whole sound at once,
        // and buffers that end inside a frame.
        for (int chunk : {17640, static_cast<int>(want.size() * 2 + 64), 1000, 6}) {
            // A fresh entry and stream for each buffer size, so that each pass starts at the first
            // sample. The entry is declared first and so outlives the stream that reads from it.
            CGsPackEntryStream entry;
            ASSERT_EQ(pack.OpenEntryStream(&entry, f.name), 1);
            CGsXAudioStreamVorbis s;
            WAVEFORMATEX format{};
            ASSERT_EQ(s.OpenStream(&entry, &format), 1) << f.name;
            ASSERT_EQ(format.nChannels, f.channels);
            // Six channels make a frame of 12 bytes, so a buffer of 6 cannot hold even one.
            if (chunk < format.nBlockAlign) continue;
            const std::vector<int16_t> got = ReadStream(&s, chunk, -1);
            // Must stop the test on a difference, since the mismatch below walks want for the
            // whole length of got.
            ASSERT_EQ(got.size(), want.size()) << f.name << " in buffers of " << chunk;
            EXPECT_TRUE(got == want) << f.name << " in buffers of " << chunk << ": first difference at sample "
                                     << std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
        }
    }
}

// Both decoders make the same seeks and read the same length after each, so their positions stay
// in step through the whole list.
TEST_F(VorbisStreamAgainstOvRead, SeeksBackAndForthGiveTheSameSamples) {
    for (size_t i = 0; i < std::size(kFiles); ++i) {
        const File& f = kFiles[i];
        Plain plain(bytes[i]);
        ASSERT_TRUE(plain.Open());
        CGsPackEntryStream entry;
        ASSERT_EQ(pack.OpenEntryStream(&entry, f.name), 1);
        CGsXAudioStreamVorbis s;
        WAVEFORMATEX format{};
        ASSERT_EQ(s.OpenStream(&entry, &format), 1);
        // Near and far, forward and back: seeks inside the bytes read ahead
        // and beyond them.
        const int seeks[] = {f.frames / 2, f.frames / 2 + 1,  1, 0, f.frames - 3, 4097,
                             f.frames / 3, f.frames / 3 - 100};
        // For mono44 the targets are 66150, 66151, 1, 0, 132297, 4097, 44100 and 44000. Each read
        // covers up to 3000 frames, so the second seek goes back 2999 frames, and the one to
        // 132297 runs into the end before the next goes far back.
        for (int frame : seeks) {
            ASSERT_TRUE(plain.Seek(frame)) << f.name << " at " << frame;
            ASSERT_EQ(s.Seek(frame), 1) << f.name << " at " << frame;
            const long length = 3000L * format.nBlockAlign;
            const std::vector<int16_t> want = plain.Read(length);
            // The buffer is rounded down to whole frames. With six channels the 36000 bytes come
            // as 17640, 17640 and 720.
            const std::vector<int16_t> got = ReadStream(&s, 17640 - 17640 % format.nBlockAlign, length);
            // Two empty results would compare equal.
            ASSERT_FALSE(want.empty());
            EXPECT_TRUE(got == want) << f.name << " after a seek to " << frame;
        }
        // And on to the end.
        EXPECT_TRUE(ReadStream(&s, 17640 - 17640 % format.nBlockAlign, -1) == plain.Read(-1)) << f.name;
    }
}

}  // namespace

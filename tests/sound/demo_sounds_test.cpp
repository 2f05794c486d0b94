// The demo game's sound packs in the game folder of the build: each entry
// the game names is there and decodes, and the music's loop joins its end to
// its loop start without a jump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/memory_stream.h"
#include "data/pack_entry_stream.h"
#include "data/pack_file.h"
#include "gs/platform_ext.h"
#include "sound/ogg_stream.h"

namespace {

struct Decoded {
    WAVEFORMATEX format{};
    std::vector<int16_t> pcm;  // interleaved
};

// Decodes an entry of a pack of the game folder with the engine's reader.
bool Decode(const char* packName, const char* entry, Decoded* out) {
    std::string folder;
    if (!GsLinuxPathToEngine(ZIZA_BIN_DIR, &folder)) return false;
    CGsPackFile pack;
    if (!pack.Open(packName, folder.c_str())) return false;
    CGsPackEntryStream stream;
    if (!pack.OpenEntryStream(&stream, entry)) return false;
    CGsXAudioStreamVorbis vorbis;
    if (vorbis.OpenStream(&stream, &out->format) != 1) return false;
    std::vector<int16_t> chunk(8192);
    for (;;) {
        int got = 0, end = 0;
        if (vorbis.Decode(chunk.data(), int(chunk.size() * 2), &got, &end) != 1) return false;
        out->pcm.insert(out->pcm.end(), chunk.begin(), chunk.begin() + got / 2);
        if (end || got == 0) return true;
    }
}

TEST(DemoSounds, EveryEntryDecodes) {
    struct Case {
        const char* pack;
        const char* entry;
        int channels;
        double minSeconds, maxSeconds;
    } cases[] = {
        {"Bgm.pak", "bgm01", 2, 15, 30},     {"Bgm.pak", "bgm02", 2, 8, 15},     {"Se.pak", "SSE001", 1, 0.1, 1},
        {"Se.pak", "SSE002", 1, 0.02, 0.2},  {"Se.pak", "SSE003", 1, 0.05, 0.5}, {"Se.pak", "SSE004", 1, 0.01, 0.1},
        {"Voice.pak", "xaa0001", 1, 0.8, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pack) + " " + c.entry);
        Decoded d;
        ASSERT_TRUE(Decode(c.pack, c.entry, &d));
        EXPECT_EQ(d.format.nChannels, c.channels);
        const double seconds = double(d.pcm.size()) / c.channels / d.format.nSamplesPerSec;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
        int peak = 0;
        for (int16_t s : d.pcm) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 8000);  // audible, not clipped flat
        EXPECT_LT(peak, 32767);
    }
}

// Played looping from its loop start (bgm01 sample frame 176400, bgm02
// 110248), the step from a piece's last frame to the loop start is no larger
// than the piece's own steps.
TEST(DemoSounds, TheMusicLoopsWithoutASeam) {
    const std::pair<const char*, size_t> pieces[] = {{"bgm01", 176400}, {"bgm02", 110248}};
    for (const auto& [piece, loopStart] : pieces) {
        Decoded d;
        ASSERT_TRUE(Decode("Bgm.pak", piece, &d));
        const size_t frames = d.pcm.size() / 2;
        ASSERT_GT(frames, loopStart + 44100);
        for (int ch = 0; ch < 2; ++ch) {
            SCOPED_TRACE(std::string(piece) + " channel " + std::to_string(ch));
            auto at = [&](size_t f) { return int(d.pcm[f * 2 + size_t(ch)]); };
            int largest = 0;
            for (size_t f = loopStart; f + 1 < frames; ++f) largest = std::max(largest, std::abs(at(f + 1) - at(f)));
            const int seam = std::abs(at(loopStart) - at(frames - 1));
            EXPECT_LE(seam, largest / 4) << "the loop jumps by " << seam;
        }
    }
}

}  // namespace

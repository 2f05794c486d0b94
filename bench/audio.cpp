// Audio figures:
// - the mixer: 32 playing voices (44.1, 48 and 22.05 kHz sources, mono and
//   stereo, volume and pan fades running) mixed on the manual output for 60 s
//   of audio, as the real-time factor (seconds of audio per second of CPU);
// - the Ogg Vorbis stream: a 60-s stereo entry decoded from a pack in the
//   streamed voices' buffer size, as a ratio against a plain ov_read loop
//   over the same bytes in memory in the same run (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "data/pack_builder.h"
#include "data/pack_file.h"
#include "graphics/graphics.h"
#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "sound/ogg_stream.h"
#include "sound/voice.h"
#include "sound/xaudio.h"
#include "tests/sound/ogg_fixture.h"

namespace {

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

struct Sound {
    const char* name;
    int channels, rate, seconds;
};

const Sound kSounds[] = {{"m44", 1, 44100, 5}, {"s44", 2, 44100, 5}, {"m48", 1, 48000, 5},   {"s48", 2, 48000, 5},
                         {"m22", 1, 22050, 5}, {"s22", 2, 22050, 5}, {"music", 2, 44100, 60}};

// Writes the pack of the sounds into the fake's program folder and opens it.
bool MakePack(CGsPackFile* pack, std::vector<uint8_t>* music) {
    std::vector<GsPackBuildEntry> entries;
    for (const Sound& s : kSounds) {
        const int frames = s.rate * s.seconds;
        std::string path =
            oggfx::MakeOgg(gsfake::TempRoot(), s.name, s.channels, s.rate, oggfx::TonePcm(s.channels, s.rate, frames));
        if (path.empty()) return false;
        entries.push_back({s.name, oggfx::ReadAll(path)});
        if (std::strcmp(s.name, "music") == 0) *music = entries.back().data;
    }
    std::vector<uint8_t> file;
    std::string error;
    if (!GsBuildPack(entries, GsPackBuildOptions(), &file, &error)) return false;
    const std::string folder = gsfake::TempRoot() + "/program";
    std::ofstream(folder + "/Bgm.pak", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::string engineFolder;
    return GsLinuxPathToEngine(folder.c_str(), &engineFolder) && pack->Open("Bgm.pak", engineFolder.c_str()) == 1;
}

double MixerRealTimeFactor(CGsPackFile* pack) {
    std::vector<std::unique_ptr<CGsXAudioVoice>> voices;
    for (int i = 0; i < 32; ++i) {
        auto v = std::make_unique<CGsXAudioVoice>();
        if (!v->OpenFromPack(kSounds[i % 6].name, pack)) return 0;
        v->SetPasses(GS_VOICE_ENDLESS);
        v->SetPan(static_cast<float>(i % 5 - 2) / 4.0f);
        if (!v->Play()) return 0;
        voices.push_back(std::move(v));
    }
    const int passes = 6000;  // 60 s
    std::vector<float> out(960);
    const double t0 = CpuSeconds();
    for (int p = 0; p < passes; ++p) {
        if (p % 200 == 0) {
            // New fades every 2 s: volume down or up, pan across.
            for (size_t i = 0; i < voices.size(); ++i) {
                const bool down = (p / 200 + i) % 2 == 0;
                voices[i]->StartVolumeFade(0, 1500, down ? 1.0f : 0.2f, down ? 0.2f : 1.0f, 1.0f);
                voices[i]->StartPanFade(1800, -0.5f, 0.5f, 0);
            }
        }
        if (p % 10 == 0) {
            gsfake::Advance(100);
            gsfake::audio::RunFadeStep();
        }
        gsfake::audio::RenderPasses(1, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    const double cpu = CpuSeconds() - t0;
    return cpu > 0 ? 60.0 / cpu : 0;
}

// --- decode -------------------------------------------------------------

struct MemoryBytes {
    const std::vector<uint8_t>* data;
    size_t pos;
};

size_t MemRead(void* out, size_t size, size_t count, void* src) {
    MemoryBytes* m = static_cast<MemoryBytes*>(src);
    size_t n = std::min(size * count, m->data->size() - m->pos);
    std::memcpy(out, m->data->data() + m->pos, n);
    m->pos += n;
    return size ? n / size : 0;
}

int MemSeek(void* src, ogg_int64_t offset, int origin) {
    MemoryBytes* m = static_cast<MemoryBytes*>(src);
    int64_t base = origin == SEEK_SET   ? 0
                   : origin == SEEK_CUR ? static_cast<int64_t>(m->pos)
                                        : static_cast<int64_t>(m->data->size());
    int64_t to = base + offset;
    if (to < 0 || to > static_cast<int64_t>(m->data->size())) return -1;
    m->pos = static_cast<size_t>(to);
    return 0;
}

long MemTell(void* src) { return static_cast<long>(static_cast<MemoryBytes*>(src)->pos); }

constexpr int kChunk = 17640;  // a streamed voice's buffer at 44.1 kHz stereo

// A plain ov_read loop over the bytes in memory.
double OvReadSeconds(const std::vector<uint8_t>& bytes, long* total) {
    MemoryBytes m{&bytes, 0};
    ov_callbacks cb{&MemRead, &MemSeek, nullptr, &MemTell};
    OggVorbis_File vf;
    const double t0 = CpuSeconds();
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) return 0;
    std::vector<char> buffer(kChunk);
    *total = 0;
    for (;;) {
        int link = 0;
        long n = ov_read(&vf, buffer.data(), kChunk, 0, 2, 1, &link);
        if (n <= 0) break;
        *total += n;
    }
    ov_clear(&vf);
    return CpuSeconds() - t0;
}

// The engine's stream over the pack entry, in whole buffers.
double StreamSeconds(CGsPackFile* pack, long* total) {
    CGsPackEntryStream entry;
    CGsXAudioStreamVorbis stream;
    WAVEFORMATEX f{};
    std::vector<char> buffer(kChunk);
    const double t0 = CpuSeconds();
    if (!pack->OpenEntryStream(&entry, "music") || !stream.OpenStream(&entry, &f)) return 0;
    *total = 0;
    for (;;) {
        int got = 0, end = 0;
        if (!stream.Decode(buffer.data(), kChunk, &got, &end)) break;
        *total += got;
        if (end) break;
    }
    stream.Close();
    return CpuSeconds() - t0;
}

}  // namespace

int main() {
    GsStartPixelEngine();  // the blits and copies in the forms the game runs
    gsfake::Fake fake;
    gsfake::audio::UseManual();
    gsfake::audio::UseSynchronousFades();
    if (!CGsXAudio::GetInstance()->StartEngine()) return 1;
    CGsPackFile pack;
    std::vector<uint8_t> music;
    if (!MakePack(&pack, &music)) {
        std::fprintf(stderr, "bench_audio: cannot make the sounds (oggenc)\n");
        return 1;
    }
    double best = 0;
    for (int round = 0; round < 5; ++round) best = std::max(best, MixerRealTimeFactor(&pack));
    std::printf("mixer: 32 voices (44.1, 48, 22.05 kHz; mono and stereo; fades), 60 s of audio\n");
    std::printf("real-time factor %.0f\n", best);

    double ours = 1e9, plain = 1e9;
    long oursBytes = 0, plainBytes = 0;
    for (int round = 0; round < 5; ++round) {
        plain = std::min(plain, OvReadSeconds(music, &plainBytes));
        ours = std::min(ours, StreamSeconds(&pack, &oursBytes));
    }
    std::printf("Vorbis stream: 60-s stereo entry at 44.1 kHz from a pack, %ld bytes (ov_read %ld)\n", oursBytes,
                plainBytes);
    std::printf("\xC3\x97 ov_read %.2f\n", ours > 0 ? plain / ours : 0.0);
    CGsXAudio::DeleteInstance();
    return oursBytes == plainBytes ? 0 : 1;
}

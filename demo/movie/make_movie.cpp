// The demo game's opening movie, computed: four seconds of the title's night
// sky at 640x360 and 30 pictures a second, the ringed moon rising into its
// place on the title card while the stars twinkle, with a chime of two bell
// strokes. The pictures go as raw RGB frames into ffmpeg, which encodes them
// with the sound (a WAV file written beside the output) into MPEG-4 video
// and Vorbis sound in a Matroska file, bit-exact, on one thread, so every
// build makes the same bytes.
//
//   demo_make_movie FFMPEG OUT.mkv
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFps = 30;
constexpr int kSeconds = 4;
constexpr int kRate = 48000;

double Smooth(double t) { return t <= 0 ? 0 : t >= 1 ? 1 : t * t * (3 - 2 * t); }

// Picture n: the title card at half size, its moon rising from below the
// field of view to the card's place over the first three seconds.
void Picture(int n, std::vector<uint8_t>* rgb) {
    const double t = double(n) / kFps;
    const double moonY = 165.0 + (420.0 - 165.0) * (1.0 - Smooth(t / 3.0));
    const double ring = Smooth((t - 2.6) / 1.0);  // the ring shows once the moon is up
    rgb->resize(size_t(kWidth) * kHeight * 3);
    uint8_t* p = rgb->data();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x, p += 3) {
            const double d = std::hypot(x - 320.0, y - moonY);
            int r = 10 + y / 12, g = 14 + y / 10, b = 40 + y / 4;
            const uint32_t star = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
            if (d < 60) {  // the moon
                r = 240, g = 236, b = 210;
            } else if (d > 75 && d < 80 && ring > 0) {  // its ring
                r = int(r + (200 - r) * ring), g = int(g + (180 - g) * ring), b = int(b + (120 - b) * ring);
            } else if (star % 509u == 0) {  // stars, each twinkling at its own phase
                const double glow = 0.6 + 0.4 * std::sin(2 * kPi * (t * 0.8 + (star >> 12) % 97 / 97.0));
                r = g = b = int(230 * glow);
            }
            p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b);
        }
}

// Two bell strokes (A5 at 0.4 s, E6 at 2.2 s), each a few decaying partials.
std::vector<int16_t> Chime() {
    std::vector<int16_t> out(size_t(kRate) * kSeconds * 2);
    const struct { double at, base; } strokes[] = {{0.4, 880.0}, {2.2, 1318.5}};
    const double partials[][3] = {{1.0, 1.0, 1.6}, {2.76, 0.45, 2.6}, {5.40, 0.25, 4.0}, {0.5, 0.3, 1.2}};
    for (size_t i = 0; i < out.size() / 2; ++i) {
        const double t = double(i) / kRate;
        double l = 0, r = 0;
        for (const auto& s : strokes) {
            const double u = t - s.at;
            if (u < 0) continue;
            const double attack = std::fmin(1.0, u / 0.004);
            for (const auto& q : partials) {
                const double v = attack * q[1] * std::exp(-q[2] * u) * std::sin(2 * kPi * s.base * q[0] * u);
                l += v * (s.base < 1000 ? 0.6 : 0.4);
                r += v * (s.base < 1000 ? 0.4 : 0.6);
            }
        }
        out[2 * i] = int16_t(std::lround(std::fmax(-1.0, std::fmin(1.0, l * 0.35)) * 32767));
        out[2 * i + 1] = int16_t(std::lround(std::fmax(-1.0, std::fmin(1.0, r * 0.35)) * 32767));
    }
    return out;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const uint32_t bytes = uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f), u32(36 + bytes), std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16), u16(1), u16(2), u32(kRate), u32(kRate * 4), u16(4), u16(16);
    std::fwrite("data", 1, 4, f), u32(bytes);
    std::fwrite(samples.data(), 2, samples.size(), f);
    return std::fclose(f) == 0;
}

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_make_movie FFMPEG OUT.mkv\n");
        return 2;
    }
    const std::string out = argv[2];
    const std::string wav = out + ".wav";
    std::filesystem::create_directories(std::filesystem::path(out).parent_path());
    if (!WriteWav(wav, Chime())) {
        std::fprintf(stderr, "demo_make_movie: cannot write %s\n", wav.c_str());
        return 1;
    }
    const std::string command =
        Quoted(argv[1]) +
        " -nostdin -hide_banner -loglevel error -y -threads 1"
        " -f rawvideo -pix_fmt rgb24 -s 640x360 -r 30 -i - -i " +
        Quoted(wav) +
        " -map 0:v -map 1:a -c:v mpeg4 -q:v 5 -g 30 -bf 0 -pix_fmt yuv420p -threads 1"
        " -c:a libvorbis -q:a 2 -fflags +bitexact -flags +bitexact -flags:v +bitexact -flags:a +bitexact " +
        Quoted(out);
    FILE* ffmpeg = popen(command.c_str(), "w");
    if (!ffmpeg) {
        std::fprintf(stderr, "demo_make_movie: cannot run %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> rgb;
    bool ok = true;
    for (int n = 0; n < kFps * kSeconds && ok; ++n) {
        Picture(n, &rgb);
        ok = std::fwrite(rgb.data(), 1, rgb.size(), ffmpeg) == rgb.size();
    }
    const int status = pclose(ffmpeg);
    std::filesystem::remove(wav);
    if (!ok || status != 0) {
        std::fprintf(stderr, "demo_make_movie: ffmpeg failed\n");
        std::filesystem::remove(out);
        return 1;
    }
    return 0;
}

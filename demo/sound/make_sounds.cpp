// The demo game's sounds, computed: two looping music pieces, the interface's
// effects and one voiced line, each written as a 16-bit PCM WAV file into
// one folder per pack (OUT/Bgm, OUT/Se, OUT/Voice), for the build to encode
// with oggenc and pack.
//
//   demo_make_sounds OUT
//
// The music "bgm01" (44,100 Hz stereo) is an intro of two bars followed by
// an eight-bar body that repeats: every note, tail and echo of the body is
// laid out on a circle of the body's length, so the body's last sample runs
// on into its first. The intro is the body's last two bars fading in, so
// the file plays on into the body without a seam as well. Played looping
// from the sample frame kBgmLoopStart, it never clicks. The second piece
// "bgm02" is made the same way, shorter.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;
constexpr int kBeat = kRate / 2;  // 120 beats a minute
constexpr int kBar = 4 * kBeat;
constexpr int kBodyBars = 8;
constexpr int kBody = kBodyBars * kBar;  // 705,600 frames, 16 s
constexpr int kIntro = 2 * kBar;         // 176,400 frames, 4 s
constexpr int kBgmLoopStart = kIntro;

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A small deterministic noise source (the same sounds on every build).
struct Noise {
    uint32_t state = 0x2545F491u;
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state / 4294967295.0) * 2.0 - 1.0;
    }
};

// Stereo samples on a circle of a body's length (the first piece's unless
// given).
struct Circle {
    explicit Circle(long length = kBody) : n(length), left(size_t(length)), right(size_t(length)) {}
    long n;
    std::vector<double> left, right;
    void Add(long frame, double v, double pan) {  // pan 0 left .. 1 right
        const size_t i = static_cast<size_t>(((frame % n) + n) % n);
        left[i] += v * std::cos(pan * kPi / 2);
        right[i] += v * std::sin(pan * kPi / 2);
    }
};

double Envelope(double t, double attack, double length, double release) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    if (t < length) return 1;
    const double r = (t - length) / release;
    return r < 1 ? (1 - r) * (1 - r) : 0;
}

// A soft chord pad note: detuned pairs of decaying harmonics.
void Pad(Circle& c, long start, double note, long frames, double level, double pan) {
    const double f = Midi(note);
    const double length = double(frames) / kRate, release = 0.8;
    const long total = frames + long(release * kRate);
    for (long i = 0; i < total; ++i) {
        const double t = double(i) / kRate;
        const double env = Envelope(t, 0.35, length, release);
        double v = 0;
        for (int k = 1; k <= 6; ++k)
            for (double detune : {-0.0017, 0.0017})
                v += std::sin(2 * kPi * f * k * (1 + detune) * t) / (k * k * 0.7 + 0.3);
        c.Add(start + i, v * env * level, pan);
    }
}

// A plucked bass note.
void Bass(Circle& c, long start, double note, double level) {
    const double f = Midi(note);
    const long total = long(0.9 * kRate);
    for (long i = 0; i < total; ++i) {
        const double t = double(i) / kRate;
        const double env = std::min(1.0, t / 0.005) * std::exp(-t / 0.28) * (1 - double(i) / total);
        const double v = std::sin(2 * kPi * f * t) + 0.35 * std::sin(4 * kPi * f * t) + 0.1 * std::sin(6 * kPi * f * t);
        c.Add(start + i, v * env * level, 0.5);
    }
}

// A bell-like arpeggio note.
void Bell(Circle& c, long start, double note, double level, double pan) {
    const double f = Midi(note);
    const long total = long(0.9 * kRate);
    for (long i = 0; i < total; ++i) {
        const double t = double(i) / kRate;
        const double env = std::min(1.0, t / 0.003) * std::exp(-t / 0.22) * (1 - double(i) / total);
        const double v = std::sin(2 * kPi * f * t + 0.8 * std::sin(2 * kPi * f * 2 * t) * std::exp(-t / 0.1));
        c.Add(start + i, v * env * level, pan);
    }
}

// The lead: odd harmonics, a late vibrato.
void Lead(Circle& c, long start, double note, long frames, double level) {
    const double f = Midi(note);
    const double length = double(frames) / kRate - 0.05, release = 0.18;
    const long total = frames + long(release * kRate);
    double phase = 0;
    for (long i = 0; i < total; ++i) {
        const double t = double(i) / kRate;
        const double vib = t > 0.25 ? 0.004 * std::sin(2 * kPi * 5.2 * t) * std::min(1.0, (t - 0.25) / 0.3) : 0;
        phase += 2 * kPi * f * (1 + vib) / kRate;
        const double env = Envelope(t, 0.04, length, release);
        const double v = std::sin(phase) + 0.3 * std::sin(3 * phase) + 0.12 * std::sin(5 * phase);
        c.Add(start + i, v * env * level, 0.5);
    }
}

void Kick(Circle& c, long start, double level) {
    const long total = long(0.35 * kRate);
    double phase = 0;
    for (long i = 0; i < total; ++i) {
        const double t = double(i) / kRate;
        phase += 2 * kPi * (45 + 75 * std::exp(-t / 0.03)) / kRate;
        c.Add(start + i, std::sin(phase) * std::exp(-t / 0.12) * level, 0.5);
    }
}

void Snare(Circle& c, Noise& n, long start, double level) {
    const long total = long(0.25 * kRate);
    for (long i = 0; i < total; ++i) {
        const double t = double(i) / kRate;
        const double v = 0.7 * n.Next() * std::exp(-t / 0.06) + 0.5 * std::sin(2 * kPi * 185 * t) * std::exp(-t / 0.04);
        c.Add(start + i, v * level, 0.45);
    }
}

void Hat(Circle& c, Noise& n, long start, double level) {
    const long total = long(0.06 * kRate);
    double last = 0;
    for (long i = 0; i < total; ++i) {
        const double t = double(i) / kRate;
        const double x = n.Next();
        c.Add(start + i, (x - last) * 0.5 * std::exp(-t / 0.015) * level, 0.65);
        last = x;
    }
}

// A ping-pong echo on the circle: each channel feeds the other, delayed.
void Echo(Circle& dry, Circle& out, long delay, double feedback, double wet) {
    const long n = dry.n;
    std::vector<double> l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
    // Enough turns for the echoes to die away; each turn starts from the last.
    for (int turn = 0; turn < 8; ++turn) {
        for (long i = 0; i < n; ++i) {
            const long j = ((i - delay) % n + n) % n;
            l[size_t(i)] = dry.right[size_t(j)] + feedback * r[size_t(j)];
            r[size_t(i)] = dry.left[size_t(j)] + feedback * l[size_t(j)];
        }
    }
    for (long i = 0; i < n; ++i) {
        out.left[size_t(i)] += dry.left[size_t(i)] + wet * l[size_t(i)];
        out.right[size_t(i)] += dry.right[size_t(i)] + wet * r[size_t(i)];
    }
}

struct Wav {
    int channels = 1;
    int rate = kRate;
    std::vector<double> samples;  // interleaved, -1..1
};

bool Write(const Wav& w, const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [f](uint32_t v) {
        for (int i = 0; i < 4; ++i) std::fputc(int((v >> (8 * i)) & 0xFF), f);
    };
    auto u16 = [f](uint32_t v) {
        std::fputc(int(v & 0xFF), f);
        std::fputc(int((v >> 8) & 0xFF), f);
    };
    const uint32_t bytes = uint32_t(w.samples.size() * 2);
    std::fputs("RIFF", f);
    u32(36 + bytes);
    std::fputs("WAVEfmt ", f);
    u32(16);
    u16(1);
    u16(uint32_t(w.channels));
    u32(uint32_t(w.rate));
    u32(uint32_t(w.rate * w.channels * 2));
    u16(uint32_t(w.channels * 2));
    u16(16);
    std::fputs("data", f);
    u32(bytes);
    for (double s : w.samples) u16(uint32_t(uint16_t(int16_t(std::lround(std::clamp(s, -1.0, 1.0) * 32767)))));
    return std::fclose(f) == 0;
}

void Normalise(std::vector<double>& s, double peak) {
    double m = 0;
    for (double v : s) m = std::max(m, std::fabs(v));
    if (m > 0)
        for (double& v : s) v *= peak / m;
}

// --- the music -------------------------------------------------------------------

Wav Music() {
    struct Chord {
        double root, notes[3];
    };
    const Chord chords[4] = {{48, {60, 64, 67}}, {45, {57, 60, 64}}, {41, {53, 57, 60}}, {43, {55, 59, 62}}};
    // The lead: (note, beats) bar by bar.
    const std::vector<std::pair<double, int>> lead = {
        {76, 2}, {79, 2}, {76, 1}, {74, 1}, {72, 2}, {72, 2}, {76, 2}, {81, 3}, {79, 1},
        {77, 2}, {81, 2}, {84, 2}, {81, 1}, {77, 1}, {79, 2}, {74, 2}, {71, 2}, {74, 2},
    };
    Circle dry, bells, mix;
    Noise noise;
    for (int bar = 0; bar < kBodyBars; ++bar) {
        const Chord& ch = chords[bar / 2];
        const long at = long(bar) * kBar;
        if (bar % 2 == 0)
            for (int k = 0; k < 3; ++k) Pad(dry, at, ch.notes[k], 2 * kBar, 0.035, 0.3 + 0.2 * k);
        Bass(dry, at, ch.root, 0.28);
        Bass(dry, at + 2 * kBeat, ch.root, 0.22);
        Bass(dry, at + 3 * kBeat + kBeat / 2, ch.root + 12, 0.14);
        static const int arp[8] = {0, 1, 2, 3, 2, 1, 3, 2};
        for (int e = 0; e < 8; ++e) {
            const int k = arp[e];
            const double note = (k == 3 ? ch.notes[0] + 12 : ch.notes[k]) + 12;
            Bell(bells, at + long(e) * (kBeat / 2), note, 0.09, e % 2 ? 0.7 : 0.3);
        }
        Kick(dry, at, 0.38);
        Kick(dry, at + 2 * kBeat, 0.34);
        Snare(dry, noise, at + kBeat, 0.18);
        Snare(dry, noise, at + 3 * kBeat, 0.18);
        for (int e = 0; e < 8; ++e) Hat(dry, noise, at + long(e) * (kBeat / 2) + kBeat / 4, e % 2 ? 0.06 : 0.035);
    }
    long at = 0;
    for (const auto& [note, beats] : lead) {
        Lead(dry, at, note, long(beats) * kBeat, 0.13);
        at += long(beats) * kBeat;
    }
    Echo(bells, mix, 3 * kBeat / 4, 0.35, 0.45);
    for (long i = 0; i < kBody; ++i) {
        mix.left[size_t(i)] += dry.left[size_t(i)];
        mix.right[size_t(i)] += dry.right[size_t(i)];
    }

    Wav w;
    w.channels = 2;
    w.samples.resize(size_t(kIntro + kBody) * 2);
    for (long i = 0; i < kIntro + kBody; ++i) {
        // The intro: the body's last two bars, fading in over a bar and a half.
        const long j = i < kIntro ? kBody - kIntro + i : i - kIntro;
        double gain = 1;
        if (i < kIntro) {
            const double x = std::min(1.0, double(i) / (1.5 * kBar));
            gain = x * x * (3 - 2 * x);
        }
        w.samples[size_t(i) * 2] = mix.left[size_t(j)] * gain;
        w.samples[size_t(i) * 2 + 1] = mix.right[size_t(j)] * gain;
    }
    Normalise(w.samples, 0.8);
    return w;
}

// The second piece "bgm02": slower (96 beats a minute) and quieter, four
// bars of a minor round of chords with a music-box melody, looping from
// the end of a one-bar intro; laid out on its own circle like the first.
constexpr int kBeat2 = kRate * 60 / 96;
constexpr int kBar2 = 4 * kBeat2;
constexpr int kBody2 = 4 * kBar2;  // 440,992 frames, 10 s
constexpr int kIntro2 = kBar2;     // 110,248 frames, 2.5 s
constexpr int kBgm2LoopStart = kIntro2;

Wav Music2() {
    struct Chord {
        double root, notes[3];
    };
    const Chord chords[4] = {{45, {57, 60, 64}}, {41, {53, 57, 60}}, {48, {55, 60, 64}}, {43, {55, 59, 62}}};
    // The melody: (note, eighths) over the four bars.
    const std::vector<std::pair<double, int>> melody = {
        {76, 2}, {72, 1}, {69, 1}, {72, 2}, {76, 2}, {77, 3}, {76, 1},
        {74, 4}, {72, 2}, {71, 2}, {72, 2}, {74, 2}, {76, 4}, {71, 4},
    };
    Circle dry(kBody2), bells(kBody2), mix(kBody2);
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& ch = chords[bar];
        const long at = long(bar) * kBar2;
        for (int k = 0; k < 3; ++k) Pad(dry, at, ch.notes[k], kBar2, 0.03, 0.25 + 0.25 * k);
        Bass(dry, at, ch.root, 0.24);
        Bass(dry, at + 2 * kBeat2, ch.root + 7, 0.16);
    }
    long at = 0;
    for (const auto& [note, eighths] : melody) {
        Bell(bells, at, note + 12, 0.11, 0.5);
        at += long(eighths) * (kBeat2 / 2);
    }
    Echo(bells, mix, kBeat2 / 2, 0.4, 0.5);
    for (long i = 0; i < kBody2; ++i) {
        mix.left[size_t(i)] += dry.left[size_t(i)];
        mix.right[size_t(i)] += dry.right[size_t(i)];
    }

    Wav w;
    w.channels = 2;
    w.samples.resize(size_t(kIntro2 + kBody2) * 2);
    for (long i = 0; i < kIntro2 + kBody2; ++i) {
        // The intro: the body's last bar, fading in.
        const long j = i < kIntro2 ? kBody2 - kIntro2 + i : i - kIntro2;
        double gain = 1;
        if (i < kIntro2) {
            const double x = double(i) / kIntro2;
            gain = x * x * (3 - 2 * x);
        }
        w.samples[size_t(i) * 2] = mix.left[size_t(j)] * gain;
        w.samples[size_t(i) * 2 + 1] = mix.right[size_t(j)] * gain;
    }
    Normalise(w.samples, 0.7);
    return w;
}

// --- the effects --------------------------------------------------------------------

Wav Effect(double seconds, double (*shape)(double t, Noise& n)) {
    Wav w;
    w.rate = 48000;
    Noise n;
    const long total = long(seconds * w.rate);
    for (long i = 0; i < total; ++i) {
        const double t = double(i) / w.rate;
        const double fadeOut = std::min(1.0, double(total - i) / (0.004 * w.rate));
        w.samples.push_back(shape(t, n) * fadeOut);
    }
    Normalise(w.samples, 0.7);
    return w;
}

// A confirmation click: a bright tick on a short knock.
double Click(double t, Noise& n) {
    return (0.6 * std::sin(2 * kPi * 2100 * t) + 0.4 * n.Next()) * std::exp(-t / 0.008) +
           0.5 * std::sin(2 * kPi * 520 * t) * std::exp(-t / 0.02);
}

// A two-note chime (a completed quick save).
double Chime(double t, Noise&) {
    const double a = std::sin(2 * kPi * Midi(84) * t) * std::exp(-t / 0.15);
    const double u = t - 0.12;
    const double b = u > 0 ? std::sin(2 * kPi * Midi(91) * u) * std::exp(-u / 0.2) * std::min(1.0, u / 0.002) : 0;
    return 0.6 * a + 0.6 * b;
}

// A falling blip (skip or auto mode off).
double Blip(double t, Noise&) {
    const double f = 1200 - 2400 * t;
    return std::sin(2 * kPi * f * t) * std::exp(-t / 0.05);
}

// A soft tick (the pointer over a button).
double Tick(double t, Noise&) { return std::sin(2 * kPi * 3200 * t) * std::exp(-t / 0.004); }

// --- the voiced line ---------------------------------------------------------------------

// One segment of the line: its length, its formants (a vowel or nasal), how
// much voice and noise it has, and the noise's band.
struct Segment {
    double seconds;
    double f1, f2, f3;
    double voice;    // 0..1
    double noise;    // 0..1
    double noiseHz;  // centre of the noise band
};

// A two-pole resonator whose centre may move from sample to sample, with a
// gain of 1 at 0 Hz, so that resonators in a row give the formants their
// natural levels.
struct Resonator {
    double y1 = 0, y2 = 0;
    double Run(double x, double f, double bandwidth, int rate) {
        const double r = std::exp(-kPi * bandwidth / rate);
        const double b1 = 2 * r * std::cos(2 * kPi * f / rate), b2 = -r * r;
        const double y = (1 - b1 - b2) * x + b1 * y1 + b2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

Wav VoiceLine() {
    // "konnichiwa": closures, bursts, vowels and the nasal, in order.
    const Segment a{0.16, 850, 1220, 2810, 1, 0.02, 0}, i{0.09, 310, 2790, 3310, 1, 0.02, 0},
        o{0.11, 500, 850, 2800, 1, 0.02, 0}, n{0.09, 250, 1700, 2500, 0.3, 0, 0};
    const std::vector<Segment> line = {
        {0.08, 500, 850, 2800, 0, 0, 0},        // silence
        {0.04, 500, 850, 2800, 0, 0, 0},        // k closure
        {0.025, 500, 850, 2800, 0, 0.9, 2400},  // k burst
        o,
        n,
        n,
        i,
        {0.05, 310, 2790, 3310, 0, 0, 0},       // ch closure
        {0.09, 310, 2790, 3310, 0, 0.8, 4200},  // ch frication
        i,
        {0.06, 370, 900, 2600, 0.9, 0, 0},  // w glide
        a,
        {0.12, 850, 1220, 2810, 0, 0, 0},  // silence
    };
    double total = 0;
    for (const Segment& s : line) total += s.seconds;
    Wav w;
    w.rate = 44100;
    Noise noise;
    Resonator r1, r2, r3, noiseBand;
    double phase = 0, lastSource = 0;
    const long frames = long(total * w.rate);
    for (long k = 0; k < frames; ++k) {
        const double t = double(k) / w.rate;
        // The segment, and a 30 ms glide of every value into the next one.
        size_t s = 0;
        double begin = 0;
        while (s + 1 < line.size() && t >= begin + line[s].seconds) begin += line[s++].seconds;
        const Segment& cur = line[s];
        const Segment& next = line[std::min(s + 1, line.size() - 1)];
        const double glide = std::clamp((t - (begin + cur.seconds - 0.03)) / 0.03, 0.0, 1.0);
        auto mixv = [glide](double x, double y) { return x + (y - x) * glide; };
        const double f1 = mixv(cur.f1, next.f1), f2 = mixv(cur.f2, next.f2), f3 = mixv(cur.f3, next.f3);
        const double voice = mixv(cur.voice, next.voice), breath = mixv(cur.noise, next.noise);
        const double noiseHz = cur.noise > 0 ? cur.noiseHz : next.noiseHz;

        // Pitch: a rise on "ni", a fall to the end, a little vibrato.
        const double u = t / total;
        const double pitch = 230 * (1 + 0.12 * std::exp(-std::pow((u - 0.35) / 0.15, 2)) - 0.18 * u) *
                             (1 + 0.006 * std::sin(2 * kPi * 5.5 * t));
        phase += pitch / w.rate;
        if (phase >= 1) phase -= 1;
        // The glottal pulse: a smooth opening, a quick closing, then rest.
        const double open = 0.6;
        double pulse = phase < open ? 0.5 * (1 - std::cos(kPi * phase / open)) : 0;
        if (phase >= open && phase < open + 0.1) pulse = std::cos(kPi / 2 * (phase - open) / 0.1);
        const double source = pulse - lastSource;  // the flow's derivative
        lastSource = pulse;
        const double excitation = source * voice * 8 + noise.Next() * 0.03 * voice;
        // The vocal tract: the three formants in a row.
        double v = r3.Run(r2.Run(r1.Run(excitation, f1, 90, w.rate), f2, 110, w.rate), f3, 170, w.rate);
        if (breath > 0) v += noiseBand.Run(noise.Next(), noiseHz, 1500, w.rate) * breath * 0.15;
        w.samples.push_back(v);
    }
    Normalise(w.samples, 0.7);
    // Soft edges.
    const size_t edge = size_t(0.005 * w.rate);
    for (size_t k = 0; k < edge && k < w.samples.size(); ++k) {
        w.samples[k] *= double(k) / edge;
        w.samples[w.samples.size() - 1 - k] *= double(k) / edge;
    }
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_make_sounds OUT\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = argv[1];
    std::error_code ec;
    for (const char* dir : {"Bgm", "Se", "Voice"}) fs::create_directories(out / dir, ec);
    const std::vector<std::pair<fs::path, Wav>> files = {
        {out / "Bgm" / "bgm01.wav", Music()},
        {out / "Bgm" / "bgm02.wav", Music2()},
        {out / "Se" / "SSE001.wav", Effect(0.45, Chime)},
        {out / "Se" / "SSE002.wav", Effect(0.09, Click)},
        {out / "Se" / "SSE003.wav", Effect(0.16, Blip)},
        {out / "Se" / "SSE004.wav", Effect(0.035, Tick)},
        {out / "Voice" / "xaa0001.wav", VoiceLine()},
    };
    for (const auto& [path, wav] : files) {
        if (!Write(wav, path)) {
            std::fprintf(stderr, "demo_make_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("bgm01 loop start %d, bgm02 loop start %d\n", kBgmLoopStart, kBgm2LoopStart);
    return 0;
}

// Movies of many kinds made by the ffmpeg tool, each varying one thing from
// a default (64 x 64 H.264 without B-frames, 25 pictures a second, 2 s,
// AAC stereo at 48 kHz, in Matroska): sizes, lengths, rates, pictures held
// for seconds, B-frames in each container that takes them, pixel formats,
// sound of other channels and rates, and sound that changes its channels or
// rate on the way (files joined end to end). Every picture carries its
// number in three bands (units, tens, hundreds) and the sound is a click
// every half second: each picture must show once, in order, at its time,
// each click in step with the pictures, and the movie end on time. A kind
// whose encoder ffmpeg lacks is skipped, saying so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "movie_fixture.h"

using namespace movietest;

namespace {

constexpr int kPictureSlackMs = 40;  // a picture on time
constexpr int kSoundSlackMs = 45;    // the sound in step with the pictures

struct Kind {
    const char* name;  // the file's name; its extension names the container
    const char* video = "-c:v libx264 -preset veryfast -qp 10 -bf 0";
    const char* audio = "-c:a aac -b:a 128k";
    const char* encoders = "libx264 aac";  // what ffmpeg must have
    int width = 64, height = 64;
    int fpsNum = 25, fpsDen = 1;
    int frames = 50;
    const char* pixels = "";  // the pixel format the encoder gets ("": yuv420p)
    const char* layout = "stereo";
    int soundRate = 48000;
    double hold = 0;  // > 0: after every ten pictures the tenth is held this many more seconds
    // Sound joined from two files: the second's layout and rate, and the
    // encoder of both with the extension of its plain files (mp3, ac3); or
    // two whole MPEG-TS movies joined ("ts").
    const char* joinLayout = nullptr;
    int joinRate = 0;
    const char* joinExtension = nullptr;
};

std::ostream& operator<<(std::ostream& out, const Kind& k) { return out << k.name; }

double FrameMs(const Kind& k) { return 1000.0 * k.fpsDen / k.fpsNum; }
// When picture n shows, in ms of the movie.
double PictureMs(const Kind& k, int n) { return n * FrameMs(k) + (k.hold > 0 ? 1000.0 * k.hold * (n / 10) : 0.0); }
double LengthMs(const Kind& k) { return PictureMs(k, k.frames - 1) + FrameMs(k); }

// The encoders the local ffmpeg has.
const std::set<std::string>& Encoders() {
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        FILE* p = popen("ffmpeg -hide_banner -encoders 2>/dev/null", "r");
        if (!p) return out;
        char line[512];
        while (std::fgets(line, sizeof line, p)) {
            std::istringstream words(line);
            std::string flags, name;
            if (words >> flags >> name && flags.size() == 6) out.insert(name);
        }
        pclose(p);
        return out;
    }();
    return names;
}

// The pictures source: picture n (counted from `from`) has luma 40 + 16 x
// its units in the top third, its tens in the middle third and its
// hundreds in the bottom third.
std::string VideoSource(const Kind& k, int from, int frames) {
    char s[1024];
    std::snprintf(s, sizeof s,
                  "-f lavfi -i \"color=c=black:s=%dx%d:r=%d/%d:d=%.6f,format=yuv444p,"
                  "geq=lum='if(lt(Y,H/3),40+16*mod(N+%d,10),if(lt(Y,2*H/3),40+16*mod(floor((N+%d)/10),10),"
                  "40+16*mod(floor((N+%d)/100),10)))':cb=128:cr=128%s%s%s\"",
                  k.width, k.height, k.fpsNum, k.fpsDen, (frames - 0.5) * FrameMs(k) / 1000.0, from, from, from,
                  k.hold > 0 ? "," : "",
                  k.hold > 0 ? ("setpts='(N*" + std::to_string(k.fpsDen) + "/" + std::to_string(k.fpsNum) + "+" +
                                std::to_string(k.hold) + "*floor(N/10))/TB'")
                                   .c_str()
                             : "",
                  (std::string(",format=") + (*k.pixels ? k.pixels : "yuv420p")).c_str());
    return s;
}

// The sound source: a 20-ms burst of 1 kHz every half second from 0.25 s.
std::string SoundSource(const char* layout, int rate, double seconds) {
    char s[512];
    std::snprintf(s, sizeof s,
                  "-f lavfi -i \"aevalsrc='if(lt(mod(t+0.25,0.5),0.02),0.4*sin(2*PI*1000*t),0)':s=%d:c=%s:d=%.4f\"",
                  rate, layout, seconds);
    return s;
}

const char* kFfmpeg = "ffmpeg -nostdin -hide_banner -loglevel error -y ";

// The shell commands that make the kind's movie at `path` (written under
// another name and renamed when whole).
std::string Command(const Kind& k, const std::string& path) {
    const std::string part = path + ".part." + path.substr(path.rfind('.') + 1);
    const double seconds = LengthMs(k) / 1000.0;
    const std::string vfr = k.hold > 0 ? " -vsync vfr" : "";
    std::string c;
    if (k.joinExtension && std::string(k.joinExtension) == "ts") {
        // Two movies, the second's times following the first's.
        const int half = k.frames / 2;
        const double halfSeconds = half * FrameMs(k) / 1000.0;
        for (int i = 0; i < 2; ++i) {
            c += kFfmpeg + VideoSource(k, i * half, half) + " " +
                 SoundSource(i == 0 ? k.layout : k.joinLayout, i == 0 ? k.soundRate : k.joinRate, halfSeconds) +
                 " -map 0:v " + k.video + " -map 1:a " + k.audio +
                 (i == 1 ? " -output_ts_offset " + std::to_string(halfSeconds) : "") + " -threads 1 \"" + path + ".p" +
                 std::to_string(i) + ".ts\" && ";
        }
        return c + "cat \"" + path + ".p0.ts\" \"" + path + ".p1.ts\" > \"" + part + "\" && mv \"" + part + "\" \"" +
               path + "\"";
    }
    std::string sound = SoundSource(k.layout, k.soundRate, seconds), audio = k.audio;
    if (k.joinExtension) {
        // Two sound files of half the length each, joined end to end.
        const std::string a = path + ".a." + k.joinExtension, b = path + ".b." + k.joinExtension;
        c += kFfmpeg + SoundSource(k.layout, k.soundRate, seconds / 2) + " " + k.audio + " \"" + a + "\" && ";
        c += kFfmpeg + SoundSource(k.joinLayout, k.joinRate, seconds / 2) + " " + k.audio + " \"" + b + "\" && ";
        c += "cat \"" + a + "\" \"" + b + "\" > \"" + path + ".j." + k.joinExtension + "\" && ";
        sound = "-i \"" + path + ".j." + k.joinExtension + "\"";
        audio = "-c:a copy";
    }
    c += kFfmpeg + VideoSource(k, 0, k.frames) + " " + sound + " -map 0:v " + k.video + vfr + " -map 1:a " + audio +
         " -threads 1 \"" + part + "\" && mv \"" + part + "\" \"" + path + "\"";
    return c;
}

// The number of the picture shown last (-1: none readable); of pictures of
// fewer than 24 lines only the units.
int PictureNumber() {
    const std::vector<uint32_t>& f = gsfake::LastFrame();
    const int w = gsfake::LastFrameSize().cx, h = gsfake::LastFrameSize().cy;
    if (w < 1 || h < 1 || f.size() != size_t(w) * size_t(h)) return -1;
    auto digit = [&](int y0, int y1) {
        const int x0 = w >= 8 ? 2 : 0, x1 = w >= 8 ? w - 2 : w;
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) sum += (f[size_t(y) * w + x] >> 8) & 0xFF;
        const double luma = 16 + (sum / std::max(n, 1)) * 219.0 / 255.0;
        const double d = (luma - 40) / 16.0;
        return std::fabs(d - std::round(d)) < 0.3 ? int(std::lround(d)) : -100;
    };
    if (h < 24) {
        const int units = digit(0, 1);
        return units < 0 || units > 9 ? -1 : units;
    }
    const int units = digit(2, h / 3 - 2), tens = digit(h / 3 + 2, 2 * h / 3 - 2),
              hundreds = digit(2 * h / 3 + 2, h - 2);
    if (units < 0 || units > 9 || tens < 0 || tens > 9 || hundreds < 0 || hundreds > 9) return -1;
    return hundreds * 100 + tens * 10 + units;
}

// Where the clicks of interleaved stereo sound start, in ms (sample 0 at
// `zeroMs`): a sample above a tenth of full scale after 200 ms below it.
std::vector<double> Clicks(const std::vector<float>& sound, double zeroMs) {
    std::vector<double> out;
    size_t quiet = 48000;  // frames since the last loud one
    for (size_t i = 0; i + 1 < sound.size(); i += 2) {
        const float a = std::max(std::fabs(sound[i]), std::fabs(sound[i + 1]));
        if (a > 0.1f) {
            if (quiet >= 9600) out.push_back(zeroMs + double(i / 2) / 48.0);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return out;
}

// The sound of a movie as the ffmpeg tool decodes it, 48-kHz stereo.
std::vector<float> ReferenceSound(const std::string& path) {
    const std::string raw = path + ".ref.f32";
    const std::string c =
        std::string(kFfmpeg) + "-i \"" + path + "\" -map 0:a -ac 2 -ar 48000 -f f32le \"" + raw + "\"";
    EXPECT_EQ(std::system(c.c_str()), 0) << c;
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> out;
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) out.push_back(v);
    return out;
}

class MovieKinds : public Formats, public ::testing::WithParamInterface<Kind> {};

TEST_P(MovieKinds, ShowsEveryPictureOnTimeWithItsSoundInStep) {
    const Kind& k = GetParam();
    std::istringstream needs(k.encoders);
    for (std::string e; needs >> e;)
        if (!Encoders().count(e))
            GTEST_SKIP() << "the local ffmpeg has no encoder " << e << "; " << k.name << " skipped";
    UseSound();
    const std::string path = folder + "/" + k.name;
    const std::string command = Command(k, path);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // The clicks in the movie's time: every half second from 0.25 s, or
    // where the tool hears them in sound joined from two files.
    std::vector<double> clicks;
    double soundMs = LengthMs(k);
    if (k.joinExtension) {
        const std::vector<float> reference = ReferenceSound(path);
        clicks = Clicks(reference, 0);
        soundMs = double(reference.size() / 2) / 48.0;
    } else {
        for (double c = 250; c + 20 <= soundMs; c += 500) clicks.push_back(c);
    }

    IGraphBuilder* g = Start(path);
    const Play play = Watch(g, int(std::max(LengthMs(k), soundMs)) + 2000, PictureNumber);
    Get<IMediaControl>(g, IID_IMediaControl)->Stop();

    // Every picture once, in order.
    ASSERT_EQ(play.pictures.size(), size_t(k.frames));
    const int modulus = k.height < 24 ? 10 : 1000;
    for (int n = 0; n < k.frames; ++n) ASSERT_EQ(play.pictures[n], n % modulus) << "picture " << n;
    // At its time: picture n at base + its time, the base where the clock
    // put the movie's time 0 (picture 0 shows at once).
    std::vector<double> lags;
    for (int n = 1; n < k.frames; ++n) lags.push_back(play.shownMs[n] - PictureMs(k, n));
    std::sort(lags.begin(), lags.end());
    const double base = lags.empty() ? play.shownMs[0] : lags[lags.size() / 2];
    EXPECT_GE(base, 0);
    EXPECT_LE(base, 200);  // where the file puts its first picture
    double worstPicture = 0;
    for (int n = 1; n < k.frames; ++n) {
        const double off = play.shownMs[n] - PictureMs(k, n) - base;
        worstPicture = std::max(worstPicture, std::fabs(off));
        EXPECT_LE(std::fabs(off), kPictureSlackMs) << "picture " << n << " " << off << " ms off";
    }
    // Each click in step with the pictures (pass i of the mixer plays from
    // (i + 1) x 10 ms on).
    const std::vector<double> heard = Clicks(play.sound, 10);
    double worstSound = 0;
    for (double c : clicks) {
        double nearest = 1e9;
        for (double h : heard) nearest = std::fabs(h - base - c) < std::fabs(nearest) ? h - base - c : nearest;
        worstSound = std::max(worstSound, std::fabs(nearest));
        EXPECT_LE(std::fabs(nearest), kSoundSlackMs) << "the click at " << c << " ms";
    }
    // The end after the later of the last picture and the last sound (which
    // its codec may pad to two more of its frames: 1,024 samples of AAC).
    const double end = play.endMs - base - std::max(LengthMs(k), soundMs);
    EXPECT_GE(play.endMs, 0);
    EXPECT_GE(end, -kSoundSlackMs) << "ended " << end << " ms early";
    EXPECT_LE(end, kSoundSlackMs + 2048000.0 / k.soundRate) << "ended " << end << " ms late";
    std::printf(
        "[ kind     ] %-22s %4d pictures, base %3.0f ms, pictures within %2.0f ms, %2zu clicks within %2.0f ms, "
        "end %+3.0f ms\n",
        k.name, k.frames, base, worstPicture, clicks.size(), worstSound, end);
}

std::string Name(const ::testing::TestParamInfo<Kind>& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

Kind Sized(const char* name, int w, int h, int frames, const char* video, const char* encoders,
           const char* pixels = "") {
    Kind k{name};
    k.pixels = pixels;
    k.width = w;
    k.height = h;
    k.frames = frames;
    k.video = video;
    k.encoders = encoders;
    return k;
}
Kind Long(const char* name, int frames) {
    Kind k{name};
    k.frames = frames;
    return k;
}
Kind Rate(const char* name, int num, int den, int frames) {
    Kind k{name};
    k.fpsNum = num;
    k.fpsDen = den;
    k.frames = frames;
    return k;
}
Kind Coded(const char* name, const char* video, const char* audio, const char* encoders, const char* pixels = "") {
    Kind k{name};
    k.video = video;
    k.audio = audio;
    k.encoders = encoders;
    k.pixels = pixels;
    return k;
}
Kind Sound(const char* name, const char* layout, int rate, const char* audio = "-c:a aac -b:a 128k",
           const char* encoders = "libx264 aac") {
    Kind k{name};
    k.layout = layout;
    k.soundRate = rate;
    k.audio = audio;
    k.encoders = encoders;
    return k;
}
Kind Held(const char* name, const char* video, const char* encoders) {
    Kind k{name};
    k.video = video;
    k.encoders = encoders;
    k.frames = 30;
    k.hold = 6;
    return k;
}
Kind Joined(const char* name, const char* layout, int rate, const char* joinLayout, int joinRate, const char* audio,
            const char* extension, const char* encoders) {
    Kind k{name};
    k.frames = 76;
    k.layout = layout;
    k.soundRate = rate;
    k.joinLayout = joinLayout;
    k.joinRate = joinRate;
    k.audio = audio;
    k.joinExtension = extension;
    k.encoders = encoders;
    return k;
}

constexpr const char* kBFrames = "-c:v libx264 -preset veryfast -qp 10 -bf 3";
constexpr const char* kMp3 = "-c:a libmp3lame -b:a 128k";

// Sound that changes its channels or rate part-way.
INSTANTIATE_TEST_SUITE_P(
    SoundThatChanges, MovieKinds,
    ::testing::Values(Joined("joined-mp3.mkv", "stereo", 48000, "mono", 44100, kMp3, "mp3", "libx264 libmp3lame"),
                      Joined("joined-rate.mkv", "stereo", 48000, "stereo", 44100, kMp3, "mp3", "libx264 libmp3lame"),
                      Joined("joined-mp3.avi", "stereo", 48000, "mono", 44100, kMp3, "mp3", "libx264 libmp3lame"),
                      Joined("joined-ac3.mkv", "5.1", 48000, "stereo", 48000, "-c:a ac3", "ac3", "libx264 ac3"),
                      Joined("joined-aac.ts", "5.1", 48000, "stereo", 48000, "-c:a aac", "ts", "libx264 aac")),
    Name);

// B-frames in AVI, whose packets carry only their decoding times.
INSTANTIATE_TEST_SUITE_P(BFramesInAvi, MovieKinds,
                         ::testing::Values(Coded("bframes-mp3.avi", kBFrames, kMp3, "libx264 libmp3lame"),
                                           Coded("bframes-pcm71.avi", kBFrames, "-c:a pcm_s16le", "libx264"),
                                           Coded("mpeg4-bframes.avi", "-c:v mpeg4 -q:v 2 -bf 2", kMp3,
                                                 "mpeg4 libmp3lame")),
                         Name);

// A picture held for 6 s after every ten.
INSTANTIATE_TEST_SUITE_P(HeldForSeconds, MovieKinds,
                         ::testing::Values(Held("held-mjpeg.mkv", "-c:v mjpeg -q:v 2", "mjpeg aac"),
                                           Held("held-h264.mkv", "-c:v libx264 -preset veryfast -qp 10 -bf 0",
                                                "libx264 aac"),
                                           Held("held-bframes.mkv", kBFrames, "libx264 aac"),
                                           Held("held-bframes.mp4", kBFrames, "libx264 aac")),
                         Name);

// One thing at a time from the default.
INSTANTIATE_TEST_SUITE_P(
    Varied, MovieKinds,
    ::testing::Values(
        Kind{"default.mkv"},
        Sized("size-1x1.mkv", 1, 1, 50, "-c:v libx264 -preset veryfast -qp 10 -bf 0", "libx264 aac", "yuv444p"),
        Sized("size-63x35.mkv", 63, 35, 50, "-c:v libx264 -preset veryfast -qp 10 -bf 0", "libx264 aac", "yuv444p"),
        Sized("size-1922x1082.mkv", 1922, 1082, 10, "-c:v libx264 -preset ultrafast -qp 10", "libx264 aac"),
        Long("one-picture.mkv", 1), Long("tenth.mkv", 3), Long("thirty-seconds.mkv", 750), Rate("rate-5.mkv", 5, 1, 10),
        Rate("rate-23.976.mkv", 24000, 1001, 48), Rate("rate-60.mkv", 60, 1, 120),
        Coded("bframes.mkv", kBFrames, "-c:a aac", "libx264 aac"),
        Coded("bframes.mp4", kBFrames, "-c:a aac", "libx264 aac"),
        Coded("bframes.mov", kBFrames, "-c:a aac", "libx264 aac"),
        Coded("bframes.ts", kBFrames, "-c:a aac", "libx264 aac"),
        Coded("bframes.avi", kBFrames, "-c:a aac", "libx264 aac"),
        Coded("10bit.mkv", "-c:v libx264 -preset veryfast -qp 10 -bf 0", "-c:a aac", "libx264 aac", "yuv420p10le"),
        Coded("422.mkv", "-c:v libx264 -preset veryfast -qp 10 -bf 0", "-c:a aac", "libx264 aac", "yuv422p"),
        Coded("444.mkv", "-c:v libx264 -preset veryfast -qp 10 -bf 0", "-c:a aac", "libx264 aac", "yuv444p"),
        Coded("rgb.mkv", "-c:v libx264rgb -preset veryfast -qp 0 -bf 0", "-c:a aac", "libx264rgb aac", "bgr24"),
        Coded("alpha.mkv", "-c:v ffv1", "-c:a aac", "ffv1 aac", "yuva420p"),
        Coded("alpha.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -crf 10 -b:v 0", "-c:a libopus",
              "libvpx-vp9 libopus", "yuva420p"),
        Sound("mono.mkv", "mono", 48000), Sound("6-channels.mkv", "5.1", 48000),
        Sound("8-channels.mkv", "7.1", 48000, "-c:a pcm_s16le", "libx264"), Sound("8khz.mkv", "stereo", 8000),
        Sound("44khz.mkv", "stereo", 44100), Sound("96khz.mkv", "stereo", 96000)),
    Name);

// Other codecs, with what their containers take.
INSTANTIATE_TEST_SUITE_P(
    Codecs, MovieKinds,
    ::testing::Values(
        Coded("hevc.mkv", "-c:v libx265 -preset ultrafast -x265-params log-level=none -qp 10", "-c:a aac",
              "libx265 aac"),
        Coded("hevc-10bit.mp4", "-c:v libx265 -preset ultrafast -x265-params log-level=none -qp 10 -tag:v hvc1",
              "-c:a aac", "libx265 aac", "yuv420p10le"),
        Coded("mpeg2-mp2.ts", "-c:v mpeg2video -q:v 2 -bf 2", "-c:a mp2", "mpeg2video mp2"),
        Coded("mjpeg-pcm24.avi", "-c:v mjpeg -q:v 2", "-c:a pcm_s24le", "mjpeg", "yuvj420p"),
        Coded("prores-pcm.mov", "-c:v prores_ks -profile:v 2", "-c:a pcm_s16le", "prores_ks", "yuv422p10le"),
        Coded("utvideo-flac.mkv", "-c:v utvideo", "-c:a flac", "utvideo flac"),
        Coded("huffyuv-pcm.avi", "-c:v huffyuv", "-c:a pcm_s16le", "huffyuv", "yuv422p"),
        Coded("vp8-vorbis.webm", "-c:v libvpx -crf 4 -b:v 2M -deadline realtime -cpu-used 8", "-c:a libvorbis",
              "libvpx libvorbis"),
        Coded("eac3.mkv", "-c:v libx264 -preset veryfast -qp 10 -bf 0", "-c:a eac3", "libx264 eac3"),
        Coded("alac.mov", "-c:v libx264 -preset veryfast -qp 10 -bf 0", "-c:a alac", "libx264 alac")),
    Name);

}  // namespace

// Sound commands written in the assembler's text form, run with ziza-run on
// the virtual clock and the manual mixer; what they did is read from the
// dumped variables and from the mixed sound of the run (--wav): music that
// loops at its loop start, a cross-fade between the two music channels, a
// fade to silence, effects and voices on numbered channels with their waits,
// skipping, and the whole game's sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/pack_builder.h"
#include "game_folder.h"
#include "gsfake/fake.h"
#include "sound/ogg_fixture.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;

// A mono sine, or one tone for the first `split` frames and another after.
std::vector<int16_t> Tones(double f1, double f2, int split, int frames) {
    std::vector<int16_t> pcm(static_cast<size_t>(frames), 0);
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        phase += 2 * M_PI * (i < split ? f1 : f2) / kRate;
        pcm[size_t(i)] = int16_t(std::lround(12000 * std::sin(phase)));
    }
    return pcm;
}

// The amplitude of frequency f in samples [from, to) seconds of one channel
// (Goertzel).
double Level(const std::vector<float>& s, double from, double to, double f) {
    const size_t a = size_t(from * kRate), b = std::min(s.size(), size_t(to * kRate));
    if (b <= a) return 0;
    const double c = 2 * std::cos(2 * M_PI * f / kRate);
    double s1 = 0, s2 = 0;
    for (size_t i = a; i < b; ++i) {
        const double v = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = v;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / double(b - a);
}

class SoundScripts : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ziza_sound_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "src");
        fs::create_directories(dir / "game");
        const std::string d = dir.string();
        // Music "loop": 0.5 s of 440 Hz, then 0.5 s of 880 Hz from the loop
        // start 24000; "a440" and "b660" one second each.
        Pack("Bgm.pak", {{"loop", Ogg("loop", Tones(440, 880, 24000, 48000))},
                         {"a440", Ogg("a440", Tones(440, 440, 0, 48000))},
                         {"b660", Ogg("b660", Tones(660, 660, 0, 48000))}});
        Pack("Se.pak", {{"click", Ogg("click", Tones(1000, 1000, 0, 14400))}});
        Pack("Voice.pak", {{"talk", Ogg("talk", Tones(300, 300, 0, 24000))}});
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::vector<uint8_t> Ogg(const std::string& name, const std::vector<int16_t>& pcm) {
        std::string path = oggfx::MakeOgg(dir.string(), name, 1, kRate, pcm);
        EXPECT_FALSE(path.empty()) << "oggenc failed";
        return oggfx::ReadAll(path);
    }
    void Pack(const std::string& name, const std::vector<GsPackBuildEntry>& entries) {
        ASSERT_TRUE(gstest::WritePack((dir / "game" / name).string(), entries));
    }

    // Assembles `text` as the script "main" and runs it for `frames`; the
    // dumped variables ("bank[index]" -> value) and the left channel of the
    // mixed sound.
    void Run(const std::string& text, int frames) {
        std::ofstream(dir / "src" / "main.zs", std::ios::binary) << text;
        tooltest::Result r = tooltest::RunTool(dir, "ziza-asm", "src -o game/Scr.pak");
        ASSERT_EQ(r.status, 0) << r.err;
        r = tooltest::RunTool(
            dir, "ziza-run",
            "game --script main --frames " + std::to_string(frames) + " --dump-vars vars.txt --wav out.wav");
        ASSERT_EQ(r.status, 0) << r.err;
        // Nothing is written into the game folder.
        for (const auto& entry : fs::directory_iterator(dir / "game"))
            EXPECT_EQ(entry.path().extension(), ".pak") << entry.path();
        vars.clear();
        std::istringstream in(tooltest::Slurp(dir / "vars.txt"));
        for (std::string line; std::getline(in, line);) {
            const size_t eq = line.find(" = ");
            if (eq != std::string::npos) vars[line.substr(0, eq)] = line.substr(eq + 3);
        }
        ReadWav(dir / "out.wav");
    }

    void ReadWav(const fs::path& path) {
        const std::string bytes = tooltest::Slurp(path);
        ASSERT_GE(bytes.size(), 44u);
        auto u32 = [&bytes](size_t at) {
            return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                   uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
        };
        ASSERT_EQ(bytes.substr(0, 4), "RIFF");
        ASSERT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(u32(20), 0x00020001u);  // PCM, stereo
        EXPECT_EQ(u32(24), uint32_t(kRate));
        EXPECT_EQ(u32(32), 0x00100004u);  // 4 bytes a frame, 16 bits
        ASSERT_EQ(bytes.substr(36, 4), "data");
        ASSERT_EQ(u32(40), bytes.size() - 44);
        ASSERT_EQ(u32(4), bytes.size() - 8);
        left.clear();
        right.clear();
        for (size_t i = 44; i + 4 <= bytes.size(); i += 4) {
            left.push_back(float(int16_t(uint16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8))) / 32767.0f);
            right.push_back(float(int16_t(uint16_t(uint8_t(bytes[i + 2]) | uint8_t(bytes[i + 3]) << 8))) / 32767.0f);
        }
    }
    std::string Var(int n) {
        return vars.count("4[" + std::to_string(n) + "]") ? vars["4[" + std::to_string(n) + "]"] : "";
    }
    double At(double from, double to, double f) { return Level(left, from, to, f); }

    fs::path dir;
    std::map<std::string, std::string> vars;
    std::vector<float> left, right;
};

// The music gain at the default music volume 4 of 10: (4 / 10)^2.
constexpr double kMusic = 0.16 * 12000 / 32767;

TEST_F(SoundScripts, MusicLoopsAtItsLoopStartAndPlaysOnWhenAskedAgain) {
    Run(R"(
    bgm 0, "loop", 0, 0, 1, 24000
    wait 700
    bgm 0, "loop", 0, 0, 1, 24000      ; the same music: it plays on
    wait 1000
    bgm 0, "LOOP", 0, 0, 1, 24000, 1   ; forced: from the start again
    stop
)",
        240);
    EXPECT_EQ(left.size(), size_t(4 * kRate));  // 240 frames: 4 s, to the end of the last frame
    EXPECT_EQ(left, right);                     // a mono source in the middle
    // First pass: 440 Hz then 880 Hz; after it only the part from the loop
    // start; the forced start begins with 440 Hz again.
    EXPECT_NEAR(At(0.05, 0.45, 440), kMusic, kMusic * 0.1);
    EXPECT_LT(At(0.05, 0.45, 880), kMusic * 0.05);
    EXPECT_NEAR(At(0.75, 1.0, 880), kMusic, kMusic * 0.1);
    EXPECT_NEAR(At(1.05, 1.65, 880), kMusic, kMusic * 0.1);
    EXPECT_LT(At(1.05, 1.65, 440), kMusic * 0.05);
    EXPECT_NEAR(At(1.75, 2.15, 440), kMusic, kMusic * 0.1);
    EXPECT_NEAR(At(2.3, 3.9, 880), kMusic, kMusic * 0.1);
    EXPECT_LT(At(2.3, 3.9, 440), kMusic * 0.05);
}

TEST_F(SoundScripts, MusicCrossFadesAndStopsWithAFade) {
    Run(R"(
    bgm 0, "a440"
    wait 1000
    bgmcross "b660", 1, 12345, 1000, 1000, 0, 0, 1, 0   ; fade in and out over a second
    wait 2000
    bgmstopall 1, 500
    stop
)",
        270);
    EXPECT_NEAR(At(0.2, 1.0, 440), kMusic, kMusic * 0.1);
    EXPECT_LT(At(0.2, 1.0, 660), kMusic * 0.05);
    // Half-way both sound, each below full; after the fade only the new one.
    const double oldMid = At(1.4, 1.6, 440), newMid = At(1.4, 1.6, 660);
    EXPECT_GT(oldMid, kMusic * 0.05);
    EXPECT_LT(oldMid, kMusic * 0.9);
    EXPECT_GT(newMid, kMusic * 0.05);
    EXPECT_LT(newMid, kMusic * 0.9);
    EXPECT_LT(At(2.2, 2.9, 440), kMusic * 0.02);
    EXPECT_NEAR(At(2.2, 2.9, 660), kMusic, kMusic * 0.1);
    // Stopped with a fade: quieter as it goes, silent after half a second.
    EXPECT_LT(At(3.2, 3.3, 660), At(3.0, 3.1, 660));
    EXPECT_LT(At(3.7, 4.5, 660), kMusic * 0.01);
}

TEST_F(SoundScripts, EffectAndVoiceWaitsEndWithTheirSounds) {
    const std::string script = R"(
    se 3, "click"                 ; 0.3 s
    seplaying 3, 10
    sewait 3
    seplaying 3, 11
    eval var[12] = 1
    voice 5, "talk"               ; 0.5 s
    voiceplaying 5, 13
    voicewait 5
    eval var[14] = 1
    stop
)";
    Run(script, 30);  // half a second: the effect has ended, the voice not
    EXPECT_EQ(Var(10), "1");
    EXPECT_EQ(Var(11), "");
    EXPECT_EQ(Var(12), "1");
    EXPECT_EQ(Var(13), "1");
    EXPECT_EQ(Var(14), "");
    EXPECT_GT(At(0.05, 0.25, 1000), 0.3);  // effects at the full effect volume
    EXPECT_GT(At(0.35, 0.45, 300), 0.3);
    Run(script, 60);
    EXPECT_EQ(Var(14), "1");
}

// Prepared sounds, the streamed voice that replaces a voice, and skipping.
TEST_F(SoundScripts, SkippingEndsWaitsAtOnceAndStartsOnlyLoopingSounds) {
    Run(R"(
    seprepare 4, "click", 0, 0, 0 ; loaded, silent
    seplaying 4, 16
    sestart 4
    seplaying 4, 17
    voice 2, "talk", 0, 0, 1, 0
    voicestream 2, "talk"         ; the voice of the same number gives way
    voiceplaying 2, 18
    voiceprepare 3, "talk", 0, 0, 0
    se 2, "click", 0, 0, 1, 0     ; a looping effect
    skipmode 2
    voicestart 3                  ; not while skipping
    voiceplaying 3, 19
    se 2, "click"                 ; stops and clears it; starts nothing
    seplaying 2, 10
    voice 5, "talk"
    voiceplaying 5, 11
    voice 6, "talk", 0, 0, 1, 0   ; looping: starts while skipping
    voiceplaying 6, 12
    voicewait 6
    eval var[13] = 1
    bgmwait -1                    ; no music: the wait ends at its first poll
    eval var[14] = 1
    movie "op.mpg", 1             ; no movie opens: the script goes on
    eval var[15] = 1
    stop
)",
        5);
    EXPECT_EQ(Var(10), "");
    EXPECT_EQ(Var(11), "");
    EXPECT_EQ(Var(12), "1");
    EXPECT_EQ(Var(13), "1");
    EXPECT_EQ(Var(14), "1");
    EXPECT_EQ(Var(15), "1");
    EXPECT_EQ(Var(16), "");
    EXPECT_EQ(Var(17), "1");
    EXPECT_EQ(Var(18), "");
    EXPECT_EQ(Var(19), "");
}

TEST_F(SoundScripts, TheWholeGamesSoundEndsWithItsLastFrame) {
    // The start-up needs the graphic pack; SysEntry plays the music.
    bool written = false;
    {
        gsfake::Fake scratch;
        written = gstest::WriteGraphicPack((dir / "game").string());
    }
    ASSERT_TRUE(written);
    std::ofstream(dir / "src" / "SysEntry.zs") << "    bgm 0, \"a440\"\n    stop\n";
    ASSERT_EQ(tooltest::RunTool(dir, "ziza-asm", "src -o game/Scr.pak").status, 0);
    tooltest::Result r = tooltest::RunTool(dir, "ziza-run", "game --frames 90 --wav game.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    ReadWav(dir / "game.wav");
    EXPECT_EQ(left.size(), size_t(1.5 * kRate));
    EXPECT_NEAR(At(0.1, 1.5, 440), kMusic, kMusic * 0.1);

    // A file that cannot be written is an error before anything runs.
    r = tooltest::RunTool(dir, "ziza-run", "game --frames 10 --wav no/such/folder/x.wav");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write no/such/folder/x.wav"), std::string::npos) << r.err;
}

}  // namespace

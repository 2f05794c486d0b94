// The demo game end to end, as the build made it in the program folder:
// ziza-run plays it headless once with the clicks of demo/clicks.txt, writes
// its mixed sound (which also keeps the sound on the virtual clock, so the
// run repeats exactly) and the composed screen at chosen frames; the cases
// check what that run left.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "gs/platform_ext.h"
#include "gsfake/reference_image.h"
#include "stored_picture.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;                // the WAV file's sample frames per second
constexpr int kFramesPerTick = kRate / 60;  // sample frames per game frame

// The game opens with its movie; the title starts this many frames later.
constexpr int kOpeningFrames = 243;
// A frame of the opening movie, and the window then (the movie's picture in
// the letterbox), stored as tests/tools/reference/demo_movie_FRAME.png.
constexpr int kMovieFrame = 60;

// The frames, counted from the title's start, whose composed screen is
// compared with the stored picture tests/tools/reference/demo_FRAME.png (the
// screen at half size, each pixel the mean of a 2x2 block; written anew with
// ZIZA_WRITE_REFERENCES=1).
struct Moment {
    int frame;
    const char* what;
};
const Moment kMoments[] = {
    {150, "the title menu over the card, its moon turning as it grows, its title line glided in"},
    {350, "the field arriving through the rule wipe"},
    {385, "the in-game menu open over the field"},
    {560,
     "the first page, typed, in the window over the field with her face, Mina, the bird and a leaf, with pulsing "
     "icons"},
    {700, "the gust shaking the captured screen"},
    {1150, "Mina cross-fading to her second picture, her second face beside her line"},
    {1492, "the choice's two answers zoomed in, the first pulsing under the pointer"},
    {1647, "Mina's line for the first answer"},
    {1709, "the scene transition to the station"},
    {1799, "rain setting in at the station as it pans, its lamp, the board's first picture and the walk's wildflowers"},
    {1859, "the page at the station in the rain and the heat haze, the board's second picture"},
    {1979, "the choice at the station over its page, the pointer's chip in its hover look"},
    {2104, "Mina's line for the river, chosen at the station"},
    {2197, "Mina's greeting by the hour, ten in the morning on ziza-run's clock"},
    {2397, "her line with the player's name, the name dialog's default"},
    {2469, "the fade to black after the rain, the board's last picture"},
};

struct DemoRun {
    fs::path dir;
    tooltest::Result result;
    std::vector<int16_t> samples;  // interleaved left, right
    int firstClick = 0;            // frames of the story's first click, its last one,
    int storyClick = 0;            // the title menu's "おわる" after the story and the
    int titleClick = 0;            // input file's last event (its question's "はい")
    int lastClick = 0;
};
DemoRun* g_run = nullptr;

// The frames of the story's first (left) click (the title menu takes the
// click before it), of its last one and of the input file's last two left
// clicks (the title menu's "おわる" again, after the story, and its
// question's "はい").
void EventFrames(const fs::path& input, DemoRun* run) {
    std::ifstream in(input);
    std::vector<int> clicks;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        int frame = 0;
        std::string event;
        if (words >> frame >> event && event == "click") clicks.push_back(frame);
    }
    if (clicks.size() < 4) return;
    run->firstClick = clicks[1];
    run->storyClick = clicks[clicks.size() - 3];
    run->titleClick = clicks[clicks.size() - 2];
    run->lastClick = clicks.back();
}

// The samples of a 16-bit stereo WAV file at kRate (empty when it is not one).
std::vector<int16_t> ReadWav(const fs::path& path) {
    const std::string bytes = tooltest::Slurp(path);
    auto u32 = [&bytes](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto u16 = [&bytes](size_t at) {
        uint16_t v = 0;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") || bytes.compare(8, 4, "WAVE")) return {};
    bool format = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u32(at + 4);
        if (!bytes.compare(at, 4, "fmt ") && size >= 16)
            format = u16(at + 8) == 1 && u16(at + 10) == 2 && u32(at + 12) == kRate && u16(at + 22) == 16;
        if (!bytes.compare(at, 4, "data") && format && at + 8 + size <= bytes.size()) {
            std::vector<int16_t> out(size / 2);
            std::memcpy(out.data(), bytes.data() + at + 8, out.size() * 2);
            return out;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// The play of demo/clicks.txt, shared with the other tests that read it.
const bool kWantsClicks = [] {
    std::vector<std::string> dumps = {"--wav sound.wav", "--dump-vars vars.txt",
                                      "--present-shot " + std::to_string(kMovieFrame) + ":movie.png"};
    for (const Moment& m : kMoments)
        dumps.push_back("--shot " + std::to_string(kOpeningFrames + m.frame) + ":shot" + std::to_string(m.frame) +
                        ".png");
    return tooltest::WantReplay("clicks", std::string(ZIZA_SOURCE_DIR) + "/demo/clicks.txt",
                                "--frames 20000 --state st", dumps);
}();

class DemoGame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_run = new DemoRun;
        const tooltest::Replay replay = tooltest::SharedReplay("clicks");
        g_run->dir = replay.dir;
        g_run->result = replay.result;
        EventFrames(fs::path(ZIZA_SOURCE_DIR) / "demo" / "clicks.txt", g_run);
        g_run->samples = ReadWav(g_run->dir / "sound.wav");
    }
    static void TearDownTestSuite() {
        delete g_run;
        g_run = nullptr;
    }

    // The loudest sample and the root mean square of game frames [from, to).
    static void Level(int from, int to, int* peak, double* rms) {
        const size_t a = size_t(std::max(from, 0)) * kFramesPerTick * 2;
        const size_t b = std::min(size_t(std::max(to, 0)) * kFramesPerTick * 2, g_run->samples.size());
        double sum = 0;
        *peak = 0;
        for (size_t i = a; i < b; ++i) {
            *peak = std::max(*peak, std::abs(int(g_run->samples[i])));
            sum += double(g_run->samples[i]) * g_run->samples[i];
        }
        *rms = b > a ? std::sqrt(sum / double(b - a)) : 0;
    }
    static int Frames() { return int(g_run->samples.size() / 2 / kFramesPerTick); }
};

TEST_F(DemoGame, PlaysFromItsTitleCardToItsQuit) {
    const tooltest::Result& run = g_run->result;
    ASSERT_EQ(run.status, 0) << run.err;
    int frame = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "quit at frame %d", &frame), 1) << run.out;
    EXPECT_GT(frame, g_run->lastClick);  // every click was taken on the way
    EXPECT_EQ(run.err, "");              // no script error on the way
    EXPECT_NE(tooltest::Slurp(g_run->dir / "vars.txt").find("2[20] = 1\n"), std::string::npos);  // one start
}

// The music plays through the last page (the two seconds before its click)
// and has faded out to silence before the story ends (the half second
// before the title comes back, 120 frames before demo/clicks.txt clicks
// "おわる"); the voiced line, which the first click brings, sounds over the
// music.
TEST_F(DemoGame, TheMusicAndTheVoiceSoundThenFadeToSilence) {
    ASSERT_FALSE(g_run->samples.empty()) << "no 16-bit stereo 48 kHz sound.wav";
    int frame = 0;
    ASSERT_EQ(std::sscanf(g_run->result.out.c_str(), "quit at frame %d", &frame), 1);
    EXPECT_NEAR(Frames(), frame, 1);  // the sound ends with the last frame (in whole 10-ms passes)
    int peak = 0;
    double rms = 0;
    Level(g_run->storyClick - 120, g_run->storyClick, &peak, &rms);
    EXPECT_GT(rms, 100.0) << "peak " << peak;
    const double music = rms;
    Level(g_run->firstClick + 1, g_run->firstClick + 61, &peak, &rms);
    EXPECT_GT(rms, 2 * music) << "the second after the first click";
    const int titleBack = g_run->titleClick - 120;
    Level(titleBack - 30, titleBack, &peak, &rms);
    EXPECT_LE(peak, 1);
}

// The screen at the chosen frames against the stored pictures, at half
// size: a channel may differ by up to 8 anywhere (the vector and plain pixel
// loops round apart by 1, text edges a little more), by more in at most
// 0.5 % of the pixels, and by 64 nowhere.
void ExpectShotAsStored(const fs::path& shotPath, const std::string& storedName) {
    const std::string folder = std::string(ZIZA_SOURCE_DIR) + "/tests/tools/reference/";
    gsfake::ReferenceImage shot;
    ASSERT_TRUE(gsfake::ReferenceDecode(shotPath.string(), &shot));
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 720);
    const int w = shot.width / 2, h = shot.height / 2;
    const std::vector<uint32_t> half = gstest::HalfSizePicture(shot.pixels, shot.width, shot.height);
    gstest::ExpectStoredPicture(folder + storedName, half, w, h, {8, 64, 0.005});
}

TEST_F(DemoGame, TheScreenAtChosenFramesLooksAsStored) {
    ASSERT_EQ(g_run->result.status, 0) << g_run->result.err;
    for (const Moment& m : kMoments) {
        SCOPED_TRACE(std::to_string(m.frame) + ": " + m.what);
        ExpectShotAsStored(g_run->dir / ("shot" + std::to_string(m.frame) + ".png"),
                           "demo_" + std::to_string(m.frame) + ".png");
    }
}

// At the station the heat shimmer shifts the background's lines by up to
// two pixels each way: the screen's left and right columns above the
// window are still the scene's (no bare black pixels), as it pans.
TEST_F(DemoGame, TheStationCoversTheScreensEdges) {
    ASSERT_EQ(g_run->result.status, 0) << g_run->result.err;
    for (const int frame : {1799, 1859, 1979, 2104, 2197, 2397}) {
        SCOPED_TRACE(frame);
        gsfake::ReferenceImage shot;
        ASSERT_TRUE(gsfake::ReferenceDecode((g_run->dir / ("shot" + std::to_string(frame) + ".png")).string(), &shot));
        ASSERT_EQ(shot.width, 1280);
        int bare = 0;
        for (int y = 0; y < 512; ++y)
            for (const int x : {0, 1, 1278, 1279}) {
                const uint32_t p = shot.pixels[size_t(y) * 1280 + size_t(x)];
                if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 30) ++bare;
            }
        EXPECT_EQ(bare, 0);
    }
}

// The opening movie shows in the window (the moon rising over the title's
// sky) and sounds its chime before the title.
TEST_F(DemoGame, OpensWithItsMovie) {
    ASSERT_EQ(g_run->result.status, 0) << g_run->result.err;
    ExpectShotAsStored(g_run->dir / "movie.png", "demo_movie_" + std::to_string(kMovieFrame) + ".png");
    int peak = 0;
    double rms = 0;
    Level(30, 90, &peak, &rms);  // the first stroke
    EXPECT_GT(rms, 300.0) << "peak " << peak;
}

// The other answer, taken by the keys: the events of demo/clicks.txt with
// the pointer's move onto the first answer and its click replaced by Down
// (from the first answer, where the pointer glided, to the second) and
// Enter. Mina says the second answer's line, and the game goes on to its
// quit as with the first.
TEST_F(DemoGame, DownAndEnterTakeTheSecondAnswer) {
    constexpr int kChoiceFrom = 1700, kChoiceTo = 1741;  // the events the keys replace
    constexpr int kLine = 1647;                          // the answer's line typed (as in kMoments)
    const fs::path dir = fs::temp_directory_path() / ("ziza_demo_second_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::ifstream in(fs::path(ZIZA_SOURCE_DIR) / "demo" / "clicks.txt");
    std::ofstream out(dir / "second.txt");
    bool keys = false;
    for (std::string line; std::getline(in, line);) {
        int frame = 0;
        if (std::sscanf(line.c_str(), "%d", &frame) == 1 && frame >= kChoiceFrom && frame <= kChoiceTo) continue;
        if (frame > kChoiceTo && !keys) {
            out << kChoiceFrom << " key down\n" << kChoiceTo << " key return\n";
            keys = true;
        }
        out << line << "\n";
    }
    ASSERT_TRUE(keys);
    out.close();
    const tooltest::Result run = tooltest::RunTool(dir, "ziza-run",
                                                   "'" ZIZA_BIN_DIR "' --frames 20000 --input second.txt --shot " +
                                                       std::to_string(kOpeningFrames + kLine) + ":second.png");
    ASSERT_EQ(run.status, 0) << run.err;
    int frame = 0;
    EXPECT_EQ(std::sscanf(run.out.c_str(), "quit at frame %d", &frame), 1) << run.out;
    EXPECT_EQ(run.err, "");
    ExpectShotAsStored(dir / "second.png", "demo_second_" + std::to_string(kLine) + ".png");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

// The movie commands in a game run by ziza-run over a movie the test makes
// (one second, ten grey pictures, with a tone): the script waits for the
// movie's end, or for a click where the script allows one; the window shows
// the movie and no game frame while it plays; the movie with its sound as
// streamed effect 0 stops that effect when it ends.
#include <gtest/gtest.h>

#include <cmath>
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
#include "gsfake/reference_image.h"
#include "movie_writer.h"
#include "sound/ogg_fixture.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;

class MovieScripts : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ziza_movie_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "src");
        fs::create_directories(dir / "game" / "movie");
        bool written = false;
        {
            gsfake::Fake scratch;
            written =
                gstest::WriteGraphicPack((dir / "game").string()) && gstest::WriteGameFiles((dir / "game").string());
        }
        ASSERT_TRUE(written);
        moviewriter::Spec spec;  // ten pictures at ten a second
        spec.soundSeconds = 1.0;
        ASSERT_TRUE(moviewriter::Write((dir / "game" / "movie" / "clip.mkv").string(), spec));
        // A 1000-Hz effect of three seconds, longer than the movie.
        std::vector<int16_t> pcm(size_t(3 * kRate));
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = int16_t(std::lround(12000 * std::sin(2 * M_PI * 1000 * double(i) / kRate)));
        const std::string ogg = oggfx::MakeOgg(dir.string(), "long", 1, kRate, pcm);
        ASSERT_FALSE(ogg.empty());
        ASSERT_TRUE(gstest::WritePack((dir / "game" / "Se.pak").string(), {{"long", oggfx::ReadAll(ogg)}}));
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs SysEntry for `frames` with the input; the dumped variables and
    // the window's picture at `shotFrame`.
    void Run(const std::string& text, int frames, const std::string& input = "", int shotFrame = 0) {
        std::ofstream(dir / "src" / "SysEntry.zs", std::ios::binary) << text;
        tooltest::Result r = tooltest::RunTool(dir, "ziza-asm", "src -o game/Scr.pak");
        ASSERT_EQ(r.status, 0) << r.err;
        std::ofstream(dir / "input.txt") << input;
        std::string args =
            "game --frames " + std::to_string(frames) + " --input input.txt --dump-vars vars.txt --wav out.wav";
        if (shotFrame) args += " --present-shot " + std::to_string(shotFrame) + ":window.png";
        r = tooltest::RunTool(dir, "ziza-run", args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        vars.clear();
        std::istringstream in(tooltest::Slurp(dir / "vars.txt"));
        for (std::string line; std::getline(in, line);) {
            const size_t eq = line.find(" = ");
            if (eq != std::string::npos) vars[line.substr(0, eq)] = line.substr(eq + 3);
        }
        shot = {};
        if (shotFrame) {
            ASSERT_TRUE(gsfake::ReferenceDecode((dir / "window.png").string(), &shot));
        }
        const std::string wav = tooltest::Slurp(dir / "out.wav");
        left.clear();
        for (size_t i = 44; i + 4 <= wav.size(); i += 4)
            left.push_back(float(int16_t(uint16_t(uint8_t(wav[i]) | uint8_t(wav[i + 1]) << 8))) / 32767.0f);
    }
    std::string Var(int n) {
        return vars.count("4[" + std::to_string(n) + "]") ? vars["4[" + std::to_string(n) + "]"] : "";
    }
    // The amplitude of f in [from, to) seconds of the left channel (Goertzel).
    double Level(double from, double to, double f) {
        const size_t a = size_t(from * kRate), b = std::min(left.size(), size_t(to * kRate));
        if (b <= a) return 0;
        const double c = 2 * std::cos(2 * M_PI * f / kRate);
        double s1 = 0, s2 = 0;
        for (size_t i = a; i < b; ++i) {
            const double v = left[i] + c * s1 - s2;
            s2 = s1;
            s1 = v;
        }
        return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / double(b - a);
    }
    uint32_t Pixel(int x, int y) const { return shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] & 0xFFFFFF; }

    fs::path dir;
    std::map<std::string, std::string> vars;
    std::vector<float> left;
    gsfake::ReferenceImage shot;
};

const char kWaits[] = R"(
    eval var[10] = 1
    movie "clip.mkv", 0
    eval var[11] = 1
    movie "clip.mkv", 1
    eval var[12] = 1
    stop
)";

TEST_F(MovieScripts, TheScriptWaitsForTheMoviesEndOrAClickWhereAllowed) {
    const struct {
        int frames;
        const char* input;
        const char* ten;
        const char* eleven;
        const char* twelve;
    } cases[] = {
        {40, "", "1", "", ""},                      // within the first movie
        {90, "", "1", "1", ""},                     // the first has ended, the second plays
        {160, "", "1", "1", "1"},                   // both have ended
        {40, "20 click 640 200\n", "1", "", ""},    // no click ends the first
        {90, "80 click 640 200\n", "1", "1", "1"},  // a click ends the second
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " " + c.input);
        Run(kWaits, c.frames, c.input);
        EXPECT_EQ(Var(10), c.ten);
        EXPECT_EQ(Var(11), c.eleven);
        EXPECT_EQ(Var(12), c.twelve);
    }
}

// While the movie plays the window shows its picture in the letterbox (the
// whole 1280x720 window) and no game frame; after it the game's frame
// again (black here, as nothing is drawn).
TEST_F(MovieScripts, TheWindowShowsTheMovieAndNoGameFrameWhileItPlays) {
    Run(kWaits, 39, "", 39);  // about half a second into the first movie
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 720);
    // One of the movie's greys, over the whole window.
    const double seen = double((Pixel(640, 360) >> 8) & 0xFF);
    int picture = -1;
    for (int n = 0; n < 10; ++n)
        if (std::fabs(seen - (moviewriter::LevelOf(n) - 16) * 255.0 / 219.0) < 6) picture = n;
    EXPECT_GE(picture, 3) << seen;
    EXPECT_LE(picture, 6) << seen;
    for (auto [x, y] : {std::pair{2, 2}, {1277, 717}})
        EXPECT_NEAR(double((Pixel(x, y) >> 8) & 0xFF), seen, 3.0) << x << "," << y;
    Run(kWaits, 170, "", 170);
    EXPECT_EQ(Var(12), "1");
    EXPECT_EQ(Pixel(640, 360), 0u);
}

// The movie's own sound is muted and its sound plays as streamed effect 0,
// which stops when the movie ends.
TEST_F(MovieScripts, TheMovieWithItsSoundStopsThatSoundAtItsEnd) {
    Run(R"(
    moviese "clip.mkv", "long", 0
    eval var[10] = 1
    stop
)",
        150);
    EXPECT_EQ(Var(10), "1");
    EXPECT_GT(Level(0.3, 0.9, 1000), 0.2);   // the effect
    EXPECT_LT(Level(0.3, 0.9, 440), 0.01);   // not the movie's tone
    EXPECT_LT(Level(1.6, 2.4, 1000), 0.01);  // stopped with the movie
    // The plain movie plays its own tone.
    Run(kWaits, 40);
    EXPECT_GT(Level(0.3, 0.6, 440), 0.1);
}

}  // namespace

// The two ways through the demo game, each played once by ziza-run to its
// quit: demo/clicks.txt answers "歩く" on the field, demo/stay.txt "待つ"
// (and "駅に残る" at the station). The answer stays in the story's variable
// var[200] (1 walked, 2 stayed), and at the station it decides whether
// Mina's wildflowers lie on the platform and which line she says before she
// asks the player's name. The cases check what each run left: its
// variables, its message window and its screen at chosen frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gsfake/reference_image.h"
#include "stored_picture.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

// The game opens with its movie; the frames below count from the title's
// start, as the moments of demo_game_test.cpp do.
constexpr int kOpeningFrames = 243;
constexpr int kBeforeChoice = 1400;  // Mina's second picture, before the question
constexpr int kStation = 1859;       // the page at the station, the wildflowers by the wall or not
constexpr int kQuestion = 2297;      // her line before the name dialog, typed out

struct Way {
    const char* name;    // of the folder and the stored pictures
    const char* input;   // in demo/
    const char* replay;  // the name of its shared replay
    const char* answer;  // the dump's line of var[200]
    const char* line;    // the start of her line at kQuestion, in the message dump
    tooltest::Result result;
    fs::path dir;
};

Way g_ways[] = {
    {"walk",
     "clicks.txt",
     "clicks",
     "4[200] = 1",
     "text \"#F【ミナ】#F「この花、線路で摘んだの。\\nそういえば",
     {},
     {}},
    {"stay", "stay.txt", "stay", "4[200] = 2", "text \"#F【ミナ】#F「ゆっくり休めてよかった。\\nそういえば", {}, {}},
};

std::string Frame(int frame) { return std::to_string(kOpeningFrames + frame); }

// The line of `file` in the way's folder that starts with `start`, or "".
std::string LineStarting(const Way& way, const std::string& file, const std::string& start) {
    std::istringstream in(tooltest::Slurp(way.dir / file));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0) return line;
    return "";
}

bool Decode(const Way& way, const std::string& file, gsfake::ReferenceImage* shot) {
    return gsfake::ReferenceDecode((way.dir / file).string(), shot) && shot->width == 1280 && shot->height == 720;
}

// Each way's play, shared with the other tests that read it.
const bool kWantsWays = [] {
    const std::vector<std::string> dumps = {
        "--dump-vars vars.txt",
        "--dump-vars-at " + Frame(kBeforeChoice) + ":before.txt",
        "--dump-vars-at " + Frame(kQuestion) + ":station.txt",
        "--dump-message " + Frame(kQuestion) + ":message.txt",
        "--dump-layers " + Frame(kStation) + ":layers.txt",
        "--shot " + Frame(kStation) + ":station.png",
        "--shot " + Frame(kQuestion) + ":question.png",
    };
    for (const Way& way : g_ways)
        tooltest::WantReplay(way.replay, std::string(ZIZA_SOURCE_DIR) + "/demo/" + way.input,
                             "--frames 20000 --state st", dumps);
    return true;
}();

class DemoBranches : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::vector<std::future<tooltest::Replay>> runs;
        for (const Way& way : g_ways) {
            const std::string name = way.replay;
            runs.push_back(std::async(std::launch::async, [name] { return tooltest::SharedReplay(name); }));
        }
        for (size_t i = 0; i < runs.size(); ++i) {
            const tooltest::Replay replay = runs[i].get();
            g_ways[i].dir = replay.dir;
            g_ways[i].result = replay.result;
        }
    }
};

// (The runs are long and CTest runs each case in a process of its own,
// so the cases are few, each with several checks.)

// Each way plays to its quit; the answer is the choice's (not there before
// it, kept at the station and still there when the game quits), and Mina
// says the line of the answer.
TEST_F(DemoBranches, EachWayKeepsItsAnswerAndSaysItsLineToTheQuit) {
    for (const Way& way : g_ways) {
        SCOPED_TRACE(way.name);
        ASSERT_EQ(way.result.status, 0) << way.result.err;
        EXPECT_EQ(way.result.err, "");
        int frame = 0;
        EXPECT_EQ(std::sscanf(way.result.out.c_str(), "quit at frame %d", &frame), 1) << way.result.out;
        EXPECT_GT(frame, 3000);  // the title's "おわる" after the ending

        EXPECT_EQ(LineStarting(way, "before.txt", "4[200] = "), "");
        EXPECT_EQ(LineStarting(way, "station.txt", "4[200] = "), way.answer);
        EXPECT_EQ(LineStarting(way, "vars.txt", "4[200] = "), way.answer);

        EXPECT_NE(LineStarting(way, "message.txt", way.line), "") << tooltest::Slurp(way.dir / "message.txt");
    }
}

// The screen at the station and at her line against the stored pictures
// (half size, as demo_game_test.cpp compares them). At the station the two
// ways differ in the wildflowers alone: the walk's layer 46 (72 x 96, where
// the layer dump puts it) holds them, the stay has no such layer, and every
// pixel outside their box is the same in both.
TEST_F(DemoBranches, TheStationLooksAsStoredTheWildflowersAloneApart) {
    const std::string folder = std::string(ZIZA_SOURCE_DIR) + "/tests/tools/reference/";
    for (const Way& way : g_ways) {
        ASSERT_EQ(way.result.status, 0) << way.result.err;
        for (const auto& [file, frame] : {std::pair{"station.png", kStation}, std::pair{"question.png", kQuestion}}) {
            SCOPED_TRACE(std::string(way.name) + " " + file);
            gsfake::ReferenceImage shot;
            ASSERT_TRUE(Decode(way, file, &shot));
            const std::vector<uint32_t> half = gstest::HalfSizePicture(shot.pixels, shot.width, shot.height);
            gstest::ExpectStoredPicture(folder + "demo_" + way.name + "_" + std::to_string(frame) + ".png", half, 640,
                                        360, {8, 64, 0.005});
        }
    }

    const Way& walk = g_ways[0];
    const Way& stay = g_ways[1];
    EXPECT_EQ(LineStarting(stay, "layers.txt", "layer 46 "), "");
    const std::string layer = LineStarting(walk, "layers.txt", "layer 46 ");
    int visible = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(layer.c_str(), "layer 46 visible %d x %d y %d", &visible, &x, &y), 3) << layer;
    EXPECT_EQ(visible, 1);
    gsfake::ReferenceImage a, b;
    ASSERT_TRUE(Decode(walk, "station.png", &a));
    ASSERT_TRUE(Decode(stay, "station.png", &b));
    int inside = 0, outside = 0;
    for (int py = 0; py < 720; ++py)
        for (int px = 0; px < 1280; ++px) {
            const size_t i = size_t(py) * 1280 + size_t(px);
            if (a.pixels[i] == b.pixels[i]) continue;
            const bool in = px >= x && px < x + 72 && py >= y && py < y + 96;
            ++(in ? inside : outside);
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 72 * 96 / 4);  // the blossoms and the stems
}

}  // namespace

// The station's choice of the demo game after a load, played by ziza-run:
// the game is closed at the choice (its exit save), started again and
// continued ("つづきから"): the choice's plates come back with their words,
// the very pixels of the play that saved it, and the chips show them. The
// choice is also the return point: R after it goes back to it (not to the
// field's question before), and it can be chosen again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "gsfake/reference_image.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

// demo/clicks.txt up to the page before the station's choice (its click at
// frame 2130 brings the choice up).
std::string ClicksToTheChoice() {
    std::istringstream in(tooltest::Slurp(fs::path(ZIZA_SOURCE_DIR) / "demo" / "clicks.txt"));
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (std::stoi(line) <= 2130) out += line + "\n";
    }
    return out;
}

TEST(DemoStationLoad, TheChoicesPlatesComeBackWithTheirWords) {
    const fs::path dir = fs::temp_directory_path() / ("ziza_station_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    // The play: at the choice (its plates faded in), the slot of the plates
    // and the screen; then the close, "はい": the exit save.
    std::ofstream(dir / "play.txt") << ClicksToTheChoice() << "2220 close\n2260 click 500 348\n";
    const tooltest::Result play = tooltest::RunTool(dir, "ziza-run",
                                                    "'" ZIZA_BIN_DIR
                                                    "' --frames 2400 --input play.txt --state st "
                                                    "--slot-shot 2200:41:played.png");
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(play.out, "quit at frame 2261\n");
    // The next start: "つづきから" on the title, the choice is back by frame 700.
    std::ofstream(dir / "load.txt") << "343 move 640 452\n486 click 640 452\n";
    const tooltest::Result load =
        tooltest::RunTool(dir, "ziza-run",
                          "'" ZIZA_BIN_DIR
                          "' --frames 800 --input load.txt --state st --slot-shot 790:41:loaded.png "
                          "--dump-layers 790:layers.txt");
    ASSERT_EQ(load.status, 0) << load.err;
    EXPECT_EQ(load.err.find("script error"), std::string::npos) << load.err;

    gsfake::ReferenceImage played, loaded;
    ASSERT_TRUE(gsfake::ReferenceDecode((dir / "played.png").string(), &played));
    ASSERT_TRUE(gsfake::ReferenceDecode((dir / "loaded.png").string(), &loaded));
    EXPECT_EQ(loaded.width, played.width);
    EXPECT_EQ(loaded.height, played.height);
    EXPECT_TRUE(loaded.pixels == played.pixels) << "the plates' slot differs after the load";

    // The two plates on the screen show that slot: chip layers 60 and 61.
    const std::string layers = tooltest::Slurp(dir / "layers.txt");
    EXPECT_NE(layers.find("layer 60 visible 1 x 460 y 220 rect 460 220 820 284 source 0 0 360 64 "), std::string::npos)
        << layers;
    EXPECT_NE(layers.find("layer 61 visible 1 x 460 y 310 rect 460 310 820 374 source 0 128 360 192 "),
              std::string::npos);
    for (const char* layer : {"\nlayer 60 ", "\nlayer 61 "}) {
        const size_t at = layers.find(layer);
        ASSERT_NE(at, std::string::npos);
        EXPECT_NE(layers.substr(at, layers.find('\n', at + 1) - at).find(" slot 41 "), std::string::npos);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// R on Mina's line after the station's choice (its answer "川へ"): the
// choice is back, its plates with their words, and "川へ" chosen again
// brings her line for the river.
TEST(DemoStationLoad, ReturnAfterTheStationsChoiceGoesBackToIt) {
    const fs::path dir = fs::temp_directory_path() / ("ziza_station_r_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::ofstream(dir / "play.txt") << ClicksToTheChoice()
                                    << "2210 move 640 252\n2230 click 640 252\n"  // "川へ"
                                       "2400 key r\n2700 move 640 252\n2720 click 640 252\n";
    const tooltest::Result run = tooltest::RunTool(
        dir, "ziza-run",
        "'" ZIZA_BIN_DIR
        "' --frames 2900 --input play.txt --dump-message 2390:line.txt "
        "--dump-layers 2690:back.txt --dump-message 2690:back_message.txt --dump-message 2890:again.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("script error"), std::string::npos) << run.err;
    const char* const kRiver = "text \"#F【ミナ】#F「川へ行こう。";
    EXPECT_NE(tooltest::Slurp(dir / "line.txt").find(kRiver), std::string::npos);
    // Back at the choice: its page, its two chips over slot 41.
    EXPECT_NE(tooltest::Slurp(dir / "back_message.txt").find("text \"古い駅のホームに、"), std::string::npos)
        << tooltest::Slurp(dir / "back_message.txt");
    const std::string layers = tooltest::Slurp(dir / "back.txt");
    EXPECT_NE(layers.find("layer 60 visible 1 x 460 y 220 "), std::string::npos) << layers;
    EXPECT_NE(layers.find("layer 61 visible 1 x 460 y 310 "), std::string::npos);
    EXPECT_NE(tooltest::Slurp(dir / "again.txt").find(kRiver), std::string::npos) << tooltest::Slurp(dir / "again.txt");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// R after the station's choice, then the settings opened while the load's
// fade still runs and closed with "OK" (which lays the window out again
// before the chips take their lock), then the close and "はい": that exit
// save brings back the choice's page in its window with "つづきから", as
// the close showed it.
TEST(DemoStationLoad, TheExitSaveAfterSettingsOverAReturnKeepsThePage) {
    const fs::path dir = fs::temp_directory_path() / ("ziza_station_s_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::ofstream(dir / "play.txt") << ClicksToTheChoice()
                                    << "2210 move 640 252\n2230 click 640 252\n"        // "川へ"
                                       "2400 key r\n2420 key f3\n2620 click 596 654\n"  // R, settings, "OK"
                                       "2800 close\n2860 click 500 348\n";
    const tooltest::Result play = tooltest::RunTool(
        dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames 3000 --input play.txt --state st --dump-message 2790:closed.txt");
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(play.out, "quit at frame 2861\n");
    const char* const kPage = "text \"古い駅のホームに、";
    ASSERT_NE(tooltest::Slurp(dir / "closed.txt").find(kPage), std::string::npos)
        << tooltest::Slurp(dir / "closed.txt");
    std::ofstream(dir / "load.txt") << "343 move 640 452\n486 click 640 452\n";
    const tooltest::Result load =
        tooltest::RunTool(dir, "ziza-run",
                          "'" ZIZA_BIN_DIR
                          "' --frames 800 --input load.txt --state st --dump-message 790:loaded.txt "
                          "--dump-layers 790:layers.txt");
    ASSERT_EQ(load.status, 0) << load.err;
    EXPECT_EQ(load.err.find("script error"), std::string::npos) << load.err;
    const std::string loaded = tooltest::Slurp(dir / "loaded.txt");
    EXPECT_EQ(loaded.rfind("window visible 1 ", 0), 0u) << loaded;
    EXPECT_NE(loaded.find(kPage), std::string::npos) << loaded;
    const std::string layers = tooltest::Slurp(dir / "layers.txt");
    EXPECT_NE(layers.find("layer 60 visible 1 x 460 y 220 "), std::string::npos) << layers;
    EXPECT_NE(layers.find("layer 61 visible 1 x 460 y 310 "), std::string::npos);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

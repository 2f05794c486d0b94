// The demo game with the message window's buttons: demo/auto.txt switches
// auto mode on by the window's button and the scene pages itself to its
// quit; the Left key walks the pointer over the window's buttons, which
// --dump-message shows frame by frame; the return button brings the
// question's answers back with the pointer resting on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

fs::path TempDir(const char* what) {
    const fs::path dir = fs::temp_directory_path() / (std::string(what) + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    return dir;
}

// The frame of the input file's click on the auto button (969, 692), and
// whether the file holds a key (a page turned by hand).
int AutoClickFrame(const fs::path& input, bool* keys) {
    std::ifstream in(input);
    int click = 0;
    *keys = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        int frame = 0, x = 0, y = 0;
        std::string event;
        if (!(words >> frame >> event)) continue;
        if (event == "key") *keys = true;
        if (event == "click" && words >> x >> y && x == 969 && y == 692 && click == 0) click = frame;
    }
    return click;
}

TEST(DemoInterface, TheAutoButtonPagesTheSceneToItsQuit) {
    const fs::path dir = TempDir("ziza_auto_");
    const fs::path input = fs::path(ZIZA_SOURCE_DIR) / "demo" / "auto.txt";
    bool keys = false;
    const int click = AutoClickFrame(input, &keys);
    ASSERT_GT(click, 0) << "no click on the auto button in " << input;
    // No page is turned by hand: auto mode turns the full ones too.
    EXPECT_FALSE(keys) << input;
    const std::string dumps = " --dump-message " + std::to_string(click - 1) + ":before.txt --dump-message " +
                              std::to_string(click + 1) + ":after.txt";
    const tooltest::Result run = tooltest::RunTool(
        dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames 20000 --input '" + input.string() + "' --state st" + dumps);
    ASSERT_EQ(run.status, 0) << run.err;
    int frame = 0;
    EXPECT_EQ(std::sscanf(run.out.c_str(), "quit at frame %d", &frame), 1) << run.out;
    EXPECT_EQ(run.err, "");
    const std::string before = tooltest::Slurp(dir / "before.txt");
    const std::string after = tooltest::Slurp(dir / "after.txt");
    EXPECT_NE(before.find(" 1:0 "), std::string::npos) << before;
    EXPECT_NE(before.find(" auto 0\n"), std::string::npos) << before;
    EXPECT_NE(after.find(" 1:2 "), std::string::npos) << after;
    EXPECT_NE(after.find(" auto 1\n"), std::string::npos) << after;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(DemoInterface, LeftWalksThePointerOverTheWindowsButtons) {
    const fs::path dir = TempDir("ziza_keys_");
    // The story started as demo/clicks.txt starts it; on the first page,
    // typed out, Left eight times ten frames apart.
    std::ofstream input(dir / "keys.txt");
    input << "343 move 640 532\n486 click 640 532\n";
    constexpr int kFirst = 800;
    std::string dumps;
    for (int i = 0; i < 8; ++i) {
        input << kFirst + 10 * i << " key left\n";
        dumps += " --dump-message " + std::to_string(kFirst + 10 * i + 5) + ":k" + std::to_string(i) + ".txt";
    }
    input.close();
    const tooltest::Result run = tooltest::RunTool(
        dir, "ziza-run",
        "'" ZIZA_BIN_DIR "' --frames " + std::to_string(kFirst + 90) + " --input keys.txt --state st" + dumps);
    ASSERT_EQ(run.status, 0) << run.err;
    const int positions[8] = {15, 1, 2, 3, 4, 5, 6, 0};
    const int centres[8][2] = {{1099, 692}, {1021, 692}, {969, 692}, {917, 692},
                               {874, 692},  {836, 692},  {799, 692}, {1279, 719}};
    for (int i = 0; i < 8; ++i) {
        const std::string dump = tooltest::Slurp(dir / ("k" + std::to_string(i) + ".txt"));
        const size_t at = dump.find("keys position ");
        ASSERT_NE(at, std::string::npos) << dump;
        int position = -1, x = -1, y = -1;
        ASSERT_EQ(std::sscanf(dump.c_str() + at, "keys position %d pointer %d %d", &position, &x, &y), 3) << dump;
        EXPECT_EQ(position, positions[i]) << "press " << i;
        EXPECT_EQ(x, centres[i][0]) << "press " << i;
        EXPECT_EQ(y, centres[i][1]) << "press " << i;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// The window's return button, clicked after the first answer, goes back to
// the question (the confirmation is off by default, so it loads at once).
// The pointer stays on the button strip, over the button, while the story
// comes back; the question's two answers come back all the same (and the
// pointer glides to the first).
TEST(DemoInterface, TheChoicesComeBackAfterTheReturnButtonWithThePointerOnIt) {
    const fs::path dir = TempDir("ziza_return_");
    // demo/clicks.txt up to the answer "歩く" (a click at (640, 222)), then
    // the return button (874, 692) once her line for it is on the screen.
    std::ifstream clicks(fs::path(ZIZA_SOURCE_DIR) / "demo" / "clicks.txt");
    std::ofstream input(dir / "return.txt");
    int answer = 0;
    for (std::string line; answer == 0 && std::getline(clicks, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        int frame = 0, x = 0, y = 0;
        std::string event;
        if (!(words >> frame >> event)) continue;
        input << line.substr(0, line.find('#')) << "\n";
        if (event == "click" && words >> x >> y && x == 640 && y == 222) answer = frame;
    }
    ASSERT_GT(answer, 0) << "no click on the first answer in demo/clicks.txt";
    const int click = answer + 110;
    input << click - 30 << " move 874 692\n" << click << " click 874 692\n";
    input.close();
    const int back = click + 300;
    const tooltest::Result run = tooltest::RunTool(
        dir, "ziza-run",
        "'" ZIZA_BIN_DIR "' --frames " + std::to_string(back + 1) + " --input return.txt --state st --dump-message " +
            std::to_string(click - 1) + ":before.txt --dump-message " + std::to_string(back) + ":back.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string before = tooltest::Slurp(dir / "before.txt");
    EXPECT_NE(before.find("choices count 0 "), std::string::npos) << before;
    EXPECT_NE(before.find("text \"#F【ミナ】#F「うん、"), std::string::npos) << before;
    const std::string after = tooltest::Slurp(dir / "back.txt");
    EXPECT_NE(after.find("choices count 2 "), std::string::npos) << after;
    EXPECT_NE(after.find("value \"walk\""), std::string::npos) << after;
    EXPECT_NE(after.find("text \"#F【ミナ】#F「どうする？」\""), std::string::npos) << after;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

// The demo game with the message window's buttons: demo/auto.txt switches
// auto mode on by the window's button and the scene pages itself to its
// quit; the Left key walks the pointer over the window's buttons, which
// --dump-message shows frame by frame.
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

fs::path TempDir(const char* what)
{
    const fs::path dir = fs::temp_directory_path() / (std::string(what) + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    return dir;
}

// The frame of the input file's click on the auto button (969, 692), and
// whether the file holds a key (a page turned by hand).
int AutoClickFrame(const fs::path& input, bool* keys)
{
    std::ifstream in(input);
    int click = 0;
    *keys = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        int frame = 0, x = 0, y = 0;
        std::string event;
        if (!(words >> frame >> event))
            continue;
        if (event == "key")
            *keys = true;
        if (event == "click" && words >> x >> y && x == 969 && y == 692 && click == 0)
            click = frame;
    }
    return click;
}

TEST(DemoInterface, TheAutoButtonPagesTheSceneToItsQuit)
{
    const fs::path dir = TempDir("ziza_auto_");
    const fs::path input = fs::path(ZIZA_SOURCE_DIR) / "demo" / "auto.txt";
    bool keys = false;
    const int click = AutoClickFrame(input, &keys);
    ASSERT_GT(click, 0) << "no click on the auto button in " << input;
    // No page is turned by hand: auto mode turns the full ones too.
    EXPECT_FALSE(keys) << input;
    const std::string dumps =
        " --dump-message " + std::to_string(click - 1) + ":before.txt --dump-message " + std::to_string(click + 1) + ":after.txt";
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

TEST(DemoInterface, LeftWalksThePointerOverTheWindowsButtons)
{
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

}  // namespace

// The demo game's title menu played by ziza-run: "おわる", by the pointer or
// by the arrow keys and Enter, quits after its question's "はい", and a
// cancel comes back to the menu; "はじめから" starts the story (the whole
// play is the demo test's). The title plays its own music, which gives way
// to the story's.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

// The plates: "はじめから" at (460, 500), "おわる" at (460, 580), 360 x 64; the
// menu comes after the opening movie (243 frames).
TEST(DemoTitle, TheMenuQuitsOrStartsTheStory) {
    struct Case {
        const char* what;
        const char* input;
        bool quitsAtTheTitle;
    } cases[] = {
        {"a click on the second chip", "343 move 640 612\n403 click 640 612\n450 click 500 348\n", true},
        {"down from the first chip, then Enter", "343 move 640 532\n383 key down\n403 key return\n450 click 500 348\n",
         true},
        {"a cancel, then the second chip",
         "343 move 640 612\n363 rclick 640 612\n403 click 640 612\n450 click 500 348\n", true},
        {"a click beside the chips does nothing", "343 click 100 100\n", false},
        {"a click on the first chip", "343 move 640 532\n403 click 640 532\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = fs::temp_directory_path() / ("ziza_title_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        std::ofstream(dir / "input.txt") << c.input;
        const tooltest::Result run =
            tooltest::RunTool(dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames 643 --input input.txt");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        int frame = 0;
        const bool quit = std::sscanf(run.out.c_str(), "quit at frame %d", &frame) == 1;
        EXPECT_EQ(quit, c.quitsAtTheTitle) << run.out;
        if (quit) {
            EXPECT_GT(frame, 450);
            EXPECT_LT(frame, 460);
        }
        fs::remove_all(dir);
    }
}

// On the title its music ("bgm02") sounds; once the story has started its
// own music ("bgm01") sounds in its place.
TEST(DemoTitle, TheTitlePlaysItsMusicUntilTheStoryStarts) {
    const fs::path dir = fs::temp_directory_path() / ("ziza_title_music_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::ofstream(dir / "input.txt") << "343 move 640 532\n486 click 640 532\n";
    const tooltest::Result run = tooltest::RunTool(
        dir, "ziza-run",
        "'" ZIZA_BIN_DIR "' --frames 700 --input input.txt --dump-music 450:title.txt --dump-music 690:story.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(tooltest::Slurp(dir / "title.txt").rfind("music 0 name bgm02 ", 0), 0u)
        << tooltest::Slurp(dir / "title.txt");
    EXPECT_NE(tooltest::Slurp(dir / "title.txt").find(" playing 1\n"), std::string::npos);
    EXPECT_EQ(tooltest::Slurp(dir / "story.txt").rfind("music 0 name bgm01 ", 0), 0u)
        << tooltest::Slurp(dir / "story.txt");
    fs::remove_all(dir);
}

}  // namespace

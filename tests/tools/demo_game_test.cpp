// The demo game end to end, as the build made it in the program folder:
// ziza-run plays it headless with the clicks of demo/clicks.txt, and the run
// reaches the game's own quit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

struct DemoGame : ::testing::Test {
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("ziza_demo_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Plays the demo with its clicks (at most `frames` frames) and the extra options.
    tooltest::Result Play(const std::string& extra = "", long frames = 20000)
    {
        return tooltest::RunTool(dir, "ziza-run",
                                 std::string("'" ZIZA_BIN_DIR "' --frames ") + std::to_string(frames) +
                                     " --input '" ZIZA_SOURCE_DIR "/demo/clicks.txt' " + extra);
    }
    fs::path dir;
};

TEST_F(DemoGame, PlaysFromItsTitleCardToItsQuit)
{
    tooltest::Result run = Play("--dump-vars vars.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("quit at frame ", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");  // no script error on the way
    EXPECT_NE(tooltest::Slurp(dir / "vars.txt").find("2[20] = 1\n"), std::string::npos);  // one start
}

}  // namespace

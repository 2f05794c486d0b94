// The demo game played twice with one state folder, as a player's second
// play: the first run pages through with demo/clicks.txt, the second holds
// Ctrl (demo/skip.txt) and runs through the text read before to its quit
// without a click, while the same skip on a fresh state stops at the first
// page. SysMsgFlag.dat holds an entry for each script the runs loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "message/read_flags.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

int QuitFrame(const tooltest::Result& run)
{
    int frame = 0;
    return std::sscanf(run.out.c_str(), "quit at frame %d", &frame) == 1 ? frame : -1;
}

TEST(DemoReadSkip, TheSecondPlaySkipsTheTextReadInTheFirst)
{
    const fs::path dir = fs::temp_directory_path() / ("ziza_skip_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const std::string demo = std::string(ZIZA_SOURCE_DIR) + "/demo/";
    const std::string game = "'" ZIZA_BIN_DIR "' --frames 20000 --input '" + demo;

    const tooltest::Result first = tooltest::RunTool(dir, "ziza-run", game + "clicks.txt' --state played");
    ASSERT_EQ(first.status, 0) << first.err;
    const int firstQuit = QuitFrame(first);
    ASSERT_GT(firstQuit, 0) << first.out;
    // Fresh, the skip holds at the first page for as long as the first play
    // took to its quit.
    const std::string frames = std::to_string(firstQuit);
    const tooltest::Result fresh = tooltest::RunTool(
        dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames " + frames + " --input '" + demo + "skip.txt' --state fresh");
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(fresh.out, "stopped after " + frames + " frames\n");

    const tooltest::Result second = tooltest::RunTool(dir, "ziza-run", game + "skip.txt' --state played");
    ASSERT_EQ(second.status, 0) << second.err;
    const int secondQuit = QuitFrame(second);
    ASSERT_GT(secondQuit, 0) << second.out;
    EXPECT_LT(secondQuit, firstQuit * 3 / 4);
    EXPECT_EQ(second.err, "");

    const fs::path file = dir / "played" / "data" / "MURO" / "ZIZA" / "SAVE" / "SysMsgFlag.dat";
    const std::string bytes = tooltest::Slurp(file);
    CSsMessageFlag::Entries entries;
    ASSERT_EQ(CSsMessageFlag::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &entries), 1)
        << file;
    std::set<std::string> names;
    for (const auto& entry : entries)
        names.insert(entry->name);
    EXPECT_EQ(names, (std::set<std::string>{"SysEntry", "SysTitle", "Story"}));

    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

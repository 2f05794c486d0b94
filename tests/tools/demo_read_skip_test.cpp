// The demo game played twice with one state folder, as a player's second
// play: the first run pages through with demo/clicks.txt, the second holds
// Ctrl (demo/skip.txt) and runs through the text read before to its quit
// without a click, while the same skip on a fresh state stops at the first
// page, and on the first play's state with the other answer ("待つ") at the
// first page the first play did not read: Mina's line for that answer.
// SysMsgFlag.dat holds an entry for each script the runs loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <set>
#include <string>

#include "message/read_flags.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

int QuitFrame(const tooltest::Result& run) {
    int frame = 0;
    return std::sscanf(run.out.c_str(), "quit at frame %d", &frame) == 1 ? frame : -1;
}

// The first play: demo/clicks.txt's, shared with the other tests that read it.
const bool kWantsClicks =
    tooltest::WantReplay("clicks", std::string(ZIZA_SOURCE_DIR) + "/demo/clicks.txt", "--frames 20000 --state st", {});

TEST(DemoReadSkip, TheSecondPlaySkipsTheTextReadInTheFirst) {
    const fs::path dir = fs::temp_directory_path() / ("ziza_skip_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const std::string demo = std::string(ZIZA_SOURCE_DIR) + "/demo/";
    const std::string game = "'" ZIZA_BIN_DIR "' --frames 20000 --input '" + demo;

    const tooltest::Replay clicks = tooltest::SharedReplay("clicks");
    const tooltest::Result& first = clicks.result;
    ASSERT_EQ(first.status, 0) << first.err;
    const int firstQuit = QuitFrame(first);
    ASSERT_GT(firstQuit, 0) << first.out;
    std::error_code ec;
    fs::copy(clicks.dir / "st", dir / "played", fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::copy(dir / "played", dir / "other", fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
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
    ASSERT_EQ(CSsMessageFlag::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &entries), 1) << file;
    std::set<std::string> names;
    for (const auto& entry : entries) names.insert(entry->name);
    EXPECT_EQ(names, (std::set<std::string>{"SysEntry", "SysTitle", "Story"}));

    // The other answer, clicked where the skip reaches the choice: its line
    // was never read, so the skip stops there (the pages before it read, it
    // is reached long before the station's chips are clicked at 800).
    std::istringstream skip(tooltest::Slurp(demo + "skip.txt"));
    std::ofstream other(dir / "other.txt");
    bool answered = false;
    for (std::string line; std::getline(skip, line);) {
        if (line.rfind("700 click 640 222", 0) == 0) {
            line = "700 click 640 322";  // "待つ"
            answered = true;
        }
        other << line << "\n";
    }
    other.close();
    ASSERT_TRUE(answered);
    const tooltest::Result stopped =
        tooltest::RunTool(dir, "ziza-run",
                          "'" ZIZA_BIN_DIR
                          "' --frames 795 --input other.txt --state other --dump-message 730:at730.txt "
                          "--dump-message 790:at790.txt");
    ASSERT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_EQ(stopped.err, "");
    for (const char* at : {"at730.txt", "at790.txt"}) {
        SCOPED_TRACE(at);
        const std::string message = tooltest::Slurp(dir / at);
        EXPECT_NE(message.find("\ntext \"#F【ミナ】#F「じゃあ、ここで少し休もうか。」\"\n"), std::string::npos)
            << message;
    }

    fs::remove_all(dir, ec);
}

}  // namespace

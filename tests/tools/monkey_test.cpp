// The random player (ziza-monkey) over the demo game: a fixed handful of
// seeds that together reach every screen play without a failure, and the
// checks a replay carries catch what they are for (a screen that does not
// come back, a way out that does not reach the title); the shrinker keeps
// only the input the failure needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

fs::path FreshDir(const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() / ("ziza_monkey_" + name + "_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    return dir;
}

std::set<std::string> Lines(const fs::path& file) {
    std::set<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.insert(line);
    return out;
}

// A seed of the suite, its sessions and frames, and the screens (the
// scripts the game ran) it must reach.
struct SuiteSeed {
    long seed;
    int sessions;
    int frames;
    std::vector<const char*> screens;
};

const SuiteSeed kSuite[] = {
    {4,
     3,
     3000,
     {"SysTitle", "Story", "SYSLOAD", "SysLoadMode", "SysConfigTextMode", "SysConfigSoundMode", "SysQueryExit",
      "SysQueryTitle", "SysRetTitle"}},
    {21, 3, 3000, {"Story", "SysSaveMode", "SysQuerySave", "SysQueryLoad"}},
    {3, 3, 3000, {"SysConfigScreenMode"}},
    {6, 3, 3000, {"SysMusic"}},
};

// Every screen of the demo game: each is reached by some seed of the suite.
const char* const kScreens[] = {
    "SysTitle",
    "Story",
    "SYSLOAD",
    "SysSaveMode",
    "SysLoadMode",
    "SysConfigTextMode",
    "SysConfigScreenMode",
    "SysConfigSoundMode",
    "SysMusic",
    "SysQueryExit",
    "SysQuerySave",
    "SysQueryTitle",
    "SysRetTitle",
    "SysQueryLoad",
};

TEST(MonkeySuite, TheSeedsTogetherReachEveryScreen) {
    std::set<std::string> reached;
    for (const SuiteSeed& s : kSuite) reached.insert(s.screens.begin(), s.screens.end());
    for (const char* screen : kScreens)
        EXPECT_TRUE(reached.count(screen)) << screen << " is reached by no seed of the suite";
}

class MonkeySeed : public testing::TestWithParam<SuiteSeed> {};

TEST_P(MonkeySeed, PlaysWithoutFailureAndReachesItsScreens) {
    const SuiteSeed& s = GetParam();
    const fs::path dir = FreshDir("seed" + std::to_string(s.seed));
    const tooltest::Result run =
        tooltest::RunTool(dir, "ziza-monkey",
                          "'" ZIZA_BIN_DIR "' --seed " + std::to_string(s.seed) + " --sessions " +
                              std::to_string(s.sessions) + " --frames " + std::to_string(s.frames) + " --out out");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("seed " + std::to_string(s.seed) + ": ok ("), std::string::npos) << run.out;
    const std::set<std::string> seen = Lines(dir / "out" / "seen");
    for (const char* screen : s.screens)
        EXPECT_TRUE(seen.count(std::string("script ") + screen)) << screen << " not reached";
    if (!HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeySeed, testing::ValuesIn(kSuite),
                         [](const testing::TestParamInfo<SuiteSeed>& info) {
                             return "seed" + std::to_string(info.param.seed);
                         });

// Replays of short inputs with their checks, on the title (it shows from
// about frame 300, after the movie): a shot and a compare with nothing
// between passes, with "はじめから" clicked between fails; a title check
// passes once the title has shown and fails before it.
TEST(MonkeyReplay, ChecksCatchWhatTheyAreFor) {
    struct Case {
        const char* what;
        const char* input;
        int frames;
        const char* failure;  // null: the replay passes
    } cases[] = {
        {"the same screen", "600 move 4 4\n#! shot 640\n#! same 700\n", 720, nullptr},
        {"another screen", "600 move 4 4\n#! shot 640\n650 click 640 532\n#! same 1000\n", 1020,
         "the load did not bring back the screen of the save"},
        {"a compare without a shot checks nothing", "650 click 640 532\n#! same 1000\n", 1020, nullptr},
        {"the title shown in time", "#! title 10 700\n", 720, nullptr},
        {"the title not yet shown", "#! title 10 250\n", 300,
         "a way out did not reach the title or the quit since frame 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = FreshDir("replay");
        std::ofstream(dir / "in.txt") << c.input;
        const tooltest::Result run = tooltest::RunTool(
            dir, "ziza-monkey", "'" ZIZA_BIN_DIR "' --replay in.txt --frames " + std::to_string(c.frames));
        if (c.failure) {
            EXPECT_EQ(run.status, 1) << run.out << run.err;
            EXPECT_NE(run.out.find(c.failure), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_NE(run.out.find("replay: ok"), std::string::npos) << run.out;
        }
        fs::remove_all(dir);
    }
}

// The shrinker drops the move before the shot, which does not matter, and
// keeps a failed compare's round trip from its shot on; ziza-run plays what
// it writes.
TEST(MonkeyReplay, ShrinkingKeepsWhatTheFailureNeeds) {
    const fs::path dir = FreshDir("shrink");
    std::ofstream(dir / "in.txt") << "500 move 20 20\n#! shot 640\n650 click 640 532\n700 move 30 30\n#! same 760\n";
    const tooltest::Result run =
        tooltest::RunTool(dir, "ziza-monkey", "'" ZIZA_BIN_DIR "' --replay in.txt --frames 780 --out out --shrink");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    std::string events;
    std::ifstream in(dir / "out" / "shrunk.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            events += line + "\n";
        else if (line.rfind("#!", 0) == 0)
            events += line + "\n";
    EXPECT_EQ(events, "#! shot 640\n650 click 640 532\n700 move 30 30\n#! same 760\n");
    const tooltest::Result replay =
        tooltest::RunTool(dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames 765 --input out/shrunk.txt");
    EXPECT_EQ(replay.status, 0) << replay.err;
    fs::remove_all(dir);
}

// Inputs the random player found faults with, played as it found them, in
// sessions over one state folder: every replay of a case must pass.
TEST(MonkeyFound, InputsOfMendedFaultsPlayWithoutFailure) {
    const std::string found = std::string(ZIZA_SOURCE_DIR) + "/tests/tools/fixtures/monkey-found/";
    struct Session {
        const char* input;
        int frames;
    };
    struct Case {
        const char* what;
        std::vector<Session> sessions;
    } cases[] = {
        // A kill after a save left the story's flag of a story in the middle
        // without an exit save: "つづきから" reported that slot 102 could
        // not be loaded.
        {"つづきから after a kill",
         {{"killed-after-a-quick-save.txt", 1400}, {"continue-after-kill-script-error.txt", 616}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = FreshDir("found");
        for (const Session& s : c.sessions) {
            SCOPED_TRACE(s.input);
            const tooltest::Result run =
                tooltest::RunTool(dir, "ziza-monkey",
                                  "'" ZIZA_BIN_DIR "' --replay '" + found + s.input + "' --frames " +
                                      std::to_string(s.frames) + " --state state --out out");
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_NE(run.out.find("replay: ok"), std::string::npos) << run.out;
        }
        if (!HasFailure()) fs::remove_all(dir);
    }
}

}  // namespace

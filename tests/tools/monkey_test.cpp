// The random player (ziza-monkey) over the demo game: a fixed handful of
// seeds that together reach every screen play without a failure, and the
// checks a replay carries catch what they are for (a screen that does not
// come back, a way out that does not reach the title, a story that does not
// go on after a load as a run without the round trip); the shrinker keeps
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
    {31,
     3,
     3000,
     {"SysConfigTextMode", "SysConfigSoundMode", "SysConfigScreenMode", "SysLoadMode", "SysSaveMode", "SysQueryQSave",
      "SysQueryQLoad", "SysQueryReturn"}},
    {20, 3, 3000, {"SysQueryExit", "SysQuerySave", "SysQueryLoad"}},
    {25, 3, 3000, {"SysTitle", "Story", "SYSLOAD", "SysMusic", "SysQueryTitle", "SysRetTitle"}},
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
    "SysQueryQSave",
    "SysQueryQLoad",
    "SysQueryReturn",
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

// The story's first pages as demo/clicks.txt turns them, a quick save on
// the second (S, "はい"), a page turned, a quick load (L, "はい"), the screen
// compared, then the story after the load played again without the round
// trip: the next page, once typed, is the same in both runs. Without the
// load (the round trip left on the third page) the click after it shows
// another page than the one the run without it shows.
const char kStoryRoundTrip[] =
    "343 move 640 532\n486 click 640 532\n829 click 640 200\n1000 move 4 4\n#! shot 1100\n1102 key s\n"
    "1170 click 500 348\n1250 click 640 200\n1350 key l\n1420 click 500 348\n1520 move 4 4\n#! same 1600\n"
    "#! after 1100 1600\n1610 click 640 200\n#! keep 1700\n#! keep 1800\n";
const char kStoryWithoutLoad[] =
    "343 move 640 532\n486 click 640 532\n829 click 640 200\n1000 move 4 4\n#! shot 1100\n1102 key s\n"
    "1170 click 500 348\n1250 click 640 200\n1520 move 4 4\n#! after 1100 1600\n1610 click 640 200\n"
    "#! keep 1700\n";

const char kStoryTurnedWithoutLoad[] =
    "343 move 640 532\n486 click 640 532\n829 click 640 200\n1000 move 4 4\n#! shot 1100\n1102 key s\n"
    "1170 click 500 348\n1250 click 640 200\n1520 move 4 4\n#! same 1600\n";
#define kStoryClose "343 move 640 532\n486 click 640 532\n829 click 640 200\n1000 move 4 4\n#! close 1100\n"

// Replays of short inputs with their checks, on the title (it shows from
// about frame 300, after the movie): a shot and a compare with nothing
// between passes, with "はじめから" clicked between fails; a title check
// passes once the title has shown and fails before it; the story after a
// compare goes on as a run without the round trip that gets the same input
// (on the title: "はじめから" clicked after it starts the same story; the
// story's pages above), and fails where the round trip did not come back.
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
        {"the same story after a compare on the title",
         "600 move 4 4\n#! shot 640\n#! same 700\n#! after 640 700\n710 click 640 532\n#! keep 1000\n", 1020, nullptr},
        {"the story begun between the shot and the compare",
         "600 move 4 4\n#! shot 640\n650 click 640 532\n#! after 640 700\n#! keep 900\n", 920,
         "after the load the story did not go on as without the round trip: its layer 3"},
        {"the story's next page after a quick load", kStoryRoundTrip, 1820, nullptr},
        {"another page after a round trip without its load", kStoryWithoutLoad, 1720,
         "after the load the story did not go on as without the round trip"},
        // A quick save, a page turned and no load: the pictures differ in
        // the window's words only, the page's text tells.
        {"a page turned and no load", kStoryTurnedWithoutLoad, 1620,
         "the load did not bring back the screen of the save: its page was"},
        // The close's screen kept in the state folder, compared as
        // "つづきから" or Z compares it: the same page passes, the next fails.
        {"the page of the close", kStoryClose "#! continue 1160\n", 1170, nullptr},
        {"another page than the close's", kStoryClose "1102 click 640 200\n#! continue 1300\n", 1310,
         "the exit save's load did not bring back the screen of the close: its page was"},
        {"a compare with no close kept", "#! continue 700\n", 720, "no screen of the close kept"},
        // A click that must change something: "はじめから" starts the story;
        // a click beside the title's menu changes nothing.
        {"a click the title takes", "#! react 600 780\n602 click 640 532\n", 800, nullptr},
        {"a click on nothing", "#! react 600 780\n602 click 20 20\n", 800,
         "stranded: the click of frame 600 on what answers changed nothing"},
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

// The watchdog: a frame that never ends (a loop in the game's code,
// planted through the player's test switch) is a hang at its frame, which
// a replay and the shrinker find again; a child slowed to a third of a
// second a frame, but going on, is not a hang (its limit of 3 s leaves room
// for a loaded machine).
TEST(MonkeyWatchdog, AHangIsFoundAndASlowChildIsNot) {
    const fs::path dir = FreshDir("watchdog");
    std::ofstream(dir / "in.txt") << "600 move 4 4\n";
    setenv("ZIZA_MONKEY_HANG_AT", "100", 1);
    const tooltest::Result hang = tooltest::RunTool(
        dir, "ziza-monkey", "'" ZIZA_BIN_DIR "' --replay in.txt --frames 300 --stall 1 --out out --shrink");
    unsetenv("ZIZA_MONKEY_HANG_AT");
    EXPECT_EQ(hang.status, 1) << hang.out << hang.err;
    EXPECT_NE(hang.out.find("replay: FAIL frame 100: hang at frame 100"), std::string::npos) << hang.out;
    EXPECT_NE(tooltest::Slurp(dir / "out" / "shrunk.txt").find("# hang at frame 100"), std::string::npos);

    setenv("ZIZA_MONKEY_SLOW_MS", "300", 1);
    const tooltest::Result slow =
        tooltest::RunTool(dir, "ziza-monkey", "'" ZIZA_BIN_DIR "' --replay in.txt --frames 12 --stall 3");
    unsetenv("ZIZA_MONKEY_SLOW_MS");
    EXPECT_EQ(slow.status, 0) << slow.out << slow.err;
    EXPECT_NE(slow.out.find("replay: ok"), std::string::npos) << slow.out;
    if (!HasFailure()) fs::remove_all(dir);
}

// A fault planted without a rebuild: the read marks file that the game
// wrote at its quit dropped after the run (the player's test switch), as
// if the game never wrote it. The player finds it after the quit; the same
// replay without the fault passes. A change that blinds the player's check
// of the read marks fails here.
TEST(MonkeyPlanted, ReadMarksDroppedAfterTheQuitAreFound) {
    const fs::path dir = FreshDir("planted");
    std::ofstream(dir / "in.txt") << "343 move 640 532\n486 click 640 532\n829 click 640 200\n1000 click 640 200\n";
    for (bool planted : {true, false}) {
        SCOPED_TRACE(planted ? "planted" : "not planted");
        if (planted) setenv("ZIZA_MONKEY_DROP_FILE", "SysMsgFlag.dat", 1);
        const tooltest::Result run =
            tooltest::RunTool(dir, "ziza-monkey", "'" ZIZA_BIN_DIR "' --replay in.txt --frames 1200");
        unsetenv("ZIZA_MONKEY_DROP_FILE");
        if (planted) {
            EXPECT_EQ(run.status, 1) << run.out << run.err;
            EXPECT_NE(run.out.find("after the quit: the read marks were not written at the quit: message 0 of Story"),
                      std::string::npos)
                << run.out;
        } else {
            EXPECT_EQ(run.status, 0) << run.out << run.err;
        }
    }
    if (!HasFailure()) fs::remove_all(dir);
}

// The read marks of a save: a quick save, then a kill once the saves in
// flight are written; SysMsgFlag.dat dropped before the kill plants marks
// that the save did not write. The same input unplanted passes.
TEST(MonkeyPlanted, ReadMarksOfASaveDroppedBeforeAKillAreFound) {
    const fs::path dir = FreshDir("planted-kill");
    std::ofstream(dir / "in.txt") << "343 move 640 532\n486 click 640 532\n829 click 640 200\n1000 click 640 200\n"
                                     "1100 key s\n#! kill 1300\n";
    for (bool planted : {true, false}) {
        SCOPED_TRACE(planted ? "planted" : "not planted");
        fs::remove_all(dir / "out");
        if (planted) setenv("ZIZA_MONKEY_DROP_FILE", "SysMsgFlag.dat", 1);
        const tooltest::Result run =
            tooltest::RunTool(dir, "ziza-monkey", "'" ZIZA_BIN_DIR "' --replay in.txt --frames 1400");
        unsetenv("ZIZA_MONKEY_DROP_FILE");
        if (planted) {
            EXPECT_EQ(run.status, 1) << run.out << run.err;
            EXPECT_NE(run.out.find("after the kill: the read marks of the last save were not written: message 0 of "
                                   "Story"),
                      std::string::npos)
                << run.out;
        } else {
            EXPECT_EQ(run.status, 0) << run.out << run.err;
        }
    }
    if (!HasFailure()) fs::remove_all(dir);
}

// The shrinker drops the move before the shot, which does not matter, and
// keeps a failed compare's round trip from its shot on; of a story that did
// not go on after the load as without the round trip, the round trip and
// the screen kept after it, not the move after its compare. ziza-run plays
// what it writes.
TEST(MonkeyReplay, ShrinkingKeepsWhatTheFailureNeeds) {
    struct Case {
        const char* what;
        const char* input;
        int frames;
        const char* shrunk;  // its events and checks
    } cases[] = {
        {"a failed compare", "500 move 20 20\n#! shot 640\n650 click 640 532\n700 move 30 30\n#! same 760\n", 780,
         "#! shot 640\n650 click 640 532\n700 move 30 30\n#! same 760\n"},
        {"another story after the load",
         "500 move 20 20\n#! shot 640\n650 click 640 532\n#! after 640 700\n710 move 30 30\n#! keep 900\n", 920,
         "#! shot 640\n650 click 640 532\n#! after 640 700\n#! keep 900\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = FreshDir("shrink");
        std::ofstream(dir / "in.txt") << c.input;
        const tooltest::Result run = tooltest::RunTool(
            dir, "ziza-monkey",
            "'" ZIZA_BIN_DIR "' --replay in.txt --frames " + std::to_string(c.frames) + " --out out --shrink");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        std::string events;
        std::ifstream in(dir / "out" / "shrunk.txt");
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#')
                events += line + "\n";
            else if (line.rfind("#!", 0) == 0)
                events += line + "\n";
        EXPECT_EQ(events, c.shrunk);
        const tooltest::Result replay = tooltest::RunTool(
            dir, "ziza-run",
            "'" ZIZA_BIN_DIR "' --frames " + std::to_string(c.frames - 15) + " --input out/shrunk.txt");
        EXPECT_EQ(replay.status, 0) << replay.err;
        fs::remove_all(dir);
    }
}

// Inputs the random player found faults with (in the game, or in its own
// checks), played as it found them, in sessions over one state folder:
// every replay of a case must pass.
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
        // The window hidden by a right click before its page typed, after a
        // quick load from the title: the player took it for stranded.
        {"a window hidden before its page",
         {{"killed-after-a-quick-save.txt", 1400}, {"hidden-window-after-a-quick-load.txt", 2000}}},
        // The text page's font stepped over the story and the page left by
        // Z (the exit save's load): the story showed the face nobody
        // confirmed until the close, and つづきから at the next start the
        // stored one, so the exit save's compare failed.
        {"a load from the text page", {{"font-stepped-then-exit-save-load.txt", 565}}},
        // After a load a page types up to three frames off the run without
        // the round trip (one typing counter for every page, never reset):
        // a Return the frame the page ended typing turned it in one run and
        // finished it in the other, which the second run took for a story
        // that went elsewhere.
        {"a Return where a page ends its typing", {{"return-where-a-page-ends-typing.txt", 5143}}},
        // A save at the station's choice, whose window is hidden (no page),
        // the play on to the next line, then a load of that save: the window
        // kept that later line (its text, speaker and voice) for a redraw.
        {"a load at a choice after a later line", {{"load-at-a-choice-after-a-later-line.txt", 2163}}},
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

// The demo's story begun again and taken up again, played by ziza-run:
// a story begun with "はじめから" after an earlier play has only its own
// pages in the backlog and its own return point for R; and after a kill
// (SIGKILL, as the random player's replay carries it out) at any point the
// player confirmed (the first page, a choice, a slot save, a quick save, the
// name dialog) or after a whole play, the next start's "つづきから" goes on
// from there.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

fs::path TempDir(const std::string& what) {
    const fs::path dir =
        fs::temp_directory_path() / ("ziza_new_story_" + what + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    return dir;
}

// The folder is kept when the case fails.
using Folder = tooltest::KeptOnFailure;

// demo/clicks.txt's lines before `frame`.
std::string ClicksBefore(int frame) {
    std::string input;
    std::ifstream clicks(fs::path(ZIZA_SOURCE_DIR) / "demo" / "clicks.txt");
    for (std::string line; std::getline(clicks, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        int at = 0;
        if (words >> at && at < frame) input += line + "\n";
    }
    return input;
}

std::string Line(const std::string& dump, const std::string& prefix) {
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) return line;
    return "";
}

const char* kFirstLine = "text \"#F【ミナ】#F「おはよう！";

// The first play goes to the station and takes "川へ" (its return point
// there), then T and "はい" leave it for the title; "はじめから" begins a new
// story, whose first page shows by 2940; its next page is turned and R
// pressed there.
TEST(DemoNewStory, HasOnlyItsOwnBacklogAndReturnPoint) {
    const Folder folder{TempDir("again")};
    const fs::path& dir = folder.dir;
    std::ofstream(dir / "input.txt") << ClicksBefore(2300)
                                     << "2300 key t\n2360 click 500 348\n"
                                        "2560 move 640 532\n2600 click 640 532\n"
                                        "2943 click 640 200\n3043 key r\n";
    const tooltest::Result run = tooltest::RunTool(
        dir, "ziza-run",
        "'" ZIZA_BIN_DIR "' --frames 3200 --input input.txt --dump-message 2940:first.txt --dump-message 3190:r.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("script error"), std::string::npos) << run.err;
    const std::string first = tooltest::Slurp(dir / "first.txt");
    EXPECT_EQ(Line(first, "text "), std::string(kFirstLine) + "　今日はいい天気だね。」\"") << first;
    // The backlog holds nothing of the first play (the page shown goes
    // into it when it is turned).
    EXPECT_EQ(Line(first, "history "), "history count 0 pages 0") << first;
    // R goes back to the new story's start, whose first page shows again.
    const std::string back = tooltest::Slurp(dir / "r.txt");
    EXPECT_EQ(Line(back, "text ").rfind(kFirstLine, 0), 0u) << back;
}

struct KillCase {
    const char* name;
    std::string play;     // ziza-monkey replay input
    int kill;             // the frame after which the game is killed (0: it quits)
    const char* text;     // the start of the text shown after "つづきから"
    bool sysEnv = false;  // the play confirmed a name: the settings file holds it
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }

class DemoContinueAfterKill : public testing::TestWithParam<KillCase> {};

TEST_P(DemoContinueAfterKill, TheNextStartGoesOnFromThere) {
    const KillCase& c = GetParam();
    const Folder folder{TempDir(c.name)};
    const fs::path& dir = folder.dir;
    std::ofstream(dir / "play.txt") << c.play << (c.kill ? "#! kill " + std::to_string(c.kill) + "\n" : "");
    const tooltest::Result played = tooltest::RunTool(dir, "ziza-monkey",
                                                      "'" ZIZA_BIN_DIR "' --replay play.txt --frames " +
                                                          std::to_string(c.kill ? c.kill + 100 : 3200) + " --state st");
    ASSERT_EQ(played.status, 0) << played.out << played.err;
    // Killed: the settings file of an orderly end is not there, unless the
    // name dialog wrote it.
    EXPECT_EQ(fs::exists(dir / "st/data/MURO/ZIZA/SAVE/SysEnv.dat"), c.kill == 0 || c.sysEnv);
    // The exit save names its scene.
    const tooltest::Result dump =
        tooltest::RunTool(dir, "ziza-pack", "save dump st/data/MURO/ZIZA/SAVE/data102.sav", "dump");
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_TRUE(dump.out.find("caption = 朝の野原\n") != std::string::npos ||
                dump.out.find("caption = 古い駅\n") != std::string::npos)
        << dump.out;
    // "つづきから" on the next start's title.
    std::ofstream(dir / "input.txt") << "343 move 640 452\n486 click 640 452\n";
    const tooltest::Result run = tooltest::RunTool(
        dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames 900 --state st --input input.txt --dump-message 890:m.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("script error"), std::string::npos) << run.err;
    const std::string shown = tooltest::Slurp(dir / "m.txt");
    EXPECT_EQ(Line(shown, "text ").rfind(std::string("text \"") + c.text, 0), 0u) << shown;
}

const std::string kStart = "343 move 640 532\n486 click 640 532\n";

const KillCase kKills[] = {
    // The first page turned: the second page.
    {"first_page", kStart + "829 click 640 200\n", 880, "#F【ミナ】#F「見て、あの空"},
    // The field's question answered "歩く": her line for it.
    {"choice", ClicksBefore(1800), 1860, "#F【ミナ】#F「うん、線路に沿って"},
    // A save on the save screen (F1, slot 001) on the third page, then two
    // pages more: the third page.
    {"slot_save",
     kStart + "829 click 640 200\n929 click 640 200\n1100 key f1\n1160 move 407 150\n1180 click 407 150\n"
              "1240 rclick 640 300\n1300 click 640 200\n1400 click 640 200\n",
     1460, "風が吹いて"},
    // A quick save (S, with 操作の確認 off as in new settings: no question, so
    // no script of the demo's runs for it) on the third page, then two pages
    // more: the third page.
    {"quick_save",
     kStart + "829 click 640 200\n929 click 640 200\n1100 key s\n1200 click 640 200\n1300 click 640 200\n", 1360,
     "風が吹いて"},
    // The name dialog answered (the replay confirms the name it offers, the
    // story's "ソラ"): her line that speaks it, with the name confirmed.
    {"name", ClicksBefore(2600), 2640, "#F【ミナ】#F「ソラ、いい名前だね", true},
    // The whole play to its quit from the title: the last thing confirmed,
    // the name and her line that speaks it, which the title offers as the
    // window's Z key does.
    {"whole_play", ClicksBefore(20000), 0, "#F【ミナ】#F「ソラ、いい名前だね"},
};

INSTANTIATE_TEST_SUITE_P(Kills, DemoContinueAfterKill, testing::ValuesIn(kKills),
                         [](const testing::TestParamInfo<KillCase>& info) { return info.param.name; });

}  // namespace

// The demo game's yes/no queries and its player's questions, played by
// ziza-run: closing the window asks with the exit query ("はい" quits in
// order, "いいえ", a cancel or the keys' "いいえ" go back to where the game
// was), the in-game menu's title item asks before it returns to the title,
// the greeting follows the pinned clock's hour and the last line speaks the
// name typed into the name dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/config_manager.h"
#include "game_folder.h"
#include "gsfake/fake.h"
#include "gsfake/reference_image.h"
#include "stored_picture.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

// The opening movie's frames: the title menu takes clicks from about 340.
constexpr const char* kStartStory = "343 move 640 532\n486 click 640 532\n";

fs::path TempDir(const char* what) {
    const fs::path dir = fs::temp_directory_path() / (std::string(what) + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    return dir;
}

fs::path Clicks() { return fs::path(ZIZA_SOURCE_DIR) / "demo" / "clicks.txt"; }

// The frames of the input file's left clicks, in order.
std::vector<int> ClickFrames(const fs::path& input) {
    std::ifstream in(input);
    std::vector<int> frames;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        int frame = 0;
        std::string event;
        if (words >> frame >> event && event == "click") frames.push_back(frame);
    }
    return frames;
}

// The number of messages the history holds in a --dump-message file, -1
// without the line.
int HistoryCount(const std::string& dump) {
    const size_t at = dump.find("history count ");
    int count = -1;
    if (at != std::string::npos) std::sscanf(dump.c_str() + at, "history count %d", &count);
    return count;
}

// A composed screen against tests/tools/reference/NAME at half size, with the
// demo test's tolerance (a one-pixel shift of text edges passes).
void ExpectShotAsStored(const fs::path& shot, const std::string& name) {
    gsfake::ReferenceImage picture;
    ASSERT_TRUE(gsfake::ReferenceDecode(shot.string(), &picture)) << shot;
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 720);
    const std::vector<uint32_t> half = gstest::HalfSizePicture(picture.pixels, picture.width, picture.height);
    gstest::ExpectStoredPicture(std::string(ZIZA_SOURCE_DIR) + "/tests/tools/reference/" + name, half, 640, 360,
                                {8, 64, 0.005});
}

// One run of the game with the input file's text and extra arguments, in a
// folder of its own (removed at the end).
struct GameRun {
    fs::path dir;
    tooltest::Result result;

    GameRun(const char* what, const std::string& input, long frames, const std::string& args = "")
        : dir(TempDir(what)) {
        std::ofstream(dir / "input.txt") << input;
        result = tooltest::RunTool(
            dir, "ziza-run",
            "'" ZIZA_BIN_DIR "' --frames " + std::to_string(frames) + " --input input.txt --state st " + args);
    }
    ~GameRun() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string File(const char* name) const { return tooltest::Slurp(dir / name); }
};

// The close on the title menu and what follows it. Each answer but "はい"
// must leave the title's chips working: the click on "おわる" at 800 then
// asks, and its "はい" quits.
struct CloseCase {
    const char* what;
    const char* events;
    const char* output;
};
const CloseCase kCloseCases[] = {
    {"はい quits in order", "600 close\n700 click 500 348\n", "quit at frame 701\n"},
    {"いいえ goes back to the title", "600 close\n700 click 780 348\n800 click 640 612\n840 click 500 348\n",
     "quit at frame 841\n"},
    {"a cancel is いいえ", "600 close\n700 rclick 640 300\n800 click 640 612\n840 click 500 348\n",
     "quit at frame 841\n"},
    // The first arrow key puts the focus on "はい", the next steps on.
    {"the keys take はい", "600 close\n650 key right\n700 key return\n", "quit at frame 701\n"},
    {"the keys step to いいえ and take it",
     "600 close\n650 key left\n660 key left\n700 key return\n800 click 640 612\n840 click 500 348\n",
     "quit at frame 841\n"},
    // The close is handled as its message arrives, before the frame's tick.
    {"a second close while it shows quits", "600 close\n700 close\n", "quit at frame 699\n"},
    {"no answer: the query stays", "600 close\n800 click 640 612\n", "stopped after 900 frames\n"},
};

TEST(DemoQuery, TheExitQueryAnswersTheClose) {
    for (const CloseCase& c : kCloseCases) {
        SCOPED_TRACE(c.what);
        const GameRun run("ziza_query_", c.events, 900);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(run.result.out, c.output);
        EXPECT_EQ(run.result.err, "");
    }
}

// The same in a window the desktop sized otherwise (bands beside or above
// the picture, larger or smaller), also after full screen and back: each
// click goes where its plate is drawn, the game's point fitted into the
// window as the picture is, centred.
TEST(DemoQuery, TheExitQueryAnswersClicksWhereItsPlatesAreDrawnInAResizedWindow) {
    const struct {
        int width, height;
        bool fullScreenFirst;
    } sizes[] = {{1000, 700, false}, {1600, 720, false}, {1920, 1080, false}, {960, 640, false}, {1100, 900, true}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const int64_t w = size.width, h = size.height;
        int64_t fitW = w, fitH = h;
        if (w * 720 > h * 1280)
            fitW = 1280 * h / 720;
        else
            fitH = 720 * w / 1280;
        auto at = [&](int x, int y) {
            return std::to_string((w - fitW) / 2 + x * fitW / 1280) + " " +
                   std::to_string((h - fitH) / 2 + y * fitH / 720);
        };
        std::string input;
        if (size.fullScreenFirst) input += "560 key alt+return\n580 key alt+return\n";
        input += "590 resize " + std::to_string(size.width) + " " + std::to_string(size.height) + "\n";
        // The query's "いいえ", then the title's "おわる" and its "はい".
        input += "600 close\n700 click " + at(780, 348) + "\n800 click " + at(640, 612) + "\n840 click " +
                 at(500, 348) + "\n";
        const GameRun run("ziza_query_resized_", input, 900);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(run.result.out, "quit at frame 841\n");
        EXPECT_EQ(run.result.err, "");
    }
}

// The exit query's page over the title: its panel, its question and the
// two chips, "はい" under the pointer in its hover look.
TEST(DemoQuery, TheExitQueryLooksAsStored) {
    const GameRun run("ziza_query_", "600 close\n640 move 500 348\n", 660, "--shot 660:query.png");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ExpectShotAsStored(run.dir / "query.png", "demo_query_exit.png");
}

// "おわる" on the title asks the question closing the window asks before it
// quits: "はい" quits, "いいえ", a cancel or the keys' "いいえ" bring the
// menu back, whose "おわる" asks again; without an answer the question stays.
TEST(DemoQuery, TheTitlesLeaveAsksBeforeItQuits) {
    const std::string leave = "343 move 640 612\n403 click 640 612\n";
    const std::string again = "560 click 640 612\n620 click 500 348\n";
    const CloseCase cases[] = {
        {"no answer: the question stays", "", "stopped after 900 frames\n"},
        {"はい quits in order", "460 click 500 348\n", "quit at frame 461\n"},
        {"いいえ goes back to the menu", "460 click 780 348\n", "quit at frame 621\n"},
        {"a cancel is いいえ", "460 rclick 640 300\n", "quit at frame 621\n"},
        {"the keys step to いいえ and take it", "460 key left\n470 key left\n500 key return\n", "quit at frame 621\n"},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const bool back = std::string(c.output) == "quit at frame 621\n";
        const GameRun run("ziza_query_leave_", leave + c.events + (back ? again : ""), 900);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(run.result.out, c.output);
        EXPECT_EQ(run.result.err, "");
    }
}

// The question's page over the title, as the exit query's: its panel, the
// question and the two chips, "はい" under the pointer in its hover look.
TEST(DemoQuery, TheTitlesLeaveQuestionLooksAsStored) {
    const GameRun run("ziza_query_leave_", "343 move 640 612\n403 click 640 612\n440 move 500 348\n", 470,
                      "--shot 470:question.png");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ExpectShotAsStored(run.dir / "question.png", "demo_title_question.png");
}

// The frames of the input file's left clicks at (x, y), in order.
std::vector<int> ClicksAt(const fs::path& input, int x, int y) {
    std::ifstream in(input);
    std::vector<int> frames;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        int frame = 0, cx = 0, cy = 0;
        std::string event;
        if (words >> frame >> event >> cx >> cy && event == "click" && cx == x && cy == y) frames.push_back(frame);
    }
    return frames;
}

// In the story, the close and "いいえ" while the story waits: on the first
// page (typed out) and at the station while its chips fade in (context 0's
// chips under the query's own). The click on "いいえ" turns no page, the
// story's next click does, and the game plays to its quit with the rest of
// demo/clicks.txt (the station's chip still chooses).
TEST(DemoQuery, AfterNoTheStoryGoesOnWhereItWas) {
    const std::vector<int> clicks = ClickFrames(Clicks());
    const std::vector<int> station = ClicksAt(Clicks(), 640, 252);  // the chip "川へ"
    ASSERT_GE(clicks.size(), 4u);
    ASSERT_EQ(station.size(), 1u);
    struct Case {
        const char* what;
        int close, next;  // the close's frame and the story's next click
    } cases[] = {
        {"the first page", clicks[2] + 10, clicks[3]},
        {"the station's chips", station[0] - 60, station[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string input = tooltest::Slurp(Clicks());
        input += std::to_string(c.close) + " close\n" + std::to_string(c.close + 30) + " click 780 348\n";
        const std::string dumps = "--dump-message " + std::to_string(c.close - 1) + ":before.txt --dump-message " +
                                  std::to_string(c.next - 1) + ":after_no.txt --dump-message " +
                                  std::to_string(c.next + 1) + ":after_click.txt";
        const GameRun run("ziza_query_story_", input, 20000, dumps);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        int frame = 0;
        EXPECT_EQ(std::sscanf(run.result.out.c_str(), "quit at frame %d", &frame), 1) << run.result.out;
        EXPECT_EQ(run.result.err, "");
        const int before = HistoryCount(run.File("before.txt"));
        ASSERT_GT(before, 0);
        EXPECT_EQ(HistoryCount(run.File("after_no.txt")), before);
        if (c.next == clicks[3]) {
            EXPECT_EQ(HistoryCount(run.File("after_click.txt")), before + 1);
        }
    }
}

// The in-game menu's title item (opened by a right click while the window
// is still hidden), then "はい": the story ends and the title menu comes
// back, its "おわる" and "はい" quit. "いいえ" instead: the story goes on (no
// quit).
TEST(DemoQuery, TheTitleItemAsksBeforeItReturnsToTheTitle) {
    const std::string menu = std::string(kStartStory) + "595 rclick 640 300\n660 click 1209 632\n";
    {
        SCOPED_TRACE("はい");
        const GameRun run("ziza_query_title_", menu + "720 click 500 348\n1100 click 640 612\n1140 click 500 348\n",
                          1200);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(run.result.out, "quit at frame 1141\n");
        EXPECT_EQ(run.result.err, "");
    }
    {
        SCOPED_TRACE("いいえ");
        const GameRun run("ziza_query_title_", menu + "720 click 780 348\n1100 click 640 612\n", 1200);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(run.result.out, "stopped after 1200 frames\n");
        EXPECT_EQ(run.result.err, "");
    }
}

// The hour of ziza-run's clock picks the greeting, and the name typed into
// the name dialog is the last line's and per-save string 1's; without one
// typed, the dialog keeps the name the story offers, whole.
TEST(DemoQuery, TheGreetingFollowsTheHourAndTheLastLineSpeaksTheName) {
    const std::vector<int> clicks = ClickFrames(Clicks());
    ASSERT_GE(clicks.size(), 5u);
    // The last two clicks are the title menu's after the story ("おわる" and
    // its "はい"); the three before them end the greeting, the question and
    // the line with the name. The run stops on that line, where the story
    // still holds the name.
    const int greeting = clicks[clicks.size() - 5] - 10, name = clicks[clicks.size() - 3] - 10;
    struct Case {
        const char* args;
        const char* name;
        const char* greetingPicture;  // nullptr: not compared
        const char* namePicture;
    } cases[] = {
        {"--hour 20 --name ミナト", "ミナト", "demo_query_evening.png", "demo_query_name.png"},
        {"", "ソラ", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const GameRun run("ziza_query_name_", tooltest::Slurp(Clicks()), name + 2,
                          std::string(c.args) + " --dump-vars vars.txt --dump-message " + std::to_string(name) +
                              ":line.txt --shot " + std::to_string(greeting) + ":greeting.png --shot " +
                              std::to_string(name) + ":name.png");
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(run.result.out, "stopped after " + std::to_string(name + 2) + " frames\n");
        EXPECT_EQ(run.result.err, "");
        EXPECT_NE(run.File("vars.txt").find("64[1] = " + std::string(c.name) + "\n"), std::string::npos)
            << run.File("vars.txt");
        EXPECT_NE(run.File("line.txt").find("「" + std::string(c.name) + "、いい名前だね。"), std::string::npos)
            << run.File("line.txt");
        if (c.greetingPicture) {
            ExpectShotAsStored(run.dir / "greeting.png", c.greetingPicture);
            ExpectShotAsStored(run.dir / "name.png", c.namePicture);
        }
    }
}

// The station's sky follows the hour of ziza-run's clock as its narration
// does: the morning's picture from 5 to 10, the afternoon's from 11 to 16,
// the night's otherwise. The background's surface (slot 1) while the
// narration shows holds the picture of that hour, pixel for pixel.
TEST(DemoQuery, TheStationsSkyFollowsTheHour) {
    // demo/clicks.txt up to Mina's line before the station (1900); the
    // narration at the station shows from about 2000.
    std::string input;
    {
        std::istringstream lines(tooltest::Slurp(Clicks()));
        for (std::string line; std::getline(lines, line);) {
            int frame = 0;
            if (std::sscanf(line.c_str(), "%d", &frame) == 1 && frame > 1900) break;
            input += line + "\n";
        }
    }
    struct Case {
        int hour;
        const char* picture;
        const char* light;
    } cases[] = {
        {8, "BG002M", "朝の光"},
        {14, "BG002", "午後の光"},
        {20, "BG002N", "街灯の明かり"},
        {4, "BG002N", "街灯の明かり"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        const GameRun run(
            "ziza_query_sky_", input, 2060,
            "--hour " + std::to_string(c.hour) + " --slot-shot 2050:1:sky.png --dump-message 2050:narration.txt");
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_NE(run.File("narration.txt").find(c.light), std::string::npos) << run.File("narration.txt");
        gsfake::ReferenceImage shown, picture;
        ASSERT_TRUE(gsfake::ReferenceDecode((run.dir / "sky.png").string(), &shown));
        ASSERT_TRUE(
            gsfake::ReferenceDecode(ZIZA_BIN_DIR "/../demo/graphic/" + std::string(c.picture) + ".png", &picture));
        ASSERT_EQ(shown.width, picture.width);
        ASSERT_EQ(shown.height, picture.height);
        size_t differing = 0;
        for (size_t i = 0; i < shown.pixels.size(); ++i)
            differing += (shown.pixels[i] & 0xFFFFFF) != (picture.pixels[i] & 0xFFFFFF);
        EXPECT_EQ(differing, 0u);
    }
}

// A small game of its own reads the clock of the day and asks the name:
// ziza-run's pinned day at the hour given, and the name typed, or the
// dialog's default (its first four characters); the dialogs leave nothing
// on stderr.
TEST(DemoQuery, ZizaRunPinsTheDayAndAnswersTheNameDialog) {
    const fs::path dir = TempDir("ziza_query_day_");
    fs::create_directories(dir / "src");
    fs::create_directories(dir / "game");
    bool written = false;
    {
        gsfake::Fake scratch;  // the start-up needs the graphic pack of the program folder
        written = gstest::WriteGraphicPack((dir / "game").string()) && gstest::WriteGameFiles((dir / "game").string());
    }
    ASSERT_TRUE(written);
    std::ofstream(dir / "src" / "SysEntry.zs") << "    sysget 2, 1\n    sysget 3, 2\n    sysget 4, 3\n"
                                                  "    sysget 5, 4\n    sysget 9, 5\n    sysget 6, 6\n"
                                                  "    sysset 80, 0, 0, 0, 0\n    quit\n";
    ASSERT_EQ(tooltest::RunTool(dir, "ziza-asm", "src -o game/Scr.pak").status, 0);
    struct Case {
        const char* args;
        const char* hour;
        const char* name;
    } cases[] = {
        {"", "4[4] = 10\n", "64[1] = デフォル\n"},
        {"--hour 0 --name ミナト", "", "64[1] = ミナト\n"},  // 0 is not dumped
        {"--hour 23 --name ア", "4[4] = 23\n", "64[1] = ア\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const tooltest::Result run =
            tooltest::RunTool(dir, "ziza-run", "game --frames 30 --dump-vars vars.txt " + std::string(c.args));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "quit at frame 1\n");
        EXPECT_EQ(run.err, "");
        const std::string vars = "\n" + tooltest::Slurp(dir / "vars.txt");  // whole lines
        for (const char* line : {"4[1] = 2026\n", "4[2] = 4\n", "4[3] = 1\n", "4[5] = 3\n", c.hour, c.name})
            EXPECT_NE(vars.find("\n" + std::string(line)), std::string::npos) << line << vars;
        EXPECT_EQ(vars.find("\n4[6] ="), std::string::npos) << vars;  // minute 0
        EXPECT_EQ(c.hour[0] == 0, vars.find("\n4[4] =") == std::string::npos) << vars;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A state folder whose settings ask before the quick save and load, as
// ziza-run's runs with --state find it: a first short run makes it, then
// its settings change.
bool WriteQuickConfirmState(const fs::path& state) {
    const tooltest::Result first = tooltest::RunTool(state.parent_path(), "ziza-run",
                                                     "'" ZIZA_BIN_DIR "' --frames 2 --state '" + state.string() + "'");
    if (first.status != 0) return false;
    gsfake::Fake fake;
    gsfake::SetProgramPath(ZIZA_BIN_DIR "/ziza");
    gsfake::SetProgramFolderWritable(false);
    gsfake::SetXdg("XDG_CONFIG_HOME", (state / "config").string());
    gsfake::SetXdg("XDG_DATA_HOME", (state / "data").string());
    CSsConfigManager config;
    if (config.Init() != 1) return false;
    config.GetSettings().QuickConfirm = 1;
    return config.SaveSysEnv() == 1;
}

// With the quick operations confirmed: the window's quick save button on
// the first page asks, "はい" writes the quick save (slot 100) and "いいえ"
// writes nothing; after the next page the quick load button asks, and
// "はい" brings the first page back (the history as at the save).
TEST(DemoQuery, TheQuickSaveAndLoadAskFirstWhenTheSettingsSaySo) {
    struct Case {
        const char* what;
        int saveAnswerX;  // 500 "はい", 780 "いいえ"
        bool saved;
    } cases[] = {{"はい", 500, true}, {"いいえ", 780, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = TempDir("ziza_query_quick_");
        ASSERT_TRUE(WriteQuickConfirmState(dir / "st"));
        const std::string input = std::string(kStartStory) + "850 click 799 692\n900 click " +
                                  std::to_string(c.saveAnswerX) +
                                  " 348\n1000 click 640 200\n1100 click 836 692\n1150 click 500 348\n";
        std::ofstream(dir / "input.txt") << input;
        const tooltest::Result run =
            tooltest::RunTool(dir, "ziza-run",
                              "'" ZIZA_BIN_DIR
                              "' --frames 1300 --input input.txt --state st --dump-message 849:saved.txt "
                              "--dump-message 1099:next.txt --dump-message 1299:loaded.txt");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(fs::exists(dir / "st" / "data" / "MURO" / "ZIZA" / "SAVE" / "data100.sav"), c.saved);
        const int saved = HistoryCount(tooltest::Slurp(dir / "saved.txt"));
        ASSERT_GE(saved, 0);
        EXPECT_EQ(HistoryCount(tooltest::Slurp(dir / "next.txt")), saved + 1);
        // Without a quick save the load button does nothing, and the click
        // meant for its query turns the page.
        EXPECT_EQ(HistoryCount(tooltest::Slurp(dir / "loaded.txt")), c.saved ? saved : saved + 2);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

// Bad values of the two options are refused with the usage.
TEST(DemoQuery, BadHoursAndNamesAreRefused) {
    const char* const bad[] = {"--hour 24",  "--hour -1",           "--hour x",
                               "--name ABC", "--name ミナトミナト", "--name ミaト"};
    for (const char* args : bad) {
        SCOPED_TRACE(args);
        const GameRun run("ziza_query_bad_", "", 10, args);
        EXPECT_EQ(run.result.status, 2);
        EXPECT_NE(run.result.err.find("usage:"), std::string::npos);
    }
}

// Over a question of the keys that shows over a settings page (操作の
// 確認 turned on and kept by "OK", the text page opened again, Z: the exit
// save's question) no screen opens: F1, F2 and F3 do nothing there, and
// Escape answers the question and leaves the page as it was. (F3 opened the
// settings over the question, and the page's return then failed with a
// script error.) A second Escape leaves the page: the story again.
TEST(DemoQuery, NoScreenOpensOverAQuestionOverASettingsPage) {
    for (const char* key : {"f1", "f2", "f3"}) {
        SCOPED_TRACE(key);
        const std::string input = std::string(
                                      "343 move 640 532\n486 click 640 532\n829 click 640 200\n1000 key f3\n"
                                      "1100 click 880 48\n1200 click 340 292\n1300 click 640 644\n1400 key f3\n"
                                      "1500 key z\n1600 key ") +
                                  key + "\n1700 click 880 48\n1760 key escape\n1900 key escape\n";
        const GameRun run("ziza_query_screen_", input, 2100, "--dump-message 2099:story.txt");
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(run.result.err, "");
        EXPECT_EQ(run.result.out, "stopped after 2100 frames\n");
        EXPECT_NE(run.File("story.txt").find("window visible 1"), std::string::npos) << run.File("story.txt");
    }
}

}  // namespace

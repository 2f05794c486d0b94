// The demo's save and load screens played by ziza-run: demo/saveload.txt
// saves twice on the save screen in the middle of the first scene, then a
// second run over the same saved folder loads the first save from the
// title's "ロード"; the state after the load is the state at the save, and a
// third run loads it and plays the story on to its quit. Also the title's
// other new items, each left back to the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gsfake/reference_image.h"
#include "stored_picture.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

// Frames of demo/saveload.txt: the save screen open after both saves (the
// overwrite query that follows is answered "いいえ").
constexpr int kSaved = 1150;
constexpr int kSaveRunFrames = 1330;

// The load run's input: the title's "ロード" (the column beside the menu,
// (880, 420), 360 x 64), slot 001 on the load screen, "はい" on the load
// query (its chip at (400, 320), 200 x 56); the load's cross-fade is over
// and the loaded page typed out again by kLoaded (the run goes on a little
// past it: the dumps of a run's last frame are written as it shuts down).
const char kLoadInput[] =
    "343 move 1060 452\n486 click 1060 452\n560 move 407 150\n580 click 407 150\n600 move 500 348\n620 click 500 348\n";
constexpr int kLoaded = 830;
// The click that ends the loaded page in the run that plays on: the clicks
// of demo/clicks.txt after the one that ended that page (929) follow it at
// their own distances.
constexpr int kOnAfterLoad = 840;
constexpr int kPageClickInClicks = 929;

struct SaveLoadRun {
    fs::path dir;
    tooltest::Result save, load, playOn;
};
SaveLoadRun* g_run = nullptr;

std::string SaveFolder(const std::string& state) {
    return (g_run->dir / state / "data" / "MURO" / "ZIZA" / "SAVE").string();
}

// The lines of a dump file.
std::vector<std::string> Lines(const std::string& file) {
    std::istringstream in(tooltest::Slurp(g_run->dir / file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The per-save variables of a --dump-vars file (banks 4 and 64), without
// the save list's slot markers (4[20] to 4[29]), which the list sets anew
// when it is drawn after a save.
std::map<std::string, std::string> PerSaveVariables(const std::string& file) {
    std::map<std::string, std::string> vars;
    for (const std::string& line : Lines(file)) {
        const size_t eq = line.find(" = ");
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        int bank = 0, index = 0;
        if (std::sscanf(name.c_str(), "%d[%d]", &bank, &index) != 2 || (bank != 4 && bank != 64)) continue;
        if (bank == 4 && index >= 20 && index <= 29) continue;
        vars[name] = line.substr(eq + 3);
    }
    return vars;
}

// One layer of a --dump-layers file, as words after "layer N".
struct LayerLine {
    std::map<std::string, std::string> fields;
    std::string text;
};

// The story's layers (0-1021) of a dump.
std::map<int, LayerLine> StoryLayers(const std::string& file) {
    std::map<int, LayerLine> layers;
    for (const std::string& line : Lines(file)) {
        std::istringstream words(line);
        std::string kind;
        int number = 0;
        if (!(words >> kind >> number) || kind != "layer" || number > 1021) continue;
        LayerLine& l = layers[number];
        l.text = line;
        for (std::string key, value; words >> key >> value;) {
            if (key == "rect" || key == "source") {
                std::string more;
                for (int i = 0; i < 3 && words >> more; ++i) value += " " + more;
            }
            l.fields[key] = value;
        }
    }
    return layers;
}

// The play of demo/saveload.txt, shared with the other tests that start
// from its saves.
const bool kWantsSaveLoad = [] {
    const std::string at = std::to_string(kSaved);
    return tooltest::WantReplay("saveload", std::string(ZIZA_SOURCE_DIR) + "/demo/saveload.txt",
                                "--frames " + std::to_string(kSaveRunFrames) + " --state st",
                                {"--dump-vars save_vars.txt", "--dump-layers " + at + ":save_layers.txt",
                                 "--dump-message " + at + ":save_message.txt", "--dump-music " + at + ":save_music.txt",
                                 "--slot-shot " + at + ":47:list.png", "--shot " + at + ":screen.png"});
}();

class DemoSaveLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_run = new SaveLoadRun;
        const tooltest::Replay saved = tooltest::SharedReplay("saveload");
        const std::string loaded = std::to_string(kLoaded);
        const std::string loadArgs = "'" ZIZA_BIN_DIR "' --frames " + std::to_string(kLoaded + 10) +
                                     " --input load.txt --state load --shot 470:title.png"
                                     " --dump-vars load_vars.txt --dump-layers " +
                                     loaded + ":load_layers.txt --dump-message " + loaded +
                                     ":load_message.txt --dump-music " + loaded + ":load_music.txt";
        std::ostringstream play;
        play << kLoadInput << kOnAfterLoad << " click 640 200\n";
        std::ifstream clicks(fs::path(ZIZA_SOURCE_DIR) / "demo" / "clicks.txt");
        for (std::string line; std::getline(clicks, line);) {
            std::istringstream words(line.substr(0, line.find('#')));
            int frame = 0;
            std::string rest;
            if (words >> frame && frame > kPageClickInClicks && std::getline(words, rest))
                play << frame - kPageClickInClicks + kOnAfterLoad << rest << "\n";
        }
        const std::string playArgs = "'" ZIZA_BIN_DIR "' --frames 20000 --input play.txt --state play";
        // The save run's folder ("saved" its state), and the runs that start
        // from it: each load from a copy of the folder the save run left.
        g_run->dir = tooltest::KeptRun(
            "saveload_on",
            saved.key + "\n--- load\n" + loadArgs + "\n" + kLoadInput + "\n--- play\n" + playArgs + "\n" + play.str(),
            [&saved, &loadArgs, &playArgs, &play](const fs::path& dir) {
                std::error_code ec;
                fs::copy(saved.dir, dir, fs::copy_options::recursive, ec);
                fs::rename(dir / "st", dir / "saved", ec);
                fs::copy(dir / "saved", dir / "load", fs::copy_options::recursive, ec);
                fs::copy(dir / "saved", dir / "play", fs::copy_options::recursive, ec);
                std::ofstream(dir / "load.txt") << kLoadInput;
                std::ofstream(dir / "play.txt") << play.str();
                tooltest::RunTool(dir, "ziza-run", loadArgs, "load");
                tooltest::RunTool(dir, "ziza-run", playArgs, "play");
            });
        g_run->save = saved.result;
        g_run->load = tooltest::KeptResult(g_run->dir, "load");
        g_run->playOn = tooltest::KeptResult(g_run->dir, "play");
    }
    static void TearDownTestSuite() {
        delete g_run;
        g_run = nullptr;
    }
};

TEST_F(DemoSaveLoad, TheSaveScreenWritesTheSlotsClickedAndListsThem) {
    const tooltest::Result& run = g_run->save;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "stopped after " + std::to_string(kSaveRunFrames) + " frames\n");
    struct Case {
        const char* file;
        bool there;
    } cases[] = {{"data000.sav", true}, {"data001.sav", true}, {"data002.sav", false}, {"data005.sav", false}};
    for (const Case& c : cases) EXPECT_EQ(fs::exists(fs::path(SaveFolder("saved")) / c.file), c.there) << c.file;
    // The list's markers after the second save and the overwrite refused:
    // slot 001 a save, 002 the newest, the others empty.
    const std::string vars = tooltest::Slurp(g_run->dir / "save_vars.txt");
    EXPECT_NE(vars.find("4[20] = 1\n"), std::string::npos) << vars;
    EXPECT_NE(vars.find("4[21] = 2\n"), std::string::npos) << vars;
    EXPECT_EQ(vars.find("4[22] = "), std::string::npos) << vars;
}

// The sheet in slot 47 after the two saves: both entries with their
// thumbnail, caption and frame, the others empty plates with their numbers.
// The date is the time of the run: its strip of each entry is inked for the
// saves only and left out of the comparison.
TEST_F(DemoSaveLoad, TheListAfterTwoSavesShowsBoth) {
    ASSERT_EQ(g_run->save.status, 0) << g_run->save.err;
    gsfake::ReferenceImage sheet;
    ASSERT_TRUE(gsfake::ReferenceDecode((g_run->dir / "list.png").string(), &sheet));
    ASSERT_EQ(sheet.width, 1864);
    ASSERT_EQ(sheet.height, 1100);
    // The page's normal half: 932 x 500.
    constexpr int kW = 932, kH = 500;
    std::vector<uint32_t> page(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            page[size_t(y) * kW + x] = sheet.pixels[size_t(y) * size_t(sheet.width) + size_t(x)];
    for (int i = 0; i < 10; ++i) {
        const int x0 = 466 * (i / 5), y0 = 100 * (i % 5);
        int dark = 0;
        for (int y = y0 + 74; y < y0 + 98; ++y)
            for (int x = x0 + 170; x < x0 + 400; ++x) {
                uint32_t& p = page[size_t(y) * kW + x];
                if (((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80) ++dark;
                p = 0xFF808080;
            }
        EXPECT_EQ(dark > 200, i < 2) << "the date strip of entry " << i << ": " << dark << " dark pixels";
    }
    const std::vector<uint32_t> half = gstest::HalfSizePicture(page, kW, kH);
    gstest::ExpectStoredPicture(std::string(ZIZA_SOURCE_DIR) + "/tests/tools/reference/demo_save_list.png", half,
                                kW / 2, kH / 2, {8, 64, 0.005});
}

// The save screen shows the list as the sheet holds it after each save:
// the second save's thumbnail is on the screen at once (its chip was under
// the pointer, not moved, when the list was drawn again), the empty entry
// below it shows its empty box.
TEST_F(DemoSaveLoad, TheSaveScreenShowsEachSaveAtOnce) {
    ASSERT_EQ(g_run->save.status, 0) << g_run->save.err;
    gsfake::ReferenceImage shot;
    ASSERT_TRUE(gsfake::ReferenceDecode((g_run->dir / "screen.png").string(), &shot));
    ASSERT_EQ(shot.width, 1280);
    // The mean of each channel over an entry's thumbnail box; the list's
    // entry i is at (174 + 466 (i / 5), 100 + 100 (i % 5)).
    auto thumbnail = [&shot](int i) {
        const int x0 = 174 + 466 * (i / 5) + 5, y0 = 100 + 100 * (i % 5) + 4;
        double sum[3] = {};
        for (int y = y0; y < y0 + 80; ++y)
            for (int x = x0; x < x0 + 142; ++x)
                for (int c = 0; c < 3; ++c)
                    sum[c] += double((shot.pixels[size_t(y) * 1280 + size_t(x)] >> (16 - 8 * c)) & 0xFF);
        std::vector<int> mean;
        for (double v : sum) mean.push_back(int(v / (80 * 142)));
        return mean;
    };
    const std::vector<int> first = thumbnail(0), second = thumbnail(1), empty = thumbnail(2);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(second[c], first[c], 12) << "channel " << c;
    int apart = 0;
    for (int c = 0; c < 3; ++c) apart = std::max(apart, std::abs(second[c] - empty[c]));
    EXPECT_GT(apart, 30);
}

// The title after a story was left in the middle (the save run's exit
// save): "つづきから" above the menu on its own plate, beside the column.
TEST_F(DemoSaveLoad, TheTitleOffersToContinueOnItsOwnPlate) {
    ASSERT_EQ(g_run->load.status, 0) << g_run->load.err;
    gsfake::ReferenceImage shot;
    ASSERT_TRUE(gsfake::ReferenceDecode((g_run->dir / "title.png").string(), &shot));
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 720);
    const std::vector<uint32_t> half = gstest::HalfSizePicture(shot.pixels, shot.width, shot.height);
    gstest::ExpectStoredPicture(std::string(ZIZA_SOURCE_DIR) + "/tests/tools/reference/demo_title_continue.png", half,
                                640, 360, {8, 64, 0.005});
}

// The load from the title puts back the story's per-save variables, its
// layers, its message window (its text included) and its music as they
// were at the save.
TEST_F(DemoSaveLoad, TheLoadFromTheTitleGivesTheStateAtTheSave) {
    ASSERT_EQ(g_run->save.status, 0) << g_run->save.err;
    const tooltest::Result& run = g_run->load;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const auto savedVars = PerSaveVariables("save_vars.txt");
    EXPECT_FALSE(savedVars.empty());
    EXPECT_EQ(PerSaveVariables("load_vars.txt"), savedVars);

    // Every story layer again, with its picture, priority and visibility; a
    // layer whose effects ran on since the load (tracks) may have moved, the
    // others are as they were.
    const auto saved = StoryLayers("save_layers.txt");
    const auto loaded = StoryLayers("load_layers.txt");
    ASSERT_FALSE(saved.empty());
    std::set<int> savedNumbers, loadedNumbers;
    for (const auto& [n, l] : saved) savedNumbers.insert(n);
    for (const auto& [n, l] : loaded) loadedNumbers.insert(n);
    EXPECT_EQ(loadedNumbers, savedNumbers);
    int moving = 0;
    for (const auto& [n, l] : saved) {
        auto it = loaded.find(n);
        if (it == loaded.end()) continue;
        SCOPED_TRACE(l.text);
        const auto& got = it->second.fields;
        const bool runs = l.fields.at("tracks") != "-" || got.at("tracks") != "-";
        if (!runs) {
            EXPECT_EQ(it->second.text, l.text);
            continue;
        }
        ++moving;
        for (const char* key : {"visible", "priority", "slot", "opacity"})
            EXPECT_EQ(got.at(key), l.fields.at(key)) << key;
    }
    EXPECT_GE(moving, 2);  // the falling leaves go on falling
    EXPECT_EQ(loaded.at(44).fields.at("tracks"), saved.at(44).fields.at("tracks"));

    // The window's page, history, choices, face and saved block as they were;
    // the pointer and the buttons under it are the player's.
    auto window = [](const std::string& file) {
        std::vector<std::string> kept;
        for (const std::string& line : Lines(file))
            if (line.rfind("buttons ", 0) != 0 && line.rfind("keys ", 0) != 0) kept.push_back(line);
        return kept;
    };
    const auto savedWindow = window("save_message.txt");
    ASSERT_FALSE(savedWindow.empty());
    EXPECT_EQ(window("load_message.txt"), savedWindow);
    EXPECT_NE(tooltest::Slurp(g_run->dir / "load_message.txt").find("text \"#F【ミナ】#F「見て、あの空"),
              std::string::npos);  // the voiced line, the page of the save

    // The field's music on its channel, looping from its loop start, and
    // sounding again.
    const std::vector<std::string> music = Lines("save_music.txt");
    ASSERT_EQ(music.size(), 2u);
    EXPECT_EQ(music[0], "music 0 name bgm01 attenuation 0 pan 0 mode 1 loop 176400 flags 0x00000000 playing 1");
    EXPECT_EQ(Lines("load_music.txt"), music);
}

// The loaded story goes on where it was saved: the clicks that followed
// that page in demo/clicks.txt, at their own distances, play it to its quit.
TEST_F(DemoSaveLoad, TheLoadedStoryPlaysOnToItsQuit) {
    const tooltest::Result& run = g_run->playOn;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    int frame = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "quit at frame %d", &frame), 1) << run.out;
    EXPECT_GT(frame, kOnAfterLoad + 1200);
}

// The title's column beside the menu: "ロード", "設定" and "おんがく" each open
// their page, which a cancel leaves back to the title's menu (the music page
// once its list has slid in, and after its music has faded), where "おわる"
// and its question's "はい" (40 frames on) quit.
TEST(DemoTitleItems, EachPageLeavesBackToTheMenu) {
    struct Case {
        const char* what;
        const char* input;
        int lastClick;
    } cases[] = {
        {"ロード", "343 move 1060 452\n403 click 1060 452\n480 rclick 640 300\n580 click 640 612\n", 580},
        {"設定", "343 move 1060 532\n403 click 1060 532\n480 rclick 640 300\n580 click 640 612\n", 580},
        {"おんがく", "343 move 1060 612\n403 click 1060 612\n600 rclick 640 300\n780 click 640 612\n", 780},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = fs::temp_directory_path() / ("ziza_items_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        std::ofstream(dir / "input.txt") << c.input << c.lastClick + 40 << " click 500 348\n";
        const tooltest::Result run = tooltest::RunTool(
            dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames " + std::to_string(c.lastClick + 140) + " --input input.txt");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        int frame = 0;
        ASSERT_EQ(std::sscanf(run.out.c_str(), "quit at frame %d", &frame), 1) << run.out;
        EXPECT_GT(frame, c.lastClick + 40);
        EXPECT_LT(frame, c.lastClick + 80);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

// Five quick saves (S) in one frame of the story, played twice over fresh
// folders: once with the slot writer's thread ending each write before the
// next save starts, once with it held back 200 ms before each write. Every
// file the runs leave (the quick save, the system files, the exit save)
// holds the same bytes: were a write's end told as soon as it ended, within
// the frame, its sound (SSE001) would be in the sound block of the fast
// run's later saves only.
TEST(DemoQuickSaves, FiveInOneFrameHoldTheSameBytesWhateverTheWritersSpeed) {
    const fs::path dir = fs::temp_directory_path() / ("ziza_quick_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    {
        std::ofstream input(dir / "input.txt");
        input << "343 move 640 532\n486 click 640 532\n";  // はじめから: the story's first page by 900
        for (int i = 0; i < 5; ++i) input << "900 key s\n";
    }
    const char* const paces[] = {"-1", "200"};
    for (const char* pace : paces) {
        SCOPED_TRACE(std::string("writer pace ") + pace);
        setenv("ZIZA_RUN_WRITER_PACE", pace, 1);
        const tooltest::Result run = tooltest::RunTool(
            dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames 960 --input input.txt --state 'st" + std::string(pace) + "'");
        unsetenv("ZIZA_RUN_WRITER_PACE");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    // Every file of either folder, by its path within it.
    auto files = [&dir](const std::string& state) {
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir / state))
            if (entry.is_regular_file())
                found[fs::relative(entry.path(), dir / state).string()] = tooltest::Slurp(entry.path());
        return found;
    };
    const auto fast = files("st-1"), slow = files("st200");
    const std::string quick = "data/MURO/ZIZA/SAVE/data100.sav";
    ASSERT_TRUE(fast.count(quick)) << "no quick save";
    std::vector<std::string> names, slowNames;
    for (const auto& [name, bytes] : fast) names.push_back(name);
    for (const auto& [name, bytes] : slow) slowNames.push_back(name);
    ASSERT_EQ(names, slowNames);
    for (const auto& [name, bytes] : fast) EXPECT_TRUE(bytes == slow.at(name)) << name << " differs";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A save in slot 007 (entry 6 of the first page), then the load screen: its
// page "Q" shows the three entries of the quick, return and exit saves, and
// the place of entry 6 below them is empty. A click there opens no load
// query (its "はい" would ask for slot 106, which is not the player's): the
// screen stays as it was.
TEST(DemoLoadScreen, TheQuickPageHasNoSaveBelowItsThreeEntries) {
    const fs::path dir = fs::temp_directory_path() / ("ziza_qpage_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::ofstream(dir / "input.txt") << "343 move 640 532\n486 click 640 532\n829 click 640 200\n"
                                        "900 key f1\n1000 move 873 250\n1020 click 873 250\n1080 rclick 640 300\n"
                                        "1200 key f2\n1300 click 838 636\n1360 move 873 250\n1380 click 873 250\n";
    const tooltest::Result run = tooltest::RunTool(dir, "ziza-run",
                                                   "'" ZIZA_BIN_DIR
                                                   "' --frames 1460 --input input.txt --state st "
                                                   "--dump-layers 1370:before.txt --dump-layers 1440:after.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::exists(dir / "st" / "data" / "MURO" / "ZIZA" / "SAVE" / "data006.sav")) << "no save in slot 007";
    // The layers shown, without the chips' hover looks.
    auto shown = [&dir](const char* file) {
        std::istringstream in(tooltest::Slurp(dir / file));
        std::vector<std::string> layers;
        for (std::string line; std::getline(in, line);)
            if (line.find(" visible 1") != std::string::npos) layers.push_back(line.substr(0, line.find(" visible")));
        return layers;
    };
    EXPECT_EQ(shown("after.txt"), shown("before.txt")) << "the click on entry 6 opened something";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

// The demo game along the paths a player takes that the straight plays of
// the other demo tests never walk, played by ziza-run over one saved folder
// (demo/saveload.txt's: two saves and the exit save of a story left on its
// second page): a continued or loaded story saves by every way (the save
// screen, the quick save, the exit save of the close), a return to the
// title leaves no exit save that cannot be loaded, the questions and the
// save and load screens show only their own texts, the screens opened at a
// question go back to its answers, the music page shows its plates, the
// in-game menu stays on the screen, the settings page hides the scene and
// the first click after the about dialog is taken.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gsfake/reference_image.h"
#include "stored_picture.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

// The title menu takes clicks from about frame 340 (after the opening
// movie): "はじめから" (640, 532), "つづきから" (640, 452), "おわる" (640, 612),
// "ロード" (1060, 452), "おんがく" (1060, 612). On the save and load screens
// slot entry i is at (174 + 466 (i / 5), 100 + 100 (i % 5)), 466 x 100; the
// queries' "はい" at (500, 348), "いいえ" at (780, 348).
constexpr const char* kStartStory = "343 move 640 532\n486 click 640 532\n";
constexpr const char* kContinue = "343 move 640 452\n486 click 640 452\n";

fs::path TempDir(const char* what) {
    const fs::path dir = fs::temp_directory_path() / (std::string(what) + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    return dir;
}

// The saved folder every case starts from, made once: the play of
// demo/saveload.txt, shared with the other tests that start from its saves.
fs::path* g_saved = nullptr;
const bool kWantsSaveLoad = tooltest::WantReplay("saveload", std::string(ZIZA_SOURCE_DIR) + "/demo/saveload.txt",
                                                 "--frames 1330 --state st", {});

class DemoPlayer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const tooltest::Replay saved = tooltest::SharedReplay("saveload");
        g_saved = new fs::path(saved.dir);
        ASSERT_EQ(saved.result.status, 0) << saved.result.err;
    }
    static void TearDownTestSuite() {
        delete g_saved;
        g_saved = nullptr;
    }

    void SetUp() override {
        dir = TempDir("ziza_player_");
        std::error_code ec;
        fs::copy(*g_saved / "st", dir / "st", fs::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_TRUE(fs::exists(Save("data102.sav")));
        // Every slot file an old time, so that a file written by the run
        // shows a later one.
        for (const auto& entry : fs::directory_iterator(Save(""))) fs::last_write_time(entry.path(), kOld);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path Save(const std::string& file) const { return dir / "st" / "data" / "MURO" / "ZIZA" / "SAVE" / file; }
    bool Written(const std::string& file) const {
        return fs::exists(Save(file)) && fs::last_write_time(Save(file)) > kOld;
    }
    tooltest::Result Run(const std::string& input, int frames, const std::string& args = "") const {
        std::ofstream(dir / "input.txt") << input;
        return tooltest::RunTool(
            dir, "ziza-run",
            "'" ZIZA_BIN_DIR "' --frames " + std::to_string(frames) + " --input input.txt --state st " + args);
    }
    std::string File(const char* name) const { return tooltest::Slurp(dir / name); }

    // A composed screen of the run against tests/tools/reference/NAME at half
    // size, with the demo tests' tolerance.
    void ExpectShotAsStored(const char* shot, const std::string& name) const {
        gsfake::ReferenceImage picture;
        ASSERT_TRUE(gsfake::ReferenceDecode((dir / shot).string(), &picture)) << shot;
        ASSERT_EQ(picture.width, 1280);
        ASSERT_EQ(picture.height, 720);
        const std::vector<uint32_t> half = gstest::HalfSizePicture(picture.pixels, picture.width, picture.height);
        gstest::ExpectStoredPicture(std::string(ZIZA_SOURCE_DIR) + "/tests/tools/reference/" + name, half, 640, 360,
                                    {8, 64, 0.005});
    }

    static inline const fs::file_time_type kOld = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::path dir;
};

// A story continued from the title (つづきから) or loaded from its ロード is in
// play: the save screen (F1, an empty slot: no question) writes its slot,
// S the quick save (slot 100), and the close answered "はい" the exit save
// (slot 102). The slots the run does not save keep their old times.
TEST_F(DemoPlayer, AContinuedOrLoadedStorySavesEveryWay) {
    // After the story is back (about 60 frames after the pick): F1, slot 003
    // or 004, a cancel, S, the close and "はい".
    const std::string saves =
        "700 key f1\n760 move 407 350\n780 click 407 350\n850 rclick 640 300\n"
        "900 key s\n960 close\n1000 click 500 348\n";
    // The load: slot 001 on the load screen, "はい"; the story is back by
    // about frame 700.
    const std::string load =
        "343 move 1060 452\n486 click 1060 452\n560 move 407 150\n580 click 407 150\n"
        "600 move 500 348\n620 click 500 348\n";
    struct Case {
        const char* what;
        std::string input;
        const char* slot;
    } cases[] = {
        {"つづきから", kContinue + saves, "data002.sav"},
        {"a load from ロード",
         load + "760 key f1\n820 move 407 450\n840 click 407 450\n900 rclick 640 300\n"
                "950 key s\n1010 close\n1050 click 500 348\n",
         "data003.sav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != cases) {  // a fresh copy of the saved folder
            TearDown();
            SetUp();
        }
        const tooltest::Result run = Run(c.input, 1200);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        int frame = 0;
        EXPECT_EQ(std::sscanf(run.out.c_str(), "quit at frame %d", &frame), 1) << run.out;
        EXPECT_TRUE(Written(c.slot));
        EXPECT_TRUE(Written("data100.sav"));
        EXPECT_TRUE(Written("data102.sav"));
        EXPECT_FALSE(Written("data000.sav"));
        EXPECT_FALSE(Written("data001.sav"));
    }
}

// はじめから, back to the title (T, "はい") and おわる ("はい"): the story ended there, so
// the quit writes no exit save of the title. The next start's Z loads the
// exit save that was there before and the story plays on from its page,
// with no error.
TEST_F(DemoPlayer, AfterAReturnToTheTitleTheExitSaveStillLoads) {
    const tooltest::Result first =
        Run(std::string(kStartStory) + "900 key t\n960 click 500 348\n1200 click 640 612\n1240 click 500 348\n", 1300);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.out, "quit at frame 1241\n");
    EXPECT_FALSE(Written("data102.sav"));

    const tooltest::Result next = Run("343 move 640 300\n400 key z\n700 click 640 200\n", 760,
                                      "--dump-message 699:loaded.txt --dump-message 759:on.txt");
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err, "");
    EXPECT_NE(File("loaded.txt").find("text \"#F【ミナ】#F「見て、あの空"), std::string::npos) << File("loaded.txt");
    EXPECT_NE(File("on.txt").find("text \"風が吹いて"), std::string::npos) << File("on.txt");
}

// The about dialog from Shift+F1 on the story's first page (answered at
// once), then a click: the window stays shown and the click turns the page.
TEST_F(DemoPlayer, TheFirstClickAfterTheAboutDialogTurnsThePage) {
    const tooltest::Result run = Run(std::string(kStartStory) + "829 key shift+f1\n900 click 640 200\n", 960,
                                     "--dump-message 860:about.txt --dump-message 950:after.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("ziza"), std::string::npos) << run.err;  // the about text, printed
    EXPECT_NE(File("about.txt").find("window visible 1 "), std::string::npos) << File("about.txt");
    EXPECT_NE(File("after.txt").find("history count 1 "), std::string::npos) << File("after.txt");
    EXPECT_NE(File("after.txt").find("text \"#F【ミナ】#F「見て、あの空"), std::string::npos) << File("after.txt");
}

// Two questions in a row and the two screens one after the other, each
// with only its own text: the load screen (F2) left, the save screen (F1)
// with its heading "セーブ"; slot 001 (a save of the folder) and the
// overwrite question on it answered "いいえ"; the load screen again and the
// load question on slot 001 over it, "ロードしますか？" under the heading
// "ロード". The screens cover the frozen scene and its window.
TEST_F(DemoPlayer, QuestionsAndScreensShowOnlyTheirOwnTexts) {
    const std::string input = std::string(kStartStory) +
                              "829 click 640 200\n900 key f2\n980 rclick 640 300\n1040 key f1\n"
                              "1100 move 407 150\n1120 click 407 150\n1240 move 780 348\n"
                              "1260 click 780 348\n1320 rclick 640 300\n1380 key f2\n1440 move 407 150\n"
                              "1460 click 407 150\n";
    const tooltest::Result run = Run(input, 1520, "--shot 1090:save.png --shot 1510:load.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectShotAsStored("save.png", "demo_player_save_after_load.png");
    ExpectShotAsStored("load.png", "demo_player_load_question.png");
}

// The save or the load screen opened at the question and left with a
// cancel goes back to the question with its two answers, and "歩く" takes
// the walk: the screens' chip menu leaves the story's choices alone.
TEST_F(DemoPlayer, TheScreensOpenedAtTheQuestionGoBackToItsAnswers) {
    const std::string toQuestion = std::string(kStartStory) +
                                   "829 click 640 200\n929 click 640 200\n1069 click 640 200\n"
                                   "1169 click 640 200\n1269 click 640 200\n1369 click 640 200\n"
                                   "1541 click 640 200\n1641 click 640 200\n";
    const std::string walk = "2000 move 640 222\n2020 click 640 222\n";
    const std::pair<const char*, std::string> cases[] = {
        {"the save screen and a save", "1700 key f1\n1800 move 407 350\n1820 click 407 350\n1900 rclick 640 300\n"},
        {"the load screen", "1700 key f2\n1900 rclick 640 300\n"},
    };
    for (const auto& [what, screen] : cases) {
        SCOPED_TRACE(what);
        const tooltest::Result run =
            Run(toQuestion + screen + walk, 2160, "--dump-message 1990:back.txt --dump-message 2150:walked.txt");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(File("back.txt").find("choices count 2 "), std::string::npos) << File("back.txt");
        EXPECT_NE(File("walked.txt").find("text \"#F【ミナ】#F「うん、線路に沿って行こう。」\""), std::string::npos)
            << File("walked.txt");
    }
}

// The text settings page (the in-game menu's "設定") is opaque over the
// field: the four corners of each of its four rows' fields, which the
// rounded fields leave out, show the page's dark blue, not the sky.
TEST_F(DemoPlayer, TheSettingsPageHidesTheSceneAtItsFieldsCorners) {
    const tooltest::Result run = Run(std::string(kStartStory) +
                                         "595 rclick 640 300\n640 move 1188 597\n"
                                         "645 click 1188 597\n",
                                     760, "--shot 750:settings.png");
    ASSERT_EQ(run.status, 0) << run.err;
    gsfake::ReferenceImage shot;
    ASSERT_TRUE(gsfake::ReferenceDecode((dir / "settings.png").string(), &shot));
    ASSERT_EQ(shot.width, 1280);
    // The fields: 924 x 52 at (262, 126 + 70 row); the page's fill 12, 18, 44.
    for (int row = 0; row < 4; ++row)
        for (const int x : {262, 1185})
            for (const int y : {126 + 70 * row, 177 + 70 * row}) {
                SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
                const uint32_t p = shot.pixels[size_t(y) * 1280 + size_t(x)];
                EXPECT_NEAR(int((p >> 16) & 0xFF), 12, 8);
                EXPECT_NEAR(int((p >> 8) & 0xFF), 18, 8);
                EXPECT_NEAR(int(p & 0xFF), 44, 8);
            }
}

// The music page from the title: its five plates with their words, the
// note on the piece that plays.
TEST_F(DemoPlayer, TheMusicPageShowsItsPlates) {
    const tooltest::Result run = Run("343 move 1060 612\n403 click 1060 612\n", 560, "--shot 550:music.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectShotAsStored("music.png", "demo_player_music.png");
}

// The in-game menu (the window's menu button): every item's plate, as the
// menu's picture draws it in each of its four looks, lies inside the
// menu's block and on the screen where the menu puts the item.
TEST_F(DemoPlayer, TheMenuStaysOnTheScreen) {
    const tooltest::Result run = Run(std::string(kStartStory) + "829 click 640 200\n900 click 1099 692\n", 950,
                                     "--dump-layers 940:layers.txt --shot 940:menu.png");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(tooltest::RunTool(dir, "ziza-pack", "extract '" ZIZA_BIN_DIR "/Graphic.pak' SYSMENUBAR bar.png").status,
              0);
    gsfake::ReferenceImage bar;
    ASSERT_TRUE(gsfake::ReferenceDecode((dir / "bar.png").string(), &bar));
    ASSERT_EQ(bar.width, 830);
    // The rightmost column with ink of each item's cells (170 x 40 from
    // (170 look, 234 + 40 row)); the layers' names are the items' numbers.
    auto rightmost = [&bar](int row) {
        int right = -1;
        for (int look = 0; look < 4; ++look)
            for (int y = 234 + 40 * row; y < 274 + 40 * row; ++y)
                for (int x = 0; x < 170; ++x)
                    if ((bar.pixels[size_t(y) * 830 + size_t(170 * look + x)] >> 24) > 16) right = std::max(right, x);
        return right;
    };
    std::map<std::string, int> xs;
    std::istringstream lines(File("layers.txt"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind, name, key;
        int x = 0;
        if (words >> kind >> name && kind == "menubar" && words >> key >> key >> key >> x) xs[name] = x;
    }
    ASSERT_EQ(xs.size(), 6u) << File("layers.txt");
    const int blockRight = xs.at("bg") + 260;
    ASSERT_LE(blockRight, 1280);
    const std::pair<const char*, int> items[] = {{"0", 0}, {"1", 1}, {"8", 2}, {"5", 3}, {"6", 4}};
    for (const auto& [name, row] : items) {
        SCOPED_TRACE(name);
        EXPECT_LT(xs.at(name) + rightmost(row), blockRight - 2);
    }
    ExpectShotAsStored("menu.png", "demo_player_menu.png");
}

}  // namespace

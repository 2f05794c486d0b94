// The demo game's settings screen played by ziza-run (demo/settings.txt):
// the text page's font and text speed and the sound page's music volume
// changed, then "OK" keeps them in SysEnv.dat, read and written again by a
// second run on the same state; "キャンセル" leaves the settings as they
// were. The text page's font row: the preview in the middle of its field,
// drawn again for "初期設定", and the pages' labels in their own face
// whatever face the preview showed; every name of the row at one size. The
// screen page shows only its three rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gsfake/reference_image.h"
#include "stored_picture.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

// The value of `name = value` in a dump ("" when absent).
std::string Field(const std::string& dump, const std::string& name) {
    const std::string key = "\n" + name + " = ";
    const size_t at = ("\n" + dump).find(key);
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() - 1;
    return dump.substr(from, dump.find('\n', from) - from);
}

TEST(DemoSettings, OkKeepsThePagesChangesPastARestartAndCancelDropsThem) {
    struct Case {
        const char* what;
        const char* button;  // the last click's point
        const char* speed;
        const char* volume;
        const char* face;
    } cases[] = {
        {"OK", "640 644", "4", "8", "IPAゴシック"},
        {"キャンセル", "880 644", "2", "4", ""},
    };
    const std::string input = tooltest::Slurp(std::string(ZIZA_SOURCE_DIR) + "/demo/settings.txt");
    const size_t ok = input.find("940 click 640 644");
    ASSERT_NE(ok, std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = fs::temp_directory_path() / ("ziza_settings_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        std::string played = input;
        played.replace(ok, 17, std::string("940 click ") + c.button);
        std::ofstream(dir / "input.txt") << played;
        const tooltest::Result first =
            tooltest::RunTool(dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames 1100 --input input.txt --state state");
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(first.out, "stopped after 1100 frames\n");
        EXPECT_EQ(first.err, "");
        // A second run reads the settings and writes them again at its end.
        const tooltest::Result second =
            tooltest::RunTool(dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames 300 --state state");
        ASSERT_EQ(second.status, 0) << second.err;
        const tooltest::Result dump =
            tooltest::RunTool(dir, "ziza-pack", "sysenv dump state/data/MURO/ZIZA/SAVE/SysEnv.dat");
        ASSERT_EQ(dump.status, 0) << dump.err;
        EXPECT_EQ(Field(dump.out, "TextSpeed"), c.speed) << dump.out;
        EXPECT_EQ(Field(dump.out, "BgmVolume"), c.volume);
        EXPECT_EQ(Field(dump.out, "FontFace"), c.face);
        // Untouched by the pages.
        EXPECT_EQ(Field(dump.out, "WindowOpacity"), "8");
        EXPECT_EQ(Field(dump.out, "SeVolume"), "10");
        fs::remove_all(dir);
    }
}

// A part of a 1280 x 720 shot of the run in `dir`.
struct ShotPart {
    int x, y, width, height;
};

std::vector<uint32_t> PartOfShot(const fs::path& shot, ShotPart part) {
    gsfake::ReferenceImage picture;
    if (!gsfake::ReferenceDecode(shot.string(), &picture) || picture.width != 1280 || picture.height != 720) return {};
    std::vector<uint32_t> out;
    for (int y = part.y; y < part.y + part.height; ++y)
        for (int x = part.x; x < part.x + part.width; ++x) out.push_back(picture.pixels[size_t(y) * 1280 + size_t(x)]);
    return out;
}

// Whether two parts match at the demo tests' tolerance.
bool SamePictures(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, ShotPart part) {
    if (a.empty() || a.size() != b.size()) return false;
    const gstest::PictureDifference d = gstest::ComparePictures(a, b, part.width, part.height, 8);
    return d.off <= int(double(a.size()) * 0.005) && d.worst <= 64;
}

// The text page opened as demo/settings.txt opens it: the font steps to the
// first installed face, "初期設定" (400, 644) puts the built-in glyph fonts
// back; the sound tab (640, 48) shows its labels, the text tab (400, 48)
// comes back, the font steps twice (to the Mincho face) and the sound tab
// shows its labels again.
TEST(DemoSettings, TheFontRowPreviewsInItsFieldAndThePagesLabelsKeepTheirFace) {
    const fs::path dir = fs::temp_directory_path() / ("ziza_font_row_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::ofstream(dir / "input.txt") << "343 move 640 532\n486 click 640 532\n595 rclick 640 300\n"
                                        "640 move 1188 597\n645 click 1188 597\n"
                                        "740 click 530 152\n800 click 400 644\n"
                                        "860 click 640 48\n950 click 400 48\n"
                                        "1030 click 530 152\n1050 click 530 152\n1090 click 640 48\n";
    const tooltest::Result run = tooltest::RunTool(
        dir, "ziza-run",
        "'" ZIZA_BIN_DIR
        "' --frames 1180 --input input.txt --state state --shot 735:opened.png --shot 790:face.png "
        "--shot 850:defaults.png --shot 940:sound.png --shot 1080:mincho.png --shot 1170:sound_again.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // The field (270, 132)-(490, 172) with its frame: the face's name in
    // the middle of its height, inside the field.
    const ShotPart field{256, 120, 250, 66};
    const std::vector<uint32_t> opened = PartOfShot(dir / "opened.png", field);
    const std::vector<uint32_t> face = PartOfShot(dir / "face.png", field);
    ASSERT_FALSE(face.empty());
    gstest::ExpectStoredPicture(std::string(ZIZA_SOURCE_DIR) + "/tests/tools/reference/demo_font_row.png", face,
                                field.width, field.height, {8, 64, 0.005});
    // "初期設定" shows the built-in glyph fonts' sample again, as the page
    // opened with it.
    EXPECT_FALSE(SamePictures(opened, face, field));
    EXPECT_TRUE(SamePictures(opened, PartOfShot(dir / "defaults.png", field), field));
    EXPECT_FALSE(SamePictures(face, PartOfShot(dir / "mincho.png", field), field));

    // The sound page's labels (音楽 … 音楽の再生) and its tabs' words, the
    // same after the preview showed the Mincho face.
    for (const ShotPart labels : {ShotPart{60, 120, 180, 270}, ShotPart{320, 24, 640, 48}}) {
        SCOPED_TRACE(labels.x);
        EXPECT_TRUE(
            SamePictures(PartOfShot(dir / "sound.png", labels), PartOfShot(dir / "sound_again.png", labels), labels));
    }
    fs::remove_all(dir);
}

// The rows of a part that hold ink: pixels darker than 96 in each channel
// (the samples are black, their edge and the field light).
int InkRows(const std::vector<uint32_t>& part, ShotPart at) {
    int first = -1, last = -1;
    for (int y = 0; y < at.height; ++y)
        for (int x = 0; x < at.width; ++x) {
            const uint32_t p = part[size_t(y) * size_t(at.width) + size_t(x)];
            if (((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96) {
                if (first < 0) first = y;
                last = y;
            }
        }
    return first < 0 ? 0 : last - first + 1;
}

// The font row's names, stepped through on the text page: "デフォルト" (the
// built-in glyph fonts, drawn with them) stands as tall as the installed
// faces' names, each drawn in its own face; its field is a stored picture.
TEST(DemoSettings, EveryNameOfTheFontRowShowsAtOneSize) {
    const fs::path dir = fs::temp_directory_path() / ("ziza_font_names_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::ofstream(dir / "input.txt") << "343 move 640 532\n486 click 640 532\n595 rclick 640 300\n"
                                        "640 move 1188 597\n645 click 1188 597\n"
                                        "740 click 530 152\n760 click 530 152\n";
    const tooltest::Result run =
        tooltest::RunTool(dir, "ziza-run",
                          "'" ZIZA_BIN_DIR
                          "' --frames 800 --input input.txt --shot 735:default.png --shot 755:gothic.png "
                          "--shot 790:mincho.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The field (270, 132)-(490, 172) without its frame.
    const ShotPart field{270, 132, 220, 40};
    const std::vector<uint32_t> builtIn = PartOfShot(dir / "default.png", field);
    ASSERT_FALSE(builtIn.empty());
    const int height = InkRows(builtIn, field);
    for (const char* face : {"gothic.png", "mincho.png"}) {
        SCOPED_TRACE(face);
        const std::vector<uint32_t> name = PartOfShot(dir / face, field);
        ASSERT_FALSE(name.empty());
        EXPECT_FALSE(SamePictures(name, builtIn, field));
        EXPECT_NEAR(height, InkRows(name, field), 2);
    }
    gstest::ExpectStoredPicture(std::string(ZIZA_SOURCE_DIR) + "/tests/tools/reference/demo_font_row_default.png",
                                builtIn, field.width, field.height, {8, 64, 0.005});
    fs::remove_all(dir);
}

// The screen page (F3 on the title, its tab "スクリーン") has three settings:
// where the sheet's fourth row lies the page is its plain background, no
// empty row's frame.
TEST(DemoSettings, TheScreenPageShowsNoEmptyFourthRow) {
    const fs::path dir = fs::temp_directory_path() / ("ziza_screen_page_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::ofstream(dir / "input.txt") << "500 key f3\n600 move 880 47\n620 click 880 47\n";
    const tooltest::Result run =
        tooltest::RunTool(dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames 700 --input input.txt --shot 690:page.png");
    ASSERT_EQ(run.status, 0) << run.err;
    gsfake::ReferenceImage page;
    ASSERT_TRUE(gsfake::ReferenceDecode((dir / "page.png").string(), &page));
    ASSERT_EQ(page.width, 1280);
    auto at = [&](int x, int y) { return page.pixels[size_t(y) * 1280 + size_t(x)]; };
    // The third row's frame is there (its rim differs from the background)...
    const uint32_t background = at(640, 450);
    int rim = 0;
    for (int y = 262; y < 322; ++y) rim += at(1000, y) != background;
    EXPECT_GT(rim, 0);
    // ... and no pixel of the fourth row's band differs from the background.
    int differing = 0;
    for (int y = 330; y < 396; ++y)
        for (int x = 60; x < 1220; ++x) differing += at(x, y) != background;
    EXPECT_EQ(differing, 0);
    fs::remove_all(dir);
}

// The text page opened over the story (F3 after its first page, which
// writes the exit save) and its font stepped to an installed face, then
// left by the exit save's load (Z, with the confirmations off; or, with
// 操作の確認 turned on and kept by "OK", Z and "はい"): the page the load
// shows is drawn in the stored face, as a run that never stepped the font
// draws it, not in the face the page showed but nobody confirmed.
TEST(DemoSettings, ALoadFromTheTextPageDropsTheFontItShowedButNobodyConfirmed) {
    struct Case {
        const char* what;
        const char* before;  // from the title to the text page
        const char* after;   // the font's step (at 1500), then the load
    } cases[] = {
        {"Z", "1000 key f3\n", "1600 key z\n"},
        {"Z and yes", "1000 key f3\n1100 click 880 48\n1200 click 340 292\n1300 click 640 644\n1400 key f3\n",
         "1600 key z\n1700 click 500 348\n"},
    };
    const char start[] = "343 move 640 532\n486 click 640 532\n829 click 640 200\n";
    const ShotPart text{340, 530, 600, 110};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = fs::temp_directory_path() / ("ziza_font_load_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        std::ofstream(dir / "stepped.txt") << start << c.before << "1500 click 530 152\n" << c.after;
        std::ofstream(dir / "plain.txt") << start << c.before << c.after;
        for (const char* run : {"stepped", "plain"}) {
            const tooltest::Result r =
                tooltest::RunTool(dir, "ziza-run",
                                  "'" ZIZA_BIN_DIR "' --frames 2000 --input " + std::string(run) + ".txt --state " +
                                      run + " --shot 1999:" + run + ".png");
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
        }
        const std::vector<uint32_t> plain = PartOfShot(dir / "plain.png", text);
        ASSERT_FALSE(plain.empty());
        EXPECT_TRUE(SamePictures(PartOfShot(dir / "stepped.png", text), plain, text));
        fs::remove_all(dir);
    }
}

// The dark pixels of a part: the words' ink (the words are black; the
// frames, their rims and the leaves behind them are not).
std::vector<bool> Ink(const std::vector<uint32_t>& part) {
    std::vector<bool> out;
    for (uint32_t p : part) out.push_back(((p >> 16) & 0xFF) < 60 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60);
    return out;
}

// The story's choice shown (as demo/clicks.txt reaches it), the text page
// opened over it, the font stepped to an installed face and "OK": the
// answers' words take the face at once, as the quick save and load after
// it (S, L) draw them; they had kept the face they were first drawn in.
TEST(DemoSettings, TheAnswersOfAChoiceTakeTheFaceTheTextPageConfirms) {
    const fs::path dir = fs::temp_directory_path() / ("ziza_choice_face_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::string input;
    std::istringstream clicks(tooltest::Slurp(std::string(ZIZA_SOURCE_DIR) + "/demo/clicks.txt"));
    for (std::string line; std::getline(clicks, line);)
        if (!line.empty() && line[0] != '#' && std::stol(line) <= 1641) input += line.substr(0, line.find('#')) + "\n";
    input +=
        "1760 move 4 4\n1800 key f3\n1900 click 530 152\n2000 click 640 644\n2100 move 4 4\n"
        "2400 key s\n2500 key l\n2560 move 4 4\n";
    std::ofstream(dir / "input.txt") << input;
    const tooltest::Result run = tooltest::RunTool(dir, "ziza-run",
                                                   "'" ZIZA_BIN_DIR
                                                   "' --frames 3000 --input input.txt --state state "
                                                   "--shot 1790:before.png --shot 2300:confirmed.png "
                                                   "--shot 2900:loaded.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The two answers' frames, (340, 200)-(940, 345).
    const ShotPart answers{340, 195, 600, 155};
    const std::vector<bool> before = Ink(PartOfShot(dir / "before.png", answers));
    const std::vector<bool> confirmed = Ink(PartOfShot(dir / "confirmed.png", answers));
    const std::vector<bool> loaded = Ink(PartOfShot(dir / "loaded.png", answers));
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(confirmed.size(), before.size());
    ASSERT_EQ(loaded.size(), before.size());
    int changed = 0, differing = 0, ink = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        changed += before[i] != confirmed[i];
        differing += confirmed[i] != loaded[i];
        ink += loaded[i];
    }
    EXPECT_GT(ink, 50);
    EXPECT_GT(changed, ink / 4);  // another face
    EXPECT_LE(differing, ink / 20) << differing << " of " << ink;
    fs::remove_all(dir);
}

// F3 while Mina's picture cross-fades to her second one (the story's pages
// as demo/clicks.txt turns them, the settings 16 frames into the fade of
// 48), then Escape: the story goes on with her second picture shown (slot
// 0's layers 3 and 4: one of them shown), not with neither.
TEST(DemoSettings, TheSettingsOverACrossFadeOfACharacterLeaveTheNewPictureShown) {
    const fs::path dir = fs::temp_directory_path() / ("ziza_settings_fade_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::string input;
    std::istringstream clicks(tooltest::Slurp(std::string(ZIZA_SOURCE_DIR) + "/demo/clicks.txt"));
    for (std::string line; std::getline(clicks, line);)
        if (!line.empty() && line[0] != '#' && std::stol(line) <= 1369) input += line.substr(0, line.find('#')) + "\n";
    input += "1385 key f3\n1500 key escape\n";
    std::ofstream(dir / "input.txt") << input;
    const tooltest::Result run =
        tooltest::RunTool(dir, "ziza-run",
                          "'" ZIZA_BIN_DIR
                          "' --frames 1700 --input input.txt --state state --dump-layers 1380:fading.txt "
                          "--dump-layers 1690:after.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The fade runs on its own layer when F3 comes.
    EXPECT_NE(tooltest::Slurp(dir / "fading.txt").find("\nlayer 1024 visible 1 "), std::string::npos);
    const std::string after = "\n" + tooltest::Slurp(dir / "after.txt");
    EXPECT_TRUE(after.find("\nlayer 3 visible 1 ") != std::string::npos ||
                after.find("\nlayer 4 visible 1 ") != std::string::npos)
        << after;
    fs::remove_all(dir);
}

}  // namespace

// The demo's save and load screens played by ziza-run: their "もどる" plate
// leaves the screen as Escape does (the story or the title goes on as after
// Escape), and a ring round its page button marks the page shown.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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

// The save screen from the in-game menu on the story's second page (as
// demo/saveload.txt opens it; up at about frame 1000), and the load screen
// from the title's "ロード" (up at about 440).
const char kSaveScreen[] =
    "343 move 640 532\n486 click 640 532\n829 click 640 200\n900 click 1099 692\n960 click 1137 534\n";
const char kLoadScreen[] = "343 move 1060 452\n403 click 1060 452\n";

// "もどる" at (986, 614), 120 x 44, its middle (1046, 636); page button k at
// (420 + 40 k, 624), 36 x 24, its middle (438 + 40 k, 636).
const char kOnBack[] = "move 1046 636\n";

fs::path TempDir(const char* what) {
    const fs::path dir = fs::temp_directory_path() / (std::string(what) + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    return dir;
}

std::vector<std::string> Lines(const fs::path& file) {
    std::istringstream in(tooltest::Slurp(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The visible flag of a layer in a --dump-layers file ("" without the layer).
std::string Visible(const fs::path& dump, int layer) {
    const std::string head = "layer " + std::to_string(layer) + " visible ";
    for (const std::string& line : Lines(dump))
        if (line.rfind(head, 0) == 0) return line.substr(head.size(), 1);
    return "";
}

// Each way out is played once with a click on "もどる" and once with Escape
// in its place, the same input before and after it: both leave the screen
// (its cover and heading hidden) and everything after is the same.
TEST(DemoSaveScreens, TheBackPlateLeavesAsEscapeDoes) {
    struct Case {
        const char* what;
        const char* screen;  // the input that opens the screen and acts on it
        int at;              // the frame of the way out
        const char* after;   // what follows it
        int frames;
        bool quits;  // the run ends by the title's "おわる"
    } cases[] = {
        // The save screen after a page button: the story's page goes on
        // with the next click.
        {"the save screen", "1040 move 518 636\n1060 click 518 636\n", 1120, "1200 click 640 200\n", 1260, false},
        // The load screen over the title: the menu answers again, "おわる"
        // and its question's "はい" quit.
        {"the load screen over the title", "", 520, "600 move 640 612\n620 click 640 612\n660 click 500 348\n", 760,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = TempDir("ziza_save_screens_");
        const bool save = std::string(c.what) == "the save screen";
        const std::string way[2] = {"click 1046 636", "key escape"};
        const std::string name[2] = {"back", "escape"};
        const std::string left = std::to_string(c.at + 40), end = std::to_string(c.frames - 5);
        tooltest::Result runs[2];
        for (int w = 0; w < 2; ++w) {
            std::ofstream(dir / (name[w] + ".txt")) << (save ? kSaveScreen : kLoadScreen) << c.screen << c.at - 20
                                                    << " " << kOnBack << c.at << " " << way[w] << "\n"
                                                    << c.after;
            runs[w] = tooltest::RunTool(dir, "ziza-run",
                                        "'" ZIZA_BIN_DIR "' --frames " + std::to_string(c.frames) + " --input " +
                                            name[w] + ".txt --state " + name[w] + " --dump-layers " + left + ":" +
                                            name[w] + "_left.txt --dump-message " + left + ":" + name[w] +
                                            "_message.txt --dump-vars " + name[w] + "_vars.txt" +
                                            (c.quits ? "" : " --dump-message " + end + ":" + name[w] + "_end.txt"));
            SCOPED_TRACE(name[w]);
            ASSERT_EQ(runs[w].status, 0) << runs[w].err;
            EXPECT_EQ(runs[w].err, "");
            // The cover and the heading are gone.
            EXPECT_EQ(Visible(dir / (name[w] + "_left.txt"), 1398), "0");
            EXPECT_EQ(Visible(dir / (name[w] + "_left.txt"), 1399), "0");
        }
        EXPECT_EQ(runs[0].out, runs[1].out);
        EXPECT_EQ(runs[0].out.rfind("quit at frame ", 0) == 0, c.quits) << runs[0].out;
        for (const char* dump : {"_left.txt", "_message.txt", "_vars.txt"})
            EXPECT_EQ(tooltest::Slurp(dir / (name[0] + dump)), tooltest::Slurp(dir / (name[1] + dump))) << dump;
        if (!c.quits) {
            EXPECT_NE(tooltest::Slurp(dir / "back_end.txt"), tooltest::Slurp(dir / "back_message.txt"))
                << "the story's page did not go on";
            EXPECT_EQ(tooltest::Slurp(dir / "back_end.txt"), tooltest::Slurp(dir / "escape_end.txt"));
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

// The save or load screen opened by its key over the settings screen holds
// the settings' picture below it (layer 1455); left with Escape, the story's
// page comes back with that picture gone, not left over the story.
TEST(DemoSaveScreens, LeftOverTheSettingsTheyTakeTheSettingsPictureAway) {
    for (const char* key : {"f1", "f2"}) {
        SCOPED_TRACE(key);
        const fs::path dir = TempDir("ziza_save_screens_");
        std::ofstream(dir / "input.txt")
            << "343 move 640 532\n486 click 640 532\n829 click 640 200\n900 key f3\n1100 key " << key
            << "\n1300 key escape\n";
        const tooltest::Result run =
            tooltest::RunTool(dir, "ziza-run",
                              "'" ZIZA_BIN_DIR
                              "' --frames 1450 --input input.txt --state state --dump-layers 1400:layers.txt "
                              "--dump-message 1400:message.txt");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Visible(dir / "layers.txt", 1455), "0");
        EXPECT_EQ(Visible(dir / "layers.txt", 1398), "0");
        EXPECT_EQ(Lines(dir / "message.txt").at(0).rfind("window visible 1 ", 0), 0u);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

bool NearGold(uint32_t p) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    return std::abs(r - 255) < 40 && std::abs(g - 206) < 40 && std::abs(b - 84) < 40;
}

// The page shown is marked by a gold ring round its button (two pixels
// outside it) and a pointer under it; no other button has them. The page
// asked for last is marked again when the screen opens anew. The row of the
// buttons and "もどる" on the save screen with page 3 shown is a stored
// picture.
TEST(DemoSaveScreens, TheShownPageIsMarked) {
    struct Case {
        const char* what;
        const char* screen;
        const char* input;
        int shot;
        int marked;
        int pages;
        const char* stored;
    } cases[] = {
        {"the save screen as it opens", kSaveScreen, "", 1040, 0, 10, nullptr},
        {"the save screen after page 3", kSaveScreen, "1040 move 518 636\n1060 click 518 636\n1080 move 640 690\n",
         1100, 2, 10, "demo_save_screen_pages.png"},
        {"the save screen opened again", kSaveScreen,
         "1040 move 518 636\n1060 click 518 636\n1100 key escape\n1160 click 1099 692\n1220 click 1137 534\n"
         "1260 move 640 690\n",
         1290, 2, 10, nullptr},
        {"the load screen after the quick saves' Q", kLoadScreen,
         "460 move 838 636\n480 click 838 636\n500 move 640 690\n", 520, 10, 11, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = TempDir("ziza_save_pages_");
        std::ofstream(dir / "input.txt") << c.screen << c.input;
        const tooltest::Result run =
            tooltest::RunTool(dir, "ziza-run",
                              "'" ZIZA_BIN_DIR "' --frames " + std::to_string(c.shot + 5) +
                                  " --input input.txt --shot " + std::to_string(c.shot) + ":shot.png");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        gsfake::ReferenceImage shot;
        ASSERT_TRUE(gsfake::ReferenceDecode((dir / "shot.png").string(), &shot));
        ASSERT_EQ(shot.width, 1280);
        ASSERT_EQ(shot.height, 720);
        auto at = [&shot](int x, int y) { return shot.pixels[size_t(y) * 1280 + size_t(x)]; };
        for (int k = 0; k < c.pages; ++k) {
            SCOPED_TRACE("page button " + std::to_string(k + 1));
            const int x = 420 + 40 * k;
            const bool ring = NearGold(at(x - 2, 636)) && NearGold(at(x + 37, 636)) && NearGold(at(x + 18, 622)) &&
                              NearGold(at(x + 18, 649));
            EXPECT_EQ(ring, k == c.marked);
            EXPECT_EQ(NearGold(at(x + 18, 656)), k == c.marked) << "the pointer";
        }
        if (c.stored) {
            constexpr int kX = 400, kY = 600, kW = 720, kH = 70;
            std::vector<uint32_t> row(size_t(kW) * kH);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) row[size_t(y) * kW + x] = at(kX + x, kY + y);
            gstest::ExpectStoredPicture(std::string(ZIZA_SOURCE_DIR) + "/tests/tools/reference/" + c.stored, row, kW,
                                        kH, {8, 64, 0.005});
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

}  // namespace

namespace {

// The frames that --stats lists as mapping fresh pages.
std::set<int> FreshFrames(const std::string& out) {
    std::set<int> frames;
    const size_t line = out.find("fresh pages ");
    if (line == std::string::npos) return frames;
    const size_t colon = out.find(": ", line), end = out.find('\n', line);
    if (colon == std::string::npos || colon > end) return frames;
    std::istringstream list(out.substr(colon + 2, end - colon - 2));
    for (std::string item; std::getline(list, item, ',');) frames.insert(std::atoi(item.c_str()));
    return frames;
}

}  // namespace

// The screens of demo/screens.txt: a screen's first frame takes the pages
// of the surfaces of a like size that the game already holds instead of
// fresh ones. The save screen, the first to show the save list's sheet,
// decodes it into new pages; the settings' sound and screen pages make their
// sheet again at the size of the text page's, and the load screen after the
// save screen makes the save list's sheet again: they map none.
TEST(DemoSaveScreens, AScreensFirstFrameTakesThePagesOfASurfaceOfALikeSize) {
    const fs::path dir = TempDir("ziza_screen_pages_");
    const tooltest::Result run = tooltest::RunTool(dir, "ziza-run",
                                                   "'" ZIZA_BIN_DIR "' --frames 1700 --input '" ZIZA_SOURCE_DIR
                                                   "/demo/screens.txt' --state st --stats");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::set<int> fresh = FreshFrames(run.out);
    ASSERT_FALSE(fresh.empty()) << run.out;
    const auto within = [&fresh](int from, int to) {
        for (int f : fresh)
            if (f >= from && f < to) return f;
        return 0;
    };
    struct Case {
        const char* screen;
        int from, to;  // its first frames
        bool freshPages;
    } cases[] = {
        {"the save screen, its sheet's first open", 1360, 1366, true},
        {"the settings' sound page", 1050, 1100, false},
        {"the settings' screen page", 1140, 1200, false},
        {"the load screen after the save screen", 1580, 1640, false},
    };
    for (const Case& c : cases) EXPECT_EQ(within(c.from, c.to) != 0, c.freshPages) << c.screen << "\n" << run.out;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A save made right after a load: slot 003 is saved on the story's second
// page and loaded again from the load screen (F2); the save screen (F1) then
// saves into slot 004, once while the loaded scene still fades in over the
// load screen it was asked from, once over the still page after it. Both
// thumbnails of slot 004 show the story's scene as the thumbnail of slot
// 003 does (the scene that was loaded, the same page), not the load screen.
// During the fade the message window is not back yet: the window's strip
// (the thumbnail's rows from 48 on, the screen's from 432) is compared only
// for the save over the still page.
TEST(DemoSaveScreens, ASaveDuringTheLoadsFadeShowsTheSceneInItsThumbnail) {
    const char kSaveAndLoad[] =
        "343 move 640 532\n486 click 640 532\n829 click 640 200\n"
        "900 key f1\n980 move 407 350\n1000 click 407 350\n1060 rclick 640 300\n"
        "1120 key f2\n1200 move 407 350\n1220 click 407 350\n1280 move 500 348\n1300 click 500 348\n";
    struct Case {
        const char* what;
        int saveAt;  // F1: the fade of the load runs from frame 1301 for 600 ms
        int rows;    // the thumbnail's rows compared
    } cases[] = {{"during the load's fade", 1318, 48}, {"over the still page after it", 1500, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = TempDir("ziza_load_fade_save_");
        std::ofstream(dir / "in.txt") << kSaveAndLoad << c.saveAt << " key f1\n"
                                      << c.saveAt + 80 << " move 407 450\n"
                                      << c.saveAt + 100 << " click 407 450\n";
        const int end = c.saveAt + 160;
        const tooltest::Result run = tooltest::RunTool(dir, "ziza-run",
                                                       "'" ZIZA_BIN_DIR "' --frames " + std::to_string(end) +
                                                           " --input in.txt --state st --slot-shot " +
                                                           std::to_string(end - 10) + ":47:list.png");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        gsfake::ReferenceImage sheet;
        ASSERT_TRUE(gsfake::ReferenceDecode((dir / "list.png").string(), &sheet));
        ASSERT_EQ(sheet.width, 1864);
        ASSERT_EQ(sheet.height, 1100);
        // The thumbnail of entry k (slot 00k+1): 142 x 80 at (4, 100 k + 3).
        constexpr int kW = 142;
        auto thumbnail = [&](int entry) {
            std::vector<uint32_t> t(size_t(kW) * size_t(c.rows));
            for (int y = 0; y < c.rows; ++y)
                for (int x = 0; x < kW; ++x)
                    t[size_t(y) * kW + size_t(x)] =
                        sheet.pixels[size_t(100 * entry + 3 + y) * size_t(sheet.width) + size_t(4 + x)];
            return t;
        };
        const std::vector<uint32_t> loaded = thumbnail(2), saved = thumbnail(3), empty = thumbnail(0);
        const gstest::PictureTolerance tolerance;
        // The birds fly on between the two saves: a few pixels may differ by
        // more than the worst of the tolerance, never more than its share.
        const gstest::PictureDifference d = gstest::ComparePictures(saved, loaded, kW, c.rows, tolerance.near);
        EXPECT_LE(d.off, int(tolerance.share * kW * c.rows))
            << "slot 004's thumbnail is not the scene: worst " << d.worst << " at " << d.worstX << "," << d.worstY;
        // Both are pictures, not the empty box of an unused entry.
        EXPECT_GT(gstest::ComparePictures(saved, empty, kW, c.rows, tolerance.near).off, kW * c.rows / 2);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

namespace {

// The KiB of fresh pages of each frame that --stats lists.
std::map<int, int> FreshKiB(const std::string& out) {
    std::map<int, int> kib;
    const size_t line = out.find("fresh pages ");
    if (line == std::string::npos) return kib;
    const size_t colon = out.find(": ", line), end = out.find('\n', line);
    if (colon == std::string::npos || colon > end) return kib;
    std::istringstream list(out.substr(colon + 2, end - colon - 2));
    for (std::string item; std::getline(list, item, ',');) {
        const size_t open = item.find('(');
        if (open != std::string::npos) kib[std::atoi(item.c_str())] = std::atoi(item.c_str() + open + 1);
    }
    return kib;
}

// Rows [from, to) of a decoded picture.
std::vector<uint32_t> Rows(const gsfake::ReferenceImage& picture, int from, int to) {
    return std::vector<uint32_t>(picture.pixels.begin() + ptrdiff_t(from) * picture.width,
                                 picture.pixels.begin() + ptrdiff_t(to) * picture.width);
}

}  // namespace

// The save and load screens show the save list's sheet from the one surface
// the picture was read into, never a copy beside it: the save screen's first
// frame in demo/screens.txt maps fresh pages for one sheet and the cover at
// most. What each screen writes (its heading, the words of "もどる") does
// not build up on the shared sheet: the load screen opened after the save
// screen holds the same plates and heading as the load screen opened first
// from the title.
TEST(DemoSaveScreens, TheSaveListsSheetIsHeldOnceAndEachScreenFindsItClean) {
    const fs::path dir = TempDir("ziza_one_sheet_");
    const tooltest::Result after = tooltest::RunTool(
        dir, "ziza-run",
        "'" ZIZA_BIN_DIR "' --frames 1700 --input '" ZIZA_SOURCE_DIR
        "/demo/screens.txt' --state st --stats --slot-shot 1640:47:after.png --slot-shot 1640:76:after-heading.png");
    ASSERT_EQ(after.status, 0) << after.err;
    int firstOpen = 0;
    for (const auto& [frame, kib] : FreshKiB(after.out))
        if (frame >= 1360 && frame < 1366) firstOpen += kib;
    constexpr int kSheetKiB = 1864 * 1100 * 4 / 1024, kCoverKiB = 1280 * 720 * 4 / 1024;
    EXPECT_GT(firstOpen, 0) << after.out;
    EXPECT_LT(firstOpen, kSheetKiB + kCoverKiB + 1024) << after.out;

    std::ofstream(dir / "title.txt") << kLoadScreen;
    const tooltest::Result first = tooltest::RunTool(dir, "ziza-run",
                                                     "'" ZIZA_BIN_DIR
                                                     "' --frames 500 --input title.txt --state st2 --slot-shot "
                                                     "490:47:first.png --slot-shot 490:76:first-heading.png");
    ASSERT_EQ(first.status, 0) << first.err;
    gsfake::ReferenceImage a, b, ah, bh;
    ASSERT_TRUE(gsfake::ReferenceDecode((dir / "after.png").string(), &a));
    ASSERT_TRUE(gsfake::ReferenceDecode((dir / "first.png").string(), &b));
    ASSERT_TRUE(gsfake::ReferenceDecode((dir / "after-heading.png").string(), &ah));
    ASSERT_TRUE(gsfake::ReferenceDecode((dir / "first-heading.png").string(), &bh));
    ASSERT_EQ(a.width, 1864);
    ASSERT_EQ(a.height, 1100);
    ASSERT_EQ(b.width, a.width);
    ASSERT_EQ(b.height, a.height);
    // The plates under the page (rows 1000 on): page buttons, "もどる", the
    // mark, the thumbnail frames, the heading's plate.
    EXPECT_TRUE(Rows(a, 1000, 1100) == Rows(b, 1000, 1100));
    ASSERT_EQ(ah.width, bh.width);
    ASSERT_EQ(ah.height, bh.height);
    EXPECT_TRUE(ah.pixels == bh.pixels);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

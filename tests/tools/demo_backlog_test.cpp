// The backlog view in the demo game: ziza-run plays demo/backlog.txt once
// (the wheel opens the view at the station, a click replays Mina's voice,
// Page Down closes it) with its sound and the screen while the view is open;
// the cases check the view's state around it, the replay heard and the view
// as stored.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

constexpr int kRate = 48000;
constexpr int kFramesPerTick = kRate / 60;

// Frames of demo/backlog.txt: the page at the station typed, the view open
// on its older page (after the wheel and Page Up), the replay's click, the
// view closed (after Page Down twice).
constexpr int kBefore = 2104;
constexpr int kOpen = 2159;
constexpr int kReplay = 2199;
constexpr int kClosed = 2409;

struct BacklogRun {
    fs::path dir;
    tooltest::Result result;
    std::vector<int16_t> samples;
};
BacklogRun* g_run = nullptr;

std::vector<int16_t> ReadWav(const fs::path& path) {
    const std::string bytes = tooltest::Slurp(path);
    auto u32 = [&bytes](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") || bytes.compare(8, 4, "WAVE")) return {};
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u32(at + 4);
        if (!bytes.compare(at, 4, "data") && at + 8 + size <= bytes.size()) {
            std::vector<int16_t> out(size / 2);
            std::memcpy(out.data(), bytes.data() + at + 8, out.size() * 2);
            return out;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// The root mean square of both channels over frames [from, to).
double Level(int from, int to) {
    const std::vector<int16_t>& s = g_run->samples;
    double sum = 0;
    size_t n = 0;
    for (size_t i = size_t(from) * kFramesPerTick * 2; i < size_t(to) * kFramesPerTick * 2 && i < s.size(); ++i, ++n)
        sum += double(s[i]) * double(s[i]);
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

// The value after `key` on the line of the dump that starts with `part`.
int DumpValue(const std::string& file, const std::string& part, const std::string& key) {
    std::istringstream lines(tooltest::Slurp(g_run->dir / file));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word != part) continue;
        while (words >> word)
            if (word == key && words >> word) return std::stoi(word);
    }
    return -1;
}

// The play of demo/backlog.txt, shared with the other tests that read it.
const bool kWantsBacklog = [] {
    std::vector<std::string> dumps = {"--wav sound.wav", "--shot " + std::to_string(kOpen) + ":view.png"};
    for (int f : {kBefore, kOpen, kClosed})
        dumps.push_back("--dump-message " + std::to_string(f) + ":m" + std::to_string(f) + ".txt");
    return tooltest::WantReplay("backlog", std::string(ZIZA_SOURCE_DIR) + "/demo/backlog.txt",
                                "--frames 20000 --state st", dumps);
}();

class DemoBacklog : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_run = new BacklogRun;
        const tooltest::Replay replay = tooltest::SharedReplay("backlog");
        g_run->dir = replay.dir;
        g_run->result = replay.result;
        g_run->samples = ReadWav(g_run->dir / "sound.wav");
    }
    static void TearDownTestSuite() {
        delete g_run;
        g_run = nullptr;
    }
};

TEST_F(DemoBacklog, TheViewOpensOverTheStationsPageAndClosesWithThePageWhole) {
    const tooltest::Result& run = g_run->result;
    ASSERT_EQ(run.status, 0) << run.err;
    int quit = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "quit at frame %d", &quit), 1) << run.out;
    EXPECT_EQ(run.err, "");
    const std::string before = "m" + std::to_string(kBefore) + ".txt";
    const std::string open = "m" + std::to_string(kOpen) + ".txt";
    const std::string closed = "m" + std::to_string(kClosed) + ".txt";
    EXPECT_EQ(DumpValue(before, "backlog", "active"), 0);
    const int glyphs = DumpValue(before, "window", "glyphs");
    EXPECT_GT(glyphs, 0);
    EXPECT_GE(DumpValue(before, "history", "count"), 2);
    EXPECT_EQ(DumpValue(open, "backlog", "active"), 1);
    EXPECT_EQ(DumpValue(open, "backlog", "page"), 1);       // Page Up turned to the older page
    EXPECT_EQ(DumpValue(open, "backlog", "base"), glyphs);  // the page's glyphs stay under the view
    EXPECT_EQ(DumpValue(open, "window", "visible"), 0);
    EXPECT_EQ(DumpValue(closed, "backlog", "active"), 0);
    EXPECT_EQ(DumpValue(closed, "window", "visible"), 1);
    EXPECT_EQ(DumpValue(closed, "window", "glyphs"), glyphs);
}

// Mina's voice sounds again after the click on her entry's replay button,
// over the music of the moments before.
TEST_F(DemoBacklog, TheReplayButtonPlaysMinasVoiceAgain) {
    ASSERT_FALSE(g_run->samples.empty()) << "no sound.wav";
    const double music = Level(kReplay - 40, kReplay);
    const double replay = Level(kReplay + 1, kReplay + 61);
    EXPECT_GT(music, 0.0);
    EXPECT_GT(replay, 2 * music);
}

TEST_F(DemoBacklog, TheViewLooksAsStored) {
    ASSERT_EQ(g_run->result.status, 0) << g_run->result.err;
    gsfake::ReferenceImage shot;
    ASSERT_TRUE(gsfake::ReferenceDecode((g_run->dir / "view.png").string(), &shot));
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 720);
    const int w = shot.width / 2, h = shot.height / 2;
    const std::vector<uint32_t> half = gstest::HalfSizePicture(shot.pixels, shot.width, shot.height);
    gstest::ExpectStoredPicture(std::string(ZIZA_SOURCE_DIR) + "/tests/tools/reference/demo_backlog_view.png", half, w,
                                h, {8, 64, 0.005});
}

// The view is readable whatever edge the text page gives the text: with
// "影" and with "なし" (chosen in the settings over the station's page) the
// history's black text lies on the panel's pale paper, as stored, and the
// newest page holds Mina's message of two pages whole, its last line too.
TEST(DemoBacklogLooks, TheViewIsReadableWithEachEdge) {
    const struct {
        const char* name;
        const char* chip;  // the edge's chip on the text page
        const char* stored;
    } cases[] = {
        {"影", "490 362", "demo_backlog_view_shadow.png"},
        {"なし", "640 362", "demo_backlog_view_plain.png"},
    };
    // demo/backlog.txt up to the station's page, typed at 2109.
    std::string start;
    {
        std::istringstream lines(tooltest::Slurp(fs::path(ZIZA_SOURCE_DIR) / "demo" / "backlog.txt"));
        for (std::string line; std::getline(lines, line);) {
            int frame = 0;
            if (std::sscanf(line.c_str(), "%d", &frame) == 1 && frame < 2109) start += line + "\n";
        }
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir =
            fs::temp_directory_path() / ("ziza_backlog_edge_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        // F3's settings (the text page), the edge, "OK"; then the wheel opens
        // the backlog, whose newest page holds Mina's long message whole.
        const std::string input = start + "2109 key f3\n2200 click " + c.chip + "\n2260 click 640 644\n" +
                                  "2330 move 640 140\n2350 wheel 1\n";
        std::ofstream(dir / "input.txt") << input;
        const tooltest::Result run = tooltest::RunTool(
            dir, "ziza-run",
            "'" ZIZA_BIN_DIR "' --frames 2400 --input input.txt --shot 2400:view.png --dump-message 2390:m.txt");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(tooltest::Slurp(dir / "m.txt").find("backlog active 1"), std::string::npos);
        gsfake::ReferenceImage shot;
        ASSERT_TRUE(gsfake::ReferenceDecode((dir / "view.png").string(), &shot));
        ASSERT_EQ(shot.width, 1280);
        ASSERT_EQ(shot.height, 720);
        // Under the entries' column the panel is light: black text reads.
        double light = 0;
        int n = 0;
        for (int y = 90; y < 680; ++y)
            for (int x = 370; x < 1000; ++x, ++n) {
                const uint32_t p = shot.pixels[size_t(y) * 1280 + size_t(x)];
                light += 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
            }
        EXPECT_GT(light / n, 160.0);
        const std::vector<uint32_t> half = gstest::HalfSizePicture(shot.pixels, shot.width, shot.height);
        gstest::ExpectStoredPicture(std::string(ZIZA_SOURCE_DIR) + "/tests/tools/reference/" + c.stored, half, 640, 360,
                                    {8, 64, 0.005});
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

}  // namespace

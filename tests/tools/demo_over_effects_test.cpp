// The demo's screens and questions opened over each of its full-screen
// effects, played by ziza-run: demo/clicks.txt up to the effect, then the
// key of a screen (F1 the save screen in the story, F2 the load screen at
// the title) and its cancel, then the close button's question and its
// "いいえ". Each shows as it does over a still page (the first page, or
// the title's menu), not under the effect's pictures: the closing black
// once covered them, so that the player saved into a slot never seen.
// After the end's black the story still goes on to the title.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gsfake/reference_image.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

struct EffectCase {
    const char* effect;
    int frame;        // a frame while the effect runs
    const char* key;  // the screen's key there
};

void PrintTo(const EffectCase& c, std::ostream* out) { *out << c.effect; }

// The screen's shot 30 frames after its key, the question's 30 frames
// after the close.
constexpr int kScreenShot = 30, kQuestionShot = 70;

// demo/clicks.txt before `frame`, then the screen, its cancel, the
// question and its "いいえ", with the pointer parked in a corner.
std::string Input(int frame, const char* key) {
    std::string input;
    std::ifstream clicks(fs::path(ZIZA_SOURCE_DIR) / "demo" / "clicks.txt");
    for (std::string line; std::getline(clicks, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        int at = 0;
        if (words >> at && at < frame - 1) input += line + "\n";
    }
    auto at = [&](int n, const std::string& event) { input += std::to_string(frame + n) + " " + event + "\n"; };
    at(-1, "move 1275 5");
    at(0, std::string("key ") + key);
    at(kScreenShot + 2, "rclick 640 300");
    at(kScreenShot + 4, "move 1275 5");
    at(kScreenShot + 10, "close");
    at(kQuestionShot + 2, "click 780 348");
    return input;
}

struct Played {
    fs::path dir;
    tooltest::Result result;
};

Played Play(const std::string& name, int frame, const char* key, int frames, const std::string& more = "") {
    const fs::path dir = fs::temp_directory_path() / ("ziza_over_" + name + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::ofstream(dir / "input.txt") << Input(frame, key);
    const tooltest::Result result =
        tooltest::RunTool(dir, "ziza-run",
                          "'" ZIZA_BIN_DIR "' --frames " + std::to_string(frames) + " --input input.txt --shot " +
                              std::to_string(frame + kScreenShot) + ":screen.png --shot " +
                              std::to_string(frame + kQuestionShot) + ":question.png" + more);
    return {dir, result};
}

// The share of the pixels of a rectangle whose colour differs by more than
// 48 in a channel between two shots.
double Differing(const fs::path& a, const fs::path& b, int left, int top, int right, int bottom) {
    gsfake::ReferenceImage p, q;
    if (!gsfake::ReferenceDecode(a.string(), &p) || !gsfake::ReferenceDecode(b.string(), &q)) return 1.0;
    if (p.width != 1280 || q.width != 1280 || p.height != 720 || q.height != 720) return 1.0;
    int off = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint32_t u = p.pixels[size_t(y) * 1280 + size_t(x)], v = q.pixels[size_t(y) * 1280 + size_t(x)];
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int((u >> shift) & 0xFF) - int((v >> shift) & 0xFF)) > 48) {
                    ++off;
                    break;
                }
        }
    return double(off) / double((right - left) * (bottom - top));
}

class DemoOverEffects : public testing::TestWithParam<EffectCase> {};

TEST_P(DemoOverEffects, TheScreenAndTheQuestionShowAsOverAStillPage) {
    const EffectCase& c = GetParam();
    const bool title = c.key == std::string("f2");
    // The end: after the question the black, the music's fade and the
    // second of silence go on, then the title's menu comes.
    const bool end = c.effect == std::string("end") || c.effect == std::string("end_music");
    const int frames = c.frame + (end ? 500 : 90);
    const Played still = Play(std::string("still_") + c.effect, title ? 400 : 900, c.key, (title ? 400 : 900) + 90);
    const Played played =
        Play(c.effect, c.frame, c.key, frames, " --dump-layers " + std::to_string(frames - 1) + ":last.txt");
    struct Clean {
        fs::path a, b;
        ~Clean() {
            if (testing::Test::HasFailure()) {
                std::printf("the runs are in %s and %s\n", a.c_str(), b.c_str());
            } else {
                fs::remove_all(a);
                fs::remove_all(b);
            }
        }
    } clean{still.dir, played.dir};
    ASSERT_EQ(still.result.status, 0) << still.result.err;
    ASSERT_EQ(played.result.status, 0) << played.result.err;
    EXPECT_EQ(played.result.err.find("script error"), std::string::npos) << played.result.err;
    // The save and load screens cover the whole screen; the question is
    // its panel with its plates.
    EXPECT_LT(Differing(still.dir / "screen.png", played.dir / "screen.png", 0, 0, 1280, 720), 0.02)
        << (title ? "the load screen" : "the save screen");
    EXPECT_LT(Differing(still.dir / "question.png", played.dir / "question.png", 360, 200, 920, 400), 0.05)
        << "the close button's question";
    if (end) {
        // The title's chips.
        const std::string layers = tooltest::Slurp(played.dir / "last.txt");
        EXPECT_NE(layers.find("layer 200 visible 1"), std::string::npos) << layers;
    }
}

// The frames: the title card's fade-in after the movie and its fade-out
// for the story; the story's rule wipe, the gust's shake of the screen,
// Mina's cross-fade, the scene's cross-fade to the station; the end's
// black as it darkens and once black under the music's fade.
const EffectCase kEffects[] = {
    {"title_fade_in", 250, "f2"}, {"title_fade_out", 495, "f2"},    {"rule_wipe", 590, "f1"}, {"gust", 935, "f1"},
    {"cross_fade", 1390, "f1"},   {"scene_transition", 1950, "f1"}, {"end", 2700, "f1"},      {"end_music", 2850, "f1"},
};

INSTANTIATE_TEST_SUITE_P(Effects, DemoOverEffects, testing::ValuesIn(kEffects),
                         [](const testing::TestParamInfo<EffectCase>& info) { return info.param.effect; });

}  // namespace

// The demo's screens and questions opened over each of its full-screen
// effects, played by ziza-run: demo/clicks.txt up to the effect, then in
// turn the save, load and settings screens (F1, F2, F3; no save screen at
// the title) and their cancel, the title question (T, in the story) and
// the close button's question and their "いいえ". Each shows as it does
// over a still page (the first page, or the title's menu), not under the
// effect's pictures: the closing black once covered them, so that the
// player saved into a slot never seen. After the end's black the story
// still goes on to the title.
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
    int frame;   // a frame while the effect runs
    bool title;  // over the title: no save screen and no title question
};

void PrintTo(const EffectCase& c, std::ostream* out) { *out << c.effect; }

// A key, what it opens, where it shows (the save and load screens cover
// the whole screen, the settings page all but its rounded margin, a
// question its panel with its plates) and how it is left.
struct Opened {
    const char* key;
    const char* what;
    int left, top, right, bottom;
    double share;  // of the pixels that may differ
    const char* back;
};

const Opened kSave{"f1", "the save screen", 0, 0, 1280, 720, 0.02, "rclick 640 300"};
const Opened kLoad{"f2", "the load screen", 0, 0, 1280, 720, 0.02, "rclick 640 300"};
const Opened kSettings{"f3", "the settings screen", 60, 30, 1220, 690, 0.02, "rclick 640 300"};
const Opened kTitleQuestion{"t", "the title question", 360, 200, 920, 400, 0.05, "click 780 348"};
const Opened kExitQuestion{"close", "the close button's question", 360, 200, 920, 400, 0.05, "click 780 348"};

std::vector<Opened> Keys(bool title) {
    if (title) return {kLoad, kSettings, kExitQuestion};
    return {kSave, kLoad, kSettings, kTitleQuestion, kExitQuestion};
}

// Each key's shot comes 12 frames after it (a question's plates have
// faded in), its way back 2 frames later, the next key 8 frames after
// that: the effect goes on for a few frames between two keys, frozen
// under each screen.
constexpr int kShot = 12, kStep = 22;

// demo/clicks.txt before `frame`, then the keys, each with its way back,
// with the pointer parked in a corner.
std::string Input(int frame, bool title) {
    std::string input;
    std::ifstream clicks(fs::path(ZIZA_SOURCE_DIR) / "demo" / "clicks.txt");
    for (std::string line; std::getline(clicks, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        int at = 0;
        if (words >> at && at < frame - 1) input += line + "\n";
    }
    auto at = [&](int n, const std::string& event) { input += std::to_string(frame + n) + " " + event + "\n"; };
    at(-1, "move 1275 5");
    int n = 0;
    for (const Opened& o : Keys(title)) {
        at(n, o.key == std::string("close") ? "close" : std::string("key ") + o.key);
        at(n + kShot + 2, o.back);
        at(n + kShot + 4, "move 1275 5");
        n += kStep;
    }
    return input;
}

struct Played {
    fs::path dir;
    tooltest::Result result;
};

Played Play(const std::string& name, int frame, bool title, int frames, const std::string& more = "") {
    const fs::path dir = fs::temp_directory_path() / ("ziza_over_" + name + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::ofstream(dir / "input.txt") << Input(frame, title);
    std::string shots;
    for (size_t i = 0; i < Keys(title).size(); ++i)
        shots += " --shot " + std::to_string(frame + int(i) * kStep + kShot) + ":" + std::to_string(i) + ".png";
    const tooltest::Result result = tooltest::RunTool(
        dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames " + std::to_string(frames) + " --input input.txt" + shots + more);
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

TEST_P(DemoOverEffects, TheScreensAndQuestionsShowAsOverAStillPage) {
    const EffectCase& c = GetParam();
    // The end: after the keys the black, the music's fade and the second
    // of silence go on, then the title's menu comes.
    const bool end = c.effect == std::string("end") || c.effect == std::string("end_music");
    const int span = int(Keys(c.title).size()) * kStep;
    const int frames = c.frame + span + (end ? 450 : 10);
    const int stillFrame = c.title ? 400 : 900;
    const Played still = Play(std::string("still_") + c.effect, stillFrame, c.title, stillFrame + span + 10);
    const Played played =
        Play(c.effect, c.frame, c.title, frames, " --dump-layers " + std::to_string(frames - 1) + ":last.txt");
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
    const std::vector<Opened> keys = Keys(c.title);
    for (size_t i = 0; i < keys.size(); ++i) {
        const Opened& k = keys[i];
        const std::string shot = std::to_string(i) + ".png";
        EXPECT_LT(Differing(still.dir / shot, played.dir / shot, k.left, k.top, k.right, k.bottom), k.share) << k.what;
    }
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
    {"title_fade_in", 250, true}, {"title_fade_out", 492, true}, {"rule_wipe", 560, false},
    {"gust", 932, false},         {"cross_fade", 1375, false},   {"scene_transition", 1925, false},
    {"end", 2665, false},         {"end_music", 2850, false},
};

INSTANTIATE_TEST_SUITE_P(Effects, DemoOverEffects, testing::ValuesIn(kEffects),
                         [](const testing::TestParamInfo<EffectCase>& info) { return info.param.effect; });

}  // namespace

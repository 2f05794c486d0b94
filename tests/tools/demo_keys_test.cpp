// The window's keys at the demo game's screens, played by ziza-run: at
// each screen every key of the README's list is pressed in turn, each
// followed by the way back of what it opened (a cancel of the save, load
// and settings screens, "いいえ" of a question, nothing where the key acts
// at once or not at all), and then the screen the keys came from still
// answers its own clicks as before. The screens hold their buttons in the
// story's layers, which the system screens leave alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

// A key and the way back from what it opens.
struct KeyStep {
    const char* key;
    const char* back;  // an input event 60 frames after the key, or ""
};

constexpr const char* kCancel = "rclick 640 300";
constexpr const char* kNo = "click 780 348";  // a question's "いいえ"

// Every key of the README, with its way back from a screen outside play
// (the title, the music page): the save screen, T and the quick keys are
// refused there, Alt+F4 asks.
const std::vector<KeyStep> kOutOfPlayKeys = {
    {"f1", ""},        {"f2", kCancel}, {"f3", kCancel},         {"t", ""},           {"s", ""},
    {"l", ""},         {"r", ""},       {"z", ""},               {"a", ""},           {"k", ""},
    {"f5", ""},        {"f5", ""},      {"alt+return", ""},      {"alt+return", ""},  {"f8", ""},
    {"shift+f1", ""},  {"alt+f4", kNo},
};

// On a page of the story: the screens cancelled, the questions answered
// "いいえ", the quick save made and loaded again (the same page). Auto and
// skip mode are left out: they turn the page by what they are.
const std::vector<KeyStep> kPageKeys = {
    {"f1", kCancel},   {"f2", kCancel},     {"f3", kCancel},     {"t", kNo},  {"alt+f4", kNo},
    {"z", ""},         {"f5", ""},          {"f5", ""},          {"alt+return", ""},
    {"alt+return", ""}, {"f8", ""},         {"shift+f1", ""},    {"s", ""},   {"l", ""},
};

struct ScreenCase {
    const char* screen;
    std::string reach;  // the input that brings the screen up by `first`
    int first;          // the frame of the first key
    const std::vector<KeyStep>* keys;
    // The screen's own way on, relative to the frame after the last key
    // step, and what the message window shows 300 frames after it.
    std::string on;
    const char* shows;
};

const ScreenCase kScreens[] = {
    {"the title", "", 400, &kOutOfPlayKeys, "0 move 640 532\n40 click 640 532\n",
     "text \"#F【ミナ】#F「おはよう！"},
    {"the music page", "343 move 1060 612\n486 click 1060 612\n", 700, &kOutOfPlayKeys,
     // "もどる", then "はじめから" on the title
     "0 move 640 532\n20 click 640 532\n300 move 640 532\n320 click 640 532\n",
     "text \"#F【ミナ】#F「おはよう！"},
    {"a page of the story", "343 move 640 532\n486 click 640 532\n", 900, &kPageKeys, "0 click 640 200\n",
     "text \"#F【ミナ】#F「見て、あの空"},
};

// "N EVENT" lines with N relative to `base`.
std::string Shifted(const std::string& lines, int base)
{
    std::string out;
    size_t at = 0;
    while (at < lines.size()) {
        const size_t end = lines.find('\n', at);
        const std::string line = lines.substr(at, end - at);
        const size_t space = line.find(' ');
        out += std::to_string(base + std::stoi(line.substr(0, space))) + line.substr(space) + "\n";
        at = end == std::string::npos ? lines.size() : end + 1;
    }
    return out;
}

TEST(DemoKeys, EveryKeyAtEveryScreenLeavesItAnswering)
{
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(c.screen);
        const fs::path dir = fs::temp_directory_path() / ("ziza_keys_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        std::string input = c.reach;
        int frame = c.first;
        for (const KeyStep& k : *c.keys) {
            input += std::to_string(frame) + " key " + k.key + "\n";
            if (*k.back)
                input += std::to_string(frame + 60) + " " + k.back + "\n";
            frame += 120;
        }
        input += Shifted(c.on, frame);
        const size_t lastLine = c.on.rfind('\n', c.on.size() - 2);
        const int last = frame + std::stoi(c.on.substr(lastLine == std::string::npos ? 0 : lastLine + 1));
        std::ofstream(dir / "input.txt") << input;
        const int frames = last + 300;
        const tooltest::Result run = tooltest::RunTool(
            dir, "ziza-run",
            "'" ZIZA_BIN_DIR "' --frames " + std::to_string(frames) + " --input input.txt --dump-message " +
                std::to_string(frames - 1) + ":m.txt");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "stopped after " + std::to_string(frames) + " frames\n");
        EXPECT_EQ(run.err.find("script error"), std::string::npos) << run.err;
        const std::string message = tooltest::Slurp(dir / "m.txt");
        EXPECT_NE(message.find(c.shows), std::string::npos) << message;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

}  // namespace

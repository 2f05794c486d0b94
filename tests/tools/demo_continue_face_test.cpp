// Mina's face after "つづきから", played by ziza-run: a first run leaves the
// story on the narration that takes her face away (its exit save is
// written as the run ends), a second run goes on from the title's
// "つづきから" and pages on to her next line, which switches her face on
// again. The face is there as in a play straight through: the face layer
// shows her picture at its place, and the screen shows it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "gsfake/reference_image.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

// The clicks of demo/clicks.txt up to and with `last`, as input lines.
std::string ClicksUpTo(int last) {
    std::ifstream clicks(fs::path(ZIZA_SOURCE_DIR) / "demo" / "clicks.txt");
    std::string out;
    for (std::string line; std::getline(clicks, line);) {
        const std::string event = line.substr(0, line.find('#'));
        std::istringstream words(event);
        int frame = 0;
        if (words >> frame && frame <= last) out += event + "\n";
    }
    return out;
}

// The line of a dump that starts with `start`, or "".
std::string LineStarting(const fs::path& file, const std::string& start) {
    std::istringstream in(tooltest::Slurp(file));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0) return line;
    return "";
}

TEST(DemoContinue, HerFaceShowsOnHerNextLineAfterContinuing) {
    const fs::path dir = fs::temp_directory_path() / ("ziza_face_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    // demo/clicks.txt: the click at 929 ends her voiced line, the narration
    // (no speaker: her face goes) follows, the click at 1069 ends it and her
    // line after it shows her face again.
    constexpr int kVoicedLineClick = 929, kNarrationClick = 1069, kHerLine = 1150;
    std::ofstream(dir / "left.txt") << ClicksUpTo(kVoicedLineClick);
    const tooltest::Result left =
        tooltest::RunTool(dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames 1000 --input left.txt --state st");
    ASSERT_EQ(left.status, 0) << left.err;
    ASSERT_TRUE(fs::exists(dir / "st" / "data" / "MURO" / "ZIZA" / "SAVE" / "data102.sav"));

    // "つづきから" (the chip above "はじめから", at (460, 420), 360 x 64);
    // the narration is on the screen again, and a click ends it.
    constexpr int kOnAgain = 800, kThere = kOnAgain + kHerLine - kNarrationClick;
    std::ofstream(dir / "on.txt") << "343 move 640 452\n486 click 640 452\n" << kOnAgain << " click 640 200\n";
    const tooltest::Result on = tooltest::RunTool(
        dir, "ziza-run",
        "'" ZIZA_BIN_DIR "' --frames " + std::to_string(kThere + 1) + " --input on.txt --state st --dump-message " +
            std::to_string(kOnAgain - 1) + ":narration.txt --dump-message " + std::to_string(kThere) +
            ":on.txt --shot " + std::to_string(kThere) + ":on.png");
    ASSERT_EQ(on.status, 0) << on.err;
    EXPECT_EQ(on.err, "");

    // The same line played straight through.
    std::ofstream(dir / "straight.txt") << ClicksUpTo(kNarrationClick);
    const tooltest::Result straight = tooltest::RunTool(
        dir, "ziza-run",
        "'" ZIZA_BIN_DIR "' --frames " + std::to_string(kHerLine + 1) + " --input straight.txt --dump-message " +
            std::to_string(kHerLine) + ":straight.txt --shot " + std::to_string(kHerLine) + ":straight.png");
    ASSERT_EQ(straight.status, 0) << straight.err;

    EXPECT_EQ(LineStarting(dir / "narration.txt", "face "), "face shown 0 visible 0 x 160 y 508 w 180 h 180")
        << "the narration before continuing";
    const std::string text = LineStarting(dir / "straight.txt", "text ");
    EXPECT_EQ(text.rfind("text \"#F【ミナ】#F「ねえ、", 0), 0u) << text;
    EXPECT_EQ(LineStarting(dir / "on.txt", "text "), text);
    EXPECT_EQ(LineStarting(dir / "straight.txt", "face "), "face shown 1 visible 1 x 160 y 508 w 180 h 180");
    EXPECT_EQ(LineStarting(dir / "on.txt", "face "), LineStarting(dir / "straight.txt", "face "));

    // On the screen: the middle of the face picture as in the straight play.
    gsfake::ReferenceImage shot, expected;
    ASSERT_TRUE(gsfake::ReferenceDecode((dir / "on.png").string(), &shot));
    ASSERT_TRUE(gsfake::ReferenceDecode((dir / "straight.png").string(), &expected));
    ASSERT_EQ(shot.width, expected.width);
    ASSERT_EQ(shot.height, expected.height);
    int differing = 0, pixels = 0;
    for (int y = 548; y < 648; ++y)
        for (int x = 200; x < 300; ++x, ++pixels) {
            const uint32_t a = shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)];
            const uint32_t b = expected.pixels[size_t(y) * size_t(expected.width) + size_t(x)];
            for (int c = 0; c < 24; c += 8)
                if (std::abs(int((a >> c) & 0xFF) - int((b >> c) & 0xFF)) > 16) {
                    ++differing;
                    break;
                }
        }
    EXPECT_LT(differing, pixels / 100) << "of " << pixels << " pixels of the face";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

// The demo's station played by ziza-run with the machine stalling now and
// then (the input's `stall`): the frame pacer finds the frames after each
// stall late, and on a late frame the tracks move layers without marking
// them. Each of those frames shows the layers as a redraw of the whole
// screen draws them: the departure board, passing behind Mina and changing
// its rows, is never shown half moved (its words cut where a redrawn cell
// ends, as "川" beside a sliver of "辺").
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

TEST(DemoLateFrames, EveryLateFrameAtTheStationIsDrawnWhole) {
    const fs::path dir = fs::temp_directory_path() / ("ziza_late_frames_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    // demo/clicks.txt up to the station (its first page shows from about
    // frame 1994; the board changes its rows at about 2054 and 2114 and
    // comes out from behind Mina at about 2180), then stalls of 120 ms:
    // each makes the next three or four frames late.
    std::ofstream input(dir / "input.txt");
    std::ifstream clicks(fs::path(ZIZA_SOURCE_DIR) / "demo" / "clicks.txt");
    for (std::string line; std::getline(clicks, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        int frame = 0;
        if (words >> frame && frame <= 1900) input << line << "\n";
    }
    const int stalls[] = {2000, 2052, 2080, 2112, 2150, 2178, 2200};
    std::string shots;
    for (int stall : stalls) {
        input << stall << " stall 120\n";
        for (int f = stall; f < stall + 3; ++f)
            shots += " --shot " + std::to_string(f) + ":b" + std::to_string(f) + ".png --whole-shot " +
                     std::to_string(f) + ":w" + std::to_string(f) + ".png";
    }
    input.close();
    const tooltest::Result run =
        tooltest::RunTool(dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames 2210 --input input.txt" + shots);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (int stall : stalls)
        for (int f = stall; f < stall + 3; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            gsfake::ReferenceImage shown, whole;
            ASSERT_TRUE(gsfake::ReferenceDecode((dir / ("b" + std::to_string(f) + ".png")).string(), &shown));
            ASSERT_TRUE(gsfake::ReferenceDecode((dir / ("w" + std::to_string(f) + ".png")).string(), &whole));
            ASSERT_EQ(shown.width, whole.width);
            ASSERT_EQ(shown.height, whole.height);
            const gstest::PictureDifference d =
                gstest::ComparePictures(shown.pixels, whole.pixels, shown.width, shown.height, 8);
            EXPECT_LE(d.off, int(shown.pixels.size() / 200)) << d.off << " pixels differ";
            EXPECT_LE(d.worst, 64) << "worst at " << d.worstX << ", " << d.worstY;
        }
    fs::remove_all(dir);
}

}  // namespace

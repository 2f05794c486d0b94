// The demo game's music page played by ziza-run: the first piece, then the
// page moving on to the second piece by itself after the first has played
// through and back again after the second; a pick or "つぎの曲" changing the
// piece; "もどる" and a cancel going back to the title. The game folder is
// the build's with its scripts assembled anew, the entry script moving to
// the music page in place of the title.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

class DemoMusic : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ziza_music_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "game");
        fs::create_directories(dir / "scripts");
        for (const char* file :
             {"Bgm.pak", "Graphic.pak", "Se.pak", "Voice.pak", "ZIZA1.dat", "ZIZA2.dat", "ZIZA3.dat", "movie"})
            fs::create_symlink(fs::path(ZIZA_BIN_DIR) / file, dir / "game" / file);
        for (const auto& entry : fs::directory_iterator(fs::path(ZIZA_SOURCE_DIR) / "demo" / "scripts"))
            fs::copy_file(entry.path(), dir / "scripts" / entry.path().filename());
        // The entry script ends by moving to the title: to the music page here.
        std::string entry = tooltest::Slurp(dir / "scripts" / "SysEntry.zs");
        const std::string title = "move \"SysTitle\"";
        const size_t at = entry.rfind(title);
        ASSERT_NE(at, std::string::npos);
        entry.replace(at, title.size(), "move \"SysMusic\"");
        std::ofstream(dir / "scripts" / "SysEntry.zs", std::ios::binary) << entry;
        const tooltest::Result asmRun = tooltest::RunTool(dir, "ziza-asm", "scripts -o game/Scr.pak");
        ASSERT_EQ(asmRun.status, 0) << asmRun.err;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Per-save integer n at the end of a run ("" when it is 0).
    static std::string Var(const std::string& dump, int n) {
        const std::string lines = "\n" + dump, key = "\n4[" + std::to_string(n) + "] = ";
        const size_t at = lines.find(key);
        if (at == std::string::npos) return "";
        const size_t from = at + key.size();
        return lines.substr(from, lines.find('\n', from) - from);
    }

    fs::path dir;
};

// The page is up (its plates faded in, its title slid in) from about frame
// 330, after the opening movie; "bgm01" (20 s) then plays through by about
// frame 1430 and "bgm02" (12.5 s) by about 2120. The plates: "bgm01" at
// (460, 230), "bgm02" (460, 310), "つぎの曲" (460, 390), "もどる" (460, 500),
// 360 x 64.
TEST_F(DemoMusic, ThePageMovesOnAfterAPieceHasPlayedThrough) {
    struct Case {
        const char* what;
        const char* input;
        int frames;
        const char* piece;  // per-save integer 310 at the end ("" 0: the first)
    } cases[] = {
        {"the first piece plays", "", 1300, ""},
        {"the second after the first's pass", "", 1600, "1"},
        {"the first again after the second's", "", 2300, ""},
        {"a pick of the second piece", "400 click 640 342\n", 600, "1"},
        {"つぎの曲", "400 click 640 422\n", 600, "1"},
        {"つぎの曲 twice", "400 click 640 422\n460 click 640 422\n", 600, ""},
        {"the second piece moves on after its own pass", "400 click 640 342\n", 1200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir / "input.txt") << c.input;
        const tooltest::Result run = tooltest::RunTool(
            dir, "ziza-run", "game --frames " + std::to_string(c.frames) + " --input input.txt --dump-vars vars.txt");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string vars = tooltest::Slurp(dir / "vars.txt");
        EXPECT_EQ(Var(vars, 301), "1");
        EXPECT_EQ(Var(vars, 310), c.piece) << vars;
    }
}

TEST_F(DemoMusic, BackAndTheCancelReturnToTheTitle) {
    // Back on the title, its "おわる" (460, 580) and its question's "はい" quit.
    for (const char* leave : {"400 click 640 532\n", "400 rclick 640 300\n"}) {
        SCOPED_TRACE(leave);
        std::ofstream(dir / "input.txt") << leave << "700 move 640 612\n760 click 640 612\n800 click 500 348\n";
        const tooltest::Result run = tooltest::RunTool(dir, "ziza-run", "game --frames 1000 --input input.txt");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        int frame = 0;
        ASSERT_EQ(std::sscanf(run.out.c_str(), "quit at frame %d", &frame), 1) << run.out;
        EXPECT_GT(frame, 800);
        EXPECT_LT(frame, 840);
    }
}

}  // namespace

// ziza-run: runs a script of a game folder for some frames and dumps the
// variables it set; clear failures for a missing pack or script.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "data/pack_builder.h"
#include "script/exec_fixture.h"

namespace {

namespace fs = std::filesystem;

struct RunFolder : ::testing::Test {
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("ziza_run_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "game");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void WritePack(const std::string& name, const std::vector<GsPackBuildEntry>& entries)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(GsBuildPack(entries, GsPackBuildOptions{}, &bytes, &error)) << error;
        std::ofstream(dir / "game" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Runs the tool; its exit status, with stderr in `errors`.
    int Run(const std::string& args)
    {
        std::string cmd = std::string(ZIZA_BIN_DIR) + "/ziza-run " + args + " 2>" + (dir / "err.txt").string();
        int status = std::system(cmd.c_str());
        std::ifstream in(dir / "err.txt");
        std::stringstream s;
        s << in.rdbuf();
        errors = s.str();
        return (status & 0x7F) == 0 ? (status >> 8) & 0xFF : -1; // exit status of the shell
    }

    std::string Read(const fs::path& p)
    {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
    std::string errors;
};

// A script that sets integers, waits a second and sets one more.
fx::Bytes Script()
{
    fx::Image img;
    img.Op(201, {1, 10, 3, 5});   // per-save 10..12 = 5
    img.Op(201, {0, 7, 1, -2});   // system 7 = -2
    img.Op(689, {1000});          // a second on the frame clock
    img.Op(201, {1, 20, 1, 42});
    img.Op(9);
    return img.Build();
}

TEST_F(RunFolder, RunsTheScriptAndDumpsTheVariablesItSet)
{
    WritePack("Scr.pak", {{"start", Script()}});
    fs::path out = dir / "vars.txt";
    std::string game = (dir / "game").string();
    ASSERT_EQ(Run(game + " --script start --frames 30 --dump-vars " + out.string()), 0) << errors;
    EXPECT_EQ(Read(out), "2[7] = -2\n4[10] = 5\n4[11] = 5\n4[12] = 5\n");

    // At 60 frames per second the poll of frame 60 (t = 1,000 ms) ends the
    // wait and frame 61 runs the last command.
    ASSERT_EQ(Run(game + " --script start --frames 61 --dump-vars " + out.string()), 0) << errors;
    EXPECT_EQ(Read(out).find("4[20]"), std::string::npos);
    ASSERT_EQ(Run(game + " --script start --frames 62 --dump-vars " + out.string()), 0) << errors;
    EXPECT_NE(Read(out).find("4[20] = 42\n"), std::string::npos);
}

// A script error is printed and the script goes on, as after the player
// closed the error dialog.
TEST_F(RunFolder, ScriptErrorsArePrintedAndTheScriptGoesOn)
{
    fx::Image img;
    img.Op(445, {}, {"nowhere"});  // a jump to a label that does not exist
    img.Op(201, {1, 10, 1, 5});
    img.Op(9);
    WritePack("Scr.pak", {{"start", img.Build()}});
    fs::path out = dir / "vars.txt";
    ASSERT_EQ(Run((dir / "game").string() + " --script start --frames 3 --dump-vars " + out.string()), 0);
    EXPECT_NE(errors.find("script error: _Jump ジャンプ先が見つかりません : nowhere\n"), std::string::npos) << errors;
    EXPECT_EQ(Read(out), "4[10] = 5\n");
}

TEST_F(RunFolder, NumberedPacksAreSearchedToo)
{
    WritePack("Scr.pak", {{"other", Script()}});
    WritePack("Scr04.pak", {{"start", Script()}});
    std::string game = (dir / "game").string();
    EXPECT_EQ(Run(game + " --script start --frames 1 --dump-vars " + (dir / "v.txt").string()), 0) << errors;
    EXPECT_NE(Read(dir / "v.txt").find("4[10] = 5"), std::string::npos);
}

TEST_F(RunFolder, MissingPackOrScriptFailsWithAMessage)
{
    std::string game = (dir / "game").string();
    EXPECT_EQ(Run(game + " --script start --frames 1"), 1);
    EXPECT_NE(errors.find("Scr.pak"), std::string::npos) << errors;

    WritePack("Scr.pak", {{"other", Script()}});
    EXPECT_EQ(Run(game + " --script start --frames 1"), 1);
    EXPECT_NE(errors.find("start"), std::string::npos) << errors;

    EXPECT_EQ(Run(game + " --frames 1"), 2);
    EXPECT_EQ(Run((dir / "nothing").string() + " --script start --frames 1"), 1);
}

} // namespace

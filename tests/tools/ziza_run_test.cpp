// ziza-run: runs a script of a game folder for some frames and dumps the
// variables it set; clear failures for a missing pack or script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "data/pack_builder.h"
#include "game_folder.h"
#include "graphics/image_io.h"
#include "graphics/png_fixture.h"
#include "script/exec_fixture.h"

namespace {

namespace fs = std::filesystem;

struct RunFolder : ::testing::Test {
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ziza_run_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "game");
        // The start-up needs the graphic pack of the program folder.
        bool written = false;
        {
            gsfake::Fake scratch;
            written = gstest::WriteGraphicPack((dir / "game").string());
        }
        ASSERT_TRUE(written);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void WritePack(const std::string& name, const std::vector<GsPackBuildEntry>& entries) {
        ASSERT_TRUE(gstest::WritePack((dir / "game" / name).string(), entries));
    }

    // Runs a tool; its exit status, with stderr in `errors` and stdout in `output`.
    int Run(const std::string& args, const std::string& tool = "ziza-run") {
        std::string cmd = std::string(ZIZA_BIN_DIR) + "/" + tool + " " + args + " 2>" + (dir / "err.txt").string() +
                          " >" + (dir / "out.txt").string();
        int status = std::system(cmd.c_str());
        errors = Read(dir / "err.txt");
        output = Read(dir / "out.txt");
        return (status & 0x7F) == 0 ? (status >> 8) & 0xFF : -1;  // exit status of the shell
    }

    // Assembles the named sources (assembler text) into the game's Scr.pak.
    void WriteGame(const std::vector<std::pair<std::string, std::string>>& sources) {
        fs::create_directories(dir / "src");
        for (const auto& [name, text] : sources) std::ofstream(dir / "src" / (name + ".zs")) << text;
        ASSERT_EQ(Run((dir / "src").string() + " -o " + (dir / "game" / "Scr.pak").string(), "ziza-asm"), 0) << errors;
    }

    void WriteInput(const std::string& text) { std::ofstream(dir / "in.txt") << text; }

    // Whether the dump holds the line (whole lines only).
    static bool Has(const std::string& vars, const std::string& line) {
        return ("\n" + vars).find("\n" + line + "\n") != std::string::npos;
    }
    static bool HasVar(const std::string& vars, const std::string& name) {
        return ("\n" + vars).find("\n" + name + " = ") != std::string::npos;
    }

    // Runs the game for n frames with the input file; the variable dump.
    std::string Play(int frames, const std::string& extra = "") {
        fs::path out = dir / "vars.txt";
        fs::remove(out);
        std::string args = (dir / "game").string() + " --frames " + std::to_string(frames) + " --input " +
                           (dir / "in.txt").string() + " --dump-vars " + out.string() + extra;
        EXPECT_EQ(Run(args), 0) << errors;
        return Read(out);
    }

    std::string Read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
    std::string errors;
    std::string output;
};

// A script that sets integers, waits a second and sets one more.
fx::Bytes Script() {
    fx::Image img;
    img.Op(201, {1, 10, 3, 5});  // per-save 10..12 = 5
    img.Op(201, {0, 7, 1, -2});  // system 7 = -2
    img.Op(689, {1000});         // a second on the frame clock
    img.Op(201, {1, 20, 1, 42});
    img.Op(9);
    return img.Build();
}

TEST_F(RunFolder, RunsTheScriptAndDumpsTheVariablesItSet) {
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
TEST_F(RunFolder, ScriptErrorsArePrintedAndTheScriptGoesOn) {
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

TEST_F(RunFolder, NumberedPacksAreSearchedToo) {
    WritePack("Scr.pak", {{"other", Script()}});
    WritePack("Scr04.pak", {{"start", Script()}});
    std::string game = (dir / "game").string();
    EXPECT_EQ(Run(game + " --script start --frames 1 --dump-vars " + (dir / "v.txt").string()), 0) << errors;
    EXPECT_NE(Read(dir / "v.txt").find("4[10] = 5"), std::string::npos);
}

TEST_F(RunFolder, MissingPackOrScriptFailsWithAMessage) {
    std::string game = (dir / "game").string();
    EXPECT_EQ(Run(game + " --script start --frames 1"), 1);
    EXPECT_NE(errors.find("Scr.pak"), std::string::npos) << errors;

    WritePack("Scr.pak", {{"other", Script()}});
    EXPECT_EQ(Run(game + " --script start --frames 1"), 1);
    EXPECT_NE(errors.find("start"), std::string::npos) << errors;

    EXPECT_EQ(Run(game + " --frames 1 --input"), 2);
    EXPECT_EQ(Run((dir / "nothing").string() + " --script start --frames 1"), 1);
}

// The installed faces the message text may use, one a line: the IPA fonts
// the set-up installs, never their proportional forms.
TEST_F(RunFolder, ListFontsPrintsTheEnginesFontList) {
    std::string game = (dir / "game").string();
    ASSERT_EQ(Run(game + " --list-fonts"), 0) << errors;
    EXPECT_NE(("\n" + output).find("\nIPAゴシック\n"), std::string::npos) << output;
    EXPECT_NE(("\n" + output).find("\nIPA明朝\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("IPA P"), std::string::npos) << output;
    EXPECT_EQ(output.find('@'), std::string::npos) << output;
    EXPECT_EQ(Run(game + " --list-fonts --frames 1"), 2);
    EXPECT_EQ(Run((dir / "nothing").string() + " --list-fonts"), 1);
}

// The game: SysEntry sets a variable, waits for a click, sets another and
// quits; input events reach the frame their line names.
TEST_F(RunFolder, AGameRunsFrameByFrameWithTheInputFile) {
    WriteGame({{"SysEntry",
                "    eval var[1] = 1\n"
                "    click\n"
                "    eval var[2] = var[0] + 10\n"
                "    click\n"
                "    eval var[3] = 3\n"
                "    quit\n"}});
    WriteInput("# the first click, on frame 3\n3 click 640 360\n\n9 key return  # the second\n");
    std::string vars = Play(3);
    EXPECT_EQ(output, "stopped after 3 frames\n");
    EXPECT_TRUE(Has(vars, "4[1] = 1")) << vars;
    EXPECT_FALSE(HasVar(vars, "4[2]")) << vars;  // the click ends the wait; frame 4 runs on
    vars = Play(4);
    EXPECT_TRUE(Has(vars, "4[2] = 10")) << vars;
    vars = Play(600);
    EXPECT_EQ(output, "quit at frame 10\n");
    EXPECT_TRUE(Has(vars, "4[3] = 3")) << vars;
    EXPECT_TRUE(Has(vars, "64[1] = デフォルト１")) << vars;

    // A click on frame 1 ends the first wait at once; events after the last
    // frame are never applied.
    WriteInput("1 click 0 0\n2 key space\n50 click 5 5\n");
    vars = Play(20);
    EXPECT_EQ(output, "quit at frame 3\n");
    WriteInput("1 press 0 0\n5 release 1279 719\n");
    vars = Play(20);
    EXPECT_EQ(output, "stopped after 20 frames\n");  // a held button is one press
    EXPECT_FALSE(HasVar(vars, "4[3]")) << vars;
    EXPECT_FALSE(fs::exists(dir / "game" / "SAVE"));  // nothing is written into the game
}

TEST_F(RunFolder, EachRunStartsFreshUnlessAStateFolderIsKept) {
    WriteGame({{"SysEntry",
                "    eval sys[15] = sys[15] + 1\n"
                "    eval var[1] = sys[15]\n"
                "    wait 100000\n"}});
    WriteInput("");
    EXPECT_TRUE(Has(Play(2), "4[1] = 1"));
    EXPECT_TRUE(Has(Play(2), "4[1] = 1"));
    std::string state = " --state " + (dir / "state").string();
    EXPECT_TRUE(Has(Play(2, state), "4[1] = 1"));
    EXPECT_TRUE(Has(Play(2, state), "4[1] = 2"));
}

TEST_F(RunFolder, BadInputLinesAreErrorsWithTheirLineNumber) {
    WriteGame({{"SysEntry", "    wait 100000\n"}});
    const char* bad[] = {
        "x click 1 1",  "0 click 1 1",   "3",           "3 clack 1 1", "3 click 1",     "3 click 1280 5",
        "3 move 5 720", "3 move -1 5",   "3 key enter", "3 key",       "3 key f13",     "3 wheel",
        "3 wheel 0",    "3 click 1 1 1", "3 stall",     "3 stall 0",   "3 stall 10001", "3 stall 5 5",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        WriteInput(std::string("# fine\n1 key a\n") + line + "\n");
        EXPECT_EQ(Run((dir / "game").string() + " --frames 2 --input " + (dir / "in.txt").string()), 2);
        EXPECT_NE(errors.find("in.txt:3:"), std::string::npos) << errors;
    }
    WriteInput(
        "1 wheel -2\n2 key f12\n3 keydown ctrl\n4 keyup ctrl\n5 mclick 1 1\n6 rclick 2 2\n7 move 3 3\n"
        "7 stall 100\n");
    EXPECT_EQ(Run((dir / "game").string() + " --frames 8 --input " + (dir / "in.txt").string()), 0) << errors;
}

// --stats: the figure lines after the run's own line, whatever the figures
// are: the mean and the percentile, the five slowest frames with what they
// did (the picture loaded in frame 3), the slowest of the play past the
// start-up frame, the peak memory; not with --script.
TEST_F(RunFolder, StatsPrintTheFrameFiguresTheSlowestFramesAndThePeakMemory) {
    WriteGame({{"SysEntry", "    wait 1\n    slotload 31, \"SYSDUMMY\", 0\n    wait 1\n    quit\n"}});
    WriteInput("");
    Play(600, " --stats");
    std::istringstream lines(output);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    int ran = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "quit at frame %d", &ran), 1) << line;
    ASSERT_LE(ran, 5);  // every frame is among the five slowest
    ASSERT_TRUE(std::getline(lines, line));
    double mean = -1, p99 = -1, worst = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "frame mean %lf ms, p99 %lf ms, worst %lf ms", &mean, &p99, &worst), 3) << line;
    EXPECT_GT(mean, 0);
    EXPECT_LE(p99, worst);
    double last = worst;
    std::map<int, std::string> did;  // frame: what it did
    for (int k = 0; k < ran; ++k) {
        ASSERT_TRUE(std::getline(lines, line));
        double ms = -1;
        int frame = 0, used = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "worst %lf ms at frame %d%n", &ms, &frame, &used), 2) << line;
        EXPECT_LE(ms, last) << line;  // slowest first
        EXPECT_EQ(k == 0, ms == worst) << line;
        last = ms;
        EXPECT_TRUE(did.emplace(frame, line.substr(size_t(used))).second) << line;
    }
    // The story's one picture comes with the frame that loaded it, and
    // only there.
    ASSERT_EQ(did.size(), size_t(ran)) << output;
    // The fresh pages a frame's large buffers mapped follow its work ("fresh
    // N KiB").
    int withPicture = 0;
    // Takes out every "fresh N KiB" (N > 0), with the ", " before it.
    const auto withoutFresh = [](std::string text) {
        for (size_t at = text.find("fresh "); at != std::string::npos; at = text.find("fresh ", at + 1)) {
            size_t end = at + 6;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            if (end == at + 6 || text[at + 6] == '0' || text.compare(end, 4, " KiB") != 0) continue;
            const size_t from = at >= 2 && text.compare(at - 2, 2, ", ") == 0 ? at - 2 : at;
            text.erase(from, end + 4 - from);
            at = from;
        }
        return text;
    };
    for (const auto& [frame, noted] : did) {
        std::string what = withoutFresh(noted);
        if (what == " ()") what.clear();
        EXPECT_TRUE(what.empty() || what == " (pictures 1)") << frame << noted;
        withPicture += !what.empty();
    }
    EXPECT_EQ(withPicture, 1) << output;
    ASSERT_TRUE(std::getline(lines, line));
    double play = -1;
    int playFrame = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "worst of the play %lf ms at frame %d", &play, &playFrame), 2) << line;
    EXPECT_GT(playFrame, 1);
    EXPECT_LE(play, worst);
    EXPECT_NE(line.find(", leaving out frame 1 (start)"), std::string::npos) << line;
    ASSERT_TRUE(std::getline(lines, line));
    double freshMib = -1;
    int freshFrames = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "fresh pages %lf MiB in %d frames", &freshMib, &freshFrames), 2) << line;
    EXPECT_GE(freshMib, 0);
    EXPECT_LE(freshFrames, ran);
    ASSERT_TRUE(std::getline(lines, line));
    int mib = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "peak memory %d MiB", &mib), 1) << line;
    EXPECT_GT(mib, 0);
    EXPECT_FALSE(std::getline(lines, line)) << line;

    EXPECT_EQ(Run((dir / "game").string() + " --script SysEntry --frames 5 --stats"), 2);
}

TEST_F(RunFolder, AGameFolderWithoutTheScriptPackDoesNotStart) {
    std::string game = (dir / "game").string();
    EXPECT_EQ(Run(game + " --frames 5"), 1);
    EXPECT_NE(errors.find("Scr.pak"), std::string::npos) << errors;
    EXPECT_NE(errors.find(game), std::string::npos) << errors;
    EXPECT_EQ(Run(game + " --frames 5 --script x --state s"), 2);
    EXPECT_EQ(Run(game + " --frames 0"), 2);
}

// --shot writes the composed screen after a frame as an opaque PNG; shots
// the run cannot reach are errors.
TEST_F(RunFolder, ShotsWriteTheScreenAfterTheirFrames) {
    WriteGame({{"SysEntry",
                "    click\n"
                "    quit\n"}});
    const std::string game = (dir / "game").string();
    // A shot may go into the game folder, which the game itself never writes.
    const fs::path first = dir / "first.png", last = dir / "game" / "last.png";
    ASSERT_EQ(Run(game + " --frames 5 --shot 1:" + first.string() + " --shot 5:" + last.string()), 0) << errors;
    for (const fs::path& shot : {first, last}) {
        SCOPED_TRACE(shot.string());
        gsfake::Fake scratch;
        std::string path;
        ASSERT_TRUE(GsLinuxPathToEngine(shot.c_str(), &path));
        CGsSurface picture(0);
        ASSERT_EQ(GsLoadPngFile(path.c_str(), 32, picture.Buffer()), 1);
        ASSERT_EQ(picture.GetWidth(), 1280);
        ASSERT_EQ(picture.GetHeight(), 720);
        EXPECT_EQ(picture.GetPixel(0, 0, 1), 0xFF000000u);  // the cleared background, opaque
        EXPECT_EQ(picture.GetPixel(1279, 719, 1), 0xFF000000u);
    }

    // The game quits on the click of frame 3: a later shot is not taken.
    WriteInput("3 click 10 10\n");
    const fs::path late = dir / "late.png";
    EXPECT_EQ(Run(game + " --frames 10 --input " + (dir / "in.txt").string() + " --shot 8:" + late.string()), 1);
    EXPECT_NE(errors.find("frame 8"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(late));

    EXPECT_EQ(Run(game + " --frames 5 --shot 6:" + late.string()), 2);  // after the last frame
    for (const char* bad : {"0:x.png", "x:y.png", "3:", "3", ":x.png"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Run(game + " --frames 5 --shot " + bad), 2);
    }
    EXPECT_EQ(Run(game + " --frames 5 --script SysEntry --shot 1:" + late.string()), 2);
    EXPECT_EQ(Run(game + " --frames 5 --shot 2:" + (dir / "no" / "such" / "x.png").string()), 1);
    EXPECT_NE(errors.find("cannot write"), std::string::npos) << errors;
}

// --slot-shot writes a surface slot whole, with its alpha as stored; an
// empty slot or a slot outside 0-84 is an error.
TEST_F(RunFolder, SlotShotsWriteTheSurfaceSlotAsItStands) {
    WriteGame({{"SysEntry",
                "    slotcreate 55, 200, 100\n"
                "    click\n"
                "    quit\n"}});
    const std::string game = (dir / "game").string();
    const fs::path shot = dir / "slot.png", none = dir / "none.png";
    ASSERT_EQ(Run(game + " --frames 5 --slot-shot 2:55:" + shot.string()), 0) << errors;
    {
        gsfake::Fake scratch;
        std::string path;
        ASSERT_TRUE(GsLinuxPathToEngine(shot.c_str(), &path));
        CGsSurface picture(0);
        ASSERT_EQ(GsLoadPngFile(path.c_str(), 32, picture.Buffer()), 1);
        EXPECT_EQ(picture.GetWidth(), 200);
        EXPECT_EQ(picture.GetHeight(), 100);
        EXPECT_EQ(picture.GetPixel(0, 0, 1), 0x00000000u);  // not made opaque
    }
    // An empty slot is said as such; a file that cannot be written, so.
    EXPECT_EQ(Run(game + " --frames 5 --slot-shot 2:56:" + none.string()), 1);
    EXPECT_NE(errors.find("ziza-run: surface slot 56 holds no picture at frame 2: nothing written to " + none.string() +
                          "\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("cannot write"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(none));
    const fs::path nowhere = dir / "no" / "such" / "x.png";
    EXPECT_EQ(Run(game + " --frames 5 --slot-shot 2:55:" + nowhere.string()), 1);
    EXPECT_NE(errors.find("ziza-run: cannot write " + nowhere.string() + "\n"), std::string::npos) << errors;
    for (const char* bad : {"2:x.png", "2:85:x.png", "2:-1:x.png", "0:55:x.png", "2:55:", "6:55:x.png"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Run(game + " --frames 5 --slot-shot " + bad), 2);
    }
}

// A picture whose image data is cut short is reported as other damaged
// pictures are, and its slot holds no picture (nothing half drawn); the
// whole picture loads.
TEST_F(RunFolder, APictureCutShortIsReportedAndNotShown) {
    {
        gsfake::Fake scratch;
        const std::string game = (dir / "game").string();
        const std::vector<uint8_t> whole = gstest::SolidPng(game, 0xFF336699u, 64, 64);
        ASSERT_FALSE(whole.empty());
        ASSERT_TRUE(gstest::WriteGraphicPack(game, {{"CUT", pngfx::CutImageData(whole, 12)}, {"WHOLE", whole}}));
    }
    WriteGame({{"SysEntry",
                "    slotload 7, \"CUT\", 0\n"
                "    slotload 8, \"WHOLE\", 0\n"
                "    click\n"
                "    quit\n"}});
    const std::string game = (dir / "game").string();
    const fs::path cut = dir / "cut.png", whole = dir / "whole.png";
    EXPECT_EQ(Run(game + " --frames 5 --slot-shot 2:8:" + whole.string() + " --slot-shot 2:7:" + cut.string()), 1);
    EXPECT_NE(errors.find("画像ファイル読み込み失敗 : CUT"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("WHOLE"), std::string::npos) << errors;
    EXPECT_NE(errors.find("surface slot 7 holds no picture"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(cut));
    EXPECT_TRUE(fs::exists(whole));
}

// --dump-layers writes one line per existing layer after its frame, in
// number order, with the tracks that run.
TEST_F(RunFolder, LayerDumpsListTheLayersAfterTheirFrames) {
    WriteGame({{"SysEntry",
                "    slotcreate 55, 200, 100\n"
                "    layerprop 10, 4, 55\n"
                "    layerprop 10, 7, 0\n"
                "    layerpos 10, 49, 0\n"
                "    layerprop 10, 3, 0x20\n"
                "    layerprop 10, 23, 256\n"
                "    layerprop 10, 1, 1\n"
                "    movetrack 10, 0, 0, 0, 0, 0, 0, 0, 0, 1000\n"
                "    layerprop 7, 9, 3\n"
                "    click\n"
                "    quit\n"}});
    const std::string game = (dir / "game").string();
    const fs::path dump = dir / "layers.txt", late = dir / "late.txt";
    ASSERT_EQ(Run(game + " --frames 5 --dump-layers 2:" + dump.string()), 0) << errors;
    const std::string lines = Read(dump);
    EXPECT_TRUE(Has(lines,
                    "layer 7 visible 0 x 3 y 0 rect 0 0 0 0 source 0 0 0 0 priority 0 opacity 0 "
                    "blit 0x00000000 progress 0 slot -1 tracks -"))
        << lines;
    EXPECT_TRUE(Has(lines,
                    "layer 10 visible 1 x 49 y 0 rect 0 0 200 100 source 0 0 200 100 priority 0 "
                    "opacity 256 blit 0x00000120 progress 0 slot 55 tracks 1"))
        << lines;
    // Every line names a layer, in number order, then the menu bar's
    // layers: its background and its items in number order.
    std::istringstream in(lines);
    int last = -1;
    std::string line;
    while (std::getline(in, line) && line.rfind("menubar", 0) != 0) {
        int n = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "layer %d visible", &n), 1) << line;
        EXPECT_GT(n, last);
        last = n;
    }
    std::vector<std::string> bar{line.substr(0, line.find(" visible"))};
    while (std::getline(in, line)) bar.push_back(line.substr(0, line.find(" visible")));
    EXPECT_EQ(
        bar, (std::vector<std::string>{"menubar bg", "menubar 0", "menubar 1", "menubar 5", "menubar 6", "menubar 8"}));

    WriteInput("3 click 10 10\n");
    EXPECT_EQ(Run(game + " --frames 10 --input " + (dir / "in.txt").string() + " --dump-layers 8:" + late.string()), 1);
    EXPECT_FALSE(fs::exists(late));
    EXPECT_EQ(Run(game + " --frames 5 --dump-layers 6:" + late.string()), 2);
    EXPECT_EQ(Run(game + " --frames 5 --dump-layers x.txt"), 2);
}

// A right click while the window is hidden opens the menu bar: 60 frames
// later its layers stand shown, faded in and still.
TEST_F(RunFolder, LayerDumpsShowTheMenuBarOpenedByARightClick) {
    WriteGame({{"SysEntry",
                "    wait 5000\n"
                "    quit\n"}});
    WriteInput("3 rclick 640 300\n");
    const fs::path dump = dir / "layers.txt";
    ASSERT_EQ(Run((dir / "game").string() + " --frames 70 --input " + (dir / "in.txt").string() +
                  " --dump-layers 63:" + dump.string()),
              0)
        << errors;
    const std::string lines = Read(dump);
    EXPECT_TRUE(Has(lines,
                    "menubar bg visible 1 x 1020 y 486 rect 0 0 260 234 source 260 0 520 234 priority 10 "
                    "opacity 256 blit 0x00000020 progress 0 slot -1 tracks -"))
        << lines;
    for (int item : {0, 1, 5, 6, 8}) {
        SCOPED_TRACE(item);
        const std::string label = "menubar " + std::to_string(item) + " ";
        const size_t at = lines.find(label);
        ASSERT_NE(at, std::string::npos) << lines;
        int visible = 0, w = 0, h = 0, opacity = 0;
        unsigned blit = 0;
        char tracks[8] = {};
        ASSERT_EQ(std::sscanf(lines.c_str() + at + label.size(),
                              "visible %d x %*d y %*d rect 0 0 %d %d source %*d %*d %*d %*d priority %*d opacity %d "
                              "blit 0x%x progress %*d slot -1 tracks %7s",
                              &visible, &w, &h, &opacity, &blit, tracks),
                  6)
            << lines;
        EXPECT_EQ(visible, 1);
        EXPECT_EQ(w, 170);
        EXPECT_EQ(h, 40);
        EXPECT_EQ(opacity, 256);
        EXPECT_EQ(blit, 0x20u);
        EXPECT_STREQ(tracks, "-");
    }
}

}  // namespace

// Keys with modifiers reach the accelerators: F8 with --save-as writes the
// screenshot there (without it the dialog is cancelled), F5 and Alt+Return
// switch full screen, which --dump-window shows; Alt+F4 asks to close.
TEST_F(RunFolder, WindowKeysSaveShotsAndSwitchFullScreen) {
    // The exit query answers yes at once.
    WriteGame({{"SysEntry", "    wait 100000\n"}, {"SysQueryExit", "    setstate 0, 6\n    pushwait 605\n"}});
    const std::string game = (dir / "game").string();
    const fs::path shot = dir / "shot.bmp", full = dir / "full.txt", back = dir / "back.txt";
    WriteInput("60 key f8\n100 key f5\n160 key alt+return\n");
    ASSERT_EQ(Run(game + " --frames 200 --input " + (dir / "in.txt").string() + " --save-as " + shot.string() +
                  " --dump-window 150:" + full.string() + " --dump-window 190:" + back.string()),
              0)
        << errors;
    EXPECT_EQ(fs::file_size(shot), 54u + 1280u * 720u * 3u);
    const std::string f = Read(full), b = Read(back);
    EXPECT_EQ(f.substr(0, 13), "fullscreen 1\n") << f;
    EXPECT_EQ(b.substr(0, 13), "fullscreen 0\n") << b;
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(b.c_str(), "fullscreen 0\nclient %d %d %d %d", &x, &y, &w, &h), 4) << b;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);

    fs::remove(shot);
    WriteInput("30 key f8\n60 key alt+f4\n");
    EXPECT_EQ(Run(game + " --frames 200 --input " + (dir / "in.txt").string()), 0) << errors;
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_NE(output, "stopped after 200 frames\n");  // the close asked, and the yes ended the run

    for (const char* bad : {"3 key alt+", "3 key alt+alt+f4", "3 key meta+f4", "3 key +f4"}) {
        SCOPED_TRACE(bad);
        WriteInput(std::string(bad) + "\n");
        EXPECT_EQ(Run(game + " --frames 5 --input " + (dir / "in.txt").string()), 2);
    }
}

// The dumps of the run's last frame are written as those of earlier frames,
// when the game's script host is being freed: each option at the last frame
// (the run stopped there, or the game quit there) gives its file.
TEST_F(RunFolder, DumpsOfTheLastFrameAreWrittenLikeTheOthers) {
    WriteGame({{"SysEntry",
                "    eval var[1] = 7\n"
                "    wait 100000\n"}});
    const std::string game = (dir / "game").string();
    {
        gsfake::Fake scratch;
        ASSERT_TRUE(gstest::WriteGameFiles(game));  // nothing missing to tell at start-up
    }
    struct Case {
        const char* option;
        const char* holds;  // a line the file holds
    };
    const Case cases[] = {
        {"--dump-vars-at", "4[1] = 7"}, {"--dump-music", "music 0 "},      {"--dump-message", ""},
        {"--dump-layers", ""},          {"--dump-window", "fullscreen 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const fs::path early = dir / "early.txt", last = dir / "last.txt";
        fs::remove(early);
        fs::remove(last);
        ASSERT_EQ(
            Run(game + " --frames 4 " + c.option + " 3:" + early.string() + " " + c.option + " 4:" + last.string()), 0)
            << errors;
        EXPECT_EQ(errors, "");
        ASSERT_TRUE(fs::exists(last));
        EXPECT_EQ(Read(last), Read(early));  // nothing changes in the last frame
        EXPECT_NE(Read(last).find(c.holds), std::string::npos) << Read(last);
    }
}

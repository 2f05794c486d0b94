// The demo game asked to quit by a signal while its name dialog is open
// (ziza-run --name-quit: a name typed, OK pressed, SIGTERM while the
// confirmation asks): the quit confirms nothing. Its exit save keeps the
// story as it stood before the dialog, with the story's own name, and the
// stored name stays the default; "つづきから" asks again, and the name given
// then is the one her last line speaks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

// The value of `name = value` in a dump ("" when absent).
std::string Field(const std::string& dump, const std::string& name) {
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + " = ", 0) == 0) return line.substr(name.size() + 3);
    return "";
}

TEST(DemoNameQuit, AQuitInTheNameDialogConfirmsNothingAndTheStoryAsksAgain) {
    const fs::path dir = fs::temp_directory_path() / ("ziza_name_quit_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const tooltest::Result quit = tooltest::RunTool(dir, "ziza-run",
                                                    "'" ZIZA_BIN_DIR "' --frames 20000 --input '" ZIZA_SOURCE_DIR
                                                    "/demo/clicks.txt' --state st --name ミナト --name-quit");
    ASSERT_EQ(quit.status, 0) << quit.err;
    EXPECT_EQ(quit.out.rfind("stopped after ", 0), 0u) << quit.out;  // at the dialog, not at the story's end
    const std::string save = "st/data/MURO/ZIZA/SAVE";
    const tooltest::Result exitSave = tooltest::RunTool(dir, "ziza-pack", "save dump " + save + "/data102.sav");
    ASSERT_EQ(exitSave.status, 0) << exitSave.err;
    EXPECT_EQ(Field(exitSave.out, "str[1]"), "ソラ") << "the name typed before the quit was taken";
    const tooltest::Result env = tooltest::RunTool(dir, "ziza-pack", "sysenv dump " + save + "/SysEnv.dat");
    EXPECT_EQ(Field(env.out, "UserName1"), "デフォルト１");

    // "つづきから" (640, 452): the dialog again, answered with another name.
    std::ofstream(dir / "on.txt") << "343 move 640 452\n486 click 640 452\n";
    const tooltest::Result on = tooltest::RunTool(dir, "ziza-run",
                                                  "'" ZIZA_BIN_DIR
                                                  "' --frames 900 --input on.txt --state st --name ハナコ "
                                                  "--dump-message 899:m.txt");
    ASSERT_EQ(on.status, 0) << on.err;
    const std::string message = tooltest::Slurp(dir / "m.txt");
    EXPECT_NE(message.find("「ハナコ、いい名前だね。"), std::string::npos) << message;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

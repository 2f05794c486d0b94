// The demo game's settings screen played by ziza-run (demo/settings.txt):
// the text page's font and text speed and the sound page's music volume
// changed, then "OK" keeps them in SysEnv.dat, read and written again by a
// second run on the same state; "キャンセル" leaves the settings as they
// were.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

// The value of `name = value` in a dump ("" when absent).
std::string Field(const std::string& dump, const std::string& name)
{
    const std::string key = "\n" + name + " = ";
    const size_t at = ("\n" + dump).find(key);
    if (at == std::string::npos)
        return "";
    const size_t from = at + key.size() - 1;
    return dump.substr(from, dump.find('\n', from) - from);
}

TEST(DemoSettings, OkKeepsThePagesChangesPastARestartAndCancelDropsThem)
{
    struct Case {
        const char* what;
        const char* button;  // the last click's point
        const char* speed;
        const char* volume;
        const char* face;
    } cases[] = {
        {"OK", "640 644", "4", "8", "IPAゴシック"},
        {"キャンセル", "880 644", "2", "4", ""},
    };
    const std::string input = tooltest::Slurp(std::string(ZIZA_SOURCE_DIR) + "/demo/settings.txt");
    const size_t ok = input.find("940 click 640 644");
    ASSERT_NE(ok, std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = fs::temp_directory_path() / ("ziza_settings_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        std::string played = input;
        played.replace(ok, 17, std::string("940 click ") + c.button);
        std::ofstream(dir / "input.txt") << played;
        const tooltest::Result first = tooltest::RunTool(
            dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames 1100 --input input.txt --state state");
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(first.out, "stopped after 1100 frames\n");
        EXPECT_EQ(first.err, "");
        // A second run reads the settings and writes them again at its end.
        const tooltest::Result second =
            tooltest::RunTool(dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames 300 --state state");
        ASSERT_EQ(second.status, 0) << second.err;
        const tooltest::Result dump =
            tooltest::RunTool(dir, "ziza-pack", "sysenv dump state/data/MURO/ZIZA/SAVE/SysEnv.dat");
        ASSERT_EQ(dump.status, 0) << dump.err;
        EXPECT_EQ(Field(dump.out, "TextSpeed"), c.speed) << dump.out;
        EXPECT_EQ(Field(dump.out, "BgmVolume"), c.volume);
        EXPECT_EQ(Field(dump.out, "FontFace"), c.face);
        // Untouched by the pages.
        EXPECT_EQ(Field(dump.out, "WindowOpacity"), "8");
        EXPECT_EQ(Field(dump.out, "SeVolume"), "10");
        fs::remove_all(dir);
    }
}

} // namespace

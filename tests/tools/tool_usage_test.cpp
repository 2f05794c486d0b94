// Every tool's command line: --help prints the usage on standard output and
// exits 0; a bad argument prints the usage on standard error and exits 2.
// The game itself answers --help the same way (any other argument starts
// the game).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tools/tool_run.h"

namespace fs = std::filesystem;

namespace {

// Each test gets an empty folder of its own, which RunTool makes the tool's working folder and
// where it leaves out.txt and err.txt. The random number in the name keeps test processes that run
// at once from writing over each other's output.
class ToolUsage : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ziza-usage-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Every folder of tools/ is a tool.
const char* const kTools[] = {"ziza-asm", "ziza-dis", "ziza-font", "ziza-img", "ziza-monkey", "ziza-pack", "ziza-run"};

// A new folder under tools/ fails this test until its name is in kTools, and so under the two
// tests below. A directory is read in no fixed order, so the names are sorted first, and kTools
// has to stay in alphabetical order to match.
TEST_F(ToolUsage, EveryToolIsListed) {
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(fs::path(ZIZA_SOURCE_DIR) / "tools"))
        if (entry.is_directory()) folders.push_back(entry.path().filename().string());
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, std::vector<std::string>(std::begin(kTools), std::end(kTools)));
}

TEST_F(ToolUsage, HelpGoesToStandardOutputAndSucceeds) {
    struct Case {
        const char* tool;
        std::vector<const char*> helps;
    };
    std::vector<Case> cases;
    for (const char* tool : kTools) cases.push_back({tool, {"--help", "-h"}});
    // The game is added by hand because kTools has to equal the folders of tools/. It gets no -h,
    // which would start it.
    cases.push_back({"ziza", {"--help"}});
    for (const Case& c : cases) {
        const char* tool = c.tool;
        for (const char* help : c.helps) {
            SCOPED_TRACE(std::string(tool) + " " + help);
            const tooltest::Result r = tooltest::RunTool(dir, tool, help);
            EXPECT_EQ(r.status, 0);
            // rfind from position 0 can match only at the start, so nothing may be printed before
            // the usage. The space after the name keeps "usage: ziza-run" from passing for "ziza".
            EXPECT_EQ(r.out.rfind("usage: " + std::string(tool) + " ", 0), 0u) << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST_F(ToolUsage, ABadArgumentGivesTheUsageOnStandardErrorAndStatusTwo) {
    struct Case {
        const char* tool;
        const char* args;
    };
    // Nothing here makes a folder named game or a file r.txt, yet the status asked for is 2, that
    // of a bad command line. Hour 24 is one past the last hour, 23.
    const Case cases[] = {
        {"ziza-asm", "--frobnicate"},
        {"ziza-asm", ""},
        {"ziza-dis", "--frobnicate"},
        {"ziza-dis", "a.bin b.bin"},
        {"ziza-font", "frobnicate"},
        {"ziza-font", ""},
        {"ziza-img", "frobnicate"},
        {"ziza-img", "info"},
        {"ziza-monkey", "--frobnicate"},
        {"ziza-monkey", ""},
        {"ziza-monkey", "game --seed x"},
        {"ziza-monkey", "game --seed 1 --replay r.txt"},
        {"ziza-pack", "frobnicate"},
        {"ziza-pack", "list"},
        {"ziza-run", "--frobnicate"},
        {"ziza-run", "game --frames x"},
        {"ziza-run", "game --frames"},
        {"ziza-run", "a b --frames 1"},
        {"ziza-run", "game --hour 24 --frames 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        const tooltest::Result r = tooltest::RunTool(dir, c.tool, c.args);
        EXPECT_EQ(r.status, 2);
        // Found anywhere in the text, unlike the help above, so a line that tells what was wrong
        // may come before the usage.
        EXPECT_NE(r.err.find("usage: " + std::string(c.tool) + " "), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace

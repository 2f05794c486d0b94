// Every tool's command line: --help prints the usage on standard output and
// exits 0; a bad argument prints the usage on standard error and exits 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "tools/tool_run.h"

namespace fs = std::filesystem;

namespace {

class ToolUsage : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ziza-usage-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

const char* const kTools[] = {"ziza-asm", "ziza-dis", "ziza-font", "ziza-img", "ziza-pack", "ziza-run"};

TEST_F(ToolUsage, HelpGoesToStandardOutputAndSucceeds) {
    for (const char* tool : kTools) {
        for (const char* help : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(tool) + " " + help);
            const tooltest::Result r = tooltest::RunTool(dir, tool, help);
            EXPECT_EQ(r.status, 0);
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
    const Case cases[] = {
        {"ziza-asm", "--frobnicate"},
        {"ziza-asm", ""},
        {"ziza-dis", "--frobnicate"},
        {"ziza-dis", "a.bin b.bin"},
        {"ziza-font", "frobnicate"},
        {"ziza-font", ""},
        {"ziza-img", "frobnicate"},
        {"ziza-img", "info"},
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
        EXPECT_NE(r.err.find("usage: " + std::string(c.tool) + " "), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace

// scripts/check-format (the `format` test of the tree): it passes formatted
// sources, names the files that are not, and fails, rather than pass every
// file, when the repository's style cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tools/tool_run.h"

namespace fs = std::filesystem;

namespace {

// Every case gets a tree of its own with one source, src/a.cpp, and differs in the style file
// beside it; the script runs on that tree through the shell.
TEST(CheckFormat, FailsOnAnUnformattedFileAndOnAStyleItCannotRead) {
    enum Style { kRepository, kBroken, kUnknownKey, kMissing };
    const struct {
        const char* name;
        Style style;
        const char* source;
        int status;
        const char* said;  // in its standard error
    } cases[] = {
        {"formatted", kRepository, "int x;\n", 0, ""},
        {"not formatted", kRepository, "int  x;\n", 1, "a.cpp"},
        {"a style that does not parse", kBroken, "int x;\n", 1, ".clang-format"},
        {"a style with an unknown key", kUnknownKey, "int x;\n", 1, ".clang-format"},
        {"no style", kMissing, "int x;\n", 1, ".clang-format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir =
            fs::temp_directory_path() / ("ziza-check-format-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "src");
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the script reads it.
        std::ofstream(dir / "src" / "a.cpp") << c.source;
        if (c.style == kRepository) fs::copy_file(fs::path(ZIZA_SOURCE_DIR) / ".clang-format", dir / ".clang-format");
        if (c.style == kBroken) std::ofstream(dir / ".clang-format") << "BasedOnStyle: [Google\n";
        if (c.style == kUnknownKey) std::ofstream(dir / ".clang-format") << "BasedOnStyle: Google\nNoSuchKey: 3\n";
        const std::string cmd = "'" ZIZA_SOURCE_DIR "/scripts/check-format' '" + dir.string() + "' >'" +
                                (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
        const int rc = std::system(cmd.c_str());
        const std::string out = tooltest::Slurp(dir / "out.txt"), err = tooltest::Slurp(dir / "err.txt");
        // std::system gives a POSIX wait status with the exit code in bits 8 to 15: exit 1 arrives
        // as 256, and 256 >> 8 is 1.
        EXPECT_EQ((rc >> 8) & 0xFF, c.status) << out << err;
        // An empty `said` is found at position 0, so the formatted case demands nothing of
        // standard error here.
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        if (c.status != 0) {
            EXPECT_EQ(out.find("formatted"), std::string::npos) << out;
        }
        // EXPECT failures do not leave the loop, so the folder is removed after a failed check
        // too.
        fs::remove_all(dir);
    }
}

}  // namespace

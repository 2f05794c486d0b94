// Running a command-line tool of the build from a test: in a folder of the
// test's, its status and what it printed.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tooltest {

struct Result {
    int status;
    std::string out, err;
};

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `tool args` (args as a shell would split them) in dir.
inline Result RunTool(const std::filesystem::path& dir, const std::string& tool, const std::string& args) {
    const std::string cmd = "cd '" + dir.string() + "' && '" ZIZA_BIN_DIR "/" + tool + "' " + args +
                            " >out.txt 2>err.txt";
    int rc = std::system(cmd.c_str());
    return {(rc >> 8) & 0xFF, Slurp(dir / "out.txt"), Slurp(dir / "err.txt")};
}

}  // namespace tooltest

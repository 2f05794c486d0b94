// scripts/check-architecture (the `architecture` test of the tree): it passes
// a tree whose folders include only downwards and names the file, the line
// and both folders of an include that goes up, so that two folders including
// each other always fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tools/tool_run.h"

namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::pair<const char*, const char*>>;

// A fixture tree of the engine's folders, every include of it going down.
const Files kClean = {
    {"base/bytes.h", "#pragma once\n#include <cstdint>\n#include \"win32/types.h\"\n"},
    {"data/stream.h", "#pragma once\n#include \"base/bytes.h\"\n"},
    {"data/stream.cpp", "#include \"data/stream.h\"\n#include \"unlisted/x.h\"\n"},
    {"script/host.cpp", "#include \"data/stream.h\"\n  #  include \"window/input.h\"\n"},
    {"tests/data/stream_test.cpp", "#include \"script/host.h\"\n#include \"app/main_window.h\"\n"},
};

TEST(CheckArchitecture, FailsOnAnIncludeUpTheLayersAndPassesACleanTree) {
    const struct {
        const char* name;
        Files extra;  // beside the clean tree
        int status;
        std::vector<std::string> said;  // in its output
    } cases[] = {
        {"clean", {}, 0, {}},
        {"one include up",
         {{"data/slot.cpp", "#include \"data/stream.h\"\n\n#include \"graphics/surface.h\"\n"}},
         1,
         {"data/slot.cpp:3:", "data/", "graphics/"}},
        {"two folders including each other",
         {{"layers/sprite.cpp", "#include \"message/menu_bar.h\"\n"},
          {"message/menu_bar.cpp", "#include \"layers/sprite.h\"\n"}},
         1,
         {"layers/sprite.cpp:1:", "message/"}},
        {"the seam including the engine",
         {{"platform/core/seam.cpp", "#include \"base/bytes.h\"\n"}},
         1,
         {"platform/core/seam.cpp:1:", "base/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir =
            fs::temp_directory_path() / ("ziza-check-architecture-" + std::to_string(std::random_device{}()));
        Files files = kClean;
        files.insert(files.end(), c.extra.begin(), c.extra.end());
        for (const auto& [path, text] : files) {
            fs::create_directories((dir / path).parent_path());
            std::ofstream(dir / path) << text;
        }
        const std::string cmd = "'" ZIZA_SOURCE_DIR "/scripts/check-architecture' '" + dir.string() + "' >'" +
                                (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
        const int rc = std::system(cmd.c_str());
        const std::string out = tooltest::Slurp(dir / "out.txt"), err = tooltest::Slurp(dir / "err.txt");
        EXPECT_EQ((rc >> 8) & 0xFF, c.status) << out << err;
        for (const std::string& said : c.said) EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << out;
        if (c.status == 0) {
            EXPECT_EQ(out, "");
        }
        fs::remove_all(dir);
    }
}

}  // namespace

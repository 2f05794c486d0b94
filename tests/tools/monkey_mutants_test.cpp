// The planted faults of scripts/monkey-mutants (tests/tools/monkey-mutants/)
// are patches of the game's sources: one that no longer applies to the tree
// would leave that fault out of the suite, and the suite's table would say
// so only when somebody runs it. Each must still apply as it stands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(MonkeyMutants, EveryPlantedFaultStillAppliesToTheSources) {
    const fs::path source = ZIZA_SOURCE_DIR;
    std::vector<fs::path> patches;
    for (const auto& entry : fs::directory_iterator(source / "tests/tools/monkey-mutants"))
        if (entry.path().extension() == ".patch") patches.push_back(entry.path());
    // The suite promises at least ten faults of different kinds.
    EXPECT_GE(patches.size(), 10u);
    for (const fs::path& patch : patches) {
        // Checked only: the sources stay as they are.
        const std::string cmd = "cd '" + source.string() + "' && git apply --check '" + patch.string() + "' 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << patch.filename() << " no longer applies to the sources";
    }
}

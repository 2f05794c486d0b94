// The fake installs a sandbox and leaves a clean seam behind.
#include <gtest/gtest.h>

#include "core/mounts.h"
#include "core/seam.h"
#include "gsfake/fake.h"
#include "seam_files.h"
#include "win32/crt.h"
#include "win32/kernel.h"
#include "win32/registry.h"
#include "win32/window.h"

// Checks what gsfake::Fake sets up and takes down: a temporary root that holds the folders, the
// clock, the random generator and the frame count. Most checks of the clean-up sit after an inner
// scope, because the fake's destructor does that work; the root's path is copied out first so it
// can still be looked for. The other tests vary the configuration, try a second fake beside the
// first and count frames through PeekMessageA.
TEST(Fake, SandboxesEveryFolderUnderOneRootAndRemovesIt) {
    std::string root;
    {
        gsfake::Fake fake;
        root = gsfake::TempRoot();
        ASSERT_FALSE(root.empty());
        EXPECT_TRUE(gs::seam::FakeActive());
        EXPECT_EQ(gs::seam::ConfigHome(), root + "/config");
        EXPECT_EQ(gs::seam::DataHome(), root + "/data");
        EXPECT_EQ(gs::seam::RuntimeDir().value_or(""), root + "/runtime");
        EXPECT_EQ(gs::seam::HomeDir(), root + "/home");
        EXPECT_EQ(gs::seam::CurrentDir(), root + "/cwd");
        EXPECT_EQ(gs::seam::ProgramPath(), root + "/program/ziza");
        struct stat st;
        ASSERT_EQ(stat((root + "/runtime").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(gs::mounts::OpticalRoots().empty());
        // Unset XDG folders fall back to the home folder.
        gsfake::SetXdg("XDG_CONFIG_HOME", "");
        // A relative path counts as unset, just as the empty one above does.
        gsfake::SetXdg("XDG_DATA_HOME", "relative/is/ignored");
        EXPECT_EQ(gs::seam::ConfigHome(), root + "/home/.config");
        EXPECT_EQ(gs::seam::DataHome(), root + "/home/.local/share");
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\MURO\\ZIZA", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        // The registry file follows the configuration folder as it is now, after the fallback to
        // the home folder, not as it was when the fake was made.
        EXPECT_TRUE(seamtest::Exists(root + "/home/.config/MURO/ZIZA/registry"));
        // Moves the generator off its first state, so that the GsRand check after the scope can
        // tell whether the fake put it back.
        GsSrand(99);
    }
    EXPECT_FALSE(seamtest::Exists(root));
    EXPECT_FALSE(gs::seam::FakeActive());
    EXPECT_NE(gs::seam::ProgramPath().find("test_platform"), std::string::npos);
    EXPECT_FALSE(gs::seam::CwdOverride().has_value());
    EXPECT_EQ(GsRand(), 41);  // the generator starts again from seed 1
}

TEST(Fake, KeepsTheRealClockWhenAsked) {
    gsfake::Fake::Config config;
    config.virtualClock = false;
    config.keepTempRoot = true;
    std::string root;
    {
        gsfake::Fake fake(config);
        root = gsfake::TempRoot();
        DWORD before = timeGetTime();
        Sleep(5);
        // Both readings are whole milliseconds, so a sleep of 5 may show as 4.
        EXPECT_GE(timeGetTime() - before, 4u);
        EXPECT_TRUE(gsfake::SleepLog().empty());
    }
    EXPECT_TRUE(seamtest::Exists(root));
    // With keepTempRoot the fake leaves the folder behind, so the test removes it.
    std::string command = "rm -rf '" + root + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(Fake, OnlyOneAtATime) {
    gsfake::Fake fake;
    EXPECT_THROW(gsfake::Fake second, std::logic_error);
    EXPECT_TRUE(gs::seam::FakeActive());
}

// The frame limit counts the frames of one run: a process that makes many
// short runs in one fake (a fuzz target) starts each at frame 0.
TEST(Fake, TheFrameLimitCountsOneRun) {
    gsfake::Fake fake;
    std::vector<std::string> failures;
    // Collects the messages, so that passing the limit can be counted here.
    gsfake::SetFailureHandler([&](std::string m) { failures.push_back(std::move(m)); });
    gsfake::SetFrameLimit(5);
    MSG m;
    for (int run = 0; run < 3; ++run) {
        gsfake::RestartFrameCount();
        // Each PeekMessageA call counts as one frame. Three runs make 12 calls, far over the limit
        // of 5, yet none fails because the count restarts at each run.
        for (int frame = 0; frame < 4; ++frame) PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
        EXPECT_EQ(gsfake::FrameCount(), 4);
    }
    EXPECT_TRUE(failures.empty());
    // No restart before these two: 4 + 2 = 6 passes the limit of 5 and reports once.
    for (int frame = 0; frame < 2; ++frame) PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(failures.size(), 1u);
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

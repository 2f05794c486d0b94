// The atomic replace keeps the previous file whole on every failed step.
#include <gtest/gtest.h>

#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "seam_files.h"
#include "win32/kernel.h"

using seamtest::Engine;

TEST(AtomicWrite, ReplacesTheFileWhole) {
    gsfake::Fake fake;
    std::string folder = gsfake::TempRoot() + "/save";
    seamtest::MakeDirs(folder);
    std::string target = folder + "/SysFlag.dat";
    std::string big(300000, 'x');
    ASSERT_TRUE(GsWriteFileAtomic(Engine(target).c_str(), big.data(), big.size()));
    EXPECT_EQ(seamtest::ReadText(target), big);
    ASSERT_TRUE(GsWriteFileAtomic(Engine(target).c_str(), "new", 3));
    EXPECT_EQ(seamtest::ReadText(target), "new");
    ASSERT_TRUE(GsWriteFileAtomic(Engine(target).c_str(), nullptr, 0));
    EXPECT_EQ(seamtest::ReadText(target), "");
    EXPECT_EQ(seamtest::List(folder), std::vector<std::string>{"SysFlag.dat"});
}

TEST(AtomicWrite, AFailedStepKeepsTheOldFileAndLeavesNoTempFile) {
    gsfake::Fake fake;
    std::string folder = gsfake::TempRoot() + "/save";
    std::string target = folder + "/data001.sav";
    seamtest::WriteText(target, "old contents");
    struct Case {
        gsfake::Step step;
        const char* name;
        const char* after;  // the file's contents afterwards
    } cases[] = {
        {gsfake::Step::Open, "open", "old contents"},
        {gsfake::Step::Write, "write", "old contents"},
        {gsfake::Step::Fsync, "fsync", "old contents"},
        {gsfake::Step::Rename, "rename", "old contents"},
        // The rename is done: the new file is whole, the failure still reported.
        {gsfake::Step::DirSync, "dirsync", "new contents"},
    };
    for (const Case& c : cases) {
        seamtest::WriteText(target, "old contents");
        gsfake::FailNextFileWrite(c.step);
        SetLastError(0);
        EXPECT_FALSE(GsWriteFileAtomic(Engine(target).c_str(), "new contents", 12)) << c.name;
        EXPECT_NE(GetLastError(), 0u) << c.name;
        EXPECT_EQ(seamtest::ReadText(target), c.after) << c.name;
        EXPECT_EQ(seamtest::List(folder), std::vector<std::string>{"data001.sav"}) << c.name;
        // The failure is used up: the next write succeeds.
        EXPECT_TRUE(GsWriteFileAtomic(Engine(target).c_str(), "next", 4)) << c.name;
        EXPECT_EQ(seamtest::ReadText(target), "next");
    }
}

TEST(AtomicWrite, AMissingFolderFails) {
    gsfake::Fake fake;
    std::string target = gsfake::TempRoot() + "/none/x.dat";
    SetLastError(0);
    EXPECT_FALSE(GsWriteFileAtomic(Engine(target).c_str(), "x", 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(seamtest::Exists(gsfake::TempRoot() + "/none"));
    EXPECT_FALSE(GsWriteFileAtomic((Engine(gsfake::TempRoot()) + "\\").c_str(), "x", 1));
}

// The atomic replace keeps the previous file whole on every failed step, and
// the temp files of a killed writer are removed at the next start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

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

// The temp file names of writers no longer running go; those of running
// writers, the targets and names of another form stay.
TEST(AtomicWrite, StaleTempFilesOfEndedWritersAreRemoved) {
    gsfake::Fake fake;
    std::string folder = gsfake::TempRoot() + "/save";
    seamtest::MakeDirs(folder);
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(ended), alive = std::to_string(getpid());
    const struct {
        std::string name;
        bool stays;
    } cases[] = {
        {".data001.sav.tmp-" + dead + "-0-0badf00d", false},
        {".SysFlag.dat.tmp-" + dead + "-17-00000001", false},
        {".data001.sav.tmp-" + alive + "-3-12345678", true},  // this process writes it
        {".data002.sav.tmp-1-3-12345678", true},              // a process that runs
        {"data001.sav", true},
        {".data001.sav.tmp-" + dead + "-0-0badf00d.bak", true},
        {"data001.sav.tmp-" + dead + "-0-0badf00d", true},  // not hidden: not ours
        {".data001.sav.tmp-" + dead + "-x-0badf00d", true},
    };
    for (const auto& c : cases) seamtest::WriteText(folder + "/" + c.name, "x");
    EXPECT_EQ(GsRemoveStaleTempFiles(Engine(folder).c_str()), 2);
    const std::vector<std::string> left = seamtest::List(folder);
    for (const auto& c : cases) {
        const bool found = std::find(left.begin(), left.end(), c.name) != left.end();
        EXPECT_EQ(found, c.stays) << c.name;
    }
    EXPECT_EQ(GsRemoveStaleTempFiles(Engine(gsfake::TempRoot() + "/none").c_str()), 0);
}

// System services of the seam: drives over the mounts fixture, special
// folders, directories, free space.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>

#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "win32/cpu.h"
#include "win32/shell.h"

namespace {

// Checks the seam's Win32-style system calls against a Linux file tree that the fake sets up, and
// its CPUID overrides against the real processor. Tests that depend on files construct a
// gsfake::Fake first, so that TempRoot, SetMounts and SetXdg have a root to work on, then compare
// what a seam call returns with what stat sees on disk. Expected engine paths come from
// GsLinuxPathToEngine, so they do not depend on where the temporary root lies.
bool IsDir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(SeamShell, DrivesFollowTheOpticalMounts) {
    gsfake::Fake fake;
    std::string a = gsfake::TempRoot() + "/cd a", b = gsfake::TempRoot() + "/cdb";
    mkdir(a.c_str(), 0755);
    mkdir(b.c_str(), 0755);
    // Two of the four mounts are optical, iso9660 and udf, and get D: and E: in table order. \040
    // is the mount table's octal escape for a space, so "/cd\040a" names the directory "cd a" made
    // above.
    gsfake::SetMounts("/dev/sda1 / ext4 rw 0 0\n/dev/sr0 " + gsfake::TempRoot() +
                      "/cd\\040a iso9660 ro 0 0\ntmpfs /tmp tmpfs rw 0 0\n/dev/loop0 " + b + " udf ro 0 0\n");
    char buf[64];
    DWORD n = GetLogicalDriveStringsA(sizeof(buf), buf);
    // Each root takes four characters, "C:\" and its null, so three take 12; the closing extra
    // null is not counted on success.
    ASSERT_EQ(n, 12u);
    EXPECT_EQ(std::string(buf, 13), std::string("C:\\\0D:\\\0E:\\\0", 13));
    // Twelve bytes hold the three roots but not the closing null, so the call reports 13, which
    // does count it.
    EXPECT_EQ(GetLogicalDriveStringsA(12, buf), 13u);  // size needed
    struct Case {
        const char* root;
        UINT type;
    };
    // Letters match in either case, with or without the backslash. F: has no mount, and a
    // subdirectory is not a root; a null pointer gives the same type as C:, while an empty string
    // does not.
    const Case cases[] = {
        {"C:\\", DRIVE_FIXED},   {"c:", DRIVE_FIXED},         {"D:\\", DRIVE_CDROM},
        {"e:\\", DRIVE_CDROM},   {"F:\\", DRIVE_NO_ROOT_DIR}, {"C:\\dir\\", DRIVE_NO_ROOT_DIR},
        {"", DRIVE_NO_ROOT_DIR}, {nullptr, DRIVE_FIXED},
    };
    for (const Case& c : cases) EXPECT_EQ(GetDriveTypeA(c.root), c.type) << (c.root ? c.root : "null");

    ULARGE_INTEGER avail, total, totalFree;
    EXPECT_EQ(GetDiskFreeSpaceExA("D:\\", &avail, &total, &totalFree), TRUE);
    // The figures depend on the disk under the test, so only their order is checked.
    EXPECT_GE(total.QuadPart, totalFree.QuadPart);
    EXPECT_GE(totalFree.QuadPart, avail.QuadPart);
}

TEST(SeamShell, SpecialFoldersComeFromXdg) {
    gsfake::Fake fake;
    std::string root = gsfake::TempRoot();
    char path[MAX_PATH];
    struct Case {
        int csidl;
        std::string linuxPath;
    };
    gsfake::SetXdg("XDG_PICTURES_DIR", root + "/home/Bilder");
    const Case cases[] = {
        {CSIDL_PERSONAL, root + "/home/Documents"},
        {CSIDL_MYPICTURES, root + "/home/Bilder"},
        {CSIDL_PROGRAMS, root + "/data/applications"},
        {CSIDL_LOCAL_APPDATA, root + "/data"},
    };
    for (const Case& c : cases) {
        std::string want;
        ASSERT_TRUE(GsLinuxPathToEngine(c.linuxPath.c_str(), &want));
        // Read before either call, because the second one creates the folder. "data" comes after
        // "data/applications" and so already exists when its turn comes.
        BOOL existed = IsDir(c.linuxPath);
        EXPECT_EQ(SHGetSpecialFolderPathA(nullptr, path, c.csidl, FALSE), existed) << c.linuxPath;
        EXPECT_EQ(SHGetSpecialFolderPathA(nullptr, path, c.csidl, TRUE), TRUE) << c.linuxPath;
        EXPECT_EQ(std::string(path), want);
        EXPECT_TRUE(IsDir(c.linuxPath));
    }
    EXPECT_EQ(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAM_FILES, TRUE), FALSE);

    // The documents folder named in user-dirs.dirs.
    std::ofstream(root + "/config/user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    mkdir((root + "/home/Dokumente").c_str(), 0755);
    std::string want;
    ASSERT_TRUE(GsLinuxPathToEngine((root + "/home/Dokumente").c_str(), &want));
    // The same folder id gave "Documents" in the loop above, so this passes only if user-dirs.dirs
    // is read anew. FALSE creates nothing, hence the mkdir.
    EXPECT_EQ(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, FALSE), TRUE);
    EXPECT_EQ(std::string(path), want);
}

TEST(SeamShell, DirectoriesAreMadeLevelByLevel) {
    gsfake::Fake fake;
    std::string base;
    ASSERT_TRUE(GsLinuxPathToEngine(gsfake::TempRoot().c_str(), &base));
    // "表" (95 5C) in a folder name is no separator.
    std::string file = base + "\\save\\\x95\x5C\\deep\\data001.sav";
    EXPECT_EQ(MakeSureDirectoryPathExists(file.c_str()), TRUE);
    EXPECT_TRUE(IsDir(gsfake::TempRoot() + "/save/表/deep"));
    EXPECT_FALSE(IsDir(gsfake::TempRoot() + "/save/表/deep/data001.sav"));
    EXPECT_EQ(MakeSureDirectoryPathExists(file.c_str()), TRUE);  // already there

    std::string one = base + "\\single";
    EXPECT_EQ(CreateDirectoryA(one.c_str(), nullptr), TRUE);
    EXPECT_EQ(CreateDirectoryA(one.c_str(), nullptr), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    std::string orphan = base + "\\missing\\child";
    // Unlike MakeSureDirectoryPathExists, this call makes one level only, so a missing parent is
    // an error.
    EXPECT_EQ(CreateDirectoryA(orphan.c_str(), nullptr), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST(SeamShell, VersionMemoryAndNames) {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof(v);
    EXPECT_EQ(GetVersionExA(&v), TRUE);
    EXPECT_EQ(v.dwPlatformId, DWORD(VER_PLATFORM_WIN32s));
    EXPECT_GT(v.dwMajorVersion, 0u);
    MEMORYSTATUS m;
    GlobalMemoryStatus(&m);
    EXPECT_GT(m.dwTotalPhys, 0u);
    EXPECT_LE(m.dwAvailPhys, m.dwTotalPhys);
    EXPECT_LE(m.dwMemoryLoad, 100u);
    char name[2];
    DWORD size = sizeof(name);
    char user[256];
    DWORD userSize = sizeof(user);
    ASSERT_EQ(GetUserNameA(user, &userSize), TRUE);
    EXPECT_EQ(userSize, std::strlen(user) + 1);
    // One byte has room for the terminator alone: the call fails and stores the size needed, the
    // same count the successful call gave.
    size = 1;
    EXPECT_EQ(GetUserNameA(name, &size), FALSE);
    EXPECT_EQ(size, userSize);
    char temp[MAX_PATH];
    DWORD t = GetTempPathA(sizeof(temp), temp);
    ASSERT_GT(t, 0u);
    // The returned length leaves out the terminator, so t - 1 is the last character.
    EXPECT_EQ(temp[t - 1], '\\');
}

TEST(SeamCpu, OverrideReplacesLeaves) {
    int r[4];
    __cpuid(r, 1);
    // Kept before any override, so that the end of the scope can show ClearCpuid bringing back the
    // machine's own value.
    uint32_t realEdx = static_cast<uint32_t>(r[3]);
    {
        gsfake::Fake fake;
        gsfake::SetFeatureEdx(0x12345678);
        __cpuid(r, 1);
        EXPECT_EQ(static_cast<uint32_t>(r[3]), 0x12345678u);
        gsfake::SetCpuid(7, {1, 2, 3, 4});
        __cpuid(r, 7);
        EXPECT_EQ(r[0], 1);
        EXPECT_EQ(r[3], 4);
        gsfake::ClearCpuid();
        __cpuid(r, 1);
        EXPECT_EQ(static_cast<uint32_t>(r[3]), realEdx);
    }
    __cpuid(r, 0x7FFFFFFF);  // beyond the highest leaf: zeros
    EXPECT_EQ(r[0], 0);
}

}  // namespace

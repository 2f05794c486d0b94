// System services of the framework: the data-disc search over a mounts
// fixture, the path helpers and the processor identification.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>

#include "base/cpu_info.h"
#include "base/registry.h"
#include "base/system_util.h"
#include "gs/platform_ext.h"
#include "gsfake/fake.h"

namespace {

// The temporary stream is destroyed at the end of the statement, so the one-byte file is closed
// and on disk when this returns. The parent folder has to exist already, since a stream that fails
// to open reports nothing here.
void MakeFile(const std::string& path) { std::ofstream(path) << "x"; }

// A disc folder under the temp root, optionally with the two marker files
// (stored in other letter cases than the engine asks for).
std::string MakeDisc(const std::string& name, bool markers, bool onlyFirst = false) {
    std::string root = gsfake::TempRoot() + "/" + name;
    mkdir(root.c_str(), 0755);
    if (markers) {
        mkdir((root + "/ziza").c_str(), 0755);
        MakeFile(root + "/ziza/ZIZA.EXE");
        if (!onlyFirst) MakeFile(root + "/ziza/GRAPHIC.PAK");
    }
    return root;
}

TEST(SystemUtilDisc, FindsTheDriveHoldingBothMarkers) {
    struct Case {
        const char* name;
        // discs in mounts order: 0 empty, 1 both markers, 2 only the first
        std::vector<int> discs;
        // Adds an ext4 mount whose folder holds both markers. The search is still expected to
        // fail, because only optical drives count.
        bool ext4WithMarkers;
        int found;
        // Expected output, the empty string when nothing is found. The caller's string starts as
        // "stale", so a failed search has to clear it and not just return 0.
        const char* root;
    };
    // Optical mounts get letters from D: on, in mounts order. For {2, 1} the first disc becomes D:
    // and holds only ZIZA.EXE, so the search has to go on to E:, which holds both files.
    const Case cases[] = {
        {"second of two optical drives", {0, 1}, false, 1, "E:\\"}, {"first drive", {1, 0}, false, 1, "D:\\"},
        {"a drive with one marker only", {2, 1}, false, 1, "E:\\"}, {"none holds the markers", {0, 2}, false, 0, ""},
        {"markers on a fixed disk only", {}, true, 0, ""},          {"no optical drive at all", {}, false, 0, ""},
    };
    for (const Case& c : cases) {
        // The cases reuse the folder names disc0 and disc1 with different contents, so each one
        // needs a fake with an empty temp root. Markers left by {1, 0} would otherwise make {0, 2}
        // succeed.
        gsfake::Fake fake;
        std::string mounts = "proc /proc proc rw 0 0\n";
        if (c.ext4WithMarkers) mounts += "/dev/sda2 " + MakeDisc("hdd", true) + " ext4 rw 0 0\n";
        for (size_t i = 0; i < c.discs.size(); ++i) {
            // Code 0 gives no markers, 1 gives both, and 2 sets both flags, which leaves out
            // GRAPHIC.PAK.
            std::string dir = MakeDisc("disc" + std::to_string(i), c.discs[i] != 0, c.discs[i] == 2);
            // Odd positions are mounted as udf from a loop device and even ones as iso9660 from
            // /dev/srN, so both kinds of mount have to be recognised as optical drives.
            mounts += (i % 2 ? "/dev/loop3 " + dir + " udf ro 0 0\n"
                             : "/dev/sr" + std::to_string(i) + " " + dir + " iso9660 ro 0 0\n");
        }
        gsfake::SetMounts(mounts);
        CGsSystemUtil util;
        std::string root = "stale";
        EXPECT_EQ(util.FindDiscDrive("ZIZA\\ZIZA.EXE", "ZIZA\\Graphic.pak", &root), c.found) << c.name;
        EXPECT_EQ(root, c.root) << c.name;
        // The error mode is restored after the search.
        EXPECT_EQ(SetErrorMode(0), 0u) << c.name;
    }
}

TEST(SystemUtilDisc, FilesExistWithOneOrTwoNames) {
    gsfake::Fake fake;
    std::string dir = MakeDisc("folder", true, true);
    std::string engine;
    ASSERT_TRUE(GsLinuxPathToEngine(dir.c_str(), &engine));
    // FilesExist gets the folder with its trailing separator, the same form as the drive roots
    // such as "E:\\" above.
    engine += "\\";
    CGsSystemUtil util;
    EXPECT_EQ(util.FilesExist("ZIZA\\ZIZA.EXE", nullptr, engine.c_str()), 1);
    // ZIZA.EXE is there but GRAPHIC.PAK was not made, so one missing name of the two is enough for
    // 0.
    EXPECT_EQ(util.FilesExist("ZIZA\\ZIZA.EXE", "ZIZA\\Graphic.pak", engine.c_str()), 0);
    EXPECT_EQ(util.FilesExist("ZIZA\\none", nullptr, engine.c_str()), 0);
}

// In these Shift-JIS paths the second byte of a character can equal the backslash. For
// "C:\\game\\\x95\x5C" a plain search for the last 0x5C would stop at the final byte and give an
// empty name, so the scan has to step over whole characters. The folder comes back without its
// trailing separator, and empty when the path has none.
TEST(SystemUtilPaths, FileNameAndFolderSkipDoubleByteCharacters) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    };
    // "表" and "ソ" end in a 0x5C byte that is not a separator.
    const Case cases[] = {
        {"C:\\game\\data.pak", "data.pak", "C:\\game"},
        {"C:\\game\\\x95\x5C", "\x95\x5C", "C:\\game"},
        {"C:\\\x83\x5C\x83\x74\x83\x67\\a.txt", "a.txt", "C:\\\x83\x5C\x83\x74\x83\x67"},
        {"C:\\dir\\\x83\x5C", "\x83\x5C", "C:\\dir"},
        {"plain.txt", "plain.txt", ""},
        {"C:\\", "", "C:"},
    };
    CGsSystemUtil util;
    for (const Case& c : cases) {
        // Neither call is told the buffer size, so every path in the table has to fit in 64 bytes
        // with its terminator.
        char name[64], folder[64];
        util.GetFileName(c.path, name);
        util.GetFolder(c.path, folder);
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(folder, c.folder) << c.path;
    }
    // A writable array, because the case is changed in place. The text after \x61 must not begin
    // with a hexadecimal digit, or the compiler would read it as part of the escape.
    char text[] = "abc\x83\x61xyz\x95\x5C";
    util.ToUpper(text);
    EXPECT_STREQ(text, "ABC\x83\x61XYZ\x95\x5C");  // trail byte 0x61 left alone
    util.ToLower(text);
    EXPECT_STREQ(text, "abc\x83\x61xyz\x95\x5C");
}

TEST(SystemUtilServices, FoldersDrivesAndDirectories) {
    gsfake::Fake fake;
    std::string disc = MakeDisc("cd", false);
    gsfake::SetMounts("/dev/sr0 " + disc + " iso9660 ro 0 0\n");
    CGsSystemUtil util;
    char buf[MAX_PATH];
    EXPECT_EQ(util.GetSystemDrive(buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "C:\\");
    EXPECT_EQ(util.IsFixedDrive("C:\\data\\x"), 1);
    EXPECT_EQ(util.IsFixedDrive("D:\\ZIZA"), 0);
    EXPECT_EQ(util.GetProgramFilesDir(buf, sizeof(buf)), 0);
    EXPECT_EQ(util.GetDesktopDir(buf, sizeof(buf)), 0);

    gsfake::SetXdg("XDG_DOCUMENTS_DIR", gsfake::TempRoot() + "/home/Docs");
    EXPECT_EQ(util.GetDocumentsDir(buf), 0);  // missing, not made
    mkdir((gsfake::TempRoot() + "/home/Docs").c_str(), 0755);
    // Only the folder on disk has changed since the failed call, so the answer has to follow the
    // disk and not an earlier result.
    EXPECT_EQ(util.GetDocumentsDir(buf), 1);
    std::string want;
    ASSERT_TRUE(GsLinuxPathToEngine((gsfake::TempRoot() + "/home/Docs").c_str(), &want));
    EXPECT_EQ(std::string(buf), want);

    uint64_t freeBytes = 0;
    EXPECT_EQ(util.GetDiskFreeBytes(want.c_str(), &freeBytes), 1);
    EXPECT_GT(freeBytes, 0u);

    // None of a, b and c exists yet, so a single call has to create all three levels. The check
    // below goes through the Linux path, independently of the engine's path form.
    std::string tree = want + "\\a\\b\\c";
    EXPECT_EQ(util.CreateDirectoryTree(tree.c_str()), 1);
    struct stat st;
    EXPECT_EQ(stat((gsfake::TempRoot() + "/home/Docs/a/b/c").c_str(), &st), 0);

    std::string os;
    EXPECT_EQ(util.GetOSName(&os), 1);
    EXPECT_EQ(os, "Unknown OS Version");
    EXPECT_GT(util.GetTotalPhysicalMemory(), 0u);
    EXPECT_LE(util.GetAvailablePhysicalMemory(), util.GetTotalPhysicalMemory());
    std::string user;
    EXPECT_EQ(util.GetUserName(&user), 1);
    EXPECT_FALSE(user.empty());

    // Dialogs are cancelled and leave their buffers alone.
    std::string path = "p", title = "t", folder = "C:\\start";
    gsfake::ExpectSaveDialog(std::nullopt);
    // The filter is a list of label and pattern pairs, each ended by a NUL. The literal's own
    // terminator supplies the second NUL that closes the list.
    EXPECT_EQ(util.SaveFileDialog(nullptr, &path, &title, &folder, "BMP(*.BMP)\0*.BMP\0", "BMP"), 0);
    EXPECT_EQ(folder, "C:\\start");
    EXPECT_EQ(path, "p");
    EXPECT_EQ(title, "t");
    // Starts non-null so that the check below proves a failed creation clears the pointer.
    void* obj = &util;
    EXPECT_EQ(util.CreateObject(GUID{1, 2, 3, {4}}, &obj), E_FAIL);
    EXPECT_EQ(obj, nullptr);
    const GUID registryId = {0x260CF829, 0x9ABC, 0x46AD, {0x95, 0x68, 0xF5, 0xD3, 0x50, 0xDA, 0x6F, 0x8C}};
    EXPECT_EQ(util.CreateObject(registryId, &obj), S_OK);
    ASSERT_NE(obj, nullptr);
    // The void pointer carries no type, so this cast has to match the class registered under
    // registryId. The caller owns the object and gives it up through Release.
    static_cast<CGsRegistry*>(obj)->Release();
}

TEST(CpuInfo, IdentifiesThroughTheProcessorLeaves) {
    gsfake::Fake fake;
    // Packs four characters into a register value in memory order, as the processor returns its
    // vendor text. On little-endian x86 "Genu" becomes 0x756E6547.
    auto word = [](const char* s) {
        uint32_t v;
        std::memcpy(&v, s, 4);
        return v;
    };
    // "GenuineIntel": EBX "Genu", EDX "ineI", ECX "ntel".
    gsfake::SetCpuid(0, {2, word("Genu"), word("ntel"), word("ineI")});
    // Type 0, family 6, model 8, stepping 3.
    gsfake::SetCpuid(1, {0x0683, 0, 0, (1u << 23) | (1u << 25) | (1u << 26)});
    // Only the lowest byte of EDX carries a cache descriptor, and 0x43 stands for the 512 KB
    // expected below.
    gsfake::SetCpuid(2, {0, 0, 0, 0x43});
    CGsCpuInfo info;
    EXPECT_EQ(CGsCpuInfo::Identify(&info), 1);
    EXPECT_EQ(info.highestFunction, 2u);
    EXPECT_STREQ(info.vendor, "GenuineIntel");
    EXPECT_EQ(info.vendorKnown, 1);
    EXPECT_STREQ(info.vendorShortName, "Intel");
    EXPECT_EQ(info.vendorNumber, 1);
    // Family, model and stepping are successive hexadecimal digits of leaf 1's EAX: 0x0683 gives
    // 6, 8 and 3.
    EXPECT_EQ(info.family, 6);
    EXPECT_EQ(info.model, 8);
    EXPECT_EQ(info.stepping, 3);
    EXPECT_EQ(info.features, (1u << 23) | (1u << 25) | (1u << 26));
    EXPECT_EQ(info.l2CacheKb, 512);
    EXPECT_STREQ(info.modelName, "Pentium III");

    // Leaf 0 now names 1 as the highest leaf, yet the cache value expected below still comes from
    // leaf 2.
    gsfake::SetCpuid(0, {1, word("UMC "), word("UMC "), word("UMC ")});
    gsfake::SetCpuid(2, {0, 0, 0, 0x2C});
    CGsCpuInfo::Identify(&info);
    EXPECT_STREQ(info.vendorShortName, "UMC");
    EXPECT_EQ(info.vendorNumber, 8);
    EXPECT_EQ(info.l2CacheKb, 0x2C);  // not a second-level descriptor: the byte itself

    // The fake still answers leaf 1 with the feature bits, and info still holds them from the
    // calls before. A result of 0 therefore needs both the limit from leaf 0 and a reset of the
    // reused object.
    gsfake::SetCpuid(0, {0, word("Fake"), word("Chip"), word("Inc.")});
    CGsCpuInfo::Identify(&info);
    EXPECT_EQ(info.vendorKnown, 0);
    EXPECT_EQ(info.features, 0u);  // leaf 1 is not read
    EXPECT_STREQ(info.modelName, "Unknown");
}

TEST(CpuInfo, OverrideEndsWithTheFake) {
    {
        gsfake::Fake fake;
        gsfake::SetFeatureEdx(0);
        CGsCpuInfo info;
        CGsCpuInfo::Identify(&info);
        EXPECT_EQ(info.features, 0u);
    }
    // This second fake sets no feature override, so the bits come from the real processor and the
    // test needs an x86-64 host.
    gsfake::Fake fake;
    CGsCpuInfo info;
    CGsCpuInfo::Identify(&info);
    // Every x86-64 processor has MMX, SSE and SSE2.
    EXPECT_EQ(info.features & (kGsCpuMmx | kGsCpuSse | kGsCpuSse2), kGsCpuMmx | kGsCpuSse | kGsCpuSse2);
}

}  // namespace

namespace {

// The save dialog starts in the folder and moves it to the chosen file's
// folder; a cancel leaves every buffer; the folder browser starts at the
// folder it is given.
TEST(SystemUtilDialogs, SaveOpenAndBrowseThroughThePathDialog) {
    gsfake::Fake fake;
    std::string start;
    ASSERT_TRUE(GsLinuxPathToEngine((gsfake::TempRoot() + "/cwd").c_str(), &start));
    std::string shots = start + "\\shots";
    ASSERT_EQ(mkdir((gsfake::TempRoot() + "/cwd/shots").c_str(), 0755), 0);
    CGsSystemUtil util;
    std::string path, title, folder = start;

    gsfake::ExpectSaveDialog(std::nullopt);
    EXPECT_EQ(util.SaveFileDialog(nullptr, &path, &title, &folder, "BMP(*.BMP)\0*.BMP\0", "BMP"), 0);
    EXPECT_EQ(folder, start);
    EXPECT_EQ(path, "");

    // The typed name has no extension, so the default "BMP" is appended and the result is one.BMP.
    gsfake::ExpectSaveDialog(shots + "\\one");
    EXPECT_EQ(util.SaveFileDialog(nullptr, &path, &title, &folder, "BMP(*.BMP)\0*.BMP\0", "BMP"), 1);
    EXPECT_EQ(path, shots + "\\one.BMP");
    EXPECT_EQ(title, "one.BMP");
    EXPECT_EQ(folder, shots);
    MakeFile(gsfake::TempRoot() + "/cwd/shots/one.BMP");

    gsfake::ExpectOpenDialog(shots + "\\one.BMP");
    EXPECT_EQ(util.OpenFileDialog(nullptr, &path, &title, &folder, "BMP(*.BMP)\0*.BMP\0", "BMP"), 1);

    gsfake::ExpectFolderDialog(start);
    EXPECT_EQ(util.BrowseFolder(nullptr, &path, "folder", shots.c_str()), 1);
    EXPECT_EQ(path, start);
    auto log = gsfake::FileDialogLog();
    // The cancelled save is logged too, so entries 0 to 3 are cancelled save, save, open and
    // browse. Entry 1 still starts in the old folder, and entry 2 in the one the successful save
    // moved to.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1].initialFolder, start);
    EXPECT_EQ(log[2].initialFolder, shots);
    EXPECT_EQ(log[3].initialFolder, shots);  // selected by the browser's callback
}

}  // namespace

namespace {

// The save dialog's title-bar close is Cancel; a full path already in the
// path buffer is proposed as it stands; a bare typed name is saved in the
// folder the dialog shows, which becomes the folder of the next dialog.
TEST(SystemUtilDialogs, SaveDialogClosesProposesAndResolvesInTheShownFolder) {
    gsfake::Fake fake;
    std::string cwd, other;
    ASSERT_TRUE(GsLinuxPathToEngine((gsfake::TempRoot() + "/cwd").c_str(), &cwd));
    ASSERT_EQ(mkdir((gsfake::TempRoot() + "/other").c_str(), 0755), 0);
    ASSERT_TRUE(GsLinuxPathToEngine((gsfake::TempRoot() + "/other").c_str(), &other));
    struct Case {
        const char* what;
        std::string path, folder;  // the buffers before
        bool titleClose;
        // A full path is taken as it is, while a bare name lands in the folder the dialog shows.
        // With other\\old.BMP in the buffer and cwd as the folder, "near" becomes other\\near.BMP,
        // so the buffered path outranks the folder argument.
        std::string typed;
        int result;
        // Empty means the dialog makes up a name itself, which is then checked only by its
        // beginning.
        std::string proposed;  // what the path field showed first
        std::string pathAfter, folderAfter;
    } cases[] = {
        {"closed by the title bar", other + "\\a.BMP", other, true, "", 0, other + "\\a.BMP", other + "\\a.BMP", other},
        {"a full path in the buffer", other + "\\old.BMP", cwd, false, other + "\\new", 1, other + "\\old.BMP",
         other + "\\new.BMP", other},
        {"a bare name", "", other, false, "bare", 1, "", other + "\\bare.BMP", other},
        {"a bare name beside a full path", other + "\\old.BMP", cwd, false, "near", 1, other + "\\old.BMP",
         other + "\\near.BMP", other},
    };
    CGsSystemUtil util;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = c.path, title = "t", folder = c.folder;
        if (c.titleClose) {
            gsfake::ExpectSaveDialogClosed();
        } else {
            gsfake::ExpectSaveDialog(c.typed);
        }
        EXPECT_EQ(util.SaveFileDialog(nullptr, &path, &title, &folder, "BMP(*.BMP)\0*.BMP\0", "BMP"), c.result);
        EXPECT_EQ(path, c.pathAfter);
        EXPECT_EQ(folder, c.folderAfter);
        const std::string shown = gsfake::FileDialogLog().back().defaultName;
        if (!c.proposed.empty()) {
            EXPECT_EQ(shown, c.proposed);
        } else {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The rest of the generated name is left unchecked.
            EXPECT_EQ(shown.rfind(c.folder + "\\ZIZA_", 0), 0u) << shown;
        }
    }
}

}  // namespace

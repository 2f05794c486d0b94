// Engine paths <-> Linux paths: lead-byte-aware separators, cp932 names,
// case-insensitive lookup, optical mounts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "core/mounts.h"
#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "seam_files.h"
#include "win32/crt.h"
#include "win32/kernel.h"

using seamtest::Engine;

namespace {

// cp932 spellings (the second byte of "ソ" and "表" is 0x5C).
const char kGame[] = "\x83\x51\x81\x5b\x83\x80";  // ゲーム
// Splitting this name at every 0x5C byte would leave a lone 0x83 and the rest as two components.
const char kSoft[] = "\x83\x5c\x83\x74\x83\x67";  // ソフト
const char kTable[] = "\x95\x5c";                 // 表
const char kSo[] = "\x83\x5c";                    // ソ

// Gives each test a fresh folder tree under a temporary root. Names are created in UTF-8, while
// the tests ask for them in cp932 or in another case.
class PathTranslation : public testing::Test {
protected:
    void SetUp() override {
        root = gsfake::TempRoot();
        seamtest::WriteText(root + "/ゲーム/ソフト/data.pak", "pak");
        seamtest::WriteText(root + "/a/表/b.txt", "b");
        seamtest::WriteText(root + "/Arc/Graphic.PAK", "g");
        // These three names differ only in case, so the tree needs a case-sensitive file system.
        // In byte order ABC comes first, then aBc, then abc.
        seamtest::WriteText(root + "/multi/ABC", "upper");
        seamtest::WriteText(root + "/multi/abc", "lower");
        seamtest::WriteText(root + "/multi/aBc", "mixed");
        seamtest::WriteText(root + "/cwd/Save/data001.sav", "s");
        seamtest::WriteText(root + "/disc 1/ZIZA/GRAPHIC.PAK", "d");
    }
    gsfake::Fake fake;
    std::string root;
};

}  // namespace

TEST(Cp932, ConvertsBothWaysAndRefusesBadBytes) {
    struct Case {
        std::string cp932;
        std::string utf8;
    } cases[] = {
        {kSoft, "ソフト"}, {kTable, "表"}, {"abc\\", "abc\\"}, {"\xb1\xb2", "ｱｲ"}, {"", ""},
    };
    // Each pair must survive the round trip exactly, including the empty string and half-width
    // katakana, which take one byte each.
    for (const Case& c : cases) {
        std::string utf8, back;
        EXPECT_TRUE(GsCp932ToUtf8(c.cp932, &utf8)) << c.utf8;
        EXPECT_EQ(utf8, c.utf8);
        EXPECT_TRUE(GsUtf8ToCp932(c.utf8, &back)) << c.utf8;
        EXPECT_EQ(back, c.cp932);
    }
    // The first string ends in a lead byte with no trail byte; the others contain bytes that are
    // neither characters nor lead bytes. The b is spelled \x62 because a plain b is a hex digit
    // and would be read as part of the \xfd escape.
    const char* bad[] = {"abc\x81", "\x80", "a\xfd\x62" /* a, 0xFD, b */, "\xa0"};
    for (const char* b : bad) {
        // The output starts non-empty and the last error at 0, so both checks below see only what
        // this call did.
        std::string out = "x";
        SetLastError(0);
        EXPECT_FALSE(GsCp932ToUtf8(b, &out)) << b;
        EXPECT_EQ(out, "");
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
    // The emoji is valid UTF-8 without a cp932 form; 0xFF can't occur in UTF-8 at all.
    std::string out;
    EXPECT_FALSE(GsUtf8ToCp932("😀", &out));
    EXPECT_FALSE(GsUtf8ToCp932("\xff", &out));
}

// Checks all 256 byte values. The gap between the two lead ranges matters because half-width
// katakana such as 0xB1 lie there and stand alone; taking one for a lead byte would swallow the
// next character or separator.
TEST(Cp932, LeadByteTestFollowsTheCodePage) {
    for (int b = 0; b < 256; ++b) {
        bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(IsDBCSLeadByte(static_cast<BYTE>(b)) != 0, lead) << b;
    }
}

// Each case gives an engine path and the exact Linux path expected. Lookup goes component by
// component: ARC finds Arc, and graphic.pak then finds Graphic.PAK inside it. A ".." is passed on
// as it is, not folded away, as the last case shows.
TEST_F(PathTranslation, TranslatesTheTable) {
    struct Case {
        std::string engine;
        std::string lpath;
    } cases[] = {
        // Trail bytes 0x5C belong to their character.
        {Engine(root) + "\\" + kGame + "\\" + kSoft + "\\data.pak", root + "/ゲーム/ソフト/data.pak"},
        {Engine(root) + "\\a\\" + kTable + "\\b.txt", root + "/a/表/b.txt"},
        {Engine(root) + "\\" + kSo, root + "/ソ"},
        {Engine(root) + "/a/" + kTable + "/b.txt", root + "/a/表/b.txt"},
        // Case-insensitive lookup of existing folders and files.
        {Engine(root) + "\\ARC\\graphic.pak", root + "/Arc/Graphic.PAK"},
        {Engine(root) + "\\arc\\GRAPHIC.PAK", root + "/Arc/Graphic.PAK"},
        // Several matches: the exact one, else the first in byte order.
        {Engine(root) + "\\multi\\abc", root + "/multi/abc"},
        {Engine(root) + "\\multi\\Abc", root + "/multi/ABC"},
        // Missing components keep their spelling.
        {Engine(root) + "\\Arc\\NewFile.TXT", root + "/Arc/NewFile.TXT"},
        {Engine(root) + "\\nope\\Arc\\x", root + "/nope/Arc/x"},
        // Doubled separators collapse; a trailing one stays.
        {Engine(root) + "\\\\Arc\\", root + "/Arc/"},
        {"C:\\", "/"},
        {"c:\\", "/"},
        // Relative paths resolve against the current folder.
        {"save\\data001.sav", root + "/cwd/Save/data001.sav"},
        {"..\\a\\" + std::string(kTable), root + "/cwd/../a/表"},
    };
    for (const Case& c : cases) {
        std::string lpath;
        EXPECT_TRUE(GsEnginePathToLinux(c.engine.c_str(), &lpath)) << c.lpath;
        EXPECT_EQ(lpath, c.lpath);
    }
}

TEST_F(PathTranslation, RefusesWhatCannotBeTranslated) {
    // In the second case the literal is split after \x80 because the b that follows would
    // otherwise be read as another hex digit of the escape.
    struct Case {
        std::string engine;
        DWORD error;
    } cases[] = {
        {"C:\\abc\x81", ERROR_NO_UNICODE_TRANSLATION},  // lone lead byte at the end
        {"C:\\a\x80"
         "b\\c",
         ERROR_NO_UNICODE_TRANSLATION},  // not a cp932 byte
        {"\\\\server\\share\\x", ERROR_BAD_NETPATH},
        {"//server/share", ERROR_BAD_NETPATH},
        {"D:\\ZIZA", ERROR_PATH_NOT_FOUND},  // no optical drive
        {"A:\\x", ERROR_PATH_NOT_FOUND},
    };
    // A refused path must give false, an empty result and the specific error code, so the result
    // starts as "x" and the last error as 0.
    for (const Case& c : cases) {
        std::string lpath = "x";
        SetLastError(0);
        EXPECT_FALSE(GsEnginePathToLinux(c.engine.c_str(), &lpath)) << c.engine;
        EXPECT_EQ(lpath, "");
        EXPECT_EQ(GetLastError(), c.error) << c.engine;
    }
}

TEST_F(PathTranslation, OpticalDrivesComeFromTheMountTable) {
    // Escaped mount point "disc\0401" is "disc 1".
    gsfake::SetMounts("/dev/sda1 / ext4 rw 0 0\n/dev/sr0 " + root + "/disc\\0401 iso9660 ro 0 0\n");
    std::string lpath;
    // The first optical mount is D:, and names below it are matched without regard to case as on
    // C:.
    ASSERT_TRUE(GsEnginePathToLinux("D:\\ZIZA\\Graphic.pak", &lpath));
    EXPECT_EQ(lpath, root + "/disc 1/ZIZA/GRAPHIC.PAK");
    std::string engine;
    // The way back prefers the drive letter of the mount to the C: spelling of the same path. The
    // mount point itself becomes the drive root and keeps its backslash.
    ASSERT_TRUE(GsLinuxPathToEngine((root + "/disc 1/ZIZA/GRAPHIC.PAK").c_str(), &engine));
    EXPECT_EQ(engine, "D:\\ZIZA\\GRAPHIC.PAK");
    ASSERT_TRUE(GsLinuxPathToEngine((root + "/disc 1").c_str(), &engine));
    EXPECT_EQ(engine, "D:\\");
    // A folder whose name only starts like the mount point is not on it.
    ASSERT_TRUE(GsLinuxPathToEngine((root + "/disc 10/x").c_str(), &engine));
    EXPECT_EQ(engine, Engine(root) + "\\disc 10\\x");
}

TEST(MountTable, ParsesOpticalEntriesInFileOrder) {
    const std::string text =
        "sysfs /sys sysfs rw,nosuid 0 0\n"
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "/dev/sr0 /media/user/CD\\040ROM iso9660 ro,nosuid 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "/dev/loop3 /mnt/img udf ro 0 0\n"
        "garbage\n"
        "/dev/sr1 /media/user/tab\\011nl\\012bs\\134 auto ro 0 0\n";
    std::vector<gs::mounts::Mount> all = gs::mounts::Parse(text);
    // Six of the seven lines are kept; "garbage" has no mount fields and is dropped without ending
    // the parse.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[2].mountPoint, "/media/user/CD ROM");
    // Escapes are three octal digits: 011 is a tab, 012 a newline and 134 a backslash.
    EXPECT_EQ(all[5].mountPoint, "/media/user/tab\tnl\nbs\\");
    gsfake::Fake fake;
    gsfake::SetMounts(text);
    // Neither the device name nor the file system type is enough alone: /dev/loop3 counts with
    // type udf, and /dev/sr1 counts with type auto. Letters follow the order of the table, not the
    // names.
    std::vector<std::string> roots = gs::mounts::OpticalRoots();
    ASSERT_EQ(roots.size(), 3u);  // D:, E:, F:
    EXPECT_EQ(roots[0], "/media/user/CD ROM");
    EXPECT_EQ(roots[1], "/mnt/img");
    EXPECT_EQ(roots[2], "/media/user/tab\tnl\nbs\\");
    std::string lpath;
    // E: is the second optical root. Three roots end at F:, so G: has nothing behind it and is
    // refused.
    ASSERT_TRUE(GsEnginePathToLinux("E:\\x", &lpath));
    EXPECT_EQ(lpath, "/mnt/img/x");
    EXPECT_FALSE(GsEnginePathToLinux("G:\\x", &lpath));
}

// An absolute path gains the C: prefix and a relative one stays relative with only its separators
// changed. A refused path must leave the result empty, which the empty expected strings check.
TEST(LinuxToEngine, ConvertsOrRefuses) {
    gsfake::Fake fake;
    struct Case {
        const char* lpath;
        bool ok;
        std::string engine;
    } cases[] = {
        {"/home/u/表", true, std::string("C:\\home\\u\\") + kTable},
        {"/", true, "C:\\"},
        {"relative/ソ", true, std::string("relative\\") + kSo},
        {"/home/u/😀", false, ""},
        {"/home/u/a\\b", false, ""},  // a backslash would become a separator
    };
    for (const Case& c : cases) {
        std::string engine;
        EXPECT_EQ(GsLinuxPathToEngine(c.lpath, &engine), c.ok) << c.lpath;
        EXPECT_EQ(engine, c.engine) << c.lpath;
    }
}

TEST_F(PathTranslation, FileCallsGoThroughTheTranslation) {
    FILE* f = nullptr;
    // Both A and B.TXT are in the wrong case, so opening the file takes the lookup as well as the
    // cp932 conversion.
    ASSERT_EQ(fopen_s(&f, (Engine(root) + "\\A\\" + kTable + "\\B.TXT").c_str(), "rt"), 0);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 1u);
    EXPECT_STREQ(buffer, "b");
    std::fclose(f);

    // Creating a file uses the existing folder and keeps the new name as given. Reading it back by
    // its UTF-8 path shows that it landed in the right folder.
    ASSERT_EQ(fopen_s(&f, (Engine(root) + "\\a\\" + kTable + "\\new.txt").c_str(), "wb"), 0);
    std::fputs("n", f);
    std::fclose(f);
    EXPECT_EQ(seamtest::ReadText(root + "/a/表/new.txt"), "n");

    // A non-null start value proves that fopen_s clears the pointer when it fails.
    f = reinterpret_cast<FILE*>(1);
    EXPECT_EQ(fopen_s(&f, (Engine(root) + "\\missing.txt").c_str(), "rb"), ENOENT);
    EXPECT_EQ(f, nullptr);
    // A name that can't be converted reports EILSEQ, which keeps it apart from the ENOENT of a
    // missing file.
    EXPECT_EQ(fopen_s(&f, "C:\\abc\x81", "rb"), EILSEQ);

    EXPECT_EQ(_access((Engine(root) + "\\arc\\graphic.pak").c_str(), 0), 0);
    // Mode 0 asks only whether the file exists; 6 asks for both read and write access.
    EXPECT_EQ(_access((Engine(root) + "\\arc\\graphic.pak").c_str(), 6), 0);
    EXPECT_EQ(_access((Engine(root) + "\\arc\\none").c_str(), 0), -1);
}

// A FIFO (or a folder) where a file is read is refused at once, as a
// missing file is, instead of blocking until a writer comes; a regular file
// opens for plain blocking reads and writes.
TEST_F(PathTranslation, ReadsRefuseAnythingButARegularFile) {
    // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang
    // the test instead of failing it.
    ASSERT_EQ(mkfifo((root + "/a/fifo.sav").c_str(), 0600), 0);
    seamtest::MakeDirs(root + "/a/folder.sav");
    for (const char* name : {"fifo.sav", "folder.sav"}) {
        // The modes fail in different ways without a check: on Linux a FIFO opens at once for
        // reading and writing, and a folder can be opened for reading and fails only at the first
        // read.
        for (const char* mode : {"rb", "rt", "r+b"}) {
            SCOPED_TRACE(std::string(name) + " " + mode);
            FILE* f = reinterpret_cast<FILE*>(1);
            EXPECT_NE(fopen_s(&f, (Engine(root) + "\\a\\" + name).c_str(), mode), 0);
            EXPECT_EQ(f, nullptr);
        }
    }
    for (const char* mode : {"rb", "r+b"}) {
        FILE* f = nullptr;
        ASSERT_EQ(fopen_s(&f, (Engine(root) + "\\a\\" + kTable + "\\b.txt").c_str(), mode), 0) << mode;
        // A non-blocking flag used while opening must not stay on the stream the caller gets.
        // Close-on-exec must be set, so that a program started later does not inherit the file.
        EXPECT_EQ(fcntl(fileno(f), F_GETFL) & O_NONBLOCK, 0) << mode;
        EXPECT_NE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC, 0) << mode;
        EXPECT_EQ(std::fgetc(f), 'b');
        std::fclose(f);
    }
}

TEST_F(PathTranslation, ProgramFolderCanBeReadOnly) {
    const std::string program = root + "/program";
    gsfake::SetProgramFolderWritable(false);
    FILE* f = nullptr;
    EXPECT_EQ(fopen_s(&f, (Engine(program) + "\\SAVE.dat").c_str(), "wb"), EACCES);
    // Mode 2 asks for write access. The folder still exists while it is read-only, so mode 0 below
    // succeeds.
    EXPECT_EQ(_access(Engine(program).c_str(), 2), -1);
    EXPECT_EQ(_access(Engine(program).c_str(), 0), 0);
    EXPECT_FALSE(GsWriteFileAtomic((Engine(program) + "\\x").c_str(), "x", 1));
    gsfake::SetProgramFolderWritable(true);
    // The same question now gets the other answer, so the earlier refusal must not be remembered.
    EXPECT_EQ(_access(Engine(program).c_str(), 2), 0);
}

TEST(WideText, ConvertsTheSystemCodePage) {
    // "ソ表A" in cp932, with its NUL.
    const char text[] =
        "\x83\x5c\x95\x5c"
        "A";
    // Length -1 includes the NUL, so three characters count as 4. A null buffer of size 0 only
    // asks for the size needed. In the text above, A has its own literal because it is a hex digit
    // and would extend the \x5c escape.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 4);
    WCHAR wide[8] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 8), 4);
    EXPECT_EQ(wide[0], u'ソ');
    EXPECT_EQ(wide[1], u'表');
    EXPECT_EQ(wide[2], u'A');
    EXPECT_EQ(wide[3], 0);
    // Too small; a bad byte replaced or refused.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 3), 0);
    // A buffer of 3 can't hold the 4 units, and the call fails with 0 instead of reporting a
    // shortened text.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // With an explicit length of 3 no NUL is counted. The byte 0x80 turns into one replacement
    // character, U+30FB, and the b after it is kept.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0,
                                  "a\x80"
                                  "b",
                                  3, wide, 8),
              3);
    EXPECT_EQ(wide[1], 0x30FB);
    // The same bytes are refused as a whole once MB_ERR_INVALID_CHARS is given.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS,
                                  "a\x80"
                                  "b",
                                  3, wide, 8),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));

    char back[16] = {};
    // Starts TRUE so that the check below proves the call wrote FALSE when no replacement was
    // needed.
    BOOL used = TRUE;
    // Two bytes for each kana or kanji, one for A and one for the NUL make 6.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ソ表A", -1, back, sizeof back, nullptr, &used), 6);
    EXPECT_STREQ(back, text);
    EXPECT_FALSE(used);
    // U+1F600 (a surrogate pair) has no cp932 form.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\U0001F600", 3, back, sizeof back, nullptr, &used), 2);
    EXPECT_EQ(std::string(back, 2), "a?");
    EXPECT_TRUE(used);
}

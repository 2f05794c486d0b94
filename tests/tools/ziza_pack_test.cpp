/*
 * Runs ziza-pack on small inputs made for each test and checks its status, its messages and the
 * files it leaves. Folders are built into packs, then listed and extracted; text goes through LZSS
 * and back; system files and a save slot from the source tree are dumped as text. The fixture
 * gives each test a new folder where the tool runs and its input is written, so a bare name in a
 * command and in a check is the same file. Refusals are matched by a part of their message, so the
 * tests depend on that wording.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tools/tool_run.h"

namespace fs = std::filesystem;

namespace {

using tooltest::Result;
using tooltest::Slurp;

// The folder in/ is made here because Put only opens a file and does not create the folders on its
// path. A test that needs another folder makes it before calling Put.
class ZizaPack : public testing::Test {
protected:
    void SetUp() override {
        std::mt19937_64 rng{std::random_device{}()};
        dir = fs::temp_directory_path() / ("ziza-pack-test-" + std::to_string(rng()));
        fs::create_directories(dir / "in");
    }
    void TearDown() override { fs::remove_all(dir); }

    Result Run(const std::string& args) { return tooltest::RunTool(dir, "ziza-pack", args); }
    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    fs::path dir;
};

// Counts line ends, not pieces of text: an error with no newline at its end would count 0, so a
// check for 1 also asks that the line be ended.
int Lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

}  // namespace

// Packs built in every index form list their entries and extract them
// byte-exact, also scrambled entries and names in another case.
TEST_F(ZizaPack, BuildListExtractRoundTrip) {
    std::string big(20000, '\0');
    // The pattern takes every value from 0 to 250, with NUL and both line-end bytes among them, so
    // an extraction that stops at a NUL or translates line ends does not give the same bytes back.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
    Put("in/SYSMSGWND.png", "window");
    Put("in/bgm01.ogg", big);
    Put("in/表示.bmp", "kanji");
    Put("in/Ten", "0123456789");
    // (The engine's tests cover every index form; here the two extremes.)
    const char* forms[] = {"", "--pack-index --scramble-index --scramble-entries --version 0x00050001"};
    // Both rounds use the same o.pak and got.bin, so building and extracting must replace what is
    // there. In each round the 5 bytes of "kanji" follow the 20000 of big in got.bin, and bytes
    // left over would fail the comparison.
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        Result b = Run(std::string("build o.pak in ") + form);
        ASSERT_EQ(b.status, 0) << b.err;
        Result l = Run("list o.pak");
        ASSERT_EQ(l.status, 0) << l.err;
        EXPECT_EQ(Lines(l.out), 4);
        // The tab right after the name shows that an entry is listed without its file's extension.
        // The size is the last field of its line.
        EXPECT_NE(l.out.find("bgm01\t"), std::string::npos);
        EXPECT_NE(l.out.find("\t20000\n"), std::string::npos);
        EXPECT_NE(l.out.find("表示\t"), std::string::npos);
        // The entry was packed as bgm01, so this finds it only if case is ignored.
        Result e = Run("extract o.pak BGM01 got.bin");
        ASSERT_EQ(e.status, 0) << e.err;
        EXPECT_EQ(Slurp(dir / "got.bin"), big);
        ASSERT_EQ(Run("extract o.pak 表示 got.bin").status, 0);
        EXPECT_EQ(Slurp(dir / "got.bin"), "kanji");
    }
}

TEST_F(ZizaPack, LzssEncodeDecode) {
    std::string text;
    // The numbers start again after 37 lines, so the same 582 bytes come round over and over. That
    // is why the packed file is expected to be under half the size of the text.
    for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i % 37) + " of text\n";
    Put("plain.txt", text);
    ASSERT_EQ(Run("lzss encode plain.txt p.lz").status, 0);
    EXPECT_LT(fs::file_size(dir / "p.lz"), text.size() / 2);
    Result d = Run("lzss decode p.lz back.txt --raw-size " + std::to_string(text.size()));
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(Slurp(dir / "back.txt"), text);
    // Without --raw-size nothing tells the decoder how much to expect, and it has to stop at the
    // right byte from the packed data alone.
    ASSERT_EQ(Run("lzss decode p.lz back2.txt").status, 0);
    EXPECT_EQ(Slurp(dir / "back2.txt"), text);
}

// Bad input: one clear line on stderr and a non-zero exit status.
TEST_F(ZizaPack, ErrorsAreOneClearLine) {
    fs::create_directories(dir / "long");
    fs::create_directories(dir / "ok");
    Put("in/a.txt", "1");
    // With the extension dropped and case ignored, a.txt and A.bin would both be the entry "a", so
    // the folder cannot be packed.
    Put("in/A.bin", "2");
    // One character over the limit of 64. The file can be empty, as its name alone is refused.
    Put("long/" + std::string(65, 'n') + ".bin", "");
    Put("ok/x", "x");
    Put("notpack.pak", std::string(100, 'z'));
    // The length is given because the first byte is NUL, and without it the string would be empty.
    // These 3 bytes unpack to 18, so below a raw size of 5 is too small and one of 40 too large.
    Put("short.lz", std::string("\x00\x00\x0F", 3));
    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"build o.pak in", "equal ignoring case"},
        {"build o.pak long", "longer than 64"},
        {"build o.pak ok --scramble-index", "needs --pack-index"},
        {"list missing.pak", "no such file"},
        {"list notpack.pak", "not a readable pack"},
        {"lzss decode short.lz o --raw-size 5", "not the raw size 5"},
        {"lzss decode short.lz o --raw-size 40", "unpacks to 18 bytes"},
        {"frobnicate", "unknown command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result r = Run(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("ziza-pack: ", 0), 0u) << r.err;
        if (r.status != 2) {  // usage errors add the usage text
            EXPECT_EQ(Lines(r.err), 1) << r.err;
        }
    }
    // This pack holds the single entry x, so asking for y fails on the name and not on the pack,
    // and no output file may be left behind.
    ASSERT_EQ(Run("build o.pak ok").status, 0);
    Result missing = Run("extract o.pak y out.bin");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no entry named y"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "out.bin"));
}

// A picture's name must fit the 31 bytes a saved picture slot keeps (cp932
// bytes, so a double-byte character counts two); the refusal names the entry
// and its length. The demo's own pictures pack.
TEST_F(ZizaPack, GraphicEntryNamesFitASlot) {
    struct Case {
        std::string file;  // the one file of the folder
        std::string pack;
        std::string says;  // empty: packs
    };
    const std::string n31(31, 'p'), n32(32, 'p');
    // The limit is tried from both sides. Sixteen kanji are 32 bytes in cp932 and are refused;
    // fifteen are 30 and pass, though they take 45 in UTF-8. An .ogg name of 32 bytes passes in
    // o.pak but not in GraphicA.pak: a picture's extension or a pack name that starts with
    // "graphic", in either case of letters, brings the limit in.
    const Case cases[] = {
        {n31 + ".png", "o.pak", ""},
        {n32 + ".png", "o.pak", "graphic entry name " + n32 + " is 32 bytes long"},
        {n32 + ".BMP", "o.pak", "is 32 bytes long"},
        {"表示表示表示表示表示表示表示表示.png", "o.pak", "is 32 bytes long"},
        {"表示表示表示表示表示表示表示表.png", "o.pak", ""},
        {n32 + ".ogg", "o.pak", ""},
        {n32 + ".ogg", "GraphicA.pak", "is 32 bytes long"},
        {n32, "graphic.pak", "is 32 bytes long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " into " + c.pack);
        // The folder is emptied for each case, or a long name from an earlier one would still be
        // in it and get the next pack refused.
        fs::remove_all(dir / "in");
        fs::create_directories(dir / "in");
        Put("in/" + c.file, "x");
        Result r = Run("build " + c.pack + " in");
        if (c.says.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
    }
    Result demo = Run("build Graphic.pak '" ZIZA_BIN_DIR "/../demo/graphic'");
    EXPECT_EQ(demo.status, 0) << demo.err;
    Result listed = Run("list Graphic.pak");
    EXPECT_GE(Lines(listed.out), 10);
}

// The system files' dumps: one "name = value" line per record, clear errors
// on files of the wrong kind.
TEST_F(ZizaPack, DumpsSystemFiles) {
    // The path starts from the source folder because the tool runs in dir. Quotes go round it in
    // each command so that a space in it does not split the argument.
    const std::string corpus = ZIZA_SOURCE_DIR "/fuzz/corpus/sys_files/";
    Result env = Run("sysenv dump '" + corpus + "sysenv_defaults.dat'");
    ASSERT_EQ(env.status, 0) << env.err;
    EXPECT_NE(env.out.find("count = 56\n"), std::string::npos);
    EXPECT_NE(env.out.find("EffectSpeed = 2\n"), std::string::npos);
    EXPECT_NE(env.out.find("ScriptOptionBits = -1\n"), std::string::npos);
    EXPECT_NE(env.out.find("UserName1 = デフォルト１\n"), std::string::npos);
    // An empty value still gets its line, with the space after the equals sign.
    EXPECT_NE(env.out.find("FontFace = \n"), std::string::npos);
    // 68 lines in all, 56 of them by the count checked above, so a record that is left out or
    // printed twice changes the sum.
    EXPECT_EQ(Lines(env.out), 7 + 56 + 5);

    Result flag = Run("sysflag dump '" + corpus + "sysflag_small.dat'");
    ASSERT_EQ(flag.status, 0) << flag.err;
    EXPECT_NE(flag.out.find("raw_size = 296000\n"), std::string::npos);
    EXPECT_NE(flag.out.find("int[0] = 12345\n"), std::string::npos);
    EXPECT_NE(flag.out.find("str[0] = name\n"), std::string::npos);

    struct Case {
        std::string args, says;
    };
    // Each dump is given the other's file, which exists and is well formed, so the refusal has to
    // come from its content.
    const Case cases[] = {
        {"sysenv dump '" + corpus + "sysflag_small.dat'", "count is not 56"},
        {"sysflag dump '" + corpus + "sysenv_defaults.dat'", "not a readable SysFlag.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result r = Run(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// A save slot dumps as the game reads it; a slot of another signature is
// refused as the game's save list refuses it, and a path that is not a file
// is named for what it is.
TEST_F(ZizaPack, SaveDumpRefusesWhatTheGameRefuses) {
    const std::string slot = Slurp(ZIZA_SOURCE_DIR "/fuzz/corpus/save_slot/two_blocks.sav");
    // Slurp gives an empty string for a file it cannot open, so a missing slot stops the test here
    // and not in some later check.
    ASSERT_GT(slot.size(), 64u);
    Put("good.sav", slot);
    std::string other = slot;
    // "ZIZA SysData" is 12 bytes and "ZIZA LocalData" 14, so two NULs fill the gap and the rest of
    // the slot keeps its place. The length is passed because the literal would otherwise end at
    // its first NUL.
    other.replace(0, 14, "ZIZA SysData\0\0", 14);
    Put("other.sav", other);
    Result good = Run("save dump good.sav");
    ASSERT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out.rfind("signature = ZIZA LocalData\n", 0), 0u) << good.out;

    fs::create_directories(dir / "folder.sav");
    // Opening a FIFO to read waits until something opens it to write, which nothing here does. The
    // tool has to look at the kind of file before it opens it, or this test would hang.
    ASSERT_EQ(mkfifo((dir / "pipe.sav").c_str(), 0600), 0);
    struct Case {
        std::string args, says;
    };
    const Case cases[] = {
        {"save dump other.sav", "its signature reads \"ZIZA SysData\", not \"ZIZA LocalData\""},
        {"save dump missing.sav", "missing.sav: no such file"},
        {"save dump folder.sav", "folder.sav: a folder, not a file"},
        {"save dump pipe.sav", "pipe.sav: a FIFO (named pipe), not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        // A refused slot must print nothing on standard output, so a dump cannot be half written
        // before the error.
        EXPECT_EQ(r.out, "");
    }
}

// ziza-asm and ziza-dis: a hand-written image for a small file, the round
// trip over every opcode of the table, error reports and script packs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "data/pack_file.h"
#include "gs/platform_ext.h"
#include "script/opcode_table.h"
#include "script/script_data.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a scratch folder of its own, runs the built tools through the shell and reads
// back their files. Tests take every path from m_dir, so nothing survives TearDown.
class Tools : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("ziza_asm_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Without gtest's shuffle the seed is 0, so a test gets the same folder name on each run.
        // A folder left by a run that died must go first, or its old outputs could pass for new
        // ones.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs a tool; returns its exit status, stderr into *err.
    int Run(const std::string& tool, const std::string& args, std::string* err = nullptr) {
        fs::path errFile = m_dir / "stderr.txt";
        // args reaches the shell unquoted, so the paths in it must hold no spaces. Each call
        // overwrites stderr.txt, so *err holds the messages of this one command.
        std::string cmd = std::string(ZIZA_BIN_DIR) + "/" + tool + " " + args + " 2>" + errFile.string();
        int rc = std::system(cmd.c_str());
        if (err) *err = ReadText(errFile);
        // -1 means that the shell did not end normally or could not be started. It equals none of
        // the statuses the tests expect, so such a run fails them.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    static std::string ReadText(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    static std::vector<uint8_t> ReadBytes(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    fs::path Write(const std::string& name, const std::string& text) {
        fs::path p = m_dir / name;
        // Lets name carry a subfolder, as in "src/Main.zs".
        fs::create_directories(p.parent_path());
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a tool opens it.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    fs::path m_dir;
};

// Reads two hex digits as one byte and drops everything from '#' on. "4D 5A # x" gives 0x4D, 0x5A.
// Other characters are skipped, but a letter a to f outside a comment counts as a digit. Pairs do
// not cross lines, and an odd last digit is ignored.
std::vector<uint8_t> ParseHexListing(const std::string& text) {
    std::vector<uint8_t> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // With no '#', find returns npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::string digits;
        for (char c : line)
            if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
        for (size_t i = 0; i + 1 < digits.size(); i += 2)
            out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

const std::string kFixtures = std::string(ZIZA_SOURCE_DIR) + "/tests/tools/fixtures/";

// Sample arguments of each kind, cycling, so that the round trip sees many
// expression shapes.
std::string Sample(char kind, int n) {
    // Covers the limits of a 32-bit integer and shapes where parentheses change the value: 1 - (2
    // - 3) is 2, but 1 - 2 - 3 is -4, so the disassembler has to keep them.
    static const char* const ints[] = {
        "0",
        "-1",
        "2147483647",
        "-2147483648",
        "0x7F",
        "var[12]",
        "sys[var[3]]",
        "var[sys[7]] + 1",
        "-(5)",
        "-(-5)",
        "~var[1]",
        "-var[2] * 3",
        "(1 + 2) * 3",
        "1 - (2 - 3)",
        "1 << 33 >> 2",
        "7 % 3 / 2",
        "var[1] & 3 | 4 ^ 5",
        "var[1] < 2 == (3 >= 4)",
        "var[1] != 0 && var[2] || var[3] <= 9",
    };
    // "\x81" is a lone cp932 lead byte. It forms no character by itself, so it has to survive as
    // an escape.
    static const char* const strs[] = {
        "\"\"",
        "\"plain\"",
        "\"日本語のテキスト\"",
        "\"quote \\\" and \\\\ back\"",
        "\"tab\\tline\\n\"",
        "\"\\x81\"",
        "@\"typed\"",
        "str[2]",
        "sysstr[var[1]]",
        "\"a\" + str[1]",
        "{16:\"raw\"}",
    };
    static const char* const bools[] = {
        "var[1] == 1", "str[3] > \"abc\"", "1", "var[2] = 3", "str[0] == \"\"",
    };
    // Assignments, nested and chained, and raw token lists in braces.
    static const char* const effects[] = {
        "var[1] = 2",
        "sys[3] += var[4] -= 5",
        "str[1] = \"x\"",
        "var[2] <<= 1",
        "var[3] >>= 1",
        "var[4] *= 2",
        "var[5] /= 2",
        "var[6] &= 1",
        "var[7] |= 1",
        "var[8] ^= 1",
        "{1:5 4:0 1:-1 4096:39}",
        "(var[1] = 2) = 3",
        "{1:1 1:2}",
        "{1:1 4096:30}",
        "{7:0 1:3}",
    };
    switch (kind) {
        case 's':
            return strs[n % (sizeof strs / sizeof strs[0])];
        case 'b':
            return bools[n % (sizeof bools / sizeof bools[0])];
        case 'e':
            return effects[n % (sizeof effects / sizeof effects[0])];
        case 'a':
            // Odd n takes a string and even n an integer: 13 gives strs[13 % 11], the third
            // string, and 20 gives ints[20 % 19], "-1". As strs has an odd length, odd values of n
            // still reach all its entries.
            return n % 2 ? strs[n % (sizeof strs / sizeof strs[0])] : ints[n % (sizeof ints / sizeof ints[0])];
        default:
            return ints[n % (sizeof ints / sizeof ints[0])];
    }
}

// Arguments for a signature: every fixed and optional argument, and two
// values for a repeated kind.
std::string Arguments(const char* sig, int* counter) {
    std::vector<std::string> args;
    // Signature "is*" with the counter at 4 gives samples 4, 5 and 6: 0x7F, "\x81", @"typed". The
    // counter runs on across calls, so the next opcode starts with other samples.
    for (const char* p = sig; *p; ++p) {
        // These marks add no argument of their own. Skipping the brackets is what makes optional
        // arguments always present.
        if (*p == 'B' || *p == '[' || *p == ']') continue;
        if (p[1] == '*') {
            args.push_back(Sample(*p, (*counter)++));
            args.push_back(Sample(*p, (*counter)++));
            // Steps over the '*'. Otherwise the loop would take it for a kind, and Sample's
            // default case would add a stray integer.
            ++p;
            continue;
        }
        args.push_back(Sample(*p, (*counter)++));
    }
    std::string out;
    // The leading space lets the caller append the result straight to a mnemonic. A signature
    // without arguments gives an empty string.
    for (size_t i = 0; i < args.size(); ++i) out += (i ? ", " : " ") + args[i];
    return out;
}

std::string EveryOpcodeSource() {
    std::string src = "; every opcode of the table\n.readflags 40\nstart:\n";
    size_t n = 0;
    const SsOpcodeInfo* t = SsOpcodeTable(&n);
    int counter = 0;
    for (size_t i = 0; i < n; ++i) {
        int op = t[i].opcode;
        if (op >= 447 && op <= 450) continue;  // written as the structured form below
        src += "    " + std::string(t[i].mnemonic);
        // These take a message number as their first argument. args + 1 drops it from the
        // signature, and the number is written by hand, as '#' when the counter ends odd and as 17
        // when it ends even.
        if (op == 424 || op == 426 || op == 440 || op == 425) {
            // The message number first: '#' or an explicit number.
            std::string rest = Arguments(t[i].args + 1, &counter);
            src += (counter % 2 ? " #," : " 17,") + rest.substr(0, std::string::npos) + "\n";
            continue;
        }
        src += Arguments(t[i].args, &counter) + "\n";
        // A label needs an instruction after it, which the next opcode or the block below
        // supplies. The round trip looks this name up again in cp932.
        if (op == 445) src += "\"ラベル\":\n";
    }
    // Covers what the table loop cannot: nested and empty branches, a label inside a block, and
    // opcodes given by number, among them 692 and two of the four skipped above. The round trip
    // looks up "last", so keep that label and the stop behind it.
    src +=
        "    if var[1] == 1\n"
        "        eval var[2] = 2\n"
        "        if str[1] > \"b\"\n"
        "inner:\n"
        "            jump \"inner\"\n"
        "        elif 0\n"
        "        else\n"
        "        endif\n"
        "    elif var[1] == 2\n"
        "    elif var[1] == 3\n"
        "        stop\n"
        "    else\n"
        "        nop\n"
        "    endif\n"
        "    if 1\n"
        "    endif\n"
        "    op 692 1, \"x\"\n"
        "    op 0\n"
        "    op 447 1\n"
        "    op 450\n"
        "last:\n"
        "    stop\n";
    return src;
}

}  // namespace

TEST_F(Tools, SmallFileMatchesHandWrittenImage) {
    fs::path out = m_dir / "small.bin";
    std::string err;
    ASSERT_EQ(Run("ziza-asm", kFixtures + "small.zs -o " + out.string(), &err), 0) << err;
    std::vector<uint8_t> expect = ParseHexListing(ReadText(kFixtures + "small_image.txt"));
    ASSERT_EQ(expect.size(), 456u + 382u);
    // The listing holds the part after byte 456 in plain form, while the image has each byte XORed
    // with the low 8 bits of its offset there. Offset 0 stays as it is, offset 5 is XORed with 5,
    // and at offset 256 the key is 0 again.
    for (size_t i = 456; i < expect.size(); ++i) expect[i] ^= static_cast<uint8_t>(i - 456);
    std::vector<uint8_t> got = ReadBytes(out);
    ASSERT_EQ(got.size(), expect.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expect[i]) << "first difference at byte " << i;
}

TEST_F(Tools, RoundTripOverEveryOpcode) {
    fs::path src = Write("all.zs", EveryOpcodeSource());
    for (const char* mode : {"", " --unpacked"}) {
        SCOPED_TRACE(mode);
        fs::path a = m_dir / "a.bin", text = m_dir / "a.zs", b = m_dir / "b.bin";
        std::string err;
        ASSERT_EQ(Run("ziza-asm", src.string() + " -o " + a.string() + mode, &err), 0) << err;
        ASSERT_EQ(Run("ziza-dis", a.string() + " -o " + text.string(), &err), 0) << err;
        // No mode is passed here, even in the unpacked pass. The images can match only if the
        // disassembled text itself records the packing.
        ASSERT_EQ(Run("ziza-asm", text.string() + " -o " + b.string(), &err), 0) << err << ReadText(text);
        EXPECT_EQ(ReadBytes(a), ReadBytes(b)) << ReadText(text);

        std::string dis = ReadText(text);
        EXPECT_EQ(dis.find("; note:"), std::string::npos) << dis;
        size_t n = 0;
        const SsOpcodeInfo* t = SsOpcodeTable(&n);
        // Includes 447 to 450, which the table loop left out and which come from the if blocks and
        // the op lines.
        for (size_t i = 0; i < n; ++i)
            EXPECT_NE(dis.find(std::string(" ") + t[i].mnemonic), std::string::npos) << t[i].mnemonic;
        EXPECT_NE(dis.find("op 692 1, \"x\""), std::string::npos);
        EXPECT_NE(dis.find("日本語のテキスト"), std::string::npos);

        // The engine's loader takes it, with the header fields the text gave.
        std::vector<uint8_t> img = ReadBytes(a);
        CSsScriptData d;
        SsScriptHeader h;
        BYTE* code = nullptr;
        ASSERT_EQ(d.LoadImage(img.data(), img.size(), &h, &code), 1) << d.GetLoadError();
        EXPECT_EQ(h.readFlagCount, 40);
        EXPECT_EQ(h.packedFlag, std::string(mode).empty() ? -1 : 0);
        int off = 0;
        EXPECT_EQ(d.FindLabel("last", &off), 1);
        std::string name;
        // The source is UTF-8 but the loaded image keeps label names in cp932, so the name is
        // converted before the lookup.
        ASSERT_TRUE(GsUtf8ToCp932("ラベル", &name));
        EXPECT_EQ(d.FindLabel(name.c_str(), &off), 1);
        CSsScriptData::FreeCode(code);
    }
}

TEST_F(Tools, MessageNumbersCountTheReadFlags) {
    // '#' continues from the number before it, so the one after the explicit 7 is 8. The flag
    // count is the highest number plus one, 8 + 1 = 9, though there are only four messages.
    fs::path src = Write("m.zs", "msgnv #, \"a\"\nmsg #, \"b\", \"voice\"\nmsgnv 7, \"c\"\nmsgnv #, \"d\"\n");
    fs::path out = m_dir / "m.bin";
    ASSERT_EQ(Run("ziza-asm", src.string() + " -o " + out.string()), 0);
    std::vector<uint8_t> img = ReadBytes(out);
    CSsScriptData d;
    SsScriptHeader h;
    BYTE* code = nullptr;
    ASSERT_EQ(d.LoadImage(img.data(), img.size(), &h, &code), 1);
    EXPECT_EQ(h.readFlagCount, 9);  // 0, 1, 7, 8
    CSsScriptData::FreeCode(code);
}

TEST_F(Tools, ErrorsNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each error begins right after the file name, so its line number is checked too. An unclosed
    // 'if' is reported where it opens, not at the end of the file. An empty source has no line to
    // name.
    const Case cases[] = {
        {"stop\nfoo 1\n", ":2: unknown instruction 'foo'"},
        {"eval var[1 = 2\n", ":1: expected ']'"},
        {"msgnv 1\n", ":1: 'msgnv' does not take 1 argument(s)"},
        {"bgm 1, \"a\", 1\n", ":1: 'bgm' does not take 3 argument(s)"},
        {"jump 5\n", ":1: argument 1 of 'jump' is a text"},
        {"wait \"x\"\n", ":1: argument 1 of 'wait' is an integer"},
        {"\nif 1\nstop\n", ":2: 'if' without 'endif'"},
        {"else\n", ":1: 'else' without 'if'"},
        {"if 1\nelse\nelif 2\nendif\n", ":3: 'elif' after 'else'"},
        {"endif\n", ":1: 'endif' without 'if'"},
        {"a:\na:\nstop\n", ":2: label 'a' already defined on line 1"},
        {"stop\nend:\n", ":2: label with no instruction after it"},
        {"eval \"unclosed\n", ":1: string literal not closed"},
        {"eval \"\\q\"\n", ":1: unknown escape \\q"},
        {"eval \"\\x00\"\n", ":1: a string may not hold a NUL byte"},
        {"eval \"😀\"\n", ":1: text '😀' has no cp932 form"},
        {"eval 4294967296\n", ":1: number out of range"},
        {"eval 2147483648\n", ":1: 2147483648 needs a minus sign"},
        {"eval foo[1]\n", ":1: unknown name 'foo'"},
        {"wait #\n", ":1: '#' (the next message number)"},
        {".packed maybe\nstop\n", ":1: .packed takes yes or no"},
        {".bogus 1\n", ":1: unknown directive '.bogus'"},
        {"eval {1:2\n", ":1: raw token list not closed"},
        {"", ": no instructions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fs::path src = Write("bad.zs", c.text);
        std::string err;
        // Exactly 1 is wanted: a crash would give another status and fail here.
        EXPECT_EQ(Run("ziza-asm", src.string() + " -o " + (m_dir / "bad.bin").string(), &err), 1);
        EXPECT_NE(err.find(std::string("bad.zs") + c.error), std::string::npos) << err;
    }
}

TEST_F(Tools, DisassemblerRefusesADamagedImage) {
    std::vector<uint8_t> img = ReadBytes(kFixtures + "../../script/fixtures/image_plain.bin");
    ASSERT_GT(img.size(), 500u);
    // Flipping all eight bits changes the byte whatever it held. The index is 490, which the size
    // check above keeps in range.
    img[456 + 32 + 2] ^= 0xFF;  // the first instruction's length word
    fs::path p = m_dir / "bad.bin";
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<char*>(img.data()), img.size());
    std::string err;
    EXPECT_EQ(Run("ziza-dis", p.string(), &err), 1);
    EXPECT_NE(err.find("refused"), std::string::npos) << err;
    // Checks that the damaged length is the reason given, not some other fault in the file.
    EXPECT_NE(err.find("length"), std::string::npos) << err;
}

TEST_F(Tools, FolderBecomesAScriptPack) {
    Write("src/SysEntry.zs", "start:\n    jump \"start\"\n");
    Write("src/Main.zs", ".packed no\n    msgnv #, \"本文\"\n    stop\n");
    // Must stay out of the pack; the entry count of 2 below proves it.
    Write("src/notes.txt", "not a script\n");
    fs::path pak = m_dir / "Scr.pak";
    std::string err;
    ASSERT_EQ(Run("ziza-asm", (m_dir / "src").string() + " -o " + pak.string(), &err), 0) << err;

    // The engine's pack reader finds both entries, and its loader takes them.
    std::string folder;
    ASSERT_TRUE(GsLinuxPathToEngine(m_dir.string().c_str(), &folder));
    CGsPackFile pack;
    ASSERT_EQ(pack.Open("Scr.pak", folder.c_str()), 1);
    ASSERT_EQ(pack.GetEntryCount(), 2);
    // Spelled in another case than the files and without ".zs", to show that the lookup needs
    // neither.
    for (const char* name : {"sysentry", "MAIN"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(pack.FindEntry(name), 1);
        // FindEntry makes the found entry current, and both the size taken here and ReadEntry
        // depend on that, so it has to come first.
        std::vector<uint8_t> img(pack.GetEntry(pack.GetCurrentEntry()).size);
        ASSERT_EQ(pack.ReadEntry(img.data(), static_cast<int>(img.size())), 1);
        CSsScriptData d;
        SsScriptHeader h;
        BYTE* code = nullptr;
        ASSERT_EQ(d.LoadImage(img.data(), img.size(), &h, &code), 1) << d.GetLoadError();
        CSsScriptData::FreeCode(code);
    }

    ASSERT_EQ(Run("ziza-dis", pak.string() + " -o " + (m_dir / "out").string(), &err), 0) << err;
    std::string main = ReadText(m_dir / "out" / "Main.zs");
    EXPECT_NE(main.find(".packed no"), std::string::npos);
    // The text shows '#' again rather than a number, because the stored number is the one '#'
    // would give at that place.
    EXPECT_NE(main.find("msgnv #, \"本文\""), std::string::npos) << main;
    EXPECT_NE(ReadText(m_dir / "out" / "SysEntry.zs").find("jump \"start\""), std::string::npos);
}

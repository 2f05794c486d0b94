// The registry over typed value files: byte-exact round trips through a
// fresh process, the platform's query rules, atomic rewrites, damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/registry_store.h"
#include "gsfake/fake.h"
#include "seam_files.h"
#include "win32/registry.h"

namespace {

// Exercises a Windows-style registry that keeps each key under HKEY_CURRENT_USER\Software as a
// text file below the XDG config folder. Most tests create a gsfake::Fake, open a key, set or
// query values through the Reg calls, and then check the same state on disk with the seamtest
// helpers. Values() is the shared table of samples, and several tests pick entries from it by
// position. Other tests go below the handle calls, to Parse and Serialize, or count the store's
// file reads. The round trip starts this same program again, so that nothing held in memory can
// stand in for the file.
const char kKey[] = "Software\\MURO\\ZIZA";

struct Typed {
    std::string name;
    DWORD type;
    std::string data;
};

// Takes the four bytes as they lie in memory, the form RegSetValueExA receives for a REG_DWORD. On
// a little-endian machine 3 becomes 03 00 00 00.
std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Every kind of value the store keeps, with the awkward bytes.
const std::vector<Typed>& Values() {
    // The order matters: tests use the indexes 0 WindowPosX, 1 Type, 2 Zero, 3 SavePath, 7 Blob
    // and 10 the cp932 name, so new entries belong at the end. Strings with a NUL inside are given
    // an explicit length, because the plain constructor would stop at the first one.
    static const std::vector<Typed> values = {
        {"WindowPosX", REG_DWORD, Dword(0xFFFFFF9Cu)},
        {"Type", REG_DWORD, Dword(3)},
        {"Zero", REG_DWORD, Dword(0)},
        {"SavePath", REG_SZ, std::string("C:\\home\\u\\saves\\\x95\x5c") + '\0'},
        // ED 40 reads as a character that converts back to other bytes.
        {"Odd", REG_SZ, std::string("\xed\x40 \"q\" \\ \t\x7f\xb1") + '\0'},
        {"Empty", REG_SZ, std::string(1, '\0')},
        {"NoNul", REG_SZ, "abc"},
        {"Blob", REG_BINARY, std::string("\x00\xff\x0a\x5c\x22", 5)},
        {"NoBytes", REG_BINARY, ""},
        {"Multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
        {"\x96\xbc\x91\x4f", REG_DWORD, Dword(1)},  // a cp932 name
        {"", REG_SZ, std::string("default", 7) + '\0'},
    };
    return values;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns a handle. After a failure the caller still gets whatever the call left in
// key, null by default.
HKEY CreateKey(const char* path = kKey, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &key, disposition),
              ERROR_SUCCESS);
    return key;
}

LSTATUS Set(HKEY key, const Typed& v) {
    // The size is exactly data.size(), so a terminating NUL is stored only where the table holds
    // one: NoNul goes in as 3 bytes, Empty as 1 and NoBytes as 0.
    return RegSetValueExA(key, v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                          static_cast<DWORD>(v.data.size()));
}

// Reads every value back and compares bytes and types.
void ExpectValues(HKEY key) {
    for (const Typed& v : Values()) {
        // Must hold the longest sample. SavePath is 19 bytes with its NUL, so 64 leaves room; a
        // longer entry in Values() would need a larger buffer.
        BYTE buffer[64];
        DWORD type = 0;
        // Goes in as the capacity and comes back as the length, so it has to be set again for each
        // value.
        DWORD size = sizeof buffer;
        // A failed ASSERT leaves only this function, and the calling test carries on with its next
        // statement.
        ASSERT_EQ(RegQueryValueExA(key, v.name.c_str(), nullptr, &type, buffer, &size), ERROR_SUCCESS) << v.name;
        EXPECT_EQ(type, v.type) << v.name;
        // Building the string from the returned size keeps embedded and final NULs in the
        // comparison, so "a\0b\0\0" is compared as all 5 bytes.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), v.data) << v.name;
    }
}

// The leading Software is dropped and the other key parts become folders, with the values in a
// file named registry inside the last one.
std::string RegistryFile(const std::string& config) { return config + "/MURO/ZIZA/registry"; }

}  // namespace

// Run only as the child of RoundTripsThroughAFreshProcess.
TEST(RegistryChild, ReadsTheValuesBack) {
    const char* dir = std::getenv("GSREG_CHILD_CONFIG");
    // In an ordinary run of the whole program the variable is unset, and the test skips instead of
    // failing for want of a filled key.
    if (dir == nullptr) GTEST_SKIP() << "runs as a child process only";
    gsfake::Fake fake;
    // Has to come after the Fake is made and before the first registry call, so that the key is
    // looked up in the folder the parent filled.
    gsfake::SetXdg("XDG_CONFIG_HOME", dir);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ExpectValues(key);
    RegCloseKey(key);
}

TEST(Registry, RoundTripsThroughAFreshProcess) {
    gsfake::Fake fake;
    const std::string config = gsfake::TempRoot() + "/config";
    HKEY key = CreateKey();
    for (const Typed& v : Values()) ASSERT_EQ(Set(key, v), ERROR_SUCCESS) << v.name;
    RegCloseKey(key);

    // The file is readable text.
    const std::string text = seamtest::ReadText(RegistryFile(config));
    // The header and its line feed are 8 characters, hence the length of the substring.
    EXPECT_EQ(text.substr(0, 8), "GSREG 1\n");
    // A DWORD is written as unsigned decimal: 0xFFFFFF9C, which is -100 when read as signed,
    // appears as 4294967196.
    EXPECT_NE(text.find("dword \"WindowPosX\" 4294967196\n"), std::string::npos) << text;
    // Real backslashes are doubled, while the cp932 pair 95 5C becomes one UTF-8 character. Its
    // second byte equals a backslash, so escaping byte by byte would split the character. The
    // final NUL does not show in the text.
    EXPECT_NE(text.find("sz \"SavePath\" \"C:\\\\home\\\\u\\\\saves\\\\表\"\n"), std::string::npos) << text;
    // Bytes that would not survive the conversion to UTF-8 and back are written as hex escapes
    // instead.
    EXPECT_NE(text.find("\\xED\\x40"), std::string::npos) << text;
    EXPECT_NE(text.find("binary \"Blob\" 00ff0a5c22\n"), std::string::npos) << text;
    EXPECT_NE(text.find("dword \"名前\" 1\n"), std::string::npos) << text;

    // The process id is spelled out because /proc/self, resolved in the command that the shell
    // starts, would name the shell and not this test program.
    const std::string command = "GSREG_CHILD_CONFIG='" + config + "' /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter=RegistryChild.ReadsTheValuesBack >'" + gsfake::TempRoot() +
                                "/child.log' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the child saw other values";
    // An exit status of 0 is not enough: a skipped test, or a filter that matches nothing, also
    // ends with 0. The OK line proves that the child really ran its comparison.
    const std::string log = seamtest::ReadText(gsfake::TempRoot() + "/child.log");
    EXPECT_NE(log.find("[       OK ] RegistryChild.ReadsTheValuesBack"), std::string::npos) << log;
}

TEST(Registry, QueriesFollowThePlatformsRules) {
    gsfake::Fake fake;
    HKEY key = CreateKey();
    ASSERT_EQ(Set(key, Values()[3]), ERROR_SUCCESS);  // SavePath
    // 19 bytes: 16 for the path up to its last backslash, 2 for the cp932 character and 1 for the
    // NUL.
    const DWORD stored = static_cast<DWORD>(Values()[3].data.size());

    DWORD type = 0;
    DWORD size = 0;
    // No buffer: the size only.
    ASSERT_EQ(RegQueryValueExA(key, "SavePath", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, stored);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // One byte short: ERROR_MORE_DATA and the size needed.
    BYTE buffer[32];
    // Offers 18 bytes for a value of 19. The call must fail and still put 19 into size, so that a
    // caller can allocate and ask again.
    size = stored - 1;
    EXPECT_EQ(RegQueryValueExA(key, "SavePath", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, stored);
    // Value names are matched without regard to ASCII case.
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(key, "savepath", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    // A missing value; a DWORD of the wrong size.
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, buffer, &size), ERROR_FILE_NOT_FOUND);
    // A REG_DWORD has to be exactly 4 bytes. The content of the buffer plays no part, as the
    // length of 2 already rules it out.
    EXPECT_EQ(RegSetValueExA(key, "Short", 0, REG_DWORD, buffer, 2), ERROR_INVALID_PARAMETER);
    // Delete a value, then it is missing.
    EXPECT_EQ(RegDeleteValueA(key, "SAVEPATH"), ERROR_SUCCESS);
    // The value was stored as SavePath and deleted as SAVEPATH, so this shows that deletion
    // ignores case as queries do.
    EXPECT_EQ(RegQueryValueExA(key, "SavePath", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key, "SavePath"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle must be recognised as invalid on a second close.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    // Type was never set here, so a lookup would give ERROR_FILE_NOT_FOUND. Getting
    // ERROR_INVALID_HANDLE shows that the handle is checked before the value name.
    EXPECT_EQ(RegQueryValueExA(key, "Type", nullptr, &type, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST(Registry, KeysExistWhenTheirFileDoes) {
    gsfake::Fake fake;
    const std::string config = gsfake::TempRoot() + "/config";
    HKEY key = nullptr;
    // Opening never creates: without a file the call fails and leaves key null.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    DWORD disposition = 0;
    key = CreateKey(kKey, &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // Creating a key writes its file at once, before it has any value; otherwise a later open
    // would not find the key.
    EXPECT_TRUE(seamtest::Exists(RegistryFile(config)));
    RegCloseKey(key);
    // The path differs from kKey only in case and must lead to the existing folders. The listing
    // at the end of the test would show a second folder if it did not.
    key = CreateKey("software\\muro\\ziza", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    // A sub-key opened below an open key.
    HKEY sub = nullptr;
    // The path is relative to the open key, so Sub becomes a folder inside that key's own folder.
    ASSERT_EQ(RegCreateKeyExA(key, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(seamtest::Exists(config + "/MURO/ZIZA/Sub/registry"));
    RegCloseKey(sub);
    EXPECT_EQ(RegDeleteKeyA(key, "Sub"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(key, "Sub", 0, KEY_ALL_ACCESS, &sub), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    // Keys without a store.
    struct Case {
        HKEY root;
        const char* path;
    } refused[] = {
        {HKEY_LOCAL_MACHINE, "Software\\MURO\\ZIZA"},
        {HKEY_CURRENT_USER, "Software"},
        {HKEY_CURRENT_USER, "System\\x"},
        {HKEY_CURRENT_USER, "Software\\..\\x"},
        {HKEY_CURRENT_USER, "Software\\a\\.\\b"},
    };
    // The refused cases are another root, Software with nothing below it, a first part other than
    // Software, and paths with a "." or ".." part. As key parts become folder names, ".." would
    // otherwise lead out of the key's place in the tree.
    for (const Case& c : refused) {
        HKEY k = nullptr;
        // Creation may fail with any error code, while opening must report the key as missing,
        // just as it does for a key that has no file.
        EXPECT_NE(RegCreateKeyExA(c.root, c.path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS)
            << c.path;
        EXPECT_EQ(RegOpenKeyExA(c.root, c.path, 0, KEY_ALL_ACCESS, &k), ERROR_FILE_NOT_FOUND) << c.path;
    }
    // None of the refused paths may leave a folder behind, so MURO stays the only entry.
    EXPECT_EQ(seamtest::List(config), std::vector<std::string>{"MURO"});
}

TEST(Registry, AFailedRewriteKeepsTheOldFile) {
    gsfake::Fake fake;
    const std::string file = RegistryFile(gsfake::TempRoot() + "/config");
    HKEY key = CreateKey();
    ASSERT_EQ(Set(key, Values()[0]), ERROR_SUCCESS);
    const std::string before = seamtest::ReadText(file);
    // Fails the rewrite at each of its steps in turn. The old file can survive them all because
    // the new text goes to a temp file, which takes the real name only at the rename.
    for (gsfake::Step step : {gsfake::Step::Open, gsfake::Step::Write, gsfake::Step::Fsync, gsfake::Step::Rename}) {
        gsfake::FailNextFileWrite(step);
        DWORD v = 7;
        EXPECT_NE(RegSetValueExA(key, "WindowPosY", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
        EXPECT_EQ(seamtest::ReadText(file), before);
        // A failed write must also clear away its temp file, so registry is the only name left in
        // the folder.
        EXPECT_EQ(seamtest::List(gsfake::TempRoot() + "/config/MURO/ZIZA"), std::vector<std::string>{"registry"});
        DWORD size = 4;
        // The value that failed to reach the disk must not linger in memory either, or the running
        // program and its file would disagree.
        EXPECT_EQ(RegQueryValueExA(key, "WindowPosY", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
                  ERROR_FILE_NOT_FOUND);
    }
    RegCloseKey(key);
}

// A damaged file keeps every line that reads; it is reported once and
// copied aside as registry.bak before the next write replaces it.
TEST(Registry, ADamagedFileKeepsWhatReadsAndIsCopiedAside) {
    // Written just as the store itself writes these lines, because the rewritten file is later
    // compared with this text byte for byte.
    const std::string good = "sz \"SavePath\" \"C:\\\\s\"\ndword \"Res\" 2\n";
    const struct {
        const char* what;
        std::string text;
        // False only for the empty file, which has no lines to save. A missing or unknown header
        // does not stop the lines below it from being read.
        bool keeps;  // SavePath and Res survive
    } cases[] = {
        {"a number too large", "GSREG 1\ndword \"WindowPosX\" 99999999999\n" + good, true},
        {"an open quote", "GSREG 1\nsz \"Type\" \"unterminated\n" + good, true},
        {"odd hex digits", "GSREG 1\n" + good + "binary \"Blob\" 0f0\n", true},
        {"an unknown kind", "GSREG 1\nqword \"X\" 1\n" + good, true},
        {"another header", "GSREG 2\n" + good, true},
        {"no header", good, true},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gsfake::Fake fake;
        const std::string file = RegistryFile(gsfake::TempRoot() + "/config");
        const std::string bak = file.substr(0, file.rfind('/')) + "/registry.bak";
        seamtest::WriteText(file, c.text);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        // Capturing starts before the first query and ends after the last write, so the count
        // below covers every call in between.
        testing::internal::CaptureStderr();
        DWORD size = 0;
        // In the first case the line for WindowPosX is there but its number exceeds 32 bits, so
        // the value counts as missing rather than being cut down.
        EXPECT_EQ(RegQueryValueExA(key, "WindowPosX", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(RegQueryValueExA(key, "SavePath", nullptr, nullptr, nullptr, &size),
                  c.keeps ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        // Without its copy the damaged file is not replaced.
        gsfake::FailNextFileWrite(gsfake::Step::Write);
        // The injected failure hits the copy to registry.bak, which comes before the rewrite. The
        // whole Set then fails, so the damaged text is never lost without a copy.
        EXPECT_NE(Set(key, Values()[1]), ERROR_SUCCESS);
        EXPECT_EQ(seamtest::ReadText(file), c.text);
        EXPECT_FALSE(seamtest::Exists(bak));
        // The next write keeps what was read and puts the damaged file aside.
        ASSERT_EQ(Set(key, Values()[1]), ERROR_SUCCESS);
        EXPECT_EQ(seamtest::ReadText(bak), c.text);
        // Kept values come first in their old order and the new one follows; the damaged line is
        // dropped. For the open quote, the broken Type line goes and a sound Type ends the file.
        EXPECT_EQ(seamtest::ReadText(file), "GSREG 1\n" + std::string(c.keeps ? good : "") + "dword \"Type\" 3\n");
        // Once replaced it is whole: no more reports, the copy stays.
        ASSERT_EQ(Set(key, Values()[0]), ERROR_SUCCESS);
        // The second write must not copy again: by now registry is whole, and a fresh copy would
        // replace the damaged text kept in registry.bak.
        EXPECT_EQ(seamtest::ReadText(bak), c.text);
        std::string said = testing::internal::GetCapturedStderr();
        // One line feed means one report for two queries, a failed write and two that succeed.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        RegCloseKey(key);
    }
}

TEST(Registry, SandboxInMemoryAndInAFolder) {
    gsfake::Fake fake;
    gsfake::RegistryInMemory();
    gsfake::RegPut(kKey, "Res", REG_DWORD, Dword(2));
    HKEY key = nullptr;
    // The path differs in case from the one given to RegPut, so the in-memory store must match key
    // names without regard to case too.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Muro\\Ziza", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, Values()[3]), ERROR_SUCCESS);
    RegCloseKey(key);
    auto got = gsfake::RegGet(kKey, "SavePath");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(got->bytes, Values()[3].data);
    EXPECT_FALSE(gsfake::RegGet(kKey, "Other").has_value());
    // While the registry lives in memory, nothing may reach the config folder. List also gives an
    // empty result when the folder does not exist.
    EXPECT_TRUE(seamtest::List(gsfake::TempRoot() + "/config").empty());

    const std::string dir = gsfake::TempRoot() + "/reg";
    gsfake::RegistryInDir(dir);
    // Switching to a folder starts from what that folder holds; the Res value of 2 put in memory
    // does not come along.
    EXPECT_FALSE(gsfake::RegGet(kKey, "Res").has_value());
    gsfake::RegPut(kKey, "Res", REG_DWORD, Dword(5));
    // The folder takes the place of the config folder, with the same layout below it.
    EXPECT_TRUE(seamtest::Exists(dir + "/MURO/ZIZA/registry"));
    EXPECT_EQ(gsfake::RegGet(kKey, "res")->bytes, Dword(5));
}

TEST(RegistryFormat, ParsesWhatItWrites) {
    std::vector<gs::registry::Value> values;
    for (const Typed& v : Values()) values.push_back({v.name, v.type, v.data});
    std::vector<gs::registry::Value> back;
    // True means that every line was read. The table includes strings with and without a final
    // NUL, so the text has to keep that difference.
    ASSERT_TRUE(gs::registry::Parse(gs::registry::Serialize(values), &back));
    // An ASSERT, since the loop below indexes both lists by the same position.
    ASSERT_EQ(back.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(back[i].name, values[i].name);
        EXPECT_EQ(back[i].type, values[i].type);
        EXPECT_EQ(back[i].data, values[i].data);
    }
    // Hand-edited files: CR/LF, blank lines, upper-case escapes.
    ASSERT_TRUE(gs::registry::Parse("GSREG 1\r\n\r\nsz \"A\" \"\\xED\\x40\"\r\n", &back));
    // The list held 12 entries from the first parse; Parse replaces them rather than adding to
    // them.
    ASSERT_EQ(back.size(), 1u);
    // The quoted text gives only ED 40, and reading an sz line adds the NUL, which makes 3 bytes.
    EXPECT_EQ(back[0].data, std::string("\xed\x40\0", 3));
    // A bad line is skipped, not the rest.
    EXPECT_FALSE(gs::registry::Parse("GSREG 1\ndword \"A\" x\ndword \"B\" 7\n", &back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].name, "B");
}

// A key's file is read once, however many values are read; a write keeps
// what it wrote, and only a change from outside is read again. A file as
// the build before this one wrote it reads the same, and so does one of
// the largest size kept (64 KiB).
TEST(Registry, AKeysFileIsReadOnceAndKeepsEveryValue) {
    const std::string earlier =
        "GSREG 1\ndword \"WindowPosX\" 4294967196\ndword \"Type\" 3\nsz \"SavePath\" "
        "\"C:\\\\home\\\\u\\\\saves\\\\表\"\n"
        "binary \"Blob\" 00ff0a5c22\ndword \"名前\" 1\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"written by the build before", earlier},
        {"64 KiB", earlier + std::string(64 * 1024 - earlier.size() - 1, ' ') + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gsfake::Fake fake;
        const std::string file = RegistryFile(gsfake::TempRoot() + "/config");
        seamtest::WriteText(file, c.text);
        // The count runs on through the whole process, so only differences from this point mean
        // anything.
        const int before = gs::registry::FileReads();
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        for (int pass = 0; pass < 2; ++pass)
            for (int v : {0, 1, 3, 7, 10}) {
                // These five indexes are the entries that the earlier text contains; the others in
                // Values() would not be found.
                const Typed& want = Values()[size_t(v)];
                BYTE buffer[64];
                DWORD type = 0, size = sizeof buffer;
                ASSERT_EQ(RegQueryValueExA(key, want.name.c_str(), nullptr, &type, buffer, &size), ERROR_SUCCESS)
                    << want.name;
                EXPECT_EQ(type, want.type) << want.name;
                EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), want.data) << want.name;
            }
        // Covers the open and ten queries, two passes over five values.
        EXPECT_EQ(gs::registry::FileReads() - before, 1);
        ASSERT_EQ(Set(key, Values()[2]), ERROR_SUCCESS);
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExA(key, "Zero", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(RegQueryValueExA(key, "Type", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
        // The key's own write changed the file, but that must not count as an outside change: both
        // the new value and the old one come from memory.
        EXPECT_EQ(gs::registry::FileReads() - before, 1);
        seamtest::WriteText(file, "GSREG 1\ndword \"Other\" 1\n");  // changed from outside
        EXPECT_EQ(RegQueryValueExA(key, "Other", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
        // The outside text replaces what was held and is not merged with it, so Type is gone.
        EXPECT_EQ(RegQueryValueExA(key, "Type", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(gs::registry::FileReads() - before, 2);
        RegCloseKey(key);
    }
}

// A file over 64 KiB is no settings file: it is put aside unread (the
// first free name of registry.bak, .bak.1 ...), said once on stderr, and
// the key starts empty in a new file; writes go on.
TEST(Registry, AFileOverSixtyFourKiBIsPutAsideUnread) {
    // One Fake serves both cases on purpose: the first leaves registry.bak in the folder, which
    // forces the second to take registry.bak.1.
    gsfake::Fake fake;
    const std::string file = RegistryFile(gsfake::TempRoot() + "/config");
    const std::string folder = file.substr(0, file.rfind('/'));
    const struct {
        const char* what;
        off_t size;
        const char* copy;
    } cases[] = {{"400 MiB, sparse", off_t(400) << 20, "registry.bak"},
                 {"64 KiB and a byte", 64 * 1024 + 1, "registry.bak.1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gs::registry::UseFilesIn(std::nullopt);  // a new start
        // A valid value starts the file, so finding WindowPosX later would betray that the file
        // had been read.
        seamtest::WriteText(file, "GSREG 1\ndword \"WindowPosX\" 100\n");
        // Lengthens the file with zero bytes that need no disk blocks, which makes even 400 MiB
        // quick to set up.
        ASSERT_EQ(truncate(file.c_str(), c.size), 0);
        const int before = gs::registry::FileReads();
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        testing::internal::CaptureStderr();
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExA(key, "WindowPosX", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
        // A second query on the same key must not report again; the count below allows one line
        // for both.
        EXPECT_EQ(RegQueryValueExA(key, "WindowPosY", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(std::to_string(c.size) + " bytes"), std::string::npos) << said;
        EXPECT_NE(said.find("kept as " + folder + "/" + c.copy), std::string::npos) << said;
        EXPECT_EQ(gs::registry::FileReads(), before);  // never read
        struct stat st;
        ASSERT_EQ(stat((folder + "/" + c.copy).c_str(), &st), 0);
        // The full size shows that the old file was set aside whole and not cut to the limit.
        EXPECT_EQ(st.st_size, c.size);
        // The new file holds just the header, so the key still exists and the next write has a
        // sound file to replace.
        EXPECT_EQ(seamtest::ReadText(file), "GSREG 1\n");
        ASSERT_EQ(Set(key, Values()[1]), ERROR_SUCCESS);
        EXPECT_EQ(seamtest::ReadText(file), "GSREG 1\ndword \"Type\" 3\n");
        RegCloseKey(key);
    }
    for (const char* copy : {"registry.bak", "registry.bak.1"}) unlink((folder + "/" + copy).c_str());
}

// At the first look at a key's folder, the temp files of writes that never
// ended go (those of a writer still running stay), as in the save folder.
TEST(Registry, StaleTempFilesGoAtTheFirstRead) {
    gsfake::Fake fake;
    const std::string file = RegistryFile(gsfake::TempRoot() + "/config");
    const std::string folder = file.substr(0, file.rfind('/'));
    seamtest::WriteText(file, "GSREG 1\ndword \"Type\" 3\n");
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    // _exit skips the exit handlers and the output buffers inherited from the parent, so the child
    // cannot print test output a second time.
    if (ended == 0) _exit(0);
    // Until it is waited for, an ended child still holds its process id and would look alive to a
    // check by id.
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    // The number after tmp- is the writer's process id, which decides whether the file is stale.
    const std::string stale = ".registry.tmp-" + std::to_string(ended) + "-0-0badf00d";
    const std::string running = ".registry.tmp-" + std::to_string(getpid()) + "-1-12345678";
    seamtest::WriteText(folder + "/" + stale, "GSREG 1\n");
    seamtest::WriteText(folder + "/" + running, "GSREG 1\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Type", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // List sorts by byte, so the name starting with a dot comes before registry. Only the file of
    // the ended process is gone.
    EXPECT_EQ(seamtest::List(folder), (std::vector<std::string>{running, "registry"}));
    RegCloseKey(key);
}

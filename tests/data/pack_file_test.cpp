#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/lzss.h"
#include "data/pack_builder.h"
#include "data/pack_file.h"
#include "temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A pack laid out by hand: header text, version, count, plain index of the
// given record size, then the data; entry offsets count from the data base.
Bytes HandPack(const char* text, uint32_t version, int recordSize,
               const std::vector<std::pair<std::string, Bytes>>& entries) {
    Bytes b(72 + entries.size() * recordSize, 0);
    std::memcpy(b.data(), text, std::strlen(text));
    Put32(b, 48, version);
    Put32(b, 60, static_cast<uint32_t>(entries.size()));
    Put32(b, 64, static_cast<uint32_t>(b.size()));
    Put32(b, 68, 72);
    uint32_t offset = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t rec = 72 + i * recordSize;
        std::memcpy(b.data() + rec, entries[i].first.data(), entries[i].first.size());
        Put32(b, rec + 64, offset);
        Put32(b, rec + 68, static_cast<uint32_t>(entries[i].second.size()));
        if (recordSize == 104) b[rec + 72] = 0xE1;  // an extra byte, kept as is
        offset += static_cast<uint32_t>(entries[i].second.size());
    }
    for (const auto& e : entries) b.insert(b.end(), e.second.begin(), e.second.end());
    return b;
}

Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

Bytes ReadCurrent(CGsPackFile& pack) {
    Bytes out(pack.GetEntry(pack.GetCurrentEntry()).size);
    EXPECT_EQ(pack.ReadEntry(out.data(), static_cast<int>(out.size())), 1);
    return out;
}

const std::vector<GsPackBuildEntry> kEntries = {
    {"SYSMSGWND", Text("message window")},
    {"bgm01", Bytes(5000, 0x5A)},
    {"Ten", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"EMPTY", {}},
};

}  // namespace

// Both record layouts, read from packs laid out by hand.
TEST(PackFile, ReadsBothRecordLayouts) {
    struct Case {
        const char* text;
        uint32_t version;
        int recordSize;
    };
    const Case cases[] = {
        {"DataPack5", 0x00050000, 104},
        {"Archive DataPack5 header", 0x00051234, 104},
        {"DataPack5", 0x00040000, 72},  // the signature alone is not enough
        {"PackOld", 0x00050000, 72},    // no signature: read with 72-byte records, not refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempFolder dir;
        dir.Write("a.pak",
                  HandPack(c.text, c.version, c.recordSize, {{"FIRST", Text("12345")}, {"Second", Text("abc")}}));
        CGsPackFile pack;
        ASSERT_EQ(pack.Open("a.pak", dir.Engine().c_str()), 1);
        EXPECT_EQ(pack.GetRecordSize(), c.recordSize);
        ASSERT_EQ(pack.GetEntryCount(), 2);
        EXPECT_STREQ(pack.GetEntry(1).name, "Second");
        EXPECT_EQ(pack.GetEntry(1).offset, 5u);
        EXPECT_EQ(pack.GetEntry(0).extra[0], c.recordSize == 104 ? 0xE1 : 0);
        ASSERT_EQ(pack.FindEntry("second"), 1);
        EXPECT_EQ(ReadCurrent(pack), Text("abc"));
        CGsPackEntryStream s;
        ASSERT_EQ(pack.OpenEntryStream(&s, "FIRST"), 1);
        char buf[8] = {};
        int n = 0;
        s.Read(buf, 8, &n);
        EXPECT_EQ(std::string(buf, n), "12345");
    }
}

// Every combination of index storage, record layout and entry scrambling
// reads back the built entries, found without regard to case.
TEST(PackFile, BuiltPacksReadBack) {
    struct Case {
        bool packIndex, scrambleIndex, scrambleEntries;
        uint32_t version;
    };
    const Case cases[] = {
        {false, false, false, GS_PACK_VERSION}, {true, false, false, GS_PACK_VERSION},
        {true, true, false, GS_PACK_VERSION},   {true, true, true, GS_PACK_VERSION},
        {false, false, true, 0x00030000},       {true, true, true, 0x00030000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.packIndex << c.scrambleIndex << c.scrambleEntries << " " << c.version);
        GsPackBuildOptions opt;
        opt.packIndex = c.packIndex;
        opt.scrambleIndex = c.scrambleIndex;
        opt.scrambleEntries = c.scrambleEntries;
        opt.version = c.version;
        Bytes file;
        std::string error;
        ASSERT_TRUE(GsBuildPack(kEntries, opt, &file, &error)) << error;
        TempFolder dir;
        dir.Write("b.pak", file);

        CGsPackFile pack;
        ASSERT_EQ(pack.Open("b.pak", dir.Engine().c_str()), 1);
        EXPECT_EQ(pack.GetHeader().packedIndexSize != 0, c.packIndex);
        EXPECT_EQ((pack.GetHeader().flags & GS_PACK_SCRAMBLED_INDEX) != 0, c.scrambleIndex);
        ASSERT_EQ(pack.GetEntryCount(), 4);
        for (const GsPackBuildEntry& e : kEntries) {
            std::string lower = e.name;
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            ASSERT_EQ(pack.FindEntry(lower.c_str()), 1) << e.name;
            Bytes got = ReadCurrent(pack);
            if (c.scrambleEntries)
                CGsPackFile::ScrambleEntryData(got.data(), got.size(), CGsPackFile::HashEntryName(lower.c_str()));
            EXPECT_EQ(got, e.data) << e.name;
        }
    }
}

// A 10-byte entry has its two whole words scrambled with the name's key and
// its last two bytes stored as they are.
TEST(PackFile, EntryScrambleCoversWholeWordsOnly) {
    GsPackBuildOptions opt;
    opt.scrambleEntries = true;
    Bytes file;
    ASSERT_TRUE(GsBuildPack({{"Ten", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}}, opt, &file, nullptr));
    const uint32_t key = CGsPackFile::HashEntryName("TEN");
    EXPECT_EQ(key, CGsPackFile::HashEntryName("ten"));
    EXPECT_NE(key, CGsPackFile::HashEntryName("tea"));
    const uint8_t* stored = file.data() + file.size() - 10;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(stored[i], (i + 1) ^ static_cast<uint8_t>(key >> (8 * (i % 4)))) << i;
    EXPECT_EQ(stored[8], 9);
    EXPECT_EQ(stored[9], 10);
}

TEST(PackFile, FolderAndLookupRules) {
    TempFolder dir;
    Bytes file;
    ASSERT_TRUE(GsBuildPack(kEntries, {}, &file, nullptr));
    dir.Write("c.pak", file);

    // One backslash between folder and pack name, with or without a trailing one.
    CGsPackFile a, b;
    ASSERT_EQ(a.Open("c.pak", dir.Engine().c_str()), 1);
    ASSERT_EQ(b.Open("c.pak", (dir.Engine() + "\\").c_str()), 1);
    EXPECT_EQ(a.GetPath(), b.GetPath());
    EXPECT_EQ(a.GetPath(), dir.Engine() + "\\c.pak");
    EXPECT_STREQ(a.GetFolder(), dir.Engine().c_str());

    // A trailing 0x5C that is the second byte of a double-byte character
    // stays; lead bytes are 0x80-0x9F and 0xE0-0xFF.
    for (const char* lead : {"\x95", "\x80", "\xFD", "\xFF"}) {
        const std::string held = std::string("C:\\x\\") + lead + "\x5C";
        for (const std::string& folder : {held, held + "\\"}) {
            CGsPackFile c;
            EXPECT_EQ(c.Open("c.pak", folder.c_str()), 0);
            EXPECT_EQ(c.GetFolder(), held);
            EXPECT_EQ(c.GetPath(), held + "\\c.pak");
        }
    }
    {
        CGsPackFile c;  // 0xA0 is a single-byte character: its 0x5C is a separator
        EXPECT_EQ(c.Open("c.pak", "C:\\x\\\xA0\\"), 0);
        EXPECT_EQ(c.GetPath(), "C:\\x\\\xA0\\c.pak");
    }
    EXPECT_EQ(CGsPackFile().Open("c.pak", std::string(300, 'x').c_str()), 0);  // too long a folder

    // A failed lookup leaves no current entry, so ReadEntry refuses.
    ASSERT_EQ(a.FindEntry("SYSMSGWND"), 1);
    EXPECT_EQ(a.FindEntry("SYSMSGWNDX"), 0);
    EXPECT_EQ(a.GetCurrentEntry(), -1);
    char buf[4];
    EXPECT_EQ(a.ReadEntry(buf, 4), 0);
    CGsPackEntryStream s;
    EXPECT_EQ(a.OpenEntryStream(&s, "nothing"), 0);
}

// Damaged packs are refused cleanly, and the pack object stays empty.
TEST(PackFile, RefusesDamagedPacks) {
    GsPackBuildOptions packed;
    packed.packIndex = true;
    packed.scrambleIndex = true;
    Bytes plainFile, packedFile;
    ASSERT_TRUE(GsBuildPack(kEntries, {}, &plainFile, nullptr));
    ASSERT_TRUE(GsBuildPack(kEntries, packed, &packedFile, nullptr));
    const uint32_t packedSize = packedFile[52] | packedFile[53] << 8;

    struct Case {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases;
    cases.push_back({"empty file", {}});
    cases.push_back({"cut inside the header", Bytes(plainFile.begin(), plainFile.begin() + 40)});
    cases.push_back({"cut inside the index", Bytes(plainFile.begin(), plainFile.begin() + 72 + 150)});
    cases.push_back({"cut inside the last entry's data", Bytes(plainFile.begin(), plainFile.end() - 3)});
    cases.push_back(
        {"cut inside the packed index", Bytes(packedFile.begin(), packedFile.begin() + 72 + packedSize - 1)});
    auto patched = [](Bytes b, size_t at, uint32_t v) {
        Put32(b, at, v);
        return b;
    };
    cases.push_back({"index offset past the end", patched(plainFile, 68, 0x7FFFFF00)});
    cases.push_back({"entry count far too large", patched(plainFile, 60, 0xFFFFFFFF)});
    cases.push_back({"entry count one more than stored", patched(plainFile, 60, 5)});
    cases.push_back({"entry offset past the end", patched(plainFile, 72 + 104 + 64, 0x10000)});
    cases.push_back({"entry size wraps in 32 bits", patched(plainFile, 72 + 104 + 68, 0xFFFFFFF0)});
    cases.push_back({"data base past the end", patched(plainFile, 64, 0xFFFFFF00)});
    cases.push_back({"packed index decodes to fewer records", patched(packedFile, 60, 5)});
    cases.push_back({"packed index decodes to more records", patched(packedFile, 60, 3)});
    cases.push_back({"packed size past the end", patched(packedFile, 52, 0x01000000)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.Write("d.pak", c.file);
        CGsPackFile pack;
        EXPECT_EQ(pack.Open("d.pak", dir.Engine().c_str()), 0);
        EXPECT_EQ(pack.GetEntryCount(), 0);
        EXPECT_EQ(pack.FindEntry("SYSMSGWND"), 0);
    }
    TempFolder dir;
    CGsPackFile pack;
    EXPECT_EQ(pack.Open("missing.pak", dir.Engine().c_str()), 0);
}

// The signature counts only inside the 48-byte text, wherever it stands there.
TEST(PackFile, SignatureIsLookedForInsideTheTextOnly) {
    GsPackHeader h;
    std::memset(&h, 0, sizeof h);
    h.version = GS_PACK_VERSION;
    std::memcpy(h.text + 39, "DataPack5", 9);
    EXPECT_EQ(CGsPackFile::RecordSizeFor(h), 104);
    std::memset(&h, 'x', sizeof h.text);  // no NUL anywhere in the text
    std::memcpy(h.text + 40, "DataPack", 8);
    h.version = 0x00050035;  // low byte '5' right after the text
    EXPECT_FALSE(CGsPackFile::HasSignature(h));
    EXPECT_EQ(CGsPackFile::RecordSizeFor(h), 72);
}

// Entry names: refused when empty, too long for the layout, or equal
// ignoring case; the current layout takes 64 bytes, the older one 63.
TEST(PackBuilder, RefusesBadNames) {
    Bytes file;
    std::string error;
    const std::string n64(64, 'N'), n63(63, 'N');
    EXPECT_FALSE(GsBuildPack({{"Abc", {}}, {"aBC", {}}}, {}, &file, &error));
    EXPECT_NE(error.find("ignoring case"), std::string::npos);
    EXPECT_FALSE(GsBuildPack({{"", {}}}, {}, &file, &error));
    EXPECT_FALSE(GsBuildPack({{n64 + "X", {}}}, {}, &file, &error));
    EXPECT_TRUE(GsBuildPack({{n64, {}}}, {}, &file, &error));
    GsPackBuildOptions old;
    old.version = 0x00010000;
    EXPECT_FALSE(GsBuildPack({{n64, {}}}, old, &file, &error));
    EXPECT_TRUE(GsBuildPack({{n63, {}}}, old, &file, &error));
    GsPackBuildOptions scrambleOnly;
    scrambleOnly.scrambleIndex = true;
    EXPECT_FALSE(GsBuildPack({{"A", {}}}, scrambleOnly, &file, &error));

    // A 64-character name of the current layout is found although no NUL ends it.
    TempFolder dir;
    ASSERT_TRUE(GsBuildPack({{n64, Text("x")}, {"B", Text("y")}}, {}, &file, &error));
    dir.Write("n.pak", file);
    CGsPackFile pack;
    ASSERT_EQ(pack.Open("n.pak", dir.Engine().c_str()), 1);
    EXPECT_EQ(pack.FindEntry(std::string(64, 'n').c_str()), 1);
    EXPECT_EQ(pack.GetCurrentEntry(), 0);
}

/*
 * Checks three streams that share the same calls for opening, seeking and reading: one over a
 * whole file, one over a byte range inside a pack, and one over memory. Files are made in a
 * scratch folder and opened by their engine paths. Results are 1 for success and 0 for refusal,
 * with the byte count delivered separately, so a short read is a success with a smaller count.
 * Seek origins are 0 for the start, 1 for the current position and 2 for the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/file_stream.h"
#include "data/memory_stream.h"
#include "data/pack_entry_stream.h"
#include "temp_folder.h"

namespace {
using Bytes = std::vector<uint8_t>;
// Each byte equals its own offset, so a byte read back tells where in the file it came from. This
// holds up to 256 bytes, after which the values repeat.
Bytes Counting(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
    return b;
}
}  // namespace

TEST(FileStream, ModeStringFollowsTheFlags) {
    struct Case {
        int flags;
        const char* mode;
    };
    // Read against the strings, 0x20 gives b and 0x10 gives t, with b winning when both are set
    // (0x31). Adding 4 to 35 turns wb+ into rb+, and adding 8 to 34 turns wb into ab. Flags
    // without a read or write bit fall back to r.
    const Case cases[] = {{0, "r"},   {33, "rb"},   {34, "wb"},   {35, "wb+"}, {39, "rb+"}, {43, "ab+"},
                          {42, "ab"}, {0x11, "rt"}, {0x31, "rb"}, {0x0A, "a"}, {0x04, "r"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(CGsFileStream::ModeString(c.flags), c.mode);
    }
}

TEST(FileStream, WritesReadsSeeksAndReportsState) {
    TempFolder dir;
    const std::string path = dir.Engine("f.bin");
    {
        // The block ends the writer before the file is read back, since buffered bytes need not
        // have reached the disk earlier.
        CGsFileStream out;
        ASSERT_EQ(out.Open(path.c_str(), 34), 1);
        EXPECT_EQ(out.GetName(), path);
        const uint32_t word = 0x11223344;
        const uint16_t half = 0x5566;
        const uint8_t byte = 0x77;
        int n = 0;
        EXPECT_EQ(out.Write32(&word, &n), 1);
        EXPECT_EQ(n, 4);
        EXPECT_EQ(out.Write16(&half, &n), 1);
        EXPECT_EQ(out.Write8(&byte, &n), 1);
        EXPECT_GE(out.PutString("ab"), 0);
    }
    // Numbers are stored low byte first, and PutString adds neither a newline nor a terminator: 4
    // + 2 + 1 + 2 = 9 bytes.
    EXPECT_EQ(dir.Read("f.bin"), (Bytes{0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x77, 'a', 'b'}));

    CGsFileStream in;
    ASSERT_EQ(in.Open(path.c_str(), 0), 1);  // flags 0 open for reading
    EXPECT_EQ(in.GetSize(), 9);
    EXPECT_EQ(in.Seek(-2, 2), 1);
    EXPECT_EQ(in.Tell(), 7);
    char buf[8] = {};
    int n = 0;
    EXPECT_EQ(in.Read(buf, 8, &n), 1);  // a short read still succeeds
    EXPECT_EQ(n, 2);
    EXPECT_EQ(in.GetState(), GS_STREAM_END);
    // Seeking away clears the end state that the short read left behind.
    EXPECT_EQ(in.Seek(1, 0), 1);
    EXPECT_EQ(in.GetState(), GS_STREAM_READY);
    EXPECT_EQ(in.Seek(2, 1), 1);
    EXPECT_EQ(in.Tell(), 3);
    EXPECT_EQ(in.Close(), 1);
    EXPECT_EQ(in.GetName(), "");
}

TEST(FileStream, ClosedStreamRefusesEverything) {
    CGsFileStream s;
    char buf[4];
    // A value other than 0, so the check below proves that the refused Read sets the count itself.
    int n = 7;
    EXPECT_EQ(s.Read(buf, 4, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(s.Write(buf, 4, &n), 0);
    EXPECT_EQ(s.Seek(0, 0), 0);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(s.GetState(), GS_STREAM_NOT_OPEN);
    EXPECT_EQ(s.PutString("x"), -1);
    EXPECT_EQ(s.PrintLine("%d", 1), -1);
    TempFolder dir;
    EXPECT_EQ(s.Open(dir.Engine("missing.bin").c_str(), 33), 0);
    EXPECT_EQ(s.GetName(), "");
}

TEST(FileStream, PrintLineAppendsNewlineWithinItsBuffer) {
    TempFolder dir;
    const std::string path = dir.Engine("t.txt");
    {
        CGsFileStream out;
        ASSERT_EQ(out.Open(path.c_str(), 0x12), 1);
        EXPECT_GE(out.PrintLine("%s=%d", "a", 5), 0);
        EXPECT_GE(out.PrintLine("%s", std::string(2000, 'x').c_str()), 0);
    }
    Bytes got = dir.Read("t.txt");
    std::string text(got.begin(), got.end());
    EXPECT_EQ(text.substr(0, 4), "a=5\n");
    // The buffer holds 510 of the 2000 x's, the newline and the terminator; the terminator is not
    // written, which leaves 511 bytes. The newline survives the cut.
    EXPECT_EQ(text.size(), 4u + 511u);  // a long line is cut to the 512-byte buffer
    EXPECT_EQ(text.back(), '\n');

    CGsFileStream in;
    ASSERT_EQ(in.Open(path.c_str(), 0x11), 1);
    char line[16];
    in.GetLine(line, sizeof line);
    EXPECT_STREQ(line, "a=5\n");
    // Nothing left to read: the buffer stays as it was.
    in.Seek(0, 2);
    std::strcpy(line, "keep");
    in.GetLine(line, sizeof line);
    EXPECT_STREQ(line, "keep");
}

TEST(PackEntryStream, ReadsStayInsideTheEntry) {
    TempFolder dir;
    // Entry E covers bytes 100 to 149 and entry L bytes 150 to 199, so L ends exactly where the
    // file does.
    dir.Write("p.bin", Counting(200));
    CGsPackEntryStream s;
    EXPECT_EQ(s.Open(dir.Engine("p.bin").c_str(), 33), 0);  // only OpenEntry opens
    ASSERT_EQ(s.OpenEntry(dir.Engine("p.bin").c_str(), "E", 100, 50), 1);
    EXPECT_EQ(s.GetSize(), 50);
    EXPECT_EQ(s.GetEntryOffset(), 100);
    EXPECT_EQ(s.GetEntryName(), "E");

    // 100 bytes asked 10 bytes before the end deliver 10 and stop at the end.
    EXPECT_EQ(s.Seek(40, 0), 1);
    uint8_t buf[100];
    int n = 0;
    EXPECT_EQ(s.Read(buf, 100, &n), 1);
    EXPECT_EQ(n, 10);
    // Position 40 in the entry is byte 100 + 40 of the file.
    EXPECT_EQ(buf[0], 140);
    EXPECT_EQ(s.Tell(), 50);
    EXPECT_EQ(s.Read(buf, 1, &n), 1);
    EXPECT_EQ(n, 0);

    EXPECT_EQ(s.Seek(-5, 2), 1);
    EXPECT_EQ(s.Tell(), 45);
    EXPECT_EQ(s.Seek(-10, 1), 1);
    EXPECT_EQ(s.Tell(), 35);
    EXPECT_EQ(s.Seek(0, 7), 0);  // unknown origin does not move
    EXPECT_EQ(s.Tell(), 35);
    EXPECT_EQ(s.Seek(100, 1), 1);  // past the end: nothing left to read
    EXPECT_EQ(s.Read(buf, 10, &n), 1);
    EXPECT_EQ(n, 0);

    // Read past the end of an entry that is not the pack's last: the bytes
    // of what follows are not delivered and the position comes back to the
    // entry's end. After the pack's last entry nothing is read at all.
    EXPECT_EQ(s.Seek(60, 0), 1);
    n = 7;
    // Filled with a value that is neither 0 nor 160, so the check on buf[0] can tell a cleared
    // buffer from an untouched one and from a leaked byte.
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(s.Read(buf, 10, &n), 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(buf[0], 0);  // not byte 160 of the file
    EXPECT_EQ(s.Tell(), 50);
    CGsPackEntryStream last;
    ASSERT_EQ(last.OpenEntry(dir.Engine("p.bin").c_str(), "L", 150, 50), 1);
    EXPECT_EQ(last.Seek(60, 0), 1);
    n = 7;
    EXPECT_EQ(last.Read(buf, 10, &n), 1);
    EXPECT_EQ(n, 0);
    // Position 60 here would be byte 210 of a 200-byte file. The position stays where it was put,
    // unlike in the entry above, which came back to 50.
    EXPECT_EQ(last.Tell(), 60);
    EXPECT_EQ(last.Seek(45, 0), 1);
    EXPECT_EQ(last.Read(buf, 10, &n), 1);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(buf[4], 199);
    EXPECT_EQ(last.Tell(), 50);

    n = 9;
    EXPECT_EQ(s.Write(buf, 4, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(s.GetState(), 0);
    // Close returns 0, yet afterwards the size is 0 and reads are refused.
    EXPECT_EQ(s.Close(), 0);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.Read(buf, 4, &n), 0);
}

TEST(MemoryStream, SeekClampsAndReadCutsAtTheEnd) {
    CGsMemoryStream m;
    Bytes data = Counting(20);
    EXPECT_EQ(m.SetData(data.data(), 20), 1);
    EXPECT_EQ(m.GetSize(), 20);
    struct Case {
        int pos, origin, expected;
    };
    // The cases run in order on one stream, so relative seeks build on the row before: 5 + 3 gives
    // 8, and -100 from there stops at 0. The last row has an unknown origin, which still returns 1
    // and leaves the position at 20.
    const Case seeks[] = {{-5, 0, 0},   {25, 0, 20}, {5, 0, 5},  {3, 1, 8},
                          {-100, 1, 0}, {-4, 2, 16}, {5, 2, 20}, {3, 9, 20}};
    for (const Case& c : seeks) {
        EXPECT_EQ(m.Seek(c.pos, c.origin), 1);
        EXPECT_EQ(m.Tell(), c.expected) << c.pos << "," << c.origin;
    }
    m.Seek(15, 0);
    uint8_t buf[10];
    int n = 0;
    EXPECT_EQ(m.Read(buf, 10, &n), 1);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(buf[0], 15);
    EXPECT_EQ(m.Tell(), 20);
    EXPECT_EQ(m.Write(buf, 1, &n), 0);
    EXPECT_EQ(m.GetData()[3], 3);
}

TEST(MemoryStream, LoadsFilesAndOtherStreams) {
    TempFolder dir;
    dir.Write("full.bin", Counting(30));
    dir.Write("empty.bin", {});
    CGsMemoryStream m;
    // An empty file is refused just like a missing one.
    EXPECT_EQ(m.Open(dir.Engine("empty.bin").c_str(), 0), 0);
    EXPECT_EQ(m.Open(dir.Engine("missing.bin").c_str(), 0), 0);
    ASSERT_EQ(m.Open(dir.Engine("full.bin").c_str(), 0), 1);
    EXPECT_EQ(m.GetSize(), 30);
    EXPECT_EQ(m.GetData()[29], 29);

    // From the other stream's current position, sized by its full size; the
    // bytes it cannot deliver stay zero.
    CGsPackEntryStream entry;
    ASSERT_EQ(entry.OpenEntry(dir.Engine("full.bin").c_str(), "E", 10, 8), 1);
    // Position 5 of the entry is byte 15 of the file, and 8 - 5 = 3 bytes are left: 15, 16 and 17.
    // The copy is still 8 bytes long, so five zeros follow.
    entry.Seek(5, 0);
    CGsMemoryStream copy;
    EXPECT_EQ(copy.LoadFromStream(&entry), 1);
    ASSERT_EQ(copy.GetSize(), 8);
    EXPECT_EQ(Bytes(copy.GetData(), copy.GetData() + 8), (Bytes{15, 16, 17, 0, 0, 0, 0, 0}));
    EXPECT_EQ(copy.Tell(), 0);
}

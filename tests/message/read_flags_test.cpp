// The read marks and SysMsgFlag.dat: registering script files, the bits,
// the file laid out byte by byte, damaged files kept aside, failing writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/config_manager.h"
#include "gsfake/fake.h"
#include "gsfake/fake_window.h"
#include "message/read_flags.h"
#include "win32/resource.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

fs::path SaveFolder() { return fs::path(gsfake::TempRoot()) / "program" / "SAVE"; }
fs::path FlagFile() { return SaveFolder() / "SysMsgFlag.dat"; }

Bytes Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void Spit(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A file written by hand: the header, the directory, then the flag bytes.
struct HandFile {
    Bytes bytes;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Fixed(const std::string& text, size_t n) {
        Bytes field(n, 0);
        std::memcpy(field.data(), text.data(), std::min(n, text.size()));
        bytes.insert(bytes.end(), field.begin(), field.end());
    }
    HandFile& Header(uint32_t count) {
        Fixed("MsgReadFlag", 16);
        U32(count);
        U32(0);
        return *this;
    }
    HandFile& Entry(const std::string& name, uint32_t n) {
        Fixed(name, 64);
        U32(n);
        return *this;
    }
    HandFile& Flags(const Bytes& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
};

// The fake's sandbox with the settings (and so the save folder) set up.
class ReadFlags : public ::testing::Test {
protected:
    void SetUp() override { CSsConfigManager::GetInstance()->Init(); }  // 0: no SysEnv.dat yet
    void TearDown() override { CSsConfigManager::DeleteInstance(); }
    gsfake::Fake fake;
};

// Registering, reading and marking as one table of steps on one set of
// marks: each step's result, then the current entry's flag bytes.
TEST_F(ReadFlags, RegisterReadAndMark) {
    enum Op { Register, IsRead, SetRead };
    struct Step {
        Op op;
        std::string name;  // Register
        int value;         // the count, or the message
        int result;
        int entries;
        Bytes flags;  // the current entry's bytes afterwards
    };
    const std::string long63(63, 'n');
    const Step steps[] = {
        {Register, "Story", 20, 1, 1, Bytes(20, 0)},
        {IsRead, {}, 0, 0, 1, Bytes(20, 0)},
        {SetRead,
         {},
         0,
         1,
         1,
         [] {
             Bytes b(20, 0);
             b[0] = 0x01;
             return b;
         }()},
        {IsRead, {}, 0, 1, 1, {}},
        {SetRead, {}, 9, 1, 1, {}},
        {SetRead,
         {},
         10,
         1,
         1,
         [] {
             Bytes b(20, 0);
             b[0] = 0x01;
             b[1] = 0x06;
             return b;
         }()},
        {IsRead, {}, 11, 0, 1, {}},
        {SetRead, {}, -1, 0, 1, {}},
        {SetRead, {}, 20, 0, 1, {}},  // the count itself is outside
        {IsRead, {}, 20, 0, 1, {}},
        {SetRead, {}, 19, 1, 1, {}},
        // Another file, then the first again in other letters: its marks stay.
        {Register, "Title", 4, 1, 2, Bytes(4, 0)},
        {IsRead, {}, 0, 0, 2, {}},
        {Register, "STORY", 20, 1, 2, {}},
        {IsRead, {}, 10, 1, 2, {}},
        // The same file with another count loses its marks.
        {Register, "story", 21, 1, 2, Bytes(21, 0)},
        {IsRead, {}, 10, 0, 2, {}},
        // A name cut to 63 bytes meets the same entry as its longer forms.
        {Register, long63 + "xyz", 8, 1, 3, Bytes(8, 0)},
        {SetRead, {}, 7, 1, 3, {}},
        {Register, long63 + "abc", 8, 1, 3, {}},
        {IsRead, {}, 7, 1, 3, {}},
        // Counts are clamped before they size anything.
        {Register, "Huge", 0x7FFFFFFF, 1, 4, {}},
        {Register, "Negative", -5, 1, 5, Bytes{}},
        {IsRead, {}, 0, 0, 5, {}},
    };
    CSsMessageFlag flags;
    EXPECT_EQ(flags.IsRead(0), 0);  // no current file
    EXPECT_EQ(flags.SetRead(0), 0);
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        const int got = s.op == Register ? flags.RegisterFile(s.name.c_str(), s.value)
                        : s.op == IsRead ? flags.IsRead(s.value)
                                         : flags.SetRead(s.value);
        EXPECT_EQ(got, s.result);
        EXPECT_EQ(flags.GetCount(), s.entries);
        const SsReadFlagEntry* entry = flags.GetEntry(flags.GetCurrentIndex());
        ASSERT_NE(entry, nullptr);
        if (!s.flags.empty() || (s.op == Register && s.value <= 0)) {
            EXPECT_EQ(entry->flags, s.flags);
            EXPECT_EQ(entry->count, int(s.flags.size()));
        }
    }
    const SsReadFlagEntry* huge = flags.GetEntry(3);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->count, CSsMessageFlag::kMaxCount);
    EXPECT_EQ(std::string(flags.GetEntry(2)->name), long63);
    flags.SetCurrentMessage(0);
    EXPECT_EQ(flags.IsCurrentRead(), 0);
    CSsMessageFlag none;  // with no entry nothing is written
    EXPECT_EQ(none.Save(), 0);
    fs::remove(FlagFile());
}

// Save writes exactly the layout; Load takes it back; with no entry no file.
TEST_F(ReadFlags, FileLayoutAndRoundTrip) {
    const std::string name63(63, 'S');
    Bytes marks(20, 0);
    marks[0] = 0x01;
    marks[1] = 0x06;
    const Bytes expected = HandFile().Header(2).Entry("SysEntry", 20).Entry(name63, 0).Flags(marks).bytes;
    {
        CSsMessageFlag flags;
        EXPECT_EQ(flags.Load(), 0);  // missing: no marks
        flags.RegisterFile("SysEntry", 20);
        flags.SetRead(0);
        flags.SetRead(9);
        flags.SetRead(10);
        flags.RegisterFile(name63.c_str(), 0);
        EXPECT_EQ(flags.Save(), 1);
        EXPECT_EQ(Slurp(FlagFile()), expected);
    }  // the destructor writes the same again
    EXPECT_EQ(Slurp(FlagFile()), expected);

    CSsMessageFlag back;
    ASSERT_EQ(back.Load(), 1);
    EXPECT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetCurrentIndex(), -1);
    EXPECT_EQ(back.IsRead(0), 0);  // nothing current until a file registers
    back.RegisterFile("sysentry", 20);
    EXPECT_EQ(back.IsRead(0), 1);
    EXPECT_EQ(back.IsRead(9), 1);
    EXPECT_EQ(back.IsRead(10), 1);
    EXPECT_EQ(back.IsRead(1), 0);
    EXPECT_EQ(CSsMessageFlag::Build({}), HandFile().Header(0).bytes);
}

// Damaged files: no marks at all, the file kept whole as SysMsgFlag.dat.bak
// before the next write, which the player is told of once.
TEST_F(ReadFlags, DamagedFilesGiveNoMarksAndAreKeptAside) {
    const Bytes good = HandFile().Header(2).Entry("A", 3).Entry("B", 2).Flags({1, 2, 3, 4, 5}).bytes;
    auto patched = [&](size_t at, uint32_t v) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"shorter than the header", Bytes(good.begin(), good.begin() + 23)},
        {"negative entry count", patched(16, 0xFFFFFFFFu)},
        {"more entries than the directory holds", patched(16, 3)},
        {"entry count far past the file", patched(16, 0x7FFFFFFFu)},
        {"cut inside the flag data", Bytes(good.begin(), good.end() - 1)},
        {"a byte count past the end", patched(24 + 64, 0x7FFFFFF0u)},
        {"byte counts adding past the end", patched(24 + 68 + 64, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(SaveFolder());
        fs::remove(SaveFolder() / "SysMsgFlag.dat.bak");
        Spit(FlagFile(), c.file);
        const size_t told = gsfake::MessageBoxLog().size();
        {
            CSsMessageFlag flags;
            EXPECT_EQ(flags.Load(), 0);
            EXPECT_EQ(flags.GetCount(), 0);
            flags.RegisterFile("A", 3);
            EXPECT_EQ(flags.IsRead(0), 0);
            flags.SetRead(1);
            gsfake::ExpectMessageBox(IDOK);
            testing::internal::CaptureStderr();
            EXPECT_EQ(flags.Save(), 1);
            EXPECT_EQ(flags.Save(), 1);  // told once
            const std::string err = testing::internal::GetCapturedStderr();
            const size_t said = err.find("could not be read; it is kept as");
            EXPECT_NE(said, std::string::npos) << err;
            EXPECT_EQ(err.find("could not be read", said + 1), std::string::npos) << err;
        }
        EXPECT_EQ(Slurp(SaveFolder() / "SysMsgFlag.dat.bak"), c.file);
        ASSERT_EQ(gsfake::MessageBoxLog().size(), told + 1);
        EXPECT_NE(gsfake::MessageBoxLog().back().text.find("SysMsgFlag.dat.bak"), std::string::npos);
        EXPECT_EQ(Slurp(FlagFile()), HandFile().Header(1).Entry("A", 3).Flags({0x02, 0, 0}).bytes);
    }
    // The good file reads whole; a name without its NUL is ended at byte 63.
    Bytes unterminated = HandFile().Header(1).Entry(std::string(64, 'x'), 1).Flags({1}).bytes;
    CSsMessageFlag::Entries entries;
    ASSERT_EQ(CSsMessageFlag::Parse(good.data(), good.size(), &entries), 1);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1]->flags, (Bytes{4, 5}));
    ASSERT_EQ(CSsMessageFlag::Parse(unterminated.data(), unterminated.size(), &entries), 1);
    EXPECT_EQ(std::string(entries[0]->name), std::string(63, 'x'));
}

// A write that fails at any step keeps the previous file whole, returns 0
// and is reported once.
TEST_F(ReadFlags, FailedWritesKeepThePreviousFile) {
    const gsfake::Step steps[] = {gsfake::Step::Open, gsfake::Step::Write, gsfake::Step::Fsync, gsfake::Step::Rename};
    for (gsfake::Step step : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        CSsConfigManager::DeleteInstance();
        CSsConfigManager::GetInstance()->Init();  // 0: no SysEnv.dat yet
        CSsMessageFlag flags;
        flags.RegisterFile("Story", 16);
        ASSERT_EQ(flags.Save(), 1);
        const Bytes before = Slurp(FlagFile());
        flags.SetRead(3);
        gsfake::ExpectMessageBox(IDOK);  // once a run: the second failure is quiet
        const size_t boxes = gsfake::MessageBoxLog().size();
        testing::internal::CaptureStderr();
        gsfake::FailNextFileWrite(step);
        EXPECT_EQ(flags.Save(), 0);
        gsfake::FailNextFileWrite(step);
        EXPECT_EQ(flags.Save(), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(gsfake::MessageBoxLog().size(), boxes + 1);
        const std::string text = gsfake::MessageBoxLog().back().text;
        EXPECT_EQ(text.rfind("既読データ(SysMsgFlag.dat)を保存できませんでした。\n", 0), 0u) << text;
        EXPECT_NE(text.find(FlagFile().string()), std::string::npos) << text;
        EXPECT_NE(text.find("以前のファイルはそのまま残っています。"), std::string::npos) << text;
        EXPECT_EQ(Slurp(FlagFile()), before);
        size_t lines = 0;  // the message box's text goes to stderr too
        for (size_t at = err.find("ziza: cannot save "); at != std::string::npos;
             at = err.find("ziza: cannot save ", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << err;
        for (const auto& e : fs::directory_iterator(SaveFolder()))
            EXPECT_NE(e.path().filename().string().find("SysMsgFlag.dat"), std::string::npos) << e.path();
        EXPECT_EQ(flags.Save(), 1);
    }
}

}  // namespace

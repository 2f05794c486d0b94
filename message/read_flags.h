// Read-message marks: one bit for each message of each compiled script file,
// kept across plays in "SysMsgFlag.dat" of the save folder. The message
// window owns them: it loads the file when it starts and writes it when it
// goes. Skipping of read text asks them; a page advance marks its message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One script file's marks: message m is bit m mod 8 of byte m / 8.
struct SsReadFlagEntry {
    static constexpr int kNameBytes = 64;
    char name[kNameBytes] = {};  // NUL-padded, at most 63 bytes
    int32_t count = 0;           // flag bytes: the file's read-flag count
    std::vector<uint8_t> flags;  // `count` bytes
};

class CSsMessageFlag {
public:
    // The file: a 24-byte header (the tag, NUL-padded to 16 bytes, the entry
    // count, 0), one 68-byte directory record per entry (name, byte count),
    // then each entry's flag bytes in directory order; integers 32-bit
    // little-endian.
    static constexpr int kHeaderBytes = 24;
    static constexpr int kDirectoryBytes = SsReadFlagEntry::kNameBytes + 4;
    // A script's read-flag count is clamped to this before it sizes the flags.
    static constexpr int32_t kMaxCount = 1 << 20;
    static constexpr const char* kFileName = "SysMsgFlag.dat";

    using Entries = std::vector<std::unique_ptr<SsReadFlagEntry>>;

    CSsMessageFlag() = default;
    // Writes the file (when there is an entry), then frees the entries.
    virtual ~CSsMessageFlag();
    CSsMessageFlag(const CSsMessageFlag&) = delete;
    CSsMessageFlag& operator=(const CSsMessageFlag&) = delete;

    // Reads the file of the save folder: 1 when it was read. A missing file
    // leaves no marks; a damaged one leaves no marks and is kept aside as
    // "SysMsgFlag.dat.bak" before the next write.
    int Load();
    // Writes the file atomically, only with at least one entry: 1 when it
    // was written; a failure keeps the old file and is reported once.
    int Save();
    // The same write in flight (the save folder's writer), only when a mark
    // or an entry changed since the file was read or written: its ticket,
    // else 0. Its outcome is told by the writer's owner.
    int StartSave();

    // The file loaded into a context: its entry becomes current (a known name,
    // compared without letter case; its marks start again when the count
    // changed), else a new one is added. Always 1.
    int RegisterFile(const char* name, int count);
    // Message m of the current file: 0 without one or outside 0..count - 1.
    int IsRead(int m) const;
    int SetRead(int m);

    // The message the executor shows now (its number in the script file).
    void SetCurrentMessage(int m) { m_currentMessage = m; }
    int GetCurrentMessage() const { return m_currentMessage; }
    int IsCurrentRead() const { return IsRead(m_currentMessage); }

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    int GetCurrentIndex() const { return m_current; }
    const SsReadFlagEntry* GetEntry(int index) const;

    // The file's bytes: Parse gives 1 and the entries when every count and
    // size holds against the bytes (names NUL-terminated), else 0 and
    // `entries` untouched. Shared with the tools and fuzzing.
    static int Parse(const uint8_t* data, size_t size, Entries* entries);
    static std::vector<uint8_t> Build(const Entries& entries);

private:
    enum class FileState { Unknown, Loaded, Missing, Unreadable };
    std::string Path() const;
    SsReadFlagEntry* Current() const;

    Entries m_entries;
    int m_current = -1;
    int m_currentMessage = 0;
    FileState m_state = FileState::Unknown;
    bool m_changed = false;  // marks or entries not yet in the file
    // 1 unless a damaged file in the place could not be put aside.
    int PutAsideDamaged(const std::string& path);
};

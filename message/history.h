// CSsMessageHistory: the last 256 messages whose page was advanced, each with
// its voice, kept by the message window for its backlog view and saved with
// every game as block 0x20 of the save body.
//
// The ring: 256 entries allocated on the first Add; the write position is
// the ring index of the newest entry, the entry after it is the oldest.
// Pages: going through entries in order, a new page starts before an entry
// that would take the lines gathered past 14, or after 5 entries. An entry's
// lines are those of its whole message laid out (the message window counts
// them from the text when it is added or loaded); without a counter, the
// record's own line count.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "message/message.h"

// One entry of the ring (596 bytes): links by ring index (-1 none), the
// text (NUL-terminated, at most 511 bytes) and its voice record, whose
// lineCount is the line count of the message's last page (1-4).
struct SsHistoryEntry {
    int32_t older = -1;
    int32_t newer = -1;
    char text[512] = {};
    SsVoiceRecord voice;
};
static_assert(sizeof(SsHistoryEntry) == 596, "SsHistoryEntry is 596 bytes");

// An entry without its links (588 bytes): the unit of backlog pages and of
// the save block.
struct SsHistoryRecord {
    char text[512] = {};
    SsVoiceRecord voice;
};
static_assert(sizeof(SsHistoryRecord) == 588, "SsHistoryRecord is 588 bytes");

class CSsMessageHistory {
public:
    static constexpr int kEntries = 256;
    static constexpr int kPageEntries = 5;
    static constexpr int kPageLines = 14;
    static constexpr int kLastPageLines = 4;  // the lines of a page of the window
    static constexpr int kRecordBytes = 588;
    static constexpr int kBlockBytes = 4 + kEntries * kRecordBytes;  // 150,532

    CSsMessageHistory() = default;
    virtual ~CSsMessageHistory() = default;
    CSsMessageHistory(const CSsMessageHistory&) = delete;
    CSsMessageHistory& operator=(const CSsMessageHistory&) = delete;

    // The text is cut to 511 bytes, never inside a double-byte character.
    void Add(const SsVoiceRecord& voice, const char* text);
    int Count() const;
    // Page breaks when paging from the oldest entry forward (0 when all
    // fits one page, and when empty).
    int PageCount() const;
    // Page `page` counted from the newest (page 0 holds the newest entries):
    // up to five records, oldest first, into `out`. -> 1 with entries, 0
    // when empty or outside the pages (count 0).
    int GetPage(int page, int* count, SsHistoryRecord out[kPageEntries]) const;
    // Block 0x20: the write position, then the records of ring index 0-255.
    void Save(void* buffer) const;
    // -> 1, or 0 (the history stays as it is) for a block of another size.
    int Load(const void* block, int size);
    void Clear();

    // The lines a text takes laid out whole (set by the message window).
    std::function<int(const char*)> countLines;

    // Members, in order (tests read them).
    std::unique_ptr<SsHistoryEntry[]> entries;
    std::unique_ptr<int16_t[]> entryLines;  // the whole message's lines, by ring index (not saved)
    int32_t newest = -1;
    int32_t cursor = -1;
    int32_t writePos = 0;
};

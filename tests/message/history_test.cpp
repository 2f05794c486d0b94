// The message history: the ring of 256, its pages counted both ways, texts
// cut at a character, and block 0x20 written, read back and refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "message/history.h"

namespace {

// strncpy stops one byte short of the name field, so its last byte keeps what the record started
// with and the terminator there depends on that initial value.
SsVoiceRecord Voice(int lines, const char* name = "") {
    SsVoiceRecord v;
    std::strncpy(v.name, name, sizeof v.name - 1);
    v.lineCount = int16_t(lines);
    return v;
}

// The texts of a page, oldest first.
std::vector<std::string> Page(const CSsMessageHistory& h, int page) {
    // The array has to hold a full page, since GetPage fills it and reports how many entries it
    // wrote. The count starts at -1, so if it were left unset the loop would not run and the
    // result would be empty.
    SsHistoryRecord records[CSsMessageHistory::kPageEntries];
    int count = -1;
    h.GetPage(page, &count, records);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(records[i].text);
    return out;
}

std::vector<std::string> Numbers(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(std::to_string(i));
    return out;
}

TEST(MessageHistory, RingAndPages) {
    // pageCount is the number of the last page, not a quantity: one message gives 0 and eleven
    // give 2. Page 0 is the newest and higher numbers go back in time. With 256 entries at five a
    // page, the last is 255 / 5 = 51, holding the single oldest text.
    struct Case {
        const char* name;
        int messages;
        int lines;
        int count;
        int pageCount;
        std::vector<std::pair<int, std::vector<std::string>>> pages;  // page -> texts
    };
    // A page closes at five entries or before it would pass 14 lines. Four entries of four lines
    // make 16, so page 0 takes three (12 lines) and the oldest moves to page 1. Entries of 15
    // lines do not fit even on an empty page 0, which therefore stays empty while each gets a page
    // of its own.
    const Case cases[] = {
        {"empty", 0, 1, 0, 0, {{0, {}}}},
        {"one", 1, 1, 1, 0, {{0, {"1"}}, {1, {}}}},
        {"the 257th overwrites the oldest",
         257,
         1,
         256,
         51,
         {{0, Numbers(253, 257)}, {1, Numbers(248, 252)}, {51, {"2"}}, {52, {}}}},
        {"six of one line", 6, 1, 6, 1, {{0, Numbers(2, 6)}, {1, {"1"}}, {2, {}}, {-1, {}}}},
        {"four of four lines", 4, 4, 4, 1, {{0, Numbers(2, 4)}, {1, {"1"}}}},
        {"eleven of one line", 11, 1, 11, 2, {{0, Numbers(7, 11)}, {1, Numbers(2, 6)}, {2, {"1"}}}},
        {"an entry past 14 lines comes alone", 2, 15, 2, 2, {{0, {}}, {1, {"2"}}, {2, {"1"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSsMessageHistory h;
        // The texts are running numbers from 1, so a text tells how old its message is and a wrong
        // order or a lost entry shows by itself.
        for (int i = 1; i <= c.messages; ++i) h.Add(Voice(c.lines), std::to_string(i).c_str());
        EXPECT_EQ(h.Count(), c.count);
        EXPECT_EQ(h.PageCount(), c.pageCount);
        for (const auto& [page, texts] : c.pages) {
            SCOPED_TRACE(page);
            EXPECT_EQ(Page(h, page), texts);
        }
    }
}

TEST(MessageHistory, LongTextsAreCutAtACharacter) {
    std::string doubles;
    for (int i = 0; i < 300; ++i) doubles += "\x82\xA0";
    // The 300 pairs make 600 bytes, of which at most 511 are kept. 255 whole pairs are 510 bytes
    // and one more byte would be a lone lead byte; with the "a" in front, 1 + 510 comes to exactly
    // 511.
    const std::pair<std::string, size_t> cases[] = {
        {doubles, 510},  // 511 would split a character
        {"a" + doubles, 511},
        {std::string(600, 'x'), 511},
        {std::string("ab\x82"), 2},  // a lead byte without its trail ends the text
    };
    for (const auto& [text, kept] : cases) {
        CSsMessageHistory h;
        h.Add(Voice(1), text.c_str());
        SsHistoryRecord r[5];
        int n = 0;
        ASSERT_EQ(h.GetPage(0, &n, r), 1);
        EXPECT_EQ(std::string(r[0].text), text.substr(0, kept));
    }
}

TEST(MessageHistory, ClearEmptiesTheRing) {
    CSsMessageHistory h;
    // Seven one-line entries fill page 0 and start page 1, so both the count and the last page
    // number are above zero before the clear.
    for (int i = 0; i < 7; ++i) h.Add(Voice(1), "text");
    h.Clear();
    EXPECT_EQ(h.Count(), 0);
    EXPECT_EQ(h.PageCount(), 0);
    h.Add(Voice(1), "again");
    EXPECT_EQ(Page(h, 0), std::vector<std::string>{"again"});
}

// --- block 0x20 ------------------------------------------------------------------------------

using Block = std::vector<uint8_t>;

// Low byte first, and negatives go in as two's complement: -3 becomes FD FF.
void Put16(Block& b, size_t at, int v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void Put32(Block& b, size_t at, int32_t v) {
    // The cast to unsigned comes before the shift, so negative positions are split into plain
    // bytes: -254 becomes 02 FF FF FF.
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}

// The cast to int16_t restores the sign, so FB FF reads as -5 and not 65531.
int Get16(const Block& b, size_t at) { return int16_t(b[at] | b[at + 1] << 8); }

// Four bytes of write position come first, then 588 bytes a record: 512 of text and 76 of voice
// data. 256 records give 4 + 256 * 588 = 150532, the whole block.
size_t RecordAt(int index) { return 4 + size_t(index) * 588; }

// A record of ring index `index`: text, voice name, attenuation, lines.
void PutRecord(Block& b, int index, const std::string& text, const std::string& voice = "", int attenuation = 0,
               int lines = 1) {
    const size_t at = RecordAt(index);
    // No terminator is written. Shorter texts end because the callers pass a zero-filled block,
    // and a text of 512 bytes fills its field without any end.
    std::memcpy(&b[at], text.data(), std::min<size_t>(text.size(), 512));
    std::memcpy(&b[at + 512], voice.data(), std::min<size_t>(voice.size(), 64));
    Put16(b, at + 512 + 64, attenuation);
    Put16(b, at + 512 + 72, lines);
}

TEST(MessageHistory, SaveWritesThePositionAndTheRecordsByRingIndex) {
    // The 0xEE filling makes a byte that Save leaves untouched differ from the expected zeros.
    Block block(CSsMessageHistory::kBlockBytes, 0xEE);
    CSsMessageHistory empty;
    empty.Save(block.data());
    EXPECT_EQ(block, Block(150532, 0));  // all zero when empty

    CSsMessageHistory h;
    SsVoiceRecord v = Voice(3, "MINA_001");
    v.attenuation = 200;
    v.pan = -5;
    v.channel = 8;
    v.playMode = 1;
    h.Add(Voice(1), "first");
    h.Add(v, "second");
    h.Save(block.data());
    // The position is the slot last written, not the next free one: two messages lie in slots 0
    // and 1, so it is 1.
    EXPECT_EQ(block[0], 1);  // the write position
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[RecordAt(0)])), "first");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[RecordAt(1)])), "second");
    const size_t voice = RecordAt(1) + 512;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[voice])), "MINA_001");
    EXPECT_EQ(Get16(block, voice + 64), 200);
    EXPECT_EQ(Get16(block, voice + 66), -5);
    EXPECT_EQ(Get16(block, voice + 68), 8);
    EXPECT_EQ(Get16(block, voice + 70), 1);
    EXPECT_EQ(Get16(block, voice + 72), 3);
    EXPECT_EQ(block[RecordAt(2)], 0);

    CSsMessageHistory back;
    ASSERT_EQ(back.Load(block.data(), int(block.size())), 1);
    EXPECT_EQ(Page(back, 0), (std::vector<std::string>{"first", "second"}));
    SsHistoryRecord r[5];
    int n = 0;
    back.GetPage(0, &n, r);
    EXPECT_EQ(std::memcmp(&r[1].voice, &v, sizeof v), 0);
}

TEST(MessageHistory, LoadAddsOldestFirstAfterTheWritePositionAndSkipsEmptyTexts) {
    Block block(CSsMessageHistory::kBlockBytes, 0);
    // Slot 254 is the newest, so reading starts at 255, wraps to 0 and ends at 254. That gives A,
    // B, C, D, with the empty slots between them skipped.
    Put32(block, 0, 254);
    PutRecord(block, 255, "A");
    PutRecord(block, 0, "B");
    PutRecord(block, 2, "C");
    PutRecord(block, 254, "D");
    CSsMessageHistory h;
    ASSERT_EQ(h.Load(block.data(), int(block.size())), 1);
    EXPECT_EQ(h.Count(), 4);
    EXPECT_EQ(Page(h, 0), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST(MessageHistory, DamagedBlocks) {
    // Another size is refused and the history stays.
    CSsMessageHistory h;
    h.Add(Voice(1), "kept");
    Block block(CSsMessageHistory::kBlockBytes, 0);
    PutRecord(block, 0, "new");
    for (int size : {0, 150531, 150533}) {
        Block sized(size_t(size), 0);
        EXPECT_EQ(h.Load(sized.data(), size), 0);
        EXPECT_EQ(Page(h, 0), std::vector<std::string>{"kept"});
    }
    EXPECT_EQ(h.Load(nullptr, 150532), 0);

    // The write position is taken modulo 256, never negative.
    for (const auto& [position, order] : {std::pair{-1, std::vector<std::string>{"r0", "r5"}},
                                          std::pair{1000 /* 232 */, std::vector<std::string>{"r0", "r5"}},
                                          std::pair{-254 /* 2 */, std::vector<std::string>{"r5", "r0"}}}) {
        SCOPED_TRACE(position);
        Block b(CSsMessageHistory::kBlockBytes, 0);
        // Reading starts one slot after the wrapped position. -1 becomes 255 and starts at 0, and
        // 1000 becomes 232 and starts at 233, so both meet r0 first; -254 becomes 2 and starts at
        // 3, so r5 comes before r0.
        Put32(b, 0, position);
        PutRecord(b, 0, "r0");
        PutRecord(b, 5, "r5");
        CSsMessageHistory loaded;
        ASSERT_EQ(loaded.Load(b.data(), int(b.size())), 1);
        EXPECT_EQ(Page(loaded, 0), order);
    }

    // Texts end by byte 511, voice names by 63, line counts (the last
    // page's) clamp to 1-4.
    Block b(CSsMessageHistory::kBlockBytes, 0);
    // Position 0 makes slot 1 the oldest, so the three records come back in slot order. Line
    // counts 0, 9 and -3 become 1, 4 and 1, six lines together, which fit on one page.
    PutRecord(b, 1, std::string(512, 'x'), std::string(64, 'v'), 0, 0);
    PutRecord(b, 2, "y", "", 0, 9);
    PutRecord(b, 3, "z", "", 0, -3);
    CSsMessageHistory loaded;
    ASSERT_EQ(loaded.Load(b.data(), int(b.size())), 1);
    SsHistoryRecord r[5];
    int n = 0;
    ASSERT_EQ(loaded.GetPage(0, &n, r), 1);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::string(r[0].text), std::string(511, 'x'));
    EXPECT_EQ(std::string(r[0].voice.name), std::string(63, 'v'));
    EXPECT_EQ(r[0].voice.lineCount, 1);
    EXPECT_EQ(r[1].voice.lineCount, 4);
    EXPECT_EQ(r[2].voice.lineCount, 1);
    Block high(CSsMessageHistory::kBlockBytes, 0);
    // Unclamped, 99 lines would exceed the page's 14 and leave page 0 empty; finding the entry
    // there shows that paging works with the clamped count.
    PutRecord(high, 0, "w", "", 0, 99);
    CSsMessageHistory tall;
    ASSERT_EQ(tall.Load(high.data(), int(high.size())), 1);
    ASSERT_EQ(tall.GetPage(0, &n, r), 1);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(r[0].voice.lineCount, 4);
}

}  // namespace

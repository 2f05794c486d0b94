// The message history: the ring of the last 256 messages, its pages for the
// backlog view, and block 0x20 of the save body, written and read field by
// field.
#include "message/history.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "base/lead_byte.h"

namespace {

// Bytes of a text up to its NUL, at most `limit`, never ending inside a
// double-byte character (a lead byte whose trail is missing ends the text).
size_t BoundedLength(const char* text, size_t limit) {
    // The count moves by whole characters, so a cut lands between them: with limit 511 and 510
    // bytes taken, a double-byte character would make 512 and is left out. Null text gives 0.
    size_t n = 0;
    while (text && text[n]) {
        const bool lead = GsIsLeadByte(uint8_t(text[n]));
        // Stepping two bytes over a lead byte that is followed by the NUL would pass the
        // terminator and read beyond the text.
        if (lead && !text[n + 1]) break;
        const size_t w = lead ? 2 : 1;
        if (n + w > limit) break;
        n += w;
    }
    return n;
}

// Little-endian fields of the save block.
using ssbytes::Read16;
using ssbytes::Read32;
using ssbytes::Write16;
using ssbytes::Write32;

// Moves p past what it writes. The name and the six 16-bit fields, with the 512 text bytes before
// them, must add up to kRecordBytes, since Load finds a record by multiplying its index by that
// size.
void PutVoice(uint8_t*& p, const SsVoiceRecord& v) {
    std::memcpy(p, v.name, sizeof v.name);
    p += sizeof v.name;
    for (int16_t f : {v.attenuation, v.pan, v.channel, v.playMode, v.lineCount, v.unused}) Write16(p, uint16_t(f));
}

// Reads the fields in the order PutVoice writes them; change both together. The name is terminated
// here because the block's bytes may hold no NUL.
SsVoiceRecord GetVoice(const uint8_t*& p) {
    SsVoiceRecord v;
    std::memcpy(v.name, p, sizeof v.name);
    v.name[sizeof v.name - 1] = 0;
    p += sizeof v.name;
    v.attenuation = int16_t(Read16(p));
    v.pan = int16_t(Read16(p));
    v.channel = int16_t(Read16(p));
    v.playMode = int16_t(Read16(p));
    v.lineCount = int16_t(Read16(p));
    v.unused = int16_t(Read16(p));
    return v;
}

}  // namespace

void CSsMessageHistory::Add(const SsVoiceRecord& voice, const char* text) {
    if (!entries) {
        entries = std::make_unique<SsHistoryEntry[]>(kEntries);
        entryLines = std::make_unique<int16_t[]>(kEntries);
        writePos = 0;
        newest = -1;
    } else {
        writePos = (writePos + 1) % kEntries;
        // The slot about to be filled may hold the oldest entry, so the entry after it loses its
        // link to it. On the 257th message writePos goes from 255 to 0 and entry 1 becomes the end
        // of the backward walk.
        entries[(writePos + 1) % kEntries].older = -1;  // now the oldest
    }
    SsHistoryEntry& e = entries[writePos];
    e.older = newest;
    e.newer = -1;
    if (newest >= 0) entries[newest].newer = writePos;
    newest = writePos;
    const size_t n = BoundedLength(text, sizeof e.text - 1);
    // Clearing the whole array removes the rest of a longer text the slot held before, which Save
    // would otherwise write out, and supplies the final NUL.
    std::memset(e.text, 0, sizeof e.text);
    if (n) std::memcpy(e.text, text, n);
    e.voice = voice;
    e.voice.name[sizeof e.voice.name - 1] = 0;
    // A message longer than a page of the backlog fills one alone.
    entryLines[writePos] = countLines ? int16_t(std::clamp(countLines(e.text), 1, kPageLines)) : e.voice.lineCount;
}

int CSsMessageHistory::Count() const {
    int n = 0;
    for (int i = entries ? newest : -1; i >= 0 && n < kEntries; i = entries[i].older) ++n;
    return n;
}

int CSsMessageHistory::PageCount() const {
    if (!entries || newest < 0) return 0;
    int oldest = newest;
    for (int n = 1; entries[oldest].older >= 0 && n < kEntries; ++n) oldest = entries[oldest].older;
    int breaks = 0, lines = 0, gathered = 0;
    // Counts breaks, not pages, so the result is also the highest page number GetPage accepts.
    // Three entries of 6 lines: 6 + 6 = 12 fits, the third would make 18, so there is one break.
    for (int i = oldest, n = 0; i >= 0 && n < kEntries; i = entries[i].newer, ++n) {
        const int l = entryLines[i];
        if (lines + l > kPageLines || gathered == kPageEntries) {
            ++breaks;
            lines = gathered = 0;
        }
        lines += l;
        ++gathered;
    }
    return breaks;
}

int CSsMessageHistory::GetPage(int page, int* count, SsHistoryRecord out[kPageEntries]) const {
    if (count) *count = 0;
    if (!entries || newest < 0 || page < 0 || page > PageCount()) return 0;
    int current = 0, lines = 0, gathered = 0;
    int taken[kPageEntries];
    int n = 0;
    // Groups from the newest entry backwards, so the page borders can differ from PageCount's.
    // With 10, 4 and 10 lines from oldest to newest, page 0 holds the last two (14 lines) and page
    // 1 the first.
    for (int i = newest, walked = 0; i >= 0 && walked < kEntries; i = entries[i].older, ++walked) {
        const int l = entryLines[i];
        if (lines + l > kPageLines || gathered == kPageEntries) {
            if (current == page) break;
            ++current;
            lines = gathered = 0;
        }
        lines += l;
        ++gathered;
        if (current == page) taken[n++] = i;
    }
    for (int k = 0; k < n; ++k) {
        // The indices were gathered newest first; reading them from the end gives oldest first.
        // With n = 3, out[0] comes from taken[2].
        const SsHistoryEntry& e = entries[taken[n - 1 - k]];
        std::memcpy(out[k].text, e.text, sizeof e.text);
        out[k].voice = e.voice;
    }
    if (count) *count = n;
    return n > 0 ? 1 : 0;
}

// The buffer must hold kBlockBytes. It is zeroed first, so a history without entries is saved as a
// block of zeros.
void CSsMessageHistory::Save(void* buffer) const {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    std::memset(p, 0, kBlockBytes);
    Write32(p, uint32_t(entries ? writePos : 0));
    if (!entries) return;
    for (int i = 0; i < kEntries; ++i) {
        const SsHistoryEntry& e = entries[i];
        std::memcpy(p, e.text, sizeof e.text);
        p += sizeof e.text;
        PutVoice(p, e.voice);
    }
}

int CSsMessageHistory::Load(const void* block, int size) {
    // The check comes before Clear, so a refused block leaves the present history untouched.
    if (!block || size != kBlockBytes) return 0;
    const uint8_t* base = static_cast<const uint8_t*>(block);
    const uint8_t* p = base;
    // Brings any stored number into 0-255, negative ones too: -1 % 256 is -1, and adding 256 gives
    // 255.
    const int saved = ((int32_t(Read32(p)) % kEntries) + kEntries) % kEntries;
    Clear();
    for (int i = 0; i < kEntries; ++i) {
        // Starts at the slot after the saved newest one, which is the oldest, so Add receives the
        // messages in time order. Add fills from slot 0 again, so writePos may end up different
        // from the saved value.
        const int index = (saved + 1 + i) % kEntries;
        const uint8_t* r = base + 4 + size_t(index) * kRecordBytes;
        char text[512];
        std::memcpy(text, r, sizeof text);
        text[sizeof text - 1] = 0;
        // Slots without text are skipped, which closes the gaps of a ring that was not full.
        if (!text[0]) continue;
        r += sizeof text;
        SsVoiceRecord voice = GetVoice(r);
        // The raw count is kept beside the clamped one. A stored 9 enters as 4; with a counter
        // that finds 9 lines it then becomes (9 - 1) % 4 + 1 = 1.
        const int stored = voice.lineCount;
        voice.lineCount = int16_t(std::clamp<int>(stored, 1, kLastPageLines));
        Add(voice, text);
        // A record that kept the lines of its whole message (the build
        // before this one wrote them) takes its last page's from the text.
        if (stored > kLastPageLines && countLines)
            entries[writePos].voice.lineCount = int16_t((entryLines[writePos] - 1) % kLastPageLines + 1);
    }
    return 1;
}

void CSsMessageHistory::Clear() {
    // With the arrays gone, the next Add allocates new ones and starts at slot 0.
    entries.reset();
    entryLines.reset();
    newest = -1;
    cursor = -1;
    writePos = 0;
}

/*
 * Opens a pack, checks its header and index against the file's real size, and finds entries by
 * name. Open decodes into local variables and fills the entry table only when everything has
 * passed, so a pack that fails has no entries. FindEntry picks the current entry, which ReadEntry
 * and OpenEntryStream then use. The pack file is not kept open: ReadEntry and entry streams open
 * it again by the stored path. Entry bytes are handed over as stored, so scrambled ones stay
 * scrambled.
 */
#include "data/pack_file.h"

#include <climits>
#include <cstring>
#include <memory>

#include "data/file_stream.h"
#include "base/lead_byte.h"
#include "data/lzss.h"
#include "win32/crt.h"
#include "win32/kernel.h"

namespace {

// Length of a cp932 path without one trailing backslash separator (a 0x5C
// trail byte of a double-byte character is not a separator).
size_t TrimmedLength(const char* path, size_t length) {
    size_t i = 0;
    size_t lastSeparator = SIZE_MAX;
    while (i < length) {
        uint8_t c = static_cast<uint8_t>(path[i]);
        // Both bytes of a pair are skipped together, so a 0x5C trail byte never reaches the
        // separator test. A lead byte at the very end has no partner and counts as a single byte.
        if (GsIsLeadByte(c) && i + 1 < length) {
            i += 2;
            continue;
        }
        if (c == '\\') lastSeparator = i;
        ++i;
    }
    return (lastSeparator != SIZE_MAX && lastSeparator == length - 1) ? length - 1 : length;
}

}  // namespace

CGsPackFile::CGsPackFile() { Reset(); }

// A failed open keeps the path it tried (for messages) and nothing else.
int CGsPackFile::Fail() {
    std::memset(&m_header, 0, sizeof m_header);
    m_entries.clear();
    m_currentEntry = -1;
    m_currentLayout = 0;
    m_recordSize = GS_PACK_OLD_RECORD_SIZE;
    return 0;
}

void CGsPackFile::Reset() {
    std::memset(&m_header, 0, sizeof m_header);
    m_entries.clear();
    m_currentEntry = -1;
    m_currentLayout = 0;
    m_recordSize = GS_PACK_OLD_RECORD_SIZE;
    m_path.clear();
    std::memset(m_folder, 0, sizeof m_folder);
}

bool CGsPackFile::HasSignature(const GsPackHeader& header) {
    static const char kSignature[] = "DataPack5";
    const size_t n = sizeof kSignature - 1;
    // The signature may start anywhere from byte 0 to byte 39 (39 + 9 = 48) and needs no NUL after
    // it.
    for (size_t i = 0; i + n <= sizeof header.text; ++i)
        if (std::memcmp(header.text + i, kSignature, n) == 0) return true;
    return false;
}

int CGsPackFile::RecordSizeFor(const GsPackHeader& header) {
    // A header without the signature is not refused but read as the older layout. With it, version
    // 0x00050000 gives 5 and 104-byte records, while 0x00040000 gives 4 and 72-byte ones.
    return (HasSignature(header) && (header.version >> 16) == 5) ? GS_PACK_RECORD_SIZE : GS_PACK_OLD_RECORD_SIZE;
}

bool CGsPackFile::NamesEqual(const char* a, const char* b) { return _strnicmp(a, b, GS_PACK_NAME_SIZE) == 0; }

uint32_t CGsPackFile::HashEntryName(const char* name) {
    uint32_t h = GS_PACK_HASH_SEED;
    // Setting bit 0x20 turns 'A' (0x41) and 'a' (0x61) into the same 0x61, so the key does not
    // depend on ASCII letter case. The product wraps at 32 bits; a null or empty name gives the
    // seed.
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(name); p && *p; ++p)
        h = h * GS_PACK_HASH_MULTIPLIER + (*p | 0x20u);
    return h;
}

void CGsPackFile::ScrambleEntryData(void* data, size_t size, uint32_t key) {
    uint8_t* p = static_cast<uint8_t*>(data);
    // Taking the key bytes low first gives the same result on any host byte order. Of 10 data
    // bytes, two words change and bytes 8 and 9 stay.
    const uint8_t k[4] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key >> 16),
                          static_cast<uint8_t>(key >> 24)};
    const size_t words = size / 4;
    for (size_t w = 0; w < words; ++w, p += 4) {
        p[0] ^= k[0];
        p[1] ^= k[1];
        p[2] ^= k[2];
        p[3] ^= k[3];
    }
}

void CGsPackFile::ScrambleIndex(void* data, size_t size) {
    uint8_t* p = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) p[i] ^= static_cast<uint8_t>(i);
}

int CGsPackFile::Open(const char* packName, const char* folder) {
    Reset();
    if (!packName) return 0;

    char current[260];
    if (!folder) {
        DWORD n = GetCurrentDirectoryA(sizeof current, current);
        // With too small a buffer the call returns the size it needs, hence the second test.
        if (n == 0 || n >= sizeof current) return 0;
        folder = current;
    }
    size_t folderLength = std::strlen(folder);
    if (folderLength >= sizeof m_folder) return 0;  // a cut folder would name the wrong pack
    folderLength = TrimmedLength(folder, folderLength);
    std::memcpy(m_folder, folder, folderLength);
    m_folder[folderLength] = '\0';
    m_path = std::string(m_folder) + "\\" + packName;

    CGsFileStream file;
    if (!file.Open(m_path.c_str(), GS_OPEN_READ_BINARY)) return Fail();
    const int64_t fileSize = file.GetSize64();

    GsPackHeader header;
    int got = 0;
    file.Read(&header, sizeof header, &got);
    if (got != static_cast<int>(sizeof header)) return Fail();

    const int recordSize = RecordSizeFor(header);
    const uint64_t count = header.entryCount;
    // Computed in 64 bits, so no count or offset from the file can wrap before it is compared with
    // the limits.
    const uint64_t indexBytes = count * static_cast<uint64_t>(recordSize);
    if (count > static_cast<uint64_t>(GS_PACK_MAX_ENTRIES)) return Fail();
    const uint64_t storedBytes = header.packedIndexSize ? header.packedIndexSize : indexBytes;
    if (header.indexOffset + storedBytes > static_cast<uint64_t>(fileSize)) return Fail();
    if (storedBytes > static_cast<uint64_t>(INT_MAX)) return Fail();
    // LZSS expands at most 144 bytes out of 17: a larger index is damaged.
    if (header.packedIndexSize && indexBytes > uint64_t{header.packedIndexSize} * 9) return Fail();

    std::vector<uint8_t> records(static_cast<size_t>(indexBytes));
    if (!file.SeekTo64(header.indexOffset)) return Fail();
    if (header.packedIndexSize) {
        std::vector<uint8_t> packed(header.packedIndexSize);
        file.Read(packed.data(), static_cast<int>(packed.size()), &got);
        if (got != static_cast<int>(packed.size())) return Fail();
        if (header.flags & GS_PACK_SCRAMBLED_INDEX) ScrambleIndex(packed.data(), packed.size());
        if (!CGsLZSS::DecodeExact(packed.data(), packed.size(), records.data(), records.size())) return Fail();
    } else if (!records.empty()) {
        file.Read(records.data(), static_cast<int>(records.size()), &got);
        if (got != static_cast<int>(records.size())) return Fail();
    }
    file.Close();

    std::vector<GsPackEntry> entries(static_cast<size_t>(count));
    for (size_t i = 0; i < entries.size(); ++i) {
        GsPackEntry& e = entries[i];
        std::memset(&e, 0, sizeof e);
        const uint8_t* rec = records.data() + i * static_cast<size_t>(recordSize);
        if (recordSize == GS_PACK_RECORD_SIZE) {
            std::memcpy(&e, rec, sizeof e);
        } else {
            std::memcpy(e.name, rec, sizeof e.name);
            e.name[sizeof e.name - 1] = '\0';  // at most 63 characters in this layout
            std::memcpy(&e.offset, rec + 64, 4);
            std::memcpy(&e.size, rec + 68, 4);
        }
        // One entry reaching past the end of the file makes the whole pack fail.
        const uint64_t end = static_cast<uint64_t>(header.dataBase) + e.offset + e.size;
        if (end > static_cast<uint64_t>(fileSize)) return Fail();
    }

    m_header = header;
    m_entries.swap(entries);
    m_recordSize = recordSize;
    m_currentLayout = recordSize == GS_PACK_RECORD_SIZE ? 1 : 0;
    return 1;
}

int CGsPackFile::FindEntry(const char* name) {
    // Cleared first, so a failed search cannot leave the previous entry current. The first match
    // in index order wins.
    m_currentEntry = -1;
    if (!name) return 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (NamesEqual(name, m_entries[i].name)) {
            m_currentEntry = static_cast<int>(i);
            return 1;
        }
    }
    return 0;
}

int64_t CGsPackFile::GetEntryOffset(int index) const {
    return static_cast<int64_t>(m_header.dataBase) + m_entries[static_cast<size_t>(index)].offset;
}

int CGsPackFile::ReadEntry(void* buffer, int byteCount) {
    if (m_currentEntry < 0 || m_currentEntry >= GetEntryCount()) return 0;
    if (byteCount < 0 || (byteCount > 0 && !buffer)) return 0;
    CGsFileStream file;
    if (!file.Open(m_path.c_str(), GS_OPEN_READ_BINARY)) return 0;
    if (!file.SeekTo64(GetEntryOffset(m_currentEntry))) return 0;
    int got = 0;
    file.Read(buffer, byteCount, &got);
    return got == byteCount ? 1 : 0;
}

int CGsPackFile::OpenEntryStream(CGsPackEntryStream* stream, const char* name) {
    // The lookup changes the pack's current entry, even when the stream then fails to open.
    if (!stream || !FindEntry(name)) return 0;
    const GsPackEntry& e = m_entries[static_cast<size_t>(m_currentEntry)];
    // Stream sizes are int, so a larger entry is refused before the cast below.
    if (e.size > static_cast<uint32_t>(INT_MAX)) return 0;
    return stream->OpenEntry(m_path.c_str(), name, GetEntryOffset(m_currentEntry), static_cast<int>(e.size));
}

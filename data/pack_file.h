// "DataPack5" pack archives: a 72-byte header, a table of named entries
// (plain or LZSS-packed, the packed form optionally scrambled) and the
// entries' bytes. The engine only reads packs; tools/ziza-pack builds them
// with the layout and helpers declared here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/pack_entry_stream.h"

#pragma pack(push, 1)
struct GsPackHeader {
    char text[48];             // signature text; holds "DataPack5" in the current format
    uint32_t version;          // high 16 bits 5 in the current format
    uint32_t packedIndexSize;  // LZSS-packed index bytes; 0 = the index is stored plain
    uint32_t flags;            // GS_PACK_SCRAMBLED_INDEX | GS_PACK_SCRAMBLED_ENTRIES
    uint32_t entryCount;
    uint32_t dataBase;     // file offset that entry offsets are relative to
    uint32_t indexOffset;  // file offset of the index
};

// One index record. In memory every record has the current 104-byte layout;
// records of the older 72-byte layout are widened with zero extra bytes.
struct GsPackEntry {
    char name[64];    // NUL-padded; at most 63 characters in the older layout
    uint32_t offset;  // from the data base
    uint32_t size;
    uint8_t extra[32];  // current layout only; kept, not interpreted
};
#pragma pack(pop)
static_assert(sizeof(GsPackHeader) == 72, "pack header is 72 bytes");
static_assert(sizeof(GsPackEntry) == 104, "pack record is 104 bytes");

enum : uint32_t {
    GS_PACK_SCRAMBLED_INDEX = 1,    // packed index bytes XORed with their position
    GS_PACK_SCRAMBLED_ENTRIES = 2,  // entry words XORed with the name's key
};

enum : int {
    GS_PACK_HEADER_SIZE = 72,
    GS_PACK_RECORD_SIZE = 104,     // current layout
    GS_PACK_OLD_RECORD_SIZE = 72,  // older layout
    GS_PACK_NAME_SIZE = 64,
    GS_PACK_MAX_ENTRIES = 1 << 20,  // larger counts are refused as damaged
};

// Version word of the current format (high 16 bits 5).
constexpr uint32_t GS_PACK_VERSION = 0x00050000u;
// Constants of the entry-name key; the pack builder uses the same.
constexpr uint32_t GS_PACK_HASH_SEED = 0x3A7C5E21u;
constexpr uint32_t GS_PACK_HASH_MULTIPLIER = 0x0100019Bu;

class CGsPackFile {
public:
    CGsPackFile();
    virtual ~CGsPackFile() = default;

    // Opens folder\packName (folder null: the current directory) and reads
    // the index. 1 opened, 0 when the file is missing, short or damaged (the
    // path tried stays readable through GetPath).
    int Open(const char* packName, const char* folder);
    // Case-insensitive lookup over at most 64 characters; sets the current
    // entry (-1 when not found).
    int FindEntry(const char* name);
    // Reads byteCount bytes of the current entry as stored. 0 when no entry is
    // current, the pack cannot be opened, or fewer bytes could be read.
    int ReadEntry(void* buffer, int byteCount);
    int OpenEntryStream(CGsPackEntryStream* stream, const char* name);

    static uint32_t HashEntryName(const char* name);
    // XORs each whole 32-bit little-endian word with the key; the last
    // size % 4 bytes stay as they are. Scrambling and descrambling are alike.
    static void ScrambleEntryData(void* data, size_t size, uint32_t key);
    // XORs byte i with i mod 256 (the packed index's scramble).
    static void ScrambleIndex(void* data, size_t size);
    // Whether the 48-byte signature text holds "DataPack5".
    static bool HasSignature(const GsPackHeader& header);
    // Record size the header asks for: 104 or 72.
    static int RecordSizeFor(const GsPackHeader& header);
    // Case-insensitive comparison of entry names over at most 64 bytes
    // (ASCII letters only; other bytes compare as they are).
    static bool NamesEqual(const char* a, const char* b);

    const GsPackHeader& GetHeader() const { return m_header; }
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    const GsPackEntry& GetEntry(int index) const { return m_entries[static_cast<size_t>(index)]; }
    int GetCurrentEntry() const { return m_currentEntry; }
    int GetRecordSize() const { return m_recordSize; }
    const std::string& GetPath() const { return m_path; }
    const char* GetFolder() const { return m_folder; }
    // Absolute file offset of an entry's first byte.
    int64_t GetEntryOffset(int index) const;

private:
    void Reset();
    int Fail();

    GsPackHeader m_header;
    std::vector<GsPackEntry> m_entries;
    int m_currentEntry;
    int m_currentLayout;
    int m_recordSize;
    std::string m_path;
    char m_folder[260];
};

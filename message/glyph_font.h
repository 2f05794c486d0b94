// The engine's pre-rendered glyph fonts ("ZIZA1.dat" text, "ZIZA2.dat" ruby,
// "ZIZA3.dat" screen text) and the glyph cache that every glyph font shares.
//
// File layout (integers 32-bit little-endian): a 280-byte header, then P
// bytes of the packed glyph table, then D bytes of glyph data. The table is
// scrambled (byte i XOR (K AND (i mod 256))) and LZSS-packed; unpacked it is
// N records of 24 bytes, indexed by the glyph code (a double-byte
// character's first byte plus 256 times its second, a single byte as it
// is). A glyph's packed bytes unpack to h rows of w coverage bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class CGsSurface;

// Offsets and sizes of the header.
enum : int {
    kGsGlyphHeaderSize = 280,
    kGsGlyphMagicSize = 17,  // "GsSYMBOL5BINDATA" with its NUL
    kGsGlyphHeaderSizeAt = 164,
    kGsGlyphCountAt = 168,
    kGsGlyphBaseSizeAt = 172,
    kGsGlyphPackedTableAt = 188,
    kGsGlyphKeyAt = 192,
    kGsGlyphTableSizeAt = 196,
    kGsGlyphDataSizeAt = 204,
    kGsGlyphEntrySize = 24,
    kGsGlyphMaxCount = 65536,
    kGsGlyphMaxSide = 4096,  // larger stored glyphs count as missing
};
extern const char kGsGlyphMagic[kGsGlyphMagicSize];

struct GsGlyphEntry {
    uint32_t offset;    // of the packed bytes from the start of the glyph data
    uint32_t packed;    // packed size
    uint32_t unpacked;  // unpacked size, w x h
    uint32_t reserved;
    int32_t width;
    int32_t height;
};
static_assert(sizeof(GsGlyphEntry) == kGsGlyphEntrySize, "glyph entries are 24 bytes");

// 512 unpacked (and outlined) glyphs in most-recently-used order, keyed by
// glyph code, size and outline width only: glyph fonts share the entries.
// A glyph stretched to another size is an entry of its own, keyed also by
// the size it was stretched from (0 x 0 for an entry as stored).
// One process-wide instance, counted by references.
class CGsGlyphCache {
public:
    enum { kEntryCount = 512 };

    // The instance (made with 512 empty entries on first use); each call
    // adds a reference.
    static CGsGlyphCache* GetInstance();
    // Drops one reference; the last deletes the instance.
    void Release();
    // References held now (0 when there is no instance).
    static int References();

    // On a hit the entry's width x height bytes go into target's top-left
    // rows and the entry moves to the front. -> 1, or 0 on a miss.
    int Find(int code, int width, int height, int outline, CGsSurface* target, int fromWidth = 0, int fromHeight = 0);
    // The least recently used entry takes a copy of source's top-left
    // width x height bytes and the key, and moves to the front.
    void Store(int code, int width, int height, int outline, CGsSurface* source, int fromWidth = 0, int fromHeight = 0);

    struct Entry {
        std::vector<uint8_t> pixels;
        uint16_t code = 0;
        int width = 0;
        int height = 0;
        int outline = 0;
        int fromWidth = 0;  // the size a stretched glyph was stretched from
        int fromHeight = 0;
        Entry* next = nullptr;
        Entry* previous = nullptr;
    };
    const Entry* Head() const { return m_head; }

    virtual ~CGsGlyphCache();

private:
    CGsGlyphCache();
    CGsGlyphCache(const CGsGlyphCache&) = delete;
    CGsGlyphCache& operator=(const CGsGlyphCache&) = delete;
    void MoveToFront(Entry* e);

    Entry m_entries[kEntryCount];
    Entry* m_head = nullptr;
    Entry* m_tail = nullptr;
    int m_references = 0;
};

class CGsGlyphFont {
public:
    CGsGlyphFont();
    virtual ~CGsGlyphFont();
    CGsGlyphFont(const CGsGlyphFont&) = delete;
    CGsGlyphFont& operator=(const CGsGlyphFont&) = delete;

    // Replaces what is loaded. 0 (the font empty) for a missing file, a
    // wrong magic or header size, a table that does not match the glyph
    // count, sizes outside the file or a base size below 1. Entries whose
    // bytes lie outside the glyph data or whose size is not w x h have no
    // glyph.
    int Load(const char* path);
    // Load for the game's own fonts: a file that is there but does not load
    // (its text would not show) is reported on stderr, once per run and file.
    int LoadOrReport(const char* path);
    // The same checks and result for the bytes of a file already read.
    int LoadFromBytes(const uint8_t* bytes, size_t size);
    // Drawn size of a glyph at `size` (<= 0: the base size) with the
    // outline: 2 x outline + size x w / B by size x h / B + 2 x outline.
    // 0 when the code has no glyph.
    int GetGlyphSize(int code, int size, int* width, int* height);
    // Draws the glyph's coverage (with the outline spread around it when
    // the outline width is above 0) in the colour through blit flags 0xF1,
    // stretched bilinearly when size differs from the base size. 0 when the
    // code has no glyph or nothing is loaded.
    int DrawGlyph(int x, int y, int code, int size, uint32_t colour, CGsSurface* target, int* width, int* height);

    bool IsLoaded() const { return loaded; }
    int BaseSize() const { return baseSize; }
    int GlyphCount() const { return glyphCount; }
    // The glyph's stored coverage (h rows of w bytes); false without a glyph.
    bool GlyphCoverage(int code, std::vector<uint8_t>* out, int* width, int* height);

    std::string fileName;
    uint8_t header[kGsGlyphHeaderSize] = {};
    // The glyphs the file holds, in code order: codes[i] is table[i]'s code
    // (the codes without a glyph are not kept).
    std::vector<uint16_t> codes;
    std::vector<GsGlyphEntry> table;
    int glyphCount = 0;  // the codes the file's table covers
    // The glyph data: a font read from bytes keeps a copy; a font loaded
    // from its file reads each glyph's packed bytes from the open file when
    // the glyph is unpacked (the cache holds the glyphs in use).
    std::vector<uint8_t> data;
    FILE* dataFile = nullptr;
    uint64_t dataAt = 0;  // of the glyph data in the file
    uint64_t dataSize = 0;
    int drawSize = 0;
    int outlineWidth = 0;
    int outlineStrength = 256;
    CGsSurface* work1 = nullptr;
    int work1Width = 0, work1Height = 0;
    CGsSurface* work2 = nullptr;
    int work2Width = 0, work2Height = 0;
    CGsGlyphCache* cache = nullptr;
    // Finished 32-bit cells of a character drawn in its passes, by the
    // drawer's key (the message window's): the area's pixels before the
    // passes and after them, a few under one key (most recent first) for the
    // pixels found under it (a clear area, the edges of neighbours' shadows).
    // Cleared with the font.
    struct Cell {
        int width = 0, height = 0;
        // The pixels before, by rows: of each row the columns from the first
        // pixel that is not 0 to past the last (two numbers, 0 0 for a clear
        // row), and those columns' pixels one row after another.
        std::vector<int> spans;
        std::vector<uint32_t> under;
        std::vector<uint32_t> pixels;  // after
    };
    std::map<std::array<int64_t, 3>, std::vector<Cell>> cells;
    size_t cellCount = 0;  // in every list of `cells`

private:
    void Unload();
    // The checks and the table from the file's first `size` bytes (at least
    // the header and the packed table) of fileSize; the packed table is
    // unscrambled where it lies. The glyph data are copied from `whole` (the
    // whole file's bytes) when it is given.
    int ReadChecked(uint8_t* file, size_t size, uint64_t fileSize, const uint8_t* whole);
    GsGlyphEntry* EntryOf(int code);
    const GsGlyphEntry* EntryOf(int code) const;
    bool PackedBytes(const GsGlyphEntry& e, std::vector<uint8_t>* out) const;
    bool loaded = false;
    int baseSize = 0;
    // The code EntryOf found last and its index in `table` (-1: none).
    int lastCode = -1;
    size_t lastIndex = 0;
};

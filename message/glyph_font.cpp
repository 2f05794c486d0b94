// Glyph fonts: reading the file with its checks, the glyph sizes at any
// size, drawing a glyph with its outline through the shared glyph cache.
#include "message/glyph_font.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "base/byte_order.h"
#include "data/lzss.h"
#include "gs/platform_ext.h"
#include "graphics/blit_param.h"
#include "graphics/surface.h"
#include "graphics/text_mask.h"
#include "win32/crt.h"

// ReadChecked compares the full length of this array, so any zero bytes after the letters must be
// in the file's header too.
const char kGsGlyphMagic[kGsGlyphMagicSize] = "GsSYMBOL5BINDATA";

// ---- the glyph cache --------------------------------------------------------

namespace {
// One cache serves all loaded fonts. It lives from the first GetInstance to the Release that
// brings the count back to 0.
CGsGlyphCache* g_glyphCache = nullptr;

using ssbytes::Get32;

// Makes a work surface at least width x height (8 bits): kept when large
// enough, and then cleared unless the same size was prepared last time.
bool Prepare(CGsSurface* s, int* lastWidth, int* lastHeight, int width, int height) {
    // A surface prepared for the same size keeps its old pixels. DrawGlyph allows for this: it
    // overwrites the part of work1 it goes on to use, and clears work2 itself before stretching
    // into it.
    if (!s->GetBits() || s->GetWidth() < width || s->GetHeight() < height) {
        if (!s->Create(width, height, 8)) {
            *lastWidth = *lastHeight = 0;
            // The remembered size is forgotten on failure, so the next call cannot take the
            // surface for one already prepared.
            return false;
        }
        std::memset(s->GetBits(), 0, size_t(s->GetPitch()) * size_t(s->GetHeight()));
    } else if (*lastWidth != width || *lastHeight != height) {
        std::memset(s->GetBits(), 0, size_t(s->GetPitch()) * size_t(s->GetHeight()));
    }
    *lastWidth = width;
    *lastHeight = height;
    return true;
}
}  // namespace

CGsGlyphCache::CGsGlyphCache() {
    // Every slot is in the list from the start, unused ones with empty pixels. The head is the
    // slot used last and the tail the next to be overwritten. The links point into the object's
    // own array, so it must stay where it is in memory.
    for (int i = 0; i < kEntryCount; ++i) {
        m_entries[i].previous = i > 0 ? &m_entries[i - 1] : nullptr;
        m_entries[i].next = i + 1 < kEntryCount ? &m_entries[i + 1] : nullptr;
    }
    m_head = &m_entries[0];
    m_tail = &m_entries[kEntryCount - 1];
}

CGsGlyphCache::~CGsGlyphCache() = default;

CGsGlyphCache* CGsGlyphCache::GetInstance() {
    if (!g_glyphCache) g_glyphCache = new CGsGlyphCache;
    // Each call adds a reference and needs one Release. Two loaded fonts make 2; unloading the
    // first leaves 1, and unloading the second deletes the cache.
    g_glyphCache->m_references++;
    return g_glyphCache;
}

void CGsGlyphCache::Release() {
    if (--m_references <= 0) {
        if (g_glyphCache == this) g_glyphCache = nullptr;
        // The object deletes itself, so the caller must drop its pointer after this; Unload sets
        // its own to null.
        delete this;
    }
}

int CGsGlyphCache::References() { return g_glyphCache ? g_glyphCache->m_references : 0; }

void CGsGlyphCache::MoveToFront(Entry* e) {
    if (e == m_head) return;
    // The head was handled above, so e has a predecessor here. e is first taken out of its place,
    // with the tail moving back if e was last, and then linked in before the old head.
    e->previous->next = e->next;
    if (e->next)
        e->next->previous = e->previous;
    else
        m_tail = e->previous;
    e->previous = nullptr;
    e->next = m_head;
    m_head->previous = e;
    m_head = e;
}

int CGsGlyphCache::Find(int code, int width, int height, int outline, CGsSurface* target, int fromWidth,
                        int fromHeight) {
    for (Entry* e = m_head; e; e = e->next) {
        // fromWidth and fromHeight are the size a picture was stretched from; glyphs of different
        // proportions can end up at the same output size. Empty pixels mark a slot not yet used.
        if (e->code != uint16_t(code) || e->width != width || e->height != height || e->outline != outline ||
            e->fromWidth != fromWidth || e->fromHeight != fromHeight || e->pixels.empty())
            continue;
        // A match that doesn't fit the target counts as not found, and its place in the list stays
        // the same.
        if (!target || !target->GetBits() || target->GetWidth() < width || target->GetHeight() < height) return 0;
        uint8_t* row = target->GetBits();
        const int64_t pitch = target->GetPitch();
        for (int y = 0; y < height; ++y, row += pitch)
            std::memcpy(row, e->pixels.data() + size_t(y) * size_t(width), size_t(width));
        MoveToFront(e);
        return 1;
    }
    return 0;
}

void CGsGlyphCache::Store(int code, int width, int height, int outline, CGsSurface* source, int fromWidth,
                          int fromHeight) {
    if (!source || !source->GetBits() || width <= 0 || height <= 0 || source->GetWidth() < width ||
        source->GetHeight() < height)
        return;
    // The slot unused for longest is overwritten. Nothing here looks for an equal entry, so
    // callers store a picture only after Find has missed it; otherwise copies would push out other
    // glyphs.
    Entry* e = m_tail;
    // Rows are stored tightly, width bytes each, while a surface may have a longer pitch. That is
    // why both Store and Find copy row by row.
    e->pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(e->pixels.data() + size_t(y) * size_t(width), source->GetBits() + int64_t(y) * source->GetPitch(),
                    size_t(width));
    e->code = uint16_t(code);
    e->width = width;
    e->height = height;
    e->outline = outline;
    e->fromWidth = fromWidth;
    e->fromHeight = fromHeight;
    MoveToFront(e);
}

// ---- the glyph font ---------------------------------------------------------

CGsGlyphFont::CGsGlyphFont() = default;

CGsGlyphFont::~CGsGlyphFont() { Unload(); }

// This brings the font back to its empty state and also works on one that was never loaded. Both
// loaders call it first, because ReadChecked assigns new work surfaces and a new cache reference
// without releasing old ones.
void CGsGlyphFont::Unload() {
    cells.clear();
    cellCount = 0;
    // EntryOf trusts lastIndex as long as lastCode matches, so it must be forgotten together with
    // the table it points into.
    lastCode = -1;
    codes.clear();
    table.clear();
    glyphCount = 0;
    data.clear();
    if (dataFile) std::fclose(dataFile);
    dataFile = nullptr;
    dataAt = dataSize = 0;
    delete work1;
    delete work2;
    work1 = work2 = nullptr;
    work1Width = work1Height = work2Width = work2Height = 0;
    if (cache) cache->Release();
    cache = nullptr;
    loaded = false;
    baseSize = 0;
}

int CGsGlyphFont::LoadOrReport(const char* path) {
    if (Load(path)) return 1;
    static std::set<std::string> reported;
    std::string shown;
    // A missing file fails silently; one that exists but doesn't load is reported, once per path.
    // The order of the tests matters: the path is entered in the set only after it is known to
    // exist, so a file that turns up later can still be reported.
    if (!path || _access(path, 0) != 0 || !reported.insert(path).second) return 0;
    if (!GsEnginePathToLinux(path, &shown)) shown = path;
    std::fprintf(stderr, "ziza: the glyph font %s is damaged; its text is not shown\n", shown.c_str());
    return 0;
}

int CGsGlyphFont::Load(const char* path) {
    Unload();
    FILE* f = nullptr;
    if (!path || fopen_s(&f, path, "rb") != 0 || !f) return 0;
    fileName = path;
    // The header and the packed table are read now; the glyph data stay in
    // the file until a glyph is drawn (each read goes to the file).
    std::setvbuf(f, nullptr, _IONBF, 0);
    std::vector<uint8_t> bytes(kGsGlyphHeaderSize);
    int ok = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long end = std::ftell(f);
        if (end >= 0 && std::fseek(f, 0, SEEK_SET) == 0 &&
            std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size()) {
            const uint64_t packedTable = Get32(bytes.data() + kGsGlyphPackedTableAt);
            // The length comes from the file itself, so it is held against the real file size
            // before a buffer of that length is made.
            if (packedTable <= uint64_t(end)) {
                bytes.resize(size_t(kGsGlyphHeaderSize + packedTable));
                if (std::fread(bytes.data() + kGsGlyphHeaderSize, 1, size_t(packedTable), f) == packedTable)
                    ok = ReadChecked(bytes.data(), bytes.size(), uint64_t(end), nullptr);
            }
        }
    }
    // ReadChecked sets nothing but the header until all its checks have passed, so clearing the
    // header is enough to leave the font empty.
    if (!ok) {
        std::fclose(f);
        std::memset(header, 0, sizeof header);
        return 0;
    }
    // The font owns the open file from here on, and Unload closes it. On the failing paths above
    // the member stays null, so the file isn't closed twice.
    dataFile = f;
    return 1;
}

int CGsGlyphFont::LoadFromBytes(const uint8_t* file, size_t size) {
    Unload();
    if (file && size >= size_t(kGsGlyphHeaderSize)) {
        // The header and the packed table (as far as the bytes go) are
        // unscrambled in a copy.
        const uint64_t packedTable = Get32(file + kGsGlyphPackedTableAt);
        const size_t own = size_t(std::min<uint64_t>(kGsGlyphHeaderSize + packedTable, size));
        std::vector<uint8_t> bytes(file, file + own);
        // Passing `file` as the last argument makes ReadChecked copy the glyph data, so the
        // caller's buffer isn't needed after this returns.
        if (ReadChecked(bytes.data(), bytes.size(), size, file)) return 1;
    }
    std::memset(header, 0, sizeof header);
    return 0;
}

namespace {

// Takes the unpacked table's entries as they come in pieces of any length
// (an entry may straddle two) and counts the ones with a glyph; with
// `keeping` set it also keeps them, with their codes, in code order. An
// entry whose bytes lie outside the glyph data or whose size is not w x h
// has no glyph.
struct GlyphTableReader {
    GlyphTableReader(uint64_t glyphData, bool keeping) : glyphData(glyphData), keeping(keeping) {}

    void operator()(const uint8_t* piece, size_t length) {
        // If an entry were 20 bytes, a piece of 50 would give two entries and leave 10 bytes in
        // `straddling`; the next piece of 50 would complete the third with its first 10 bytes and
        // then give two more. A piece too short to complete the entry is used up here and adds to
        // it.
        if (partial > 0) {
            const size_t take = std::min(length, size_t(kGsGlyphEntrySize) - partial);
            std::memcpy(straddling + partial, piece, take);
            partial += take;
            piece += take;
            length -= take;
            if (partial < size_t(kGsGlyphEntrySize)) return;
            Take(straddling);
            partial = 0;
        }
        for (; length >= size_t(kGsGlyphEntrySize); piece += kGsGlyphEntrySize, length -= kGsGlyphEntrySize)
            Take(piece);
        std::memcpy(straddling, piece, length);
        partial = length;
    }

    void Take(const uint8_t* bytes) {
        GsGlyphEntry e;
        std::memcpy(&e, bytes, sizeof e);
        // The code is the entry's position in the table, so it must advance before any of the
        // returns below; otherwise a skipped entry would shift the codes of all that follow.
        const uint32_t code = next++;
        if (e.packed == 0 && e.unpacked == 0) return;
        // The sum is taken in 64 bits, so a large offset cannot wrap around and seem to fit.
        const bool fits = uint64_t(e.offset) + e.packed <= glyphData && e.packed > 0;
        const bool sized = e.width > 0 && e.height > 0 && e.width <= kGsGlyphMaxSide && e.height <= kGsGlyphMaxSide &&
                           uint64_t(e.width) * uint64_t(e.height) == e.unpacked;
        if (!fits || !sized) return;
        ++kept;
        if (!keeping) return;
        codes.push_back(uint16_t(code));
        table.push_back(e);
    }

    const uint64_t glyphData;
    const bool keeping;
    size_t kept = 0;
    // codes[i] belongs to table[i], and the codes rise strictly, which the binary search in
    // EntryOf relies on.
    std::vector<uint16_t> codes;
    std::vector<GsGlyphEntry> table;
    uint32_t next = 0;  // the code of the next entry
    uint8_t straddling[kGsGlyphEntrySize];
    size_t partial = 0;  // bytes of `straddling` come so far
};

}  // namespace

int CGsGlyphFont::ReadChecked(uint8_t* file, size_t size, uint64_t fileSize, const uint8_t* whole) {
    if (!file || size < size_t(kGsGlyphHeaderSize)) return 0;
    std::memcpy(header, file, kGsGlyphHeaderSize);
    const uint32_t headerSize = Get32(header + kGsGlyphHeaderSizeAt);
    const int64_t count = int32_t(Get32(header + kGsGlyphCountAt));
    const int64_t base = int32_t(Get32(header + kGsGlyphBaseSizeAt));
    const uint64_t packedTable = Get32(header + kGsGlyphPackedTableAt);
    const uint8_t key = header[kGsGlyphKeyAt];
    const uint64_t tableSize = Get32(header + kGsGlyphTableSizeAt);
    const uint64_t glyphData = Get32(header + kGsGlyphDataSizeAt);
    // The sums are in 64 bits and cannot wrap. The base size must be at least 1 because
    // GetGlyphSize divides by it. The last two tests differ: the whole file must be long enough
    // for table and glyph data, while the bytes at hand need only hold the table.
    if (headerSize != uint32_t(kGsGlyphHeaderSize) || std::memcmp(header, kGsGlyphMagic, kGsGlyphMagicSize) != 0 ||
        count < 0 || count > kGsGlyphMaxCount || tableSize != uint64_t(count) * kGsGlyphEntrySize || base < 1 ||
        kGsGlyphHeaderSize + packedTable + glyphData > fileSize || kGsGlyphHeaderSize + packedTable > size)
        return 0;

    uint8_t* const packed = file + kGsGlyphHeaderSize;
    // This changes the caller's buffer in place, so it must run exactly once per buffer. The mask
    // is the key ANDed with the low byte of the position: with a key of 0x0F, byte 5 is XORed with
    // 5, while bytes 0 and 16 stay as they are.
    for (size_t i = 0; i < packedTable; ++i) packed[i] ^= uint8_t(key & (i & 0xFF));
    // The table is unpacked in pieces, twice: first to count the glyphs, so
    // that their lists are written once at their size (lists that grow
    // would write about twice as many fresh pages as they keep). Only the
    // codes with a glyph are kept, in code order, and only once the whole
    // table has unpacked.
    GlyphTableReader counter(glyphData, false);
    if (count > 0 && !CGsLZSS::DecodeExactInPieces(packed, size_t(packedTable), size_t(tableSize), counter)) return 0;
    GlyphTableReader reader(glyphData, true);
    reader.codes.reserve(counter.kept);
    reader.table.reserve(counter.kept);
    if (count > 0 && !CGsLZSS::DecodeExactInPieces(packed, size_t(packedTable), size_t(tableSize), reader)) return 0;
    codes = std::move(reader.codes);
    table = std::move(reader.table);
    lastCode = -1;
    glyphCount = int(count);
    // Entry offsets count from the start of the glyph data, so reading from the file needs this
    // start added, while the copy in `data` begins at offset 0.
    dataAt = kGsGlyphHeaderSize + packedTable;
    dataSize = glyphData;
    if (whole) data.assign(whole + dataAt, whole + dataAt + glyphData);
    // The work surfaces get their pixels in Prepare, when a glyph is first drawn.
    work1 = new CGsSurface(0);
    work2 = new CGsSurface(0);
    baseSize = int(base);
    drawSize = baseSize;
    cache = CGsGlyphCache::GetInstance();
    loaded = true;
    return 1;
}

GsGlyphEntry* CGsGlyphFont::EntryOf(int code) {
    if (code < 0 || code >= glyphCount) return nullptr;
    // Measuring and drawing ask for the same code several times in a row, so the last place found
    // is kept and the search skipped.
    if (code != lastCode) {
        const auto at = std::lower_bound(codes.begin(), codes.end(), uint16_t(code));
        // A miss returns before lastCode is touched, so lastCode and lastIndex still belong
        // together.
        if (at == codes.end() || *at != code) return nullptr;
        lastCode = code;
        lastIndex = size_t(at - codes.begin());
    }
    GsGlyphEntry& e = table[lastIndex];
    // GlyphCoverage blanks entries whose data turn out bad, so an entry that is in the table can
    // still count as missing.
    return e.packed == 0 && e.unpacked == 0 ? nullptr : &e;
}

const GsGlyphEntry* CGsGlyphFont::EntryOf(int code) const { return const_cast<CGsGlyphFont*>(this)->EntryOf(code); }

// The glyph's packed bytes, from the copy or from the file.
bool CGsGlyphFont::PackedBytes(const GsGlyphEntry& e, std::vector<uint8_t>* out) const {
    if (!dataFile) {
        if (uint64_t(e.offset) + e.packed > data.size()) return false;
        out->assign(data.begin() + e.offset, data.begin() + e.offset + e.packed);
        return true;
    }
    out->resize(e.packed);
    const uint64_t at = dataAt + e.offset;
    // fseek takes a long, which has 32 bits on Windows, so a position that doesn't fit is refused
    // before the cast could change it. Each read seeks first and doesn't depend on where the last
    // one ended.
    return at <= uint64_t(LONG_MAX) && std::fseek(dataFile, long(at), SEEK_SET) == 0 &&
           std::fread(out->data(), 1, out->size(), dataFile) == out->size();
}

int CGsGlyphFont::GetGlyphSize(int code, int size, int* width, int* height) {
    const GsGlyphEntry* e = EntryOf(code);
    if (!e) return 0;
    if (size <= 0) size = baseSize;
    const int64_t o = std::max(outlineWidth, 0);
    // The glyph is scaled, rounding down, and the outline is added unscaled. With base size 24,
    // size 32, width 20 and an outline of 2 this gives 32 * 20 / 24 = 26, plus 4 = 30. An unloaded
    // font has no entries and returned above, so baseSize isn't 0 here.
    const int64_t w = 2 * o + int64_t(size) * e->width / baseSize;
    const int64_t h = int64_t(size) * e->height / baseSize + 2 * o;
    if (width) *width = int(std::min<int64_t>(w, INT32_MAX));
    if (height) *height = int(std::min<int64_t>(h, INT32_MAX));
    return 1;
}

bool CGsGlyphFont::GlyphCoverage(int code, std::vector<uint8_t>* out, int* width, int* height) {
    GsGlyphEntry* e = EntryOf(code);
    if (!e) return false;
    // Take let through only entries whose unpacked length is width x height, so the result is one
    // byte per pixel in rows without gaps.
    out->assign(e->unpacked, 0);
    std::vector<uint8_t> packed;
    if (!PackedBytes(*e, &packed) || !CGsLZSS::DecodeExact(packed.data(), packed.size(), out->data(), e->unpacked)) {
        // A glyph that does not unpack to its size is missing from now on.
        *e = GsGlyphEntry{};
        out->clear();
        return false;
    }
    *width = e->width;
    *height = e->height;
    return true;
}

int CGsGlyphFont::DrawGlyph(int x, int y, int code, int size, uint32_t colour, CGsSurface* target, int* width,
                            int* height) {
    const GsGlyphEntry* entry = EntryOf(code);
    if (!loaded || !target || !entry) return 0;
    if (size <= 0) size = baseSize;
    // The entry is copied because GlyphCoverage can blank the one in the table.
    const GsGlyphEntry e = *entry;
    const int o = std::max(outlineWidth, 0);
    if (o > kGsGlyphMaxSide) return 0;
    const int w = e.width, h = e.height, W = w + 2 * o, H = h + 2 * o;
    GsBlitParam tint;
    tint.flags = 0xF1;
    tint.colour = colour;
    const RECT whole{0, 0, W, H};
    int outW = W, outH = H;
    // A glyph drawn stretched before comes stretched from the cache.
    if (size != baseSize) {
        // For a stretched glyph this is the size of the whole picture including its outline; W x H
        // is the same picture unstretched. The cache is asked for the stretched picture first, as
        // a hit saves both unpacking and stretching.
        GetGlyphSize(code, size, &outW, &outH);
        if (outW > 0 && outH > 0 && Prepare(work2, &work2Width, &work2Height, outW, outH) &&
            cache->Find(code, outW, outH, o, work2, W, H)) {
            const RECT scaled{0, 0, outW, outH};
            target->BltAt(x, y, work2, &scaled, &tint);
            if (width) *width = outW;
            if (height) *height = outH;
            return 1;
        }
    }
    if (!Prepare(work1, &work1Width, &work1Height, W, H)) return 0;

    CGsSurface* source = work1;
    CGsSurface spread(0);
    if (!cache->Find(code, W, H, o, work1)) {
        std::vector<uint8_t> coverage;
        int cw = 0, ch = 0;
        if (!GlyphCoverage(code, &coverage, &cw, &ch)) return 0;
        for (int row = 0; row < h; ++row)
            std::memcpy(work1->GetBits() + int64_t(row) * work1->GetPitch(), coverage.data() + size_t(row) * size_t(w),
                        size_t(w));
        // The glyph sits in the top left w x h of work1 and is spread into a surface of its own,
        // since the spreading reads one while writing the other. The result fills W x H, with the
        // body o pixels in from each side.
        if (o > 0) {
            if (!spread.Create(W, H, 8)) return 0;
            GsSpreadMask(spread.GetBits(), spread.GetPitch(), H, work1->GetBits(), work1->GetPitch(), w, h, o,
                         outlineStrength);
            source = &spread;
        }
        // The unstretched picture is stored even when a stretched one is wanted, so the same glyph
        // at another size can start from it without being unpacked again.
        cache->Store(code, W, H, o, source);
    }

    if (size == baseSize) {
        target->BltAt(x, y, source, &whole, &tint);
    } else if (outW > 0 && outH > 0) {
        if (!Prepare(work2, &work2Width, &work2Height, outW, outH)) return 0;
        uint8_t* row = work2->GetBits();
        const int64_t pitch = work2->GetPitch();
        // Prepare was already called with this size above and so clears nothing now; pixels of the
        // previous glyph may still be there.
        for (int r = 0; r < outH; ++r, row += pitch) std::memset(row, 0, size_t(outW));
        GsBlitParam stretch;
        stretch.flags = kGsBlitBilinear;
        const RECT scaled{0, 0, outW, outH};
        work2->Blt(&scaled, source, &whole, &stretch);
        // Storing W and H as the size stretched from lets the lookup at the top of this method
        // find the picture next time.
        cache->Store(code, outW, outH, o, work2, W, H);
        target->BltAt(x, y, work2, &scaled, &tint);
    }
    // The reported size includes the outline. On the paths that return 0, width and height aren't
    // written, so callers set them beforehand.
    if (width) *width = outW;
    if (height) *height = outH;
    return 1;
}

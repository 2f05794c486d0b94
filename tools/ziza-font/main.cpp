// ziza-font: builds the engine's glyph-font files from an outline font and
// shows what one holds.
//
//   ziza-font build FONT OUT --size B [--chars cp932|FILE]
//   ziza-font info FILE
//   ziza-font dump FILE CODE OUT.png
//
// Each glyph is stored as a cell as wide as its advance and B rows high with
// the baseline on one fixed row (the em box's ascender share), so that glyphs
// drawn at one top with the pen advanced by their drawn width line up.
// Blank characters are cells of zero coverage. Characters the font lacks
// have no glyph.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "data/lzss.h"
#include "gs/font_raster.h"
#include "gs/platform_ext.h"
#include "message/glyph_font.h"
#include "base/byte_order.h"
#include "base/lead_byte.h"
#include "base/string_util.h"

namespace {

// Scrambles the packed glyph table in Build. The key is also written into the file header.
constexpr uint8_t kScrambleKey = 0xA5;

// Returns the exit status 1, so callers can report and leave in one statement.
int Error(const std::string& text) {
    std::fprintf(stderr, "ziza-font: %s\n", text.c_str());
    return 1;
}

const char kUsage[] =
    "usage: ziza-font build FONT OUT --size B [--chars cp932|FILE]\n"
    "       ziza-font info FILE\n"
    "       ziza-font dump FILE CODE OUT.png\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

bool EnginePath(const std::string& linuxPath, std::string* engine) {
    return GsLinuxPathToEngine(std::filesystem::absolute(linuxPath).string().c_str(), engine);
}

// The one code point of a cp932 character, or false.
bool CodePoint(const std::string& cp932, uint32_t* cp) {
    // Converts through UTF-8 and decodes the result by hand, accepting it only if it is a single
    // code point.
    std::string u;
    if (!GsCp932ToUtf8(cp932, &u) || u.empty()) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(u.data());
    // The first byte gives the sequence length. If that is not the whole string, the character
    // became several code points and one glyph could not stand for it.
    const size_t len = p[0] < 0x80 ? 1 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
    if (len != u.size()) return false;
    // The mask removes the length bits and the loop adds six bits per following byte. E3 82 A2 has
    // length 3 and mask 0x0F, so v goes 0x3, 0xC2, 0x30A2.
    uint32_t v = len == 1 ? p[0] : uint32_t(p[0] & (0xFF >> (len + 1)));
    for (size_t k = 1; k < len; ++k) v = (v << 6) | (p[k] & 0x3F);
    *cp = v;
    return true;
}

// Glyph code -> code point of the repertoire.
using Repertoire = std::map<int, uint32_t>;

void AddChar(const std::string& ch, Repertoire* out) {
    uint32_t cp;
    // Characters without a single code point are skipped silently. FullRepertoire relies on this
    // to try byte pairs that may not be assigned.
    if (!CodePoint(ch, &cp)) return;
    const auto* b = reinterpret_cast<const unsigned char*>(ch.data());
    // The first byte is the low half of the code: 0x82 0xA0 becomes 0xA082, not 0x82A0. Adding the
    // same character again just overwrites its entry.
    const int code = ch.size() == 2 ? b[0] + 256 * b[1] : b[0];
    (*out)[code] = cp;
}

Repertoire FullRepertoire() {
    Repertoire r;
    // Single-byte characters: 0x20 to 0x7E and the half-width katakana range 0xA1 to 0xDF.
    for (int b = 0x20; b <= 0xDF; ++b)
        if (b <= 0x7E || b >= 0xA1) AddChar(std::string(1, char(b)), &r);
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // Leaves out 0xA0 to 0xDF, which are not lead bytes, so the leads are 0x81 to 0x9F and
        // 0xE0 to 0xFC.
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F) AddChar(std::string{char(lead), char(trail)}, &r);
    }
    return r;
}

bool FileRepertoire(const std::string& path, Repertoire* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        // A lead byte as the last byte of the file has no trail byte and is tested alone.
        const size_t n = GsIsLeadByte(b) && i + 1 < text.size() ? 2 : 1;
        const std::string ch = text.substr(i, n);
        // Control bytes are passed over, so the list may be broken into lines.
        if (b >= 0x20) {
            uint32_t cp;
            // Checked here as well as in AddChar, because AddChar would drop the character without
            // a word and a list named by the user should report it.
            if (!CodePoint(ch, &cp)) {
                *error = path + ": the character at byte " + std::to_string(i) + " is not cp932";
                return false;
            }
            AddChar(ch, out);
        }
        i += n;
    }
    return true;
}

std::vector<uint8_t> Pack(const uint8_t* data, size_t size) {
    // The buffer starts at the worst-case size and is cut to what the encoder used. A result of
    // zero or less gives an empty vector.
    std::vector<uint8_t> out(CGsLZSS::MaxPackedSize(size));
    CGsLZSS codec;
    const int n = codec.Encode(data, out.data(), int(size), int(out.size()));
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

using ssbytes::Put32;

int Build(int argc, char** argv) {
    if (argc < 4) return Usage();
    const std::string fontPath = argv[2], outPath = argv[3];
    uint64_t base = 0;
    std::string chars = "cp932";
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 1 < argc) {
            // The parser takes the upper limit of 1024; zero has to be turned away separately, as
            // it also means "no size given" below.
            if (!GsParseNumber(argv[++i], 1024, &base) || base < 1)
                return Error("--size must be a pixel size from 1 to 1024");
        } else if (a == "--chars" && i + 1 < argc) {
            chars = argv[++i];
        } else {
            return Usage();
        }
    }
    // base is still 0 when --size was not among the options; there is no default size.
    if (base == 0) return Usage();
    std::unique_ptr<GsFontRaster> raster = GsFontRaster::Open(fontPath, int(base));
    if (!raster) return Error("cannot open the outline font " + fontPath);
    Repertoire repertoire;
    std::string error;
    if (chars == "cp932")
        repertoire = FullRepertoire();
    else if (!FileRepertoire(chars, &repertoire, &error))
        return Error(error);
    if (repertoire.empty()) return Error("no characters to build");

    const int B = int(base), baseline = raster->CellBaseline();
    // The table is indexed directly by glyph code, so it needs the highest code plus one. The map
    // is sorted, so that is its last key; if it is 0xA082, the table has 41,091 entries. The empty
    // case must be ruled out before this.
    const size_t count = size_t(repertoire.rbegin()->first) + 1;
    // Entries start zeroed, and codes without a glyph keep that state.
    std::vector<GsGlyphEntry> table(count, GsGlyphEntry{});
    std::vector<uint8_t> data;
    int built = 0, missing = 0;
    for (const auto& [code, cp] : repertoire) {
        GsGlyphRaster g;
        // A glyph that does not render or has no advance leaves its table entry zeroed and is
        // counted as missing.
        if (!raster->Render(cp, &g) || g.advance <= 0) {
            ++missing;
            continue;
        }
        // The cell is as wide as the advance, not the bitmap, so side bearings become blank
        // columns.
        const int w = g.advance;
        std::vector<uint8_t> cell(size_t(w) * size_t(B), 0);
        for (int y = 0; y < B; ++y) {
            // Places the bitmap's top row g.top rows above the baseline. With baseline 20 and top
            // 15, cell row 5 takes bitmap row 0. Bitmap rows that fall outside the cell are cut
            // off.
            const int gy = y - (baseline - g.top);
            if (gy < 0 || gy >= g.rows) continue;
            for (int x = 0; x < w; ++x) {
                // The left bearing shifts the bitmap sideways. With left = -1, cell column 0 takes
                // bitmap column 1, and bitmap column 0 is lost.
                const int gx = x - g.left;
                if (gx >= 0 && gx < g.width)
                    cell[size_t(y) * size_t(w) + size_t(x)] = g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)];
            }
        }
        std::vector<uint8_t> packed = Pack(cell.data(), cell.size());
        GsGlyphEntry& e = table[size_t(code)];
        // Must be read before the insert below: the offset is where this glyph's packed bytes
        // begin, counted from the start of the glyph data and not of the file.
        e.offset = uint32_t(data.size());
        e.packed = uint32_t(packed.size());
        e.unpacked = uint32_t(cell.size());
        e.width = w;
        e.height = B;
        data.insert(data.end(), packed.begin(), packed.end());
        ++built;
    }
    // The table can be packed only now that the offsets and sizes are filled in. Scrambling comes
    // after packing, so a reader has to undo it first.
    std::vector<uint8_t> packedTable =
        Pack(reinterpret_cast<const uint8_t*>(table.data()), table.size() * sizeof(GsGlyphEntry));
    // The XOR value depends on the low byte of the index: 0x00 at index 0, 0x05 at index 5, 0x00
    // again at index 10. Applying the same step twice restores the bytes.
    for (size_t i = 0; i < packedTable.size(); ++i) packedTable[i] ^= uint8_t(kScrambleKey & (i & 0xFF));

    // Header bytes not set below stay zero.
    std::vector<uint8_t> file(kGsGlyphHeaderSize, 0);
    std::memcpy(file.data(), kGsGlyphMagic, kGsGlyphMagicSize);
    Put32(file.data() + kGsGlyphHeaderSizeAt, kGsGlyphHeaderSize);
    Put32(file.data() + kGsGlyphCountAt, uint32_t(count));
    Put32(file.data() + kGsGlyphBaseSizeAt, uint32_t(B));
    Put32(file.data() + kGsGlyphPackedTableAt, uint32_t(packedTable.size()));
    file[kGsGlyphKeyAt] = kScrambleKey;
    // The unpacked size of the table, while the field set above holds its packed size. The entry
    // size constant must agree with sizeof(GsGlyphEntry), which was used for packing.
    Put32(file.data() + kGsGlyphTableSizeAt, uint32_t(count * kGsGlyphEntrySize));
    Put32(file.data() + kGsGlyphDataSizeAt, uint32_t(data.size()));
    // File order is header, packed table, glyph data; the start of the data is found by adding the
    // first two sizes.
    file.insert(file.end(), packedTable.begin(), packedTable.end());
    file.insert(file.end(), data.begin(), data.end());

    std::string engine;
    if (!EnginePath(outPath, &engine)) return Error("cannot name " + outPath + " as an engine path");
    if (!GsWriteFileAtomic(engine.c_str(), file.data(), file.size())) return Error("cannot write " + outPath);
    std::printf("%s: %d glyphs at %d pixels, %d characters missing from the font\n", outPath.c_str(), built, B,
                missing);
    return 0;
}

bool LoadFont(const std::string& path, CGsGlyphFont* font) {
    std::string engine;
    return EnginePath(path, &engine) && font->Load(engine.c_str()) == 1;
}

int Info(int argc, char** argv) {
    if (argc != 3) return Usage();
    CGsGlyphFont font;
    if (!LoadFont(argv[2], &font)) return Error(std::string("not a glyph font: ") + argv[2]);
    int glyphs = 0;
    // The return values are summed as the glyph count. The sizes themselves are not wanted, so
    // null is passed for both.
    for (int code = 0; code < font.GlyphCount(); ++code) glyphs += font.GetGlyphSize(code, 0, nullptr, nullptr);
    std::printf("base size: %d\nglyphs: %d\ntable entries: %d\n", font.BaseSize(), glyphs, font.GlyphCount());
    return 0;
}

bool WriteGreyPng(const std::string& path, const std::vector<uint8_t>& pixels, int w, int h) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports errors by jumping back to this setjmp with a non-zero value, which skips the
    // block and goes on to the cleanup. ok is set after the last call that can jump, so it is
    // still false then.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Rows lie one after another with no padding, one byte per pixel.
        for (int y = 0; y < h; ++y) png_write_row(png, pixels.data() + size_t(y) * size_t(w));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // The close stands first so that it runs even after a failed write; an error while flushing
    // also makes the result false.
    return std::fclose(f) == 0 && ok;
}

int Dump(int argc, char** argv) {
    if (argc != 5) return Usage();
    uint64_t code = 0;
    // The code is in the table's own form with the first byte low, so the character 0x82 0xA0 is
    // asked for as 0xA082, or 41090.
    if (!GsParseNumber(argv[3], 0xFFFF, &code)) return Error(std::string("not a glyph code: ") + argv[3]);
    CGsGlyphFont font;
    if (!LoadFont(argv[2], &font)) return Error(std::string("not a glyph font: ") + argv[2]);
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    if (!font.GlyphCoverage(int(code), &pixels, &w, &h)) return Error("code " + std::to_string(code) + " has no glyph");
    if (!WriteGreyPng(argv[4], pixels, w, h)) return Error(std::string("cannot write ") + argv[4]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "build") return Build(argc, argv);
    if (command == "info") return Info(argc, argv);
    if (command == "dump") return Dump(argc, argv);
    if (command == "-h" || command == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return Usage();
}

// The seam's font catalogue: fontconfig finds a face file by family name,
// FreeType opens it (one library, set up in code, and one face per file,
// kept for the process), and each HFONT holds a size of that face with the
// hinted monochrome glyphs drawn at it. The fonts of one face and pixel size
// share that size and its glyphs, which are kept for a while after the last
// such font is deleted: a font made again draws without FreeType.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_DRIVER_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "core/cp932.h"
#include "text/text_font.h"

namespace gs::text {

namespace {

// A face at one pixel size, with the glyphs drawn at it.
struct SizedFace {
    FT_Face face = nullptr;
    FT_Size size = nullptr;
    std::unordered_map<char32_t, Glyph> glyphs;
    size_t bytes = 0;      // of the glyphs' bitmaps
    uint64_t lastUse = 0;  // when a font last took it
    ~SizedFace() {
        if (size) FT_Done_Size(size);
    }
};

// Sizes no font uses any more are kept up to these bounds (the least
// recently taken go first).
constexpr size_t kUnusedSizesKept = 8;
constexpr size_t kUnusedBytesKept = size_t(8) << 20;

}  // namespace

struct FontImpl {
    std::shared_ptr<SizedFace> sized;
};

namespace {

constexpr const char* kFallbackFamily = "IPAGothic";
constexpr const char* kFallbackFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr char32_t kUndecodable = 0x30FB;

// Everything below is kept for the process (fonts may be deleted during
// exit-time destruction) and guarded by one lock.
struct Catalog {
    std::mutex lock;
    FT_Library library = nullptr;
    FcConfig* privateConfig = nullptr;  // owned; null: the system's
    std::map<std::pair<std::string, int>, FT_Face> faces;
    std::map<std::string, std::optional<std::pair<std::string, int>>> found;
    std::map<std::tuple<FT_Face, int, int>, std::shared_ptr<SizedFace>> sizes;
    uint64_t uses = 0;
};

Catalog& TheCatalog() {
    static Catalog* c = new Catalog;
    return *c;
}

// A library without the FREETYPE_PROPERTIES environment (it changes the
// hinting), TrueType interpreter 40.
FT_Library Library(Catalog& c) {
    if (!c.library) {
        static FT_MemoryRec_ memory{
            nullptr, [](FT_Memory, long size) { return std::malloc(size_t(size)); },
            [](FT_Memory, void* block) { std::free(block); },
            [](FT_Memory, long, long size, void* block) { return std::realloc(block, size_t(size)); }};
        if (FT_New_Library(&memory, &c.library) != 0) return nullptr;
        FT_Add_Default_Modules(c.library);
        FT_UInt version = TT_INTERPRETER_VERSION_40;
        FT_Property_Set(c.library, "truetype", "interpreter-version", &version);
    }
    return c.library;
}

// The system's configuration read ahead (StartReadingFontConfig). Never
// destroyed: a read still running when the process ends is no fault.
struct ConfigRead {
    std::once_flag started, joined;
    std::thread thread;
};

ConfigRead& TheConfigRead() {
    static ConfigRead* const read = new ConfigRead;
    return *read;
}

FcConfig* Config(Catalog& c) {
    if (c.privateConfig) return c.privateConfig;
    static const bool ready = [] {
        ConfigRead& r = TheConfigRead();
        std::call_once(r.joined, [&r] {
            if (r.thread.joinable()) r.thread.join();
        });
        return FcInit() == FcTrue;  // at once when the thread has read it
    }();
    return ready ? FcConfigGetCurrent() : nullptr;
}

std::optional<std::pair<std::string, int>> FindLocked(Catalog& c, const std::string& family) {
    auto it = c.found.find(family);
    if (it != c.found.end()) return it->second;
    std::optional<std::pair<std::string, int>> result;
    FcConfig* config = Config(c);
    if (config && !family.empty()) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
        FcFontSet* set = FcFontList(config, pattern, objects);
        if (set) {
            // The first file by name, so the choice does not depend on the
            // order of the caches.
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* file = nullptr;
                int index = 0;
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
                FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                std::pair<std::string, int> candidate(reinterpret_cast<const char*>(file), index);
                if (!result || candidate < *result) result = candidate;
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    c.found[family] = result;
    return result;
}

FT_Face OpenFace(Catalog& c, const std::pair<std::string, int>& file) {
    auto it = c.faces.find(file);
    if (it != c.faces.end()) return it->second;
    FT_Library lib = Library(c);
    FT_Face face = nullptr;
    if (!lib || FT_New_Face(lib, file.first.c_str(), file.second, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    c.faces[file] = face;
    return face;
}

// The face a LOGFONTA names (cp932 face name), else IPA Gothic.
FT_Face FaceFor(Catalog& c, const LOGFONTA& lf) {
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
    std::string utf8;
    if (name[0] && cp932::ToUtf8(name, &utf8)) {
        if (auto file = FindLocked(c, utf8))
            if (FT_Face f = OpenFace(c, *file)) return f;
    }
    if (auto file = FindLocked(c, kFallbackFamily))
        if (FT_Face f = OpenFace(c, *file)) return f;
    return c.privateConfig ? nullptr : OpenFace(c, {kFallbackFile, 0});
}

int RoundScaled(int64_t units, int ppem, int upem) {
    if (upem <= 0) return 0;
    int64_t v = units * ppem;
    return int(v >= 0 ? (2 * v + upem) / (2 * upem) : -((-2 * v + upem) / (2 * upem)));
}

// A row of a 1-bit bitmap (most significant bit first) as one byte per
// pixel, 0 or 1, eight pixels a byte of the row.
void UnpackMonoRow(const unsigned char* row, int width, uint8_t* out) {
    static const auto kBytes = [] {
        std::array<std::array<uint8_t, 8>, 256> t{};
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i) t[size_t(b)][size_t(i)] = uint8_t((b >> (7 - i)) & 1);
        return t;
    }();
    int x = 0;
    for (; x + 8 <= width; x += 8) std::memcpy(out + x, kBytes[row[x >> 3]].data(), 8);
    if (x < width) std::memcpy(out + x, kBytes[row[x >> 3]].data(), size_t(width - x));
}

void FaceMetrics(FT_Face face, int* winAscent, int* winDescent) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    *winAscent = os2 ? os2->usWinAscent : 0;
    *winDescent = os2 ? os2->usWinDescent : 0;
    if (*winAscent == 0 && *winDescent == 0) {
        *winAscent = face->ascender;
        *winDescent = -face->descender;
    }
}

// The face at the size, shared with the other fonts of that face and size;
// null when FreeType cannot make the size.
std::shared_ptr<SizedFace> TakeSize(Catalog& c, FT_Face face, int ppemX, int ppemY) {
    std::shared_ptr<SizedFace>& entry = c.sizes[{face, ppemX, ppemY}];
    if (!entry) {
        auto sized = std::make_shared<SizedFace>();
        sized->face = face;
        if (FT_New_Size(face, &sized->size) != 0 || FT_Activate_Size(sized->size) != 0 ||
            FT_Set_Pixel_Sizes(face, FT_UInt(ppemX), FT_UInt(ppemY)) != 0) {
            c.sizes.erase({face, ppemX, ppemY});
            return nullptr;
        }
        entry = std::move(sized);
    }
    entry->lastUse = ++c.uses;
    return entry;
}

// Drops the least recently taken sizes no font uses beyond the bounds.
void PruneSizes(Catalog& c) {
    for (;;) {
        size_t unused = 0, bytes = 0;
        auto oldest = c.sizes.end();
        for (auto it = c.sizes.begin(); it != c.sizes.end(); ++it) {
            if (it->second.use_count() > 1) continue;
            ++unused;
            bytes += it->second->bytes;
            if (oldest == c.sizes.end() || it->second->lastUse < oldest->second->lastUse) oldest = it;
        }
        if (oldest == c.sizes.end() || (unused <= kUnusedSizesKept && bytes <= kUnusedBytesKept)) return;
        c.sizes.erase(oldest);
    }
}

}  // namespace

Font::~Font() {
    if (impl) {
        Catalog& c = TheCatalog();
        std::lock_guard<std::mutex> g(c.lock);
        delete impl;
        PruneSizes(c);
    }
}

Font* MakeFont(const LOGFONTA& logFont) {
    Catalog& c = TheCatalog();
    std::lock_guard<std::mutex> g(c.lock);
    FT_Face face = FaceFor(c, logFont);
    if (!face) return nullptr;
    int winAscent, winDescent;
    FaceMetrics(face, &winAscent, &winDescent);
    const int upem = face->units_per_EM;
    int ppemY = 16;
    if (logFont.lfHeight < 0) {
        ppemY = logFont.lfHeight == INT32_MIN ? INT32_MAX : -logFont.lfHeight;
    } else if (logFont.lfHeight > 0 && winAscent + winDescent > 0) {
        ppemY = RoundScaled(logFont.lfHeight, upem, winAscent + winDescent);
    }
    int ppemX = logFont.lfWidth > 0 ? 2 * std::min<int>(logFont.lfWidth, 1 << 15) : ppemY;
    // FreeType keeps sizes below 0x10000 pixels.
    if (ppemY < 1 || ppemY > 0x7FFF || ppemX < 1 || ppemX > 0x7FFF) return nullptr;
    std::shared_ptr<SizedFace> sized = TakeSize(c, face, ppemX, ppemY);
    if (!sized) return nullptr;
    auto* impl = new FontImpl{std::move(sized)};
    auto* font = new Font;
    font->logFont = logFont;
    font->impl = impl;
    font->ppemX = ppemX;
    font->ppemY = ppemY;
    font->ascent = RoundScaled(winAscent, ppemY, upem);
    font->descent = RoundScaled(winDescent, ppemY, upem);
    return font;
}

const Glyph& Font::GlyphOf(char32_t cp) {
    std::lock_guard<std::mutex> lock(TheCatalog().lock);
    SizedFace& sized = *impl->sized;
    auto it = sized.glyphs.find(cp);
    if (it != sized.glyphs.end()) return it->second;
    // Loaded once, for its advance and its bitmap: a text is measured before
    // it is drawn.
    Glyph g;
    {
        FT_Face face = sized.face;
        FT_Activate_Size(sized.size);
        FT_UInt index = FT_Get_Char_Index(face, cp);
        if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) == 0) {
            FT_GlyphSlot slot = face->glyph;
            g.advance = int((slot->advance.x + 32) >> 6);
            if (slot->format != FT_GLYPH_FORMAT_BITMAP) FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
            const FT_Bitmap& bm = slot->bitmap;
            if (slot->format == FT_GLYPH_FORMAT_BITMAP && bm.buffer && bm.width > 0 && bm.rows > 0) {
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.width = int(bm.width);
                g.rows = int(bm.rows);
                g.bits.resize(size_t(g.width) * size_t(g.rows));
                for (int y = 0; y < g.rows; ++y) {
                    const unsigned char* row = bm.buffer + int64_t(y) * bm.pitch;
                    uint8_t* out = g.bits.data() + size_t(y) * size_t(g.width);
                    if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                        UnpackMonoRow(row, g.width, out);
                    else
                        for (int x = 0; x < g.width; ++x) out[x] = row[x] >= 128 ? 1 : 0;
                }
            }
        }
    }
    sized.bytes += g.bits.size();
    return sized.glyphs.emplace(cp, std::move(g)).first->second;
}

char32_t DecodeChar(const char* text, size_t length, size_t i, size_t* used) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t n = (cp932::IsLeadByte(p[i]) && i + 1 < length) ? 2 : 1;
    *used = n;
    const unsigned code = n == 2 ? (unsigned(p[i]) << 8) | p[i + 1] : p[i];
    // Decoded once per code: 0 = not yet looked at.
    static auto* table = new std::atomic<uint32_t>[65536]();
    uint32_t cached = table[code].load(std::memory_order_relaxed);
    if (cached) return cached == 0xFFFFFFFF ? 0 : char32_t(cached);
    char32_t cp = kUndecodable;
    std::string utf8;
    if (cp932::ToUtf8(std::string_view(text + i, n), &utf8) && !utf8.empty()) {
        const auto* u = reinterpret_cast<const unsigned char*>(utf8.data());
        size_t len = u[0] < 0x80 ? 1 : u[0] < 0xE0 ? 2 : u[0] < 0xF0 ? 3 : 4;
        if (len == utf8.size()) {
            cp = len == 1 ? u[0] : char32_t(u[0] & (0xFF >> (len + 1)));
            for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (u[k] & 0x3F);
        }
    }
    table[code].store(cp ? uint32_t(cp) : 0xFFFFFFFF, std::memory_order_relaxed);
    return cp;
}

FT_Library FreeTypeLibrary() {
    Catalog& c = TheCatalog();
    std::lock_guard<std::mutex> g(c.lock);
    return Library(c);
}

std::vector<std::string> JapaneseFamilies() {
    Catalog& c = TheCatalog();
    std::lock_guard<std::mutex> g(c.lock);
    std::vector<std::string> names;
    FcConfig* config = Config(c);
    if (!config) return names;
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* ja = FcLangSetCreate();
    FcLangSetAdd(ja, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddLangSet(pattern, FC_LANG, ja);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, nullptr);
    if (FcFontSet* set = FcFontList(config, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            int spacing = 0;
            if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) != FcResultMatch || spacing < FC_DUAL) continue;
            FcChar8* first = nullptr;
            FcChar8* chosen = nullptr;
            for (int k = 0;; ++k) {
                FcChar8* family = nullptr;
                if (FcPatternGetString(font, FC_FAMILY, k, &family) != FcResultMatch) break;
                if (!first) first = family;
                FcChar8* lang = nullptr;
                if (FcPatternGetString(font, FC_FAMILYLANG, k, &lang) == FcResultMatch &&
                    std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0) {
                    chosen = family;
                    break;
                }
            }
            if (!chosen) chosen = first;
            if (chosen) names.emplace_back(reinterpret_cast<const char*>(chosen));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcLangSetDestroy(ja);
    FcPatternDestroy(pattern);
    return names;
}

namespace {
std::optional<std::vector<ListedFont>>& CatalogOverride() {
    static auto* records = new std::optional<std::vector<ListedFont>>;
    return *records;
}
}  // namespace

void SetFontListOverride(std::optional<std::vector<ListedFont>> records) {
    std::lock_guard<std::mutex> g(TheCatalog().lock);
    CatalogOverride() = std::move(records);
}

std::optional<std::vector<ListedFont>> FontListOverride() {
    std::lock_guard<std::mutex> g(TheCatalog().lock);
    return CatalogOverride();
}

void StartReadingFontConfig() {
    ConfigRead& r = TheConfigRead();
    std::call_once(r.started, [&r] {
        try {
            r.thread = std::thread([] { FcInit(); });
        } catch (...) {
            // No thread to be had: the first lookup reads it.
        }
    });
}

bool UsePrivateConfig(const std::vector<std::string>& files) {
    Catalog& c = TheCatalog();
    std::lock_guard<std::mutex> g(c.lock);
    FcConfig* config = nullptr;
    if (!files.empty()) {
        config = FcConfigCreate();
        if (!config) return false;
        for (const std::string& f : files) {
            if (FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(f.c_str())) != FcTrue) {
                FcConfigDestroy(config);
                return false;
            }
        }
    }
    if (c.privateConfig) FcConfigDestroy(c.privateConfig);
    c.privateConfig = config;
    c.found.clear();
    return true;
}

}  // namespace gs::text

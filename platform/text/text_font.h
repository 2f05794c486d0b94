// The seam's fonts: a FreeType face found through fontconfig, sized as a
// LOGFONTA asks, with the hinted monochrome glyphs drawn at that size so far
// (shared by the fonts of one face and size).
// Used by the GDI text calls (text_out.cpp) and the fake's font hooks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/gdi_objects.h"

struct FT_LibraryRec_;

namespace gs::text {

// The seam's FreeType library (made on first use, kept for the process).
FT_LibraryRec_* FreeTypeLibrary();

// A monochrome glyph: one byte per pixel (0 or 1), rows top-down.
struct Glyph {
    int advance = 0;  // whole pixels
    int left = 0;     // from the pen to the first column
    int top = 0;      // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> bits;
};

struct FontImpl;

// The object behind an HFONT.
struct Font : gsgdi::Object {
    Font() : Object(gsgdi::Kind::kFont) {}
    ~Font() override;
    LOGFONTA logFont{};
    int ascent = 0;
    int descent = 0;
    int ppemX = 0;
    int ppemY = 0;
    FontImpl* impl = nullptr;  // the sized face with its glyphs

    // The glyph of a code point, made on first use at this face and size;
    // it stays valid while the font lives.
    const Glyph& GlyphOf(char32_t cp);
};

// A font for the LOGFONTA, or null when no face opens.
Font* MakeFont(const LOGFONTA& logFont);

// The code point of the cp932 character at text[i] (1 or 2 bytes by the
// lead-byte test; *used receives the length). U+30FB when it does not
// decode.
char32_t DecodeChar(const char* text, size_t length, size_t i, size_t* used);

// Font lookups use a private fontconfig configuration holding only these
// files; an empty list returns to the system's configuration. False when a
// file cannot be added (the configuration is then left as it was).
bool UsePrivateConfig(const std::vector<std::string>& files);
// Starts reading the system's font configuration (its files and caches,
// 10 ms and more) on a thread of its own, once; the first lookup of the
// system's fonts waits for it. Without this call the first lookup reads it.
void StartReadingFontConfig();

// The names of the installed font families the font list shows (UTF-8,
// deduplicated and sorted by their cp932 bytes in EnumFontFamiliesExA), or
// the catalog set in their place.
std::vector<std::string> JapaneseFamilies();
// A record of the list set in place of fontconfig's, with the font type
// EnumFontFamiliesExA reports for it.
struct ListedFont {
    LOGFONTA font;
    DWORD type;
};
// In place of fontconfig's list (tests); nothing: fontconfig's again.
void SetFontListOverride(std::optional<std::vector<ListedFont>> records);
std::optional<std::vector<ListedFont>> FontListOverride();

}  // namespace gs::text

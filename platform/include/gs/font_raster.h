// Anti-aliased rendering of an outline font file's glyphs (FreeType, set up
// as for the GDI text: interpreter 40, no environment properties), for the
// tool that builds the engine's glyph fonts, its tests and benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct GsGlyphRaster {
    int advance = 0;  // whole pixels
    int left = 0;     // pen to first column
    int top = 0;      // baseline up to the first row
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;  // rows x width, 0..255, top row first
};

class GsFontRaster {
public:
    // The first face of a font file (a Linux path) at pixelsPerEm; null when
    // it does not open or is not scalable.
    static std::unique_ptr<GsFontRaster> Open(const std::string& linuxPath, int pixelsPerEm);
    virtual ~GsFontRaster() = default;

    // Rows above the baseline in a cell of pixelsPerEm rows: the em box's
    // ascender share (OS/2 typographic ascender and descender, else hhea).
    virtual int CellBaseline() const = 0;
    // False when the face has no glyph for the code point (or rendering fails).
    virtual bool Render(uint32_t codePoint, GsGlyphRaster* out) = 0;
};

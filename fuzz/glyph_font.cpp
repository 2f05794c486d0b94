// Fuzz target of the glyph-font reader: any bytes either load or are
// refused, and a loaded font measures and draws any code (at base size,
// scaled and outlined) within its surfaces. The last input byte chooses the
// codes drawn.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/blit_tables.h"
#include "graphics/surface.h"
#include "message/glyph_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool tables = (GsBuildTables(), true);
    (void)tables;
    if (size > (4 << 20)) return 0;
    CGsGlyphFont font;
    if (!font.LoadFromBytes(data, size)) {
        if (font.IsLoaded() || font.GlyphCount() != 0 || font.cache) std::abort();
        return 0;
    }
    CGsSurface target;
    target.Create(64, 64, 32);
    const int seed = size ? data[size - 1] : 0;
    int drawn = 0;
    for (int code = 0; code < font.GlyphCount() && drawn < 24; ++code) {
        int w = 0, h = 0;
        if (!font.GetGlyphSize(code, 0, &w, &h)) continue;
        if (w < 0 || h < 0) std::abort();
        ++drawn;
        font.outlineWidth = (code + seed) % 3;
        font.outlineStrength = 96 + seed;
        const int base = font.BaseSize();
        const int size2 = (code + seed) % 2 ? base : base / 2 + 1;
        int dw = 0, dh = 0;
        if (font.DrawGlyph(-3, 5, code, size2, 0xFFFAFFFA, &target, &dw, &dh)) {
            int ew = 0, eh = 0;
            font.GetGlyphSize(code, size2, &ew, &eh);
            if (dw != ew || dh != eh) std::abort();
        }
        std::vector<uint8_t> coverage;
        int cw = 0, ch = 0;
        if (font.GlyphCoverage(code, &coverage, &cw, &ch) && coverage.size() != size_t(cw) * size_t(ch)) std::abort();
    }
    return 0;
}

// Stand-in for the glyph font CGsGlyphFont until the glyph fonts are built:
// loading reports that there is no font.
#pragma once

class CGsGlyphFont {
public:
    virtual ~CGsGlyphFont() = default;
    int Load(const char*) { return 0; }
};

// CGsFont: the font record every surface owns (LOGFONT, the two GDI fonts
// made from it on demand, text colour and edge settings).
#pragma once

#include <cstdint>

#include "win32/gdi.h"

class CGsFont {
public:
    CGsFont();
    virtual ~CGsFont();  // deletes both GDI fonts

    CGsFont(const CGsFont&) = delete;
    CGsFont& operator=(const CGsFont&) = delete;

    // Deletes both GDI fonts; they are made again from the LOGFONT on next use.
    void DeleteFonts();

    // The GDI font of the LOGFONT (big = 1: height and width x 4, for the
    // 4x anti-aliasing). When changed is set both fonts are deleted first
    // and changed is cleared. Null when no font can be made.
    HFONT GetFont(int big);

    LOGFONTA logFont;
    HFONT normalFont = nullptr;
    HFONT bigFont = nullptr;
    int32_t changed = 1;
    uint32_t textColor = 0x00FFFFFF;
    int32_t aux1 = 0;
    int32_t edgeWidth = 0;
    int32_t edgeStrength = 256;
    int32_t aux2 = 1;
};

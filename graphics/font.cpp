/*
 * Creates each GDI font from the one LOGFONT when it is first asked for and keeps it until
 * DeleteFonts runs.
 */
#include "graphics/font.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

CGsFont::CGsFont() {
    std::memset(&logFont, 0, sizeof(logFont));
    logFont.lfHeight = -21;  // 16 points at 96 dots per inch
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = SHIFTJIS_CHARSET;
    std::strcpy(logFont.lfFaceName, "IPAゴシック");
}

CGsFont::~CGsFont() { DeleteFonts(); }

void CGsFont::DeleteFonts() {
    if (normalFont) DeleteObject(normalFont);
    if (bigFont) DeleteObject(bigFont);
    // Cleared so that GetFont makes the fonts again and the destructor does not delete them twice.
    normalFont = nullptr;
    bigFont = nullptr;
}

HFONT CGsFont::GetFont(int big) {
    if (changed) {
        DeleteFonts();
        changed = 0;
    }
    if (big == 1) {
        if (!bigFont) {
            LOGFONTA large = logFont;
            // Multiplied in 64 bits and clamped, so an extreme size cannot overflow; the default
            // -21 becomes -84, keeping its sign.
            large.lfHeight = LONG(std::clamp<int64_t>(int64_t(large.lfHeight) * 4, INT32_MIN / 2, INT32_MAX / 2));
            large.lfWidth = LONG(std::clamp<int64_t>(int64_t(large.lfWidth) * 4, INT32_MIN / 2, INT32_MAX / 2));
            bigFont = CreateFontIndirectA(&large);
        }
        return bigFont;
    }
    if (!normalFont) normalFont = CreateFontIndirectA(&logFont);
    return normalFont;
}

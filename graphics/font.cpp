#include "graphics/font.h"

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
    normalFont = nullptr;
    bigFont = nullptr;
}

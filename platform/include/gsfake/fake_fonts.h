// Test hooks of the seam's fonts. Part of gsfake/fake.h.
#pragma once

#include <string>
#include <vector>

#include "win32/gdi.h"

namespace gsfake::fonts {

// Font lookups (CreateFontIndirectA) see only these font files, through a
// private fontconfig configuration; an empty list returns to the system's.
// Throws when a file cannot be added. Holds until changed: fonts already
// made keep their face.
void UsePrivateConfig(std::vector<std::string> files);

// EnumFontFamiliesExA reports exactly these records (in this order) until
// UseInstalledFontList; an empty list: no fonts installed.
void SetCatalog(std::vector<LOGFONTA> records);
// The same, each record with the font type reported for it (TrueType 4,
// device 2, raster 1), as a system with other kinds of faces lists them.
struct CatalogFace {
    LOGFONTA font;
    DWORD type = TRUETYPE_FONTTYPE;
};
void SetCatalogFaces(std::vector<CatalogFace> faces);
void UseInstalledFontList();

// The pinned IPA Gothic file the text tests measure with.
std::string PinnedGothicFile();

}  // namespace gsfake::fonts

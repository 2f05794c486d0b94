// The fake's font hooks: a private fontconfig configuration for tests.
#include "gsfake/fake_fonts.h"

#include <stdexcept>

#include "text/text_font.h"

namespace gsfake::fonts {

// Chooses the fonts the text code sees, by private font files or by a made-up list; the list stays
// in force until UseInstalledFontList lifts it.
void UsePrivateConfig(std::vector<std::string> files) {
    if (!gs::text::UsePrivateConfig(files)) throw std::runtime_error("gsfake: cannot use the font files given");
}

void SetCatalog(std::vector<LOGFONTA> records) {
    // Plain records are taken as TrueType, then share SetCatalogFaces' conversion.
    std::vector<CatalogFace> faces;
    for (const LOGFONTA& font : records) faces.push_back({font, TRUETYPE_FONTTYPE});
    SetCatalogFaces(std::move(faces));
}
void SetCatalogFaces(std::vector<CatalogFace> faces) {
    std::vector<gs::text::ListedFont> records;
    for (const CatalogFace& face : faces) records.push_back({face.font, face.type});
    // An empty catalogue is still an override, listing no fonts, unlike std::nullopt.
    gs::text::SetFontListOverride(std::move(records));
}
void UseInstalledFontList() { gs::text::SetFontListOverride(std::nullopt); }

std::string PinnedGothicFile() { return "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"; }

}  // namespace gsfake::fonts

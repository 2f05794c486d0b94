// The fake's font hooks: a private fontconfig configuration for tests.
#include "gsfake/fake_fonts.h"

#include <stdexcept>

#include "text/text_font.h"

namespace gsfake::fonts {

void UsePrivateConfig(std::vector<std::string> files) {
    if (!gs::text::UsePrivateConfig(files))
        throw std::runtime_error("gsfake: cannot use the font files given");
}

void SetCatalog(std::vector<LOGFONTA> records) { gs::text::SetFontListOverride(std::move(records)); }
void UseInstalledFontList() { gs::text::SetFontListOverride(std::nullopt); }

std::string PinnedGothicFile() { return "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"; }

}  // namespace gsfake::fonts

// EnumFontFamiliesExA: the installed Japanese fixed-pitch TrueType families
// from fontconfig (or the fake's catalog), named in cp932.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "text/text_font.h"

// Gathers records from the override if one is set, otherwise from the fontconfig families, then
// passes those matching the requested face name to the callback. Its last return value is the
// result, and 0 stops the walk; with no match the result is 1.
int EnumFontFamiliesExA(HDC, const LOGFONTA* logFont, FONTENUMPROCA proc, LPARAM lParam, DWORD) {
    if (!proc) return 0;
    std::vector<gs::text::ListedFont> records;
    if (auto catalog = gs::text::FontListOverride()) {
        records = *catalog;
    } else {
        std::vector<std::string> names;
        for (const std::string& utf8 : gs::text::JapaneseFamilies()) {
            std::string name;
            // Leaves room for the terminator in lfFaceName; a longer name is dropped whole, not
            // cut.
            if (gs::cp932::FromUtf8(utf8, &name) && !name.empty() && name.size() < LF_FACESIZE) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        // unique removes only adjacent duplicates, so the sort must come first.
        names.erase(std::unique(names.begin(), names.end()), names.end());
        for (const std::string& name : names) {
            LOGFONTA lf{};
            lf.lfWeight = FW_NORMAL;
            lf.lfCharSet = SHIFTJIS_CHARSET;
            lf.lfPitchAndFamily = FIXED_PITCH;
            std::memcpy(lf.lfFaceName, name.data(), name.size());
            records.push_back({lf, TRUETYPE_FONTTYPE});
        }
    }
    char wanted[LF_FACESIZE + 1] = {};
    // The extra zeroed byte ends a name that fills the field. A null logFont leaves this empty,
    // which matches every record.
    if (logFont) std::memcpy(wanted, logFont->lfFaceName, LF_FACESIZE);
    int result = 1;
    for (const gs::text::ListedFont& record : records) {
        LOGFONTA lf = record.font;
        lf.lfFaceName[LF_FACESIZE - 1] = '\0';
        if (wanted[0] && std::strcmp(wanted, lf.lfFaceName) != 0) continue;
        TEXTMETRICA tm{};
        tm.tmCharSet = lf.lfCharSet;
        tm.tmWeight = lf.lfWeight;
        tm.tmPitchAndFamily = lf.lfPitchAndFamily;
        result = proc(&lf, &tm, record.type, lParam);
        if (result == 0) break;
    }
    return result;
}

/*
 * Converts tool text between UTF-8 and cp932, reporting what failed in one direction and demanding
 * an exact round trip in the other.
 */
#include "text_codec.h"

#include "gs/platform_ext.h"

bool ToolUtf8ToCp932(const std::string& utf8, std::string* cp932, std::string* bad) {
    if (GsUtf8ToCp932(utf8, cp932)) return true;
    // Find the first character that fails, for the report.
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length: 0xE3 means 3. A stray continuation byte counts as 1, so
        // the scan always advances.
        size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        std::string ch = utf8.substr(i, n), tmp;
        if (!GsUtf8ToCp932(ch, &tmp)) {
            *bad = ch;
            return false;
        }
        i += n;
    }
    *bad = utf8;
    return false;
}

bool ToolCp932CharToUtf8(const std::string& cp932, std::string* utf8) {
    std::string back;
    if (!GsCp932ToUtf8(cp932, utf8)) return false;
    return GsUtf8ToCp932(*utf8, &back) && back == cp932;
}

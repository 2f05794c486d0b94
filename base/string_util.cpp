/*
 * Text helpers: printf-style formatting, whole-word replacement, number conversion and parsing,
 * searches that ignore case, and a printable form for names with stray bytes. The replacement and
 * the searches advance through StepAt, so they test only at character starts and do not mistake a
 * trail byte for a match. Digits serves both integer conversions, which differ only in the
 * characters they emit.
 */
#include "base/string_util.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gs/platform_ext.h"
#include "win32/crt.h"
#include "win32/kernel.h"

namespace {

bool IsWordByte(unsigned char c) {
    // ASCII only, so a double-byte character right after a token counts as the end of the word.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The length of the character at text[i]: 2 for a lead byte followed by a
// non-NUL byte, 0 for a lead byte before the end (which ends the text), else 1.
size_t StepAt(std::string_view text, size_t i) {
    // Goes by the system's ANSI code page, so what counts as one character can differ between
    // machines.
    if (!IsDBCSLeadByte(static_cast<BYTE>(text[i]))) return 1;
    if (i + 1 >= text.size() || text[i + 1] == '\0') return 0;
    return 2;
}

// Decimal digits of the magnitude, last digit first.
std::string Digits(int64_t value, uint64_t* magnitude) {
    *magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits;
    uint64_t m = *magnitude;
    // Runs at least once, so 0 gives "0" and not an empty text.
    do {
        digits.push_back(static_cast<char>('0' + m % 10));
        m /= 10;
    } while (m != 0);
    return digits;
}

}  // namespace

std::string GsFormatV(const char* format, va_list args) {
    if (format == nullptr) return std::string();
    char buffer[512];
    va_list copy;
    // vsnprintf uses up the list it is given, and a long text needs a second pass, so each pass
    // gets its own copy.
    va_copy(copy, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    // n leaves out the terminator: 511 characters still fit the buffer, while 512 need the second
    // pass with n + 1 bytes.
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    va_copy(copy, args);
    std::vsnprintf(text.data(), text.size(), format, copy);
    va_end(copy);
    // Drops the extra NUL and cuts at the first embedded one, as the short path does.
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string GsFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = GsFormatV(format, args);
    va_end(args);
    return text;
}

// Replaces the token wherever no word byte follows it; the byte before it is not looked at. With
// token "$a", the text "$a+$ab" has its first part replaced and keeps "$ab", since 'b' continues
// the word. The scan stays on the source text, so a replacement that contains the token is not
// replaced again.
void GsReplaceWord(std::string& text, std::string_view token, std::string_view replacement) {
    if (text.empty() || token.empty()) return;
    std::string out;
    bool replaced = false;
    size_t copied = 0;
    size_t i = 0;
    while (i < text.size() && text[i] != '\0') {
        if (text.compare(i, token.size(), token) == 0) {
            size_t after = i + token.size();
            if (after >= text.size() || !IsWordByte(static_cast<unsigned char>(text[after]))) {
                // copied marks the end of the source already in out, so this adds the untouched
                // stretch between two matches.
                out.append(text, copied, i - copied);
                out.append(replacement);
                replaced = true;
                i = after;
                copied = after;
                continue;
            }
        }
        size_t step = StepAt(text, i);
        if (step == 0) break;
        i += step;
    }
    if (!replaced) return;
    out.append(text, copied, std::string::npos);
    text = std::move(out);
}

// The smallest int64_t works too, because Digits negates in unsigned arithmetic, where 2^63 is
// representable. For -120 the digits arrive as "021" and are appended backwards after the sign.
std::string GsInt64ToString(int64_t value) {
    uint64_t magnitude;
    std::string digits = Digits(value, &magnitude);
    std::string out;
    if (value < 0) out.push_back('-');
    out.append(digits.rbegin(), digits.rend());
    return out;
}

std::string GsInt64ToFullWidth(int64_t value) {
    static const char* const kDigits[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    uint64_t magnitude;
    std::string digits = Digits(value, &magnitude);
    std::string out;
    if (value < 0) out.append("－");
    // The order is reversed on the ASCII digits, before each is exchanged for its string;
    // reversing the finished text would scramble the bytes of the wide characters.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) out.append(kDigits[*it - '0']);
    return out;
}

const char* GsFindNoCase(const char* needle, const char* text) {
    if (needle == nullptr || text == nullptr || *needle == '\0') return nullptr;
    size_t length = std::strlen(needle);
    std::string_view view(text);
    for (size_t i = 0; i < view.size();) {
        // _strnicmp stops at a NUL, so a needle longer than the remaining text does not read past
        // its end.
        if (_strnicmp(text + i, needle, length) == 0) return text + i;
        size_t step = StepAt(view, i);
        if (step == 0) break;
        i += step;
    }
    return nullptr;
}

const char* GsFindCharNoCase(const char* text, int ch) {
    if (text == nullptr) return nullptr;
    int wanted = std::tolower(static_cast<unsigned char>(ch));
    std::string_view view(text);
    // The terminator is outside the view, so searching for character 0 gives null, unlike strchr.
    for (size_t i = 0; i < view.size();) {
        if (std::tolower(static_cast<unsigned char>(text[i])) == wanted) return text + i;
        size_t step = StepAt(view, i);
        if (step == 0) break;
        i += step;
    }
    return nullptr;
}

bool GsParseNumber(const char* text, uint64_t max, uint64_t* value) {
    // strtoull accepts a minus sign and wraps the value round, so a text starting with one is
    // refused beforehand.
    if (!text || !*text || *text == '-') return false;
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix decide: "0x1F" is 31 and "010" is octal 8. errno, cleared above,
    // reveals overflow, and end must reach the NUL, so "12a" fails.
    unsigned long long v = std::strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0' || v > max) return false;
    *value = v;
    return true;
}

// Reads at most limit bytes, so the name needs no terminator within them. Readable characters are
// copied unchanged in cp932 and the other bytes appear as hex.
std::string GsShownName(const char* name, size_t limit) {
    std::string out;
    if (!name) return out;
    size_t n = 0;
    while (n < limit && name[n]) ++n;
    const std::string_view text(name, n);
    // Gives the byte width of a readable character at this position, or 0. The conversion to UTF-8
    // only tests whether the code is assigned; its text is discarded. A lead byte cut off by the
    // limit counts as unreadable.
    auto readable = [&](size_t at) -> size_t {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x20 && c < 0x7F) return 1;
        std::string utf8;
        if (c >= 0xA1 && c <= 0xDF) return GsCp932ToUtf8(text.substr(at, 1), &utf8) ? 1 : 0;
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (!lead || at + 1 >= text.size()) return 0;
        const unsigned char t = static_cast<unsigned char>(text[at + 1]);
        const bool trail = (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC);
        return trail && GsCp932ToUtf8(text.substr(at, 2), &utf8) ? 2 : 0;
    };
    for (size_t at = 0; at < text.size();) {
        if (const size_t w = readable(at)) {
            out.append(text.substr(at, w));
            at += w;
            continue;
        }
        size_t run = 1;
        while (at + run < text.size() && text[at + run] == text[at] && !readable(at + run)) ++run;
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[at]));
        // Long runs are shortened: three 0xFF bytes give "\xFF\xFF\xFF", four give "{\xFF x 4}".
        // The run ends early where the same byte begins a readable character.
        if (run > 3) {
            out += "{" + std::string(hex) + " x " + std::to_string(run) + "}";
        } else {
            for (size_t k = 0; k < run; ++k) out += hex;
        }
        at += run;
    }
    return out;
}

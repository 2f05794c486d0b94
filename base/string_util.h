// String and formatting helpers over byte strings in cp932: printf-style
// formatting of any length, whole-token replacement, 64-bit numbers as
// half-width or full-width decimal text, case-insensitive searches.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

std::string GsFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string GsFormatV(const char* format, va_list args);

// Replaces each whole occurrence of `token` in `text` by `replacement`: an
// occurrence counts when the byte after it is not an ASCII letter, digit or
// underscore. The scan steps over double-byte characters as a whole; a lead
// byte before the end of the text ends it.
void GsReplaceWord(std::string& text, std::string_view token, std::string_view replacement);

std::string GsInt64ToString(int64_t value);     // "-9223372036854775808" .. "0" ..
std::string GsInt64ToFullWidth(int64_t value);  // full-width digits and minus (cp932)

// The first place in `text` where `needle` starts, without regard to ASCII
// case; null for an empty needle or none.
const char* GsFindNoCase(const char* needle, const char* text);
// The first character of `text` equal to `ch` without regard to ASCII case
// (trail bytes never match); null when the text ends first.
const char* GsFindCharNoCase(const char* text, int ch);

// A name read from a file, as a report shows it: every character of cp932
// as it stands, every other byte (a control, a lead byte without its trail,
// a byte no character starts with) as \xNN, a run of more than three of one
// such byte as {\xNN x COUNT}. At most `limit` bytes of the name are read.
std::string GsShownName(const char* name, size_t limit = 64);

// A whole number in decimal or 0x-hexadecimal of at most `max`, the whole
// text (no sign, nothing after it): the tools' option values.
bool GsParseNumber(const char* text, uint64_t max, uint64_t* value);

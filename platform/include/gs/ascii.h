// ASCII case folding, the one definition: the seam's case-insensitive path
// lookup (UTF-8 names, whose other characters have no byte below 0x80) and
// file patterns (per cp932 character: a trail byte can be an A-Z byte, so
// only one-byte characters are folded), and the tools' extensions. Only the
// bytes A-Z change.
#pragma once

#include <string>

constexpr char GsAsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string GsAsciiLower(std::string text) {
    for (char& c : text) c = GsAsciiLower(c);
    return text;
}

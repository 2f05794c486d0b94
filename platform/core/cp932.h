// cp932 <-> UTF-8 at the boundary to Linux (glibc iconv "CP932").
#pragma once

#include <string>
#include <string_view>

namespace gs::cp932 {

bool IsLeadByte(unsigned char value);
bool ToUtf8(std::string_view cp932, std::string* utf8);
bool FromUtf8(std::string_view utf8, std::string* cp932);
// The byte length of the character starting at text[i] (1 or 2; 1 for a
// lead byte at the end or before a NUL).
size_t CharLength(std::string_view text, size_t i);

}  // namespace gs::cp932

// UTF-8 <-> cp932 for the script tools' text form.
#pragma once

#include <string>

// Converts UTF-8 text to cp932; false (and *bad = the offending text) when a
// character has no cp932 form or the input is not UTF-8.
bool ToolUtf8ToCp932(const std::string& utf8, std::string* cp932, std::string* bad);
// Converts one cp932 character (1 or 2 bytes) to UTF-8 when it converts
// back to the same bytes; false otherwise.
bool ToolCp932CharToUtf8(const std::string& cp932, std::string* utf8);

// Small helpers of ziza-pack: one-line errors, whole-file reads and atomic
// writes through the seam and cp932 display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tool {
// Prints "ziza-pack: TEXT" on stderr; returns false.
bool Fail(const std::string& text);
// The same, returning the exit status 1.
int Error(const std::string& text);
bool ReadFile(const std::string& linuxPath, std::vector<uint8_t>* bytes);
// Writes through the seam's atomic replace (the old file stays on failure).
bool WriteFile(const std::string& linuxPath, const std::vector<uint8_t>& bytes);
// The engine form of a Linux path, split into its folder and last name.
bool SplitEnginePath(const std::string& linuxPath, std::string* folder, std::string* name);
// cp932 text as UTF-8 for the terminal; bytes that do not convert as \xNN.
std::string ShowCp932(const std::string& cp932);
}  // namespace tool

// The script assembler: the text form of docs/script-asm.md to a compiled
// script image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AsmOptions {
    bool packed = true;  // default; a file's ".packed no" overrides
};

// Assembles one source text; errors are "file:line: message" lines.
bool AssembleSource(const std::string& text, const std::string& fileName, const AsmOptions& options,
                    std::vector<uint8_t>* image, std::vector<std::string>* errors);

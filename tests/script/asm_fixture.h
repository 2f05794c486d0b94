// Scripts for the tests in the assembler's text form: assembled here into
// compiled images and written as script packs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assembler.h"
#include "script/exec_fixture.h"

namespace asmtest {

// The image of a source text; an assembler error fails the test.
inline fx::Bytes Assemble(const std::string& text, const std::string& name = "test.zs") {
    std::vector<uint8_t> image;
    std::vector<std::string> errors;
    AsmOptions options;
    options.packed = false;
    if (!AssembleSource(text, name, options, &image, &errors)) {
        std::string all;
        for (const std::string& e : errors) all += e + "\n";
        ADD_FAILURE() << "the script does not assemble:\n" << all << text;
        return {};
    }
    return image;
}

// A script pack of named source texts at a Linux path.
inline bool WritePack(const std::string& path, const std::vector<std::pair<std::string, std::string>>& sources) {
    std::vector<std::pair<std::string, fx::Bytes>> images;
    for (const auto& [name, text] : sources) {
        images.push_back({name, Assemble(text, name + ".zs")});
        if (images.back().second.empty()) return false;
    }
    return fx::WriteScriptPack(path, images);
}

}  // namespace asmtest

// ziza-asm: assembles script sources (docs/script-asm.md) into compiled
// script images, or a folder of them into a script pack.
//
//   ziza-asm FILE.zs [-o FILE.bin] [--unpacked]
//   ziza-asm DIR -o Scr.pak [--unpacked]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assembler.h"
#include "data/pack_builder.h"
#include "text_codec.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: ziza-asm FILE.zs [-o FILE.bin] [--unpacked]\n"
    "       ziza-asm DIR -o Scr.pak [--unpacked]\n";

// Status 2 marks a bad command line; failures to read, assemble, build or write return 1 from main
// instead.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Binary mode hands the assembler the file's bytes as they are, with no line-end translation. An
// empty file is a success with empty text.
bool ReadFile(const fs::path& p, std::string* out) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    out->assign(std::istreambuf_iterator<char>(f), {});
    return true;
}

// Truncates an existing file, so callers build the whole image or pack in memory first and a
// failed assembly leaves the old output untouched.
bool WriteFile(const fs::path& p, const std::vector<uint8_t>& data) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(f);
}

// Prints its own diagnostics to stderr, so on false the caller only has to set the exit status.
bool AssembleFile(const fs::path& p, const AsmOptions& o, std::vector<uint8_t>* image) {
    std::string text;
    if (!ReadFile(p, &text)) {
        std::fprintf(stderr, "%s: cannot read\n", p.string().c_str());
        return false;
    }
    std::vector<std::string> errors;
    if (!AssembleSource(text, p.string(), o, image, &errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, output;
    AsmOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            // A trailing -o with no value fails this test and falls through to the leading-dash
            // case, which prints the usage.
            return 0;
        } else if (a == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (a == "--unpacked") {
            options.packed = false;
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else if (input.empty()) {
            input = a;
        } else {
            return Usage();
        }
    }
    if (input.empty()) return Usage();

    std::error_code ec;
    // The error_code overload does not throw: a path that doesn't exist gives false here, goes on
    // as a single file and is reported as unreadable.
    if (fs::is_directory(input, ec)) {
        // A pack has no default name, unlike a single image, so folder mode insists on -o.
        if (output.empty()) return Usage();
        std::vector<fs::path> sources;
        for (const auto& e : fs::directory_iterator(input, ec))
            if (e.is_regular_file() && e.path().extension() == ".zs") sources.push_back(e.path());
        // Directory iteration order is unspecified; sorting keeps the order of pack entries the
        // same from run to run.
        std::sort(sources.begin(), sources.end());
        if (sources.empty()) {
            std::fprintf(stderr, "%s: no .zs files\n", input.c_str());
            return 1;
        }
        std::vector<GsPackBuildEntry> entries;
        // A bad source clears this but the loop carries on, so one run reports the errors of all
        // the sources; no pack is written unless every one succeeded.
        bool ok = true;
        for (const fs::path& p : sources) {
            GsPackBuildEntry entry;
            std::string bad;
            // The entry is named by the file name without folder or extension, in cp932:
            // scr/start.zs becomes "start".
            if (!ToolUtf8ToCp932(p.stem().string(), &entry.name, &bad)) {
                std::fprintf(stderr, "%s: the file name has no cp932 form\n", p.string().c_str());
                ok = false;
                continue;
            }
            if (!AssembleFile(p, options, &entry.data)) {
                ok = false;
                continue;
            }
            entries.push_back(std::move(entry));
        }
        if (!ok) return 1;
        GsPackBuildOptions po;
        po.packIndex = true;
        po.scrambleIndex = true;
        std::vector<uint8_t> pack;
        std::string error;
        if (!GsBuildPack(entries, po, &pack, &error)) {
            std::fprintf(stderr, "%s: %s\n", output.c_str(), error.c_str());
            return 1;
        }
        if (!WriteFile(output, pack)) {
            std::fprintf(stderr, "%s: cannot write\n", output.c_str());
            return 1;
        }
        return 0;
    }

    std::vector<uint8_t> image;
    if (!AssembleFile(input, options, &image)) return 1;
    // Swaps the extension and keeps the folder: scr/start.zs gives scr/start.bin.
    if (output.empty()) output = fs::path(input).replace_extension(".bin").string();
    if (!WriteFile(output, image)) {
        std::fprintf(stderr, "%s: cannot write\n", output.c_str());
        return 1;
    }
    return 0;
}

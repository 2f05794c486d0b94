// ziza-pack: builds, lists and extracts "DataPack5" packs and packs or
// unpacks raw LZSS streams, with the engine's own code. Every error is one
// line on stderr and a non-zero exit status (1 bad input, 2 bad usage).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/string_util.h"
#include "data/lzss.h"
#include "data/pack_builder.h"
#include "data/pack_file.h"
#include "gs/platform_ext.h"
#include "save_dump.h"
#include "sys_dump.h"
#include "tool_common.h"

namespace {

// Printed after the reason on stderr when the arguments are wrong, and alone on stdout for --help.
const char kUsage[] =
    "usage: ziza-pack build OUT.pak DIR [--pack-index] [--scramble-index] [--scramble-entries] [--version N]\n"
    "       ziza-pack list PAK\n"
    "       ziza-pack extract PAK NAME OUTFILE\n"
    "       ziza-pack lzss encode|decode IN OUT [--raw-size N]\n"
    "       ziza-pack sysenv dump FILE\n"
    "       ziza-pack sysflag dump FILE\n"
    "       ziza-pack save dump FILE\n";

// Returns the status 2 itself, so a command can end with "return Usage(...)".
int Usage(const char* why) {
    std::fprintf(stderr, "ziza-pack: %s\n%s", why, kUsage);
    return 2;
}

// Opens a pack given by its Linux path through the engine's reader.
bool OpenPack(const std::string& linuxPath, CGsPackFile* pack) {
    // The error_code form keeps the check from throwing: a path that cannot be examined simply
    // counts as not a regular file. Testing first also separates a missing file from one that the
    // engine's reader refuses below.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(linuxPath, ec))
        return tool::Fail("cannot open " + linuxPath + ": no such file");
    // The reader takes the name and the folder as two separate engine strings, so the Linux path
    // is split and converted before Open.
    std::string folder, name;
    if (!tool::SplitEnginePath(linuxPath, &folder, &name))
        return tool::Fail("cannot name " + linuxPath + " as an engine path");
    if (!pack->Open(name.c_str(), folder.c_str()))
        return tool::Fail(linuxPath + " is not a readable pack (short file, or counts, offsets or sizes out of range)");
    return true;
}

// A saved layer state keeps each picture slot's name in 32 bytes, its
// terminator included: a graphic entry's name must fit 31.
constexpr size_t kSlotNameBytes = 31;

// The length test makes a text shorter than the prefix fail, and the comparison ignores case:
// "Graphic01.pak" matches "graphic" on its first 7 bytes.
bool HasPrefixIgnoringCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// Pictures: the entries of a graphic pack (Graphic*.pak) and the picture
// files of any pack.
bool IsGraphicEntry(const std::string& packPath, const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    if (strcasecmp(ext.c_str(), ".png") == 0 || strcasecmp(ext.c_str(), ".bmp") == 0) return true;
    // Only the pack's own file name counts, so a folder named "graphic" on the way to it changes
    // nothing. In a graphic pack the name limit therefore holds for files of every extension.
    return HasPrefixIgnoringCase(std::filesystem::path(packPath).filename().string(), "graphic");
}

// Collects the folder's files, converts their names, reads them all into memory and passes them to
// GsBuildPack. The output is written as the last step, so a failure before it leaves an existing
// pack untouched.
int Build(int argc, char** argv) {
    if (argc < 4) return Usage("build needs OUT.pak and DIR");
    const std::string out = argv[2], dir = argv[3];
    GsPackBuildOptions options;
    // Options start at argv[4], after the command, OUT.pak and DIR. A --version that ends the line
    // without its number falls through to the unknown-option message.
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pack-index") {
            options.packIndex = true;
        } else if (a == "--scramble-index") {
            options.scrambleIndex = true;
        } else if (a == "--scramble-entries") {
            options.scrambleEntries = true;
        } else if (a == "--version" && i + 1 < argc) {
            uint64_t v = 0;
            if (!GsParseNumber(argv[++i], UINT32_MAX, &v))
                return Usage(("--version takes a 32-bit number, not " + std::string(argv[i])).c_str());
            options.version = static_cast<uint32_t>(v);
        } else {
            return Usage(("unknown build option " + a).c_str());
        }
    }
    // Tested after the loop, so the two options may come in either order.
    if (options.scrambleIndex && !options.packIndex)
        return tool::Error("--scramble-index needs --pack-index (only a packed index is scrambled)");

    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return tool::Error("no such folder: " + dir);
    std::vector<std::filesystem::path> files;
    // Subfolders are not entered. If the folder cannot be opened the loop runs zero times, and
    // only the test of ec afterwards tells that from an empty folder.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    if (ec) return tool::Error("cannot read folder " + dir + ": " + ec.message());
    // A directory lists its files in no fixed order; sorting by path gives the same entry order
    // for the same set of files.
    std::sort(files.begin(), files.end());

    std::vector<GsPackBuildEntry> entries;
    for (const auto& f : files) {
        GsPackBuildEntry e;
        // The entry name drops the last extension: "bg01.png" becomes "bg01". Files that differ
        // only in extension therefore reach GsBuildPack under the same name.
        const std::string stem = f.stem().string();
        if (!GsUtf8ToCp932(stem, &e.name))
            return tool::Error("file name does not convert to cp932: " + f.filename().string());
        // The limit counts cp932 bytes, not characters: 15 full-width characters take 30 bytes and
        // pass, 16 take 32 and are refused.
        if (IsGraphicEntry(out, f) && e.name.size() > kSlotNameBytes)
            return tool::Error("graphic entry name " + stem + " is " + std::to_string(e.name.size()) +
                               " bytes long; a picture slot keeps at most " + std::to_string(kSlotNameBytes));
        // ReadFile has already printed the reason, so only the status is left to return.
        if (!tool::ReadFile(f.string(), &e.data)) return 1;
        entries.push_back(std::move(e));
    }
    std::vector<uint8_t> pack;
    std::string error;
    if (!GsBuildPack(entries, options, &pack, &error)) {
        std::string shown;
        // The builder works with cp932 names, so its message is converted for the terminal, or
        // shown as it came when it does not convert.
        if (!GsCp932ToUtf8(error, &shown)) shown = error;
        return tool::Error("cannot build " + out + ": " + shown);
    }
    return tool::WriteFile(out, pack) ? 0 : 1;
}

int List(int argc, char** argv) {
    if (argc != 3) return Usage("list needs PAK");
    CGsPackFile pack;
    if (!OpenPack(argv[2], &pack)) return 1;
    for (int i = 0; i < pack.GetEntryCount(); ++i) {
        const GsPackEntry& e = pack.GetEntry(i);
        // strnlen stops at the field's end, so a name that fills the field without a terminator is
        // not read past it.
        std::string name(e.name, strnlen(e.name, sizeof e.name));
        std::printf("%s\t%lld\t%u\n", tool::ShowCp932(name).c_str(), static_cast<long long>(pack.GetEntryOffset(i)),
                    e.size);
    }
    return 0;
}

// Finds the entry by its cp932 name, reads it whole, unscrambles it if the pack's header asks for
// that, and writes it out. The steps share the pack's current entry.
int Extract(int argc, char** argv) {
    if (argc != 5) return Usage("extract needs PAK, NAME and OUTFILE");
    CGsPackFile pack;
    if (!OpenPack(argv[2], &pack)) return 1;
    std::string name;
    if (!GsUtf8ToCp932(argv[3], &name)) return tool::Error(std::string("name does not convert to cp932: ") + argv[3]);
    // FindEntry must come first: it selects the entry whose size and bytes the next calls take.
    if (!pack.FindEntry(name.c_str())) return tool::Error(std::string("no entry named ") + argv[3] + " in " + argv[2]);
    std::vector<uint8_t> bytes(pack.GetEntry(pack.GetCurrentEntry()).size);
    if (!pack.ReadEntry(bytes.data(), static_cast<int>(bytes.size())))
        return tool::Error(std::string("cannot read entry ") + argv[3] + " of " + argv[2]);
    // The key is the hash of the entry's name in cp932, so the converted name is passed, not the
    // UTF-8 argument.
    if (pack.GetHeader().flags & GS_PACK_SCRAMBLED_ENTRIES)
        CGsPackFile::ScrambleEntryData(bytes.data(), bytes.size(), CGsPackFile::HashEntryName(name.c_str()));
    return tool::WriteFile(argv[4], bytes) ? 0 : 1;
}

// Runs one whole file through the codec in memory. The output buffer is first made large enough
// for the worst case and then cut to the length the codec reports.
int Lzss(int argc, char** argv) {
    if (argc < 5) return Usage("lzss needs encode or decode, IN and OUT");
    const std::string mode = argv[2];
    bool haveRaw = false;
    uint64_t raw = 0;
    for (int i = 5; i < argc; ++i) {
        if (std::strcmp(argv[i], "--raw-size") == 0 && i + 1 < argc) {
            // The codec takes its sizes as int, hence the INT32_MAX limit.
            if (!GsParseNumber(argv[++i], INT32_MAX, &raw))
                return Usage(("--raw-size takes a size up to 2147483647, not " + std::string(argv[i])).c_str());
            // Kept apart from the value, so that --raw-size 0 is still a size to check against.
            haveRaw = true;
        } else {
            return Usage(("unknown lzss option " + std::string(argv[i])).c_str());
        }
    }
    std::vector<uint8_t> in;
    if (mode != "encode" && mode != "decode") return Usage(("lzss takes encode or decode, not " + mode).c_str());
    if (!tool::ReadFile(argv[3], &in)) return 1;
    // Half the int range keeps the casts of the input size below within int and leaves room for a
    // packed result larger than its source.
    if (in.size() > static_cast<size_t>(INT32_MAX / 2))
        return tool::Error(std::string(argv[3]) + " is too large for an LZSS stream");
    std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
    std::vector<uint8_t> out;
    if (mode == "encode") {
        if (haveRaw) return Usage("--raw-size belongs to decode");
        out.resize(CGsLZSS::MaxPackedSize(in.size()));
        int n = codec->Encode(in.data(), out.data(), static_cast<int>(in.size()), static_cast<int>(out.size()));
        if (n < 0) return tool::Error("the packed stream did not fit");
        out.resize(static_cast<size_t>(n));
    } else {
        // Without a raw size, decode until the source ends (at most 144
        // bytes come out of 17).
        const size_t cap = haveRaw ? static_cast<size_t>(raw) : in.size() / 17 * 144 + 144;
        // The estimate adds 144 bytes for an incomplete last group: 20 input bytes give 20 / 17 *
        // 144 + 144 = 288. From 253522360 input bytes on, it no longer fits an int and is refused
        // here.
        if (cap > static_cast<size_t>(INT32_MAX)) return tool::Error("the unpacked stream would be too large");
        out.resize(cap);
        int produced = 0;
        int fitted =
            codec->Decode(in.data(), out.data(), static_cast<int>(in.size()), static_cast<int>(cap), &produced);
        // With a raw size the match must be exact. A stream that overruns the buffer "unpacks to
        // more"; one that ends early, say at 80 of 100 bytes, is reported with the count it gave.
        if (haveRaw && (!fitted || static_cast<uint64_t>(produced) != raw))
            return tool::Error(
                std::string(argv[3]) +
                (fitted ? " unpacks to " + std::to_string(produced) + " bytes" : std::string(" unpacks to more")) +
                ", not the raw size " + std::to_string(raw));
        // Drops the unused tail of the estimated buffer.
        out.resize(static_cast<size_t>(produced));
    }
    return tool::WriteFile(argv[4], out) ? 0 : 1;
}

}  // namespace

// Each command gets the whole argument list, so its own operands begin at argv[2]; the value it
// returns becomes the exit status.
int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command given");
    const std::string cmd = argv[1];
    if (cmd == "build") return Build(argc, argv);
    if (cmd == "list") return List(argc, argv);
    if (cmd == "extract") return Extract(argc, argv);
    if (cmd == "lzss") return Lzss(argc, argv);
    if (cmd == "sysenv" || cmd == "sysflag") {
        if (argc != 4 || std::strcmp(argv[2], "dump") != 0) return Usage((cmd + " takes dump FILE").c_str());
        return cmd == "sysenv" ? DumpSysEnv(argv[3]) : DumpSysFlag(argv[3]);
    }
    if (cmd == "save") {
        if (argc != 4 || std::strcmp(argv[2], "dump") != 0) return Usage("save takes dump FILE");
        return DumpSave(argv[3]);
    }
    // Help that was asked for goes to stdout with status 0, unlike the usage text after an error.
    if (cmd == "-h" || cmd == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return Usage(("unknown command " + cmd).c_str());
}

// Fuzz target of the pack reader (header and index): any file opens or is
// refused cleanly, and every entry of a pack that opens can be found and read
// within the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/pack_file.h"
#include "gs/platform_ext.h"

namespace {
// Scratch gives the process one randomly named temporary folder, which its destructor removes.
// Each input overwrites f.pak there and is opened through the engine's form of that path; the
// first 64 entries are then checked against the input's size, found by name, read whole and read
// again as a stream.
struct Scratch {
    std::filesystem::path folder;
    std::string engineFolder;
    Scratch() {
        std::mt19937_64 rng{std::random_device{}()};
        folder = std::filesystem::temp_directory_path() / ("ziza-fuzz-pack-" + std::to_string(rng()));
        std::filesystem::create_directories(folder);
        GsLinuxPathToEngine(folder.string().c_str(), &engineFolder);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    {
        // The inner block closes the stream, so the bytes are written out before Open reads the
        // file.
        std::ofstream out(scratch.folder / "f.pak", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CGsPackFile pack;
    if (!pack.Open("f.pak", scratch.engineFolder.c_str())) {
        if (pack.GetEntryCount() != 0) std::abort();
        return 0;
    }
    std::vector<uint8_t> buf;
    for (int i = 0; i < pack.GetEntryCount() && i < 64; ++i) {
        const GsPackEntry& e = pack.GetEntry(i);
        if (pack.GetEntryOffset(i) + e.size > static_cast<int64_t>(size)) std::abort();
        char name[65] = {};
        // A stored name may fill all 64 bytes; the 65th stays zero and ends it.
        std::memcpy(name, e.name, 64);
        if (!pack.FindEntry(name)) std::abort();
        // With duplicate names FindEntry may settle on an entry other than i, so the size comes
        // from the current one.
        buf.assign(pack.GetEntry(pack.GetCurrentEntry()).size, 0);
        if (!pack.ReadEntry(buf.data(), static_cast<int>(buf.size()))) std::abort();
        CGsPackEntryStream s;
        if (pack.OpenEntryStream(&s, name)) {
            int n = 0;
            s.Read(buf.data(), static_cast<int>(buf.size()), &n);
            if (n < 0 || n > s.GetSize()) std::abort();
        }
    }
    return 0;
}

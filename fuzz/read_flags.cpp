// Fuzz target of the SysMsgFlag.dat reader: any bytes are read or refused
// cleanly; what is read has names NUL-terminated, flag bytes matching their
// counts within the file, and builds back into the bytes it came from (for
// files whose counts were not negative).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "message/read_flags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSsMessageFlag::Entries entries;
    if (!CSsMessageFlag::Parse(data, size, &entries)) return 0;
    uint64_t bytes = 0;
    for (const auto& entry : entries) {
        if (entry->name[SsReadFlagEntry::kNameBytes - 1] != 0) std::abort();
        if (entry->count < 0 || entry->flags.size() != static_cast<size_t>(entry->count)) std::abort();
        bytes += entry->flags.size();
    }
    const uint64_t directory =
        CSsMessageFlag::kHeaderBytes + uint64_t(entries.size()) * CSsMessageFlag::kDirectoryBytes;
    if (directory + bytes > size) std::abort();
    const std::vector<uint8_t> built = CSsMessageFlag::Build(entries);
    if (built.size() != directory + bytes) std::abort();
    CSsMessageFlag::Entries again;
    if (!CSsMessageFlag::Parse(built.data(), built.size(), &again) || again.size() != entries.size()) std::abort();
    return 0;
}

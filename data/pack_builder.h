// Builds "DataPack5" pack files in memory for the tools (ziza-pack,
// ziza-asm) and the tests. The engine itself only reads packs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/pack_file.h"

struct GsPackBuildEntry {
    std::string name;  // cp932, without extension
    std::vector<uint8_t> data;
};

struct GsPackBuildOptions {
    bool packIndex = false;              // LZSS-pack the index
    bool scrambleIndex = false;          // scramble the packed index (needs packIndex)
    bool scrambleEntries = false;        // scramble every entry with its name's key
    uint32_t version = GS_PACK_VERSION;  // high 16 bits other than 5: older 72-byte records
};

// Lays out header, index and entry data (in the given order). Refuses empty
// names, names longer than the record layout allows, names equal ignoring
// case, and sizes that do not fit the format; *error then says why.
bool GsBuildPack(const std::vector<GsPackBuildEntry>& entries, const GsPackBuildOptions& options,
                 std::vector<uint8_t>* file, std::string* error);

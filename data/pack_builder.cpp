/*
 * Turns a list of named byte blocks into one pack image: header, index, then the data. Names are
 * checked first, then the index is filled with running offsets and optionally packed and
 * scrambled, and last everything is copied into one buffer. Record size, name comparison and
 * scrambling come from CGsPackFile, so builder and reader share them. The caller's vector changes
 * only on success.
 */
#include "data/pack_builder.h"

#include <cstring>
#include <memory>

#include "base/byte_order.h"
#include "data/lzss.h"

namespace {
// The result is always false, so a caller can set the message and leave in one statement; a null
// error drops the text.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}
using ssbytes::Put32;
}  // namespace

bool GsBuildPack(const std::vector<GsPackBuildEntry>& entries, const GsPackBuildOptions& options,
                 std::vector<uint8_t>* file, std::string* error) {
    if (options.scrambleIndex && !options.packIndex) return Fail(error, "a scrambled index must also be packed");
    if (entries.size() > static_cast<size_t>(GS_PACK_MAX_ENTRIES)) return Fail(error, "too many entries");

    GsPackHeader header;
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.text, "DataPack5", 9);
    header.version = options.version;
    const int recordSize = CGsPackFile::RecordSizeFor(header);
    // The older layout allows one byte less because CGsPackFile::Open overwrites the last name
    // byte with NUL there; in the current one a 64-byte name fills the field with no NUL.
    const size_t maxName = recordSize == GS_PACK_RECORD_SIZE ? 64 : 63;

    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        if (name.empty()) return Fail(error, "empty entry name");
        if (name.find('\0') != std::string::npos) return Fail(error, "entry name holds a NUL byte: " + name);
        if (name.size() > maxName)
            return Fail(error, "entry name longer than " + std::to_string(maxName) + " bytes: " + name);
        char a[64] = {};
        std::memcpy(a, name.data(), name.size());
        // FindEntry stops at the first match, so a second entry with an equal name could never be
        // reached by name.
        for (size_t j = 0; j < i; ++j) {
            char b[64] = {};
            std::memcpy(b, entries[j].name.data(), entries[j].name.size());
            if (CGsPackFile::NamesEqual(a, b))
                return Fail(error, "entry names equal ignoring case: " + entries[j].name + " and " + name);
        }
    }

    // The index, records in entry order, data offsets from the data base.
    std::vector<uint8_t> index(entries.size() * static_cast<size_t>(recordSize), 0);
    uint64_t offset = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* rec = index.data() + i * static_cast<size_t>(recordSize);
        std::memcpy(rec, entries[i].name.data(), entries[i].name.size());
        // Offsets run on from entry to entry: sizes 10, 20 and 5 give 0, 10 and 30.
        if (offset > UINT32_MAX || entries[i].data.size() > UINT32_MAX)
            return Fail(error, "the pack would exceed 4 GiB");
        Put32(rec + 64, static_cast<uint32_t>(offset));
        Put32(rec + 68, static_cast<uint32_t>(entries[i].data.size()));
        offset += entries[i].data.size();
    }

    std::vector<uint8_t> storedIndex;
    // An empty index is stored plain even when packing is asked for, because a packedIndexSize of
    // 0 means plain to the reader.
    if (options.packIndex && !index.empty()) {
        if (index.size() > static_cast<size_t>(INT32_MAX / 2)) return Fail(error, "index too large");
        storedIndex.resize(CGsLZSS::MaxPackedSize(index.size()));
        std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
        int n = codec->Encode(index.data(), storedIndex.data(), static_cast<int>(index.size()),
                              static_cast<int>(storedIndex.size()));
        if (n <= 0) return Fail(error, "the index could not be packed");
        storedIndex.resize(static_cast<size_t>(n));
        // Scrambling comes after packing, since the reader undoes it before decoding.
        if (options.scrambleIndex) CGsPackFile::ScrambleIndex(storedIndex.data(), storedIndex.size());
        header.packedIndexSize = static_cast<uint32_t>(n);
        if (options.scrambleIndex) header.flags |= GS_PACK_SCRAMBLED_INDEX;
    } else {
        storedIndex = index;
    }
    if (options.scrambleEntries) header.flags |= GS_PACK_SCRAMBLED_ENTRIES;

    // Two plain records of 104 bytes put the data at 72 + 208 = 280.
    const uint64_t dataBase = sizeof header + storedIndex.size();
    if (dataBase + offset > UINT32_MAX) return Fail(error, "the pack would exceed 4 GiB");
    header.entryCount = static_cast<uint32_t>(entries.size());
    header.indexOffset = sizeof header;
    header.dataBase = static_cast<uint32_t>(dataBase);

    std::vector<uint8_t> out(static_cast<size_t>(dataBase + offset));
    std::memcpy(out.data(), &header, sizeof header);
    if (!storedIndex.empty()) std::memcpy(out.data() + sizeof header, storedIndex.data(), storedIndex.size());
    uint8_t* p = out.data() + dataBase;
    for (const GsPackBuildEntry& e : entries) {
        if (!e.data.empty()) std::memcpy(p, e.data.data(), e.data.size());
        // Scrambled in the output copy, so the caller's entries stay unchanged.
        if (options.scrambleEntries)
            CGsPackFile::ScrambleEntryData(p, e.data.size(), CGsPackFile::HashEntryName(e.name.c_str()));
        p += e.data.size();
    }
    file->swap(out);
    return true;
}

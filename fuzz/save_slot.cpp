// Fuzz target of the save-slot readers: any bytes are read or refused
// cleanly; a refused file leaves the body as it was, and what is read has a
// NUL-terminated caption and blocks that add up to the raw size. The raw
// size a reader takes is allocated whole before the packed bytes are
// decoded: one above a cap far below the fuzzer's own memory limit (which a
// raw size of 2 GiB just misses) is a fault found, before it is allocated.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/local_data_body.h"

namespace {

constexpr int32_t kRawSizeCap = 64 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SsFileHeader layout;
    if (SsLocalData::ParseInfo(data, size, size, nullptr, &layout, false) && layout.rawSize > kRawSizeCap) std::abort();

    CSsLocalDataBody info;
    info.SetCaption("kept");
    SsFileHeader header;
    if (SsLocalData::ParseInfo(data, size, size, &info, &header, true)) {
        if (info.GetCaption()[127] != 0 || header.count < 0 || header.count > 8) std::abort();
    } else if (std::strcmp(info.GetCaption(), "kept") != 0) {
        std::abort();
    }
    CSsLocalDataBody whole;
    if (SsLocalData::Parse(data, size, &whole, &header)) {
        int64_t sum = 0;
        for (int i = 0; i < whole.GetBlockCount(); ++i) sum += whole.GetBlock(i)->size;
        if (sum != header.rawSize || whole.GetBlockCount() != header.count) std::abort();
    } else if (whole.GetBlockCount() != 0 || whole.GetThumbnailSize() != 0) {
        std::abort();
    }
    return 0;
}

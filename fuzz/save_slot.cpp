// Fuzz target of the save-slot readers: any bytes are read or refused
// cleanly; a refused file leaves the body as it was, and what is read has a
// NUL-terminated caption and blocks that add up to the raw size.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/local_data_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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

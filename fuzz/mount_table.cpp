// The mount-table reader over any bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/mounts.h"

// Parses the bytes as a mount table and aborts unless every mount point begins with a slash;
// IsOptical only has to survive each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (const gs::mounts::Mount& mount : gs::mounts::Parse(text)) {
        if (mount.mountPoint.empty() || mount.mountPoint[0] != '/') std::abort();
        (void)gs::mounts::IsOptical(mount);
    }
    return 0;
}

// The path translation over any engine path bytes (from scripts and saves),
// and back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gs/platform_ext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 512) return 0;
    std::string path(reinterpret_cast<const char*>(data), size);
    path = path.c_str();  // the engine hands NUL-terminated texts
    std::string linuxPath;
    if (GsEnginePathToLinux(path.c_str(), &linuxPath)) {
        if (linuxPath.empty()) std::abort();
        std::string engine;
        (void)GsLinuxPathToEngine(linuxPath.c_str(), &engine);
    }
    std::string engine;
    (void)GsLinuxPathToEngine(path.c_str(), &engine);
    return 0;
}

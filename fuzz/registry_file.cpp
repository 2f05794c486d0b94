// The settings-file reader: any bytes give the values of the lines that
// read; those write back to text that parses whole to the same values.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<gs::registry::Value> values;
    gs::registry::Parse(text, &values);
    std::vector<gs::registry::Value> again;
    if (!gs::registry::Parse(gs::registry::Serialize(values), &again)) std::abort();
    if (again.size() != values.size()) std::abort();
    for (size_t i = 0; i < values.size(); ++i) {
        if (again[i].name != values[i].name || again[i].type != values[i].type) std::abort();
        // sz data without a final NUL gain none; everything else is exact.
        if (again[i].data != values[i].data) std::abort();
    }
    return 0;
}

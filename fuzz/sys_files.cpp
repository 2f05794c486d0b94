// Fuzz target of the SysEnv.dat and SysFlag.dat readers: any bytes are read
// or refused cleanly; what is read has its texts NUL-terminated and its
// settings words as stored.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/config_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SsFileHeader header;
    SsSettings settings;
    SsNameBlock names;
    if (CSsConfigManager::ParseSysEnv(data, size, &header, &settings, &names)) {
        if (header.count != 56) std::abort();
        for (int i = 0; i < SsSettings::kCount; ++i) {
            int32_t stored;
            std::memcpy(&stored, data + 64 + 4 * i, 4);
            if (settings.Word(i) != stored) std::abort();
        }
        if (settings.EffectSpeedIndex() < 0 || settings.EffectSpeedIndex() > 4) std::abort();
        if (settings.TextSpeedIndex() < 0 || settings.TextSpeedIndex() > 4) std::abort();
        if (names.fontFace[127] != 0) std::abort();
        for (const auto& n : names.userName)
            if (n[127] != 0) std::abort();
    }
    std::vector<uint8_t> raw;
    if (CSsConfigManager::ParseSysFlag(data, size, &header, &raw)) {
        if (raw.size() != 296000) std::abort();
        for (int i = 0; i < 500; ++i)
            if (raw[40000 + i * 512 + 511] != 0) std::abort();
    }
    return 0;
}

// Stand-in for the configuration manager (settings and system files): the
// settings with their defaults, nothing read or written.
#pragma once

#include <cstdint>

struct SsSettings {
    int32_t FullScreen = 0;
    int32_t SmartMouse = 1;
    int32_t SpaceCancels = 0;
    int32_t EscMinimizes = 0;
    int32_t KeepDesktopMode = 1;
    int32_t ModeSameAspect = 0;
    int32_t IntegerScale = 1;
    int32_t StretchFill = 0;
};

class CSsConfigManager {
public:
    static CSsConfigManager* GetInstance();
    static void DeleteInstance();
    int Init();
    int SaveSysEnv();
    SsSettings m_settings;
};

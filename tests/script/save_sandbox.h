// Saves of a test go to the fake's sandbox (the clock stays real): the
// configuration manager is made anew for it, and the slot files written
// there can be looked for.
#pragma once

#include <cstdio>
#include <filesystem>

#include "data/config_manager.h"
#include "gsfake/fake.h"

namespace gstest {

struct SaveSandbox {
    static gsfake::Fake::Config RealClock() {
        gsfake::Fake::Config config;
        config.virtualClock = false;
        return config;
    }
    SaveSandbox() : fake(RealClock()) { CSsConfigManager::DeleteInstance(); }
    ~SaveSandbox() { CSsConfigManager::DeleteInstance(); }
    gsfake::Fake fake;
};

// The slot's file was written.
inline bool SlotWritten(int slot) {
    char name[32];
    std::snprintf(name, sizeof name, "data%03d.sav", slot);
    return std::filesystem::exists(std::filesystem::path(gsfake::TempRoot()) / "program" / "SAVE" / name);
}

}  // namespace gstest

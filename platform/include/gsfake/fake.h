// Test hooks of the seam. A test holds one gsfake::Fake: it installs the
// fake before the first seam call and restores a clean seam at its end.
// Every folder the seam touches (program, XDG folders, runtime folder,
// current folder) lies under one temp root that the Fake removes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win32/kernel.h"
#include "win32/types.h"

namespace gsfake {

// The steps of GsWriteFileAtomic that FailNextFileWrite can make fail.
enum class Step { Open, Write, Fsync, Rename, DirSync };

struct RegValue {
    DWORD type;
    std::string bytes;  // raw value bytes (REG_SZ with its NUL)
};

class Fake {
public:
    struct Config {
        uint32_t startTime = 0;     // the virtual clock's first reading
        bool virtualClock = true;   // false: timeGetTime and Sleep stay real
        bool keepTempRoot = false;  // leave the temp root for inspection
    };
    Fake();
    explicit Fake(const Config& config);
    ~Fake();
    Fake(const Fake&) = delete;
    Fake& operator=(const Fake&) = delete;
};

// --- the virtual clock --------------------------------------------------
// Sleep on the thread that made the Fake advances the clock (and is logged);
// on other threads it waits until the clock has advanced that far.
void SetTime(uint32_t ms);
uint32_t Now();
void Advance(uint32_t ms);
void SetAdvancePerRead(uint32_t ms);  // each timeGetTime reading then advances it
// Each QueryPerformanceCounter reading advances the counter by this many
// microseconds beyond the virtual clock (default 500), so that work bounded
// by time does the same amount per frame on every machine.
void SetCounterStep(uint32_t us);
std::vector<uint32_t> SleepLog();  // every Sleep/SleepEx argument, in order
// GetLocalTime answers this date and time until the Fake ends (by default
// the real one).
void SetLocalTime(const SYSTEMTIME& t);

// --- folders under one temp root ----------------------------------------
// Defaults: program <root>/program/ziza, current folder <root>/cwd,
// XDG_CONFIG_HOME <root>/config, XDG_DATA_HOME <root>/data,
// XDG_RUNTIME_DIR <root>/runtime (0700), HOME <root>/home.
std::string TempRoot();
void SetProgramPath(std::string linuxPath);
void SetCwd(std::string linuxPath);
void SetXdg(std::string var, std::string path);  // e.g. "XDG_CONFIG_HOME"; "" unsets it
void SetProgramFolderWritable(bool writable);    // false: writes below it are refused

// --- registry sandbox ----------------------------------------------------
// Default: real files under the fake XDG_CONFIG_HOME.
void RegistryInMemory();
void RegistryInDir(std::string dir);
// key below HKEY_CURRENT_USER, e.g. "Software\\MURO\\ZIZA"; names cp932.
void RegPut(std::string key, std::string name, DWORD type, std::string bytes);
std::optional<RegValue> RegGet(std::string key, std::string name);

// The next GsWriteFileAtomic fails at this step.
void FailNextFileWrite(Step step);

// --- mounts ---------------------------------------------------------------
// The text read in place of /proc/self/mounts (default: no optical drive).
void SetMounts(std::string procMountsText);

}  // namespace gsfake

// Hooks of the other seam areas:
#include "gsfake/fake_fonts.h"
#include "gsfake/fake_system.h"
#include "gsfake/fake_window.h"
#include "gsfake/fake_present.h"
#include "gsfake/fake_dialogs.h"
#include "gsfake/fake_audio.h"
#include "gsfake/fake_movie.h"

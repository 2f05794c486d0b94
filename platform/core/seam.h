// Internal state of the seam that the fake back end overrides: environment
// (XDG folders), program path, current folder, the program-folder write
// refusal, and the per-thread last error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "win32/types.h"

namespace gs::seam {

// Environment: fake overrides first, then the process environment. An
// override of "" counts as unset.
std::optional<std::string> GetEnv(const char* name);
void SetEnvOverride(const std::string& name, const std::string& value);
void ClearEnvOverrides();

std::string HomeDir();  // $HOME, else the password entry
// The user's home as the password entry gives it, whatever the environment
// says (under the fake: its home).
std::string UserHome();
std::string ConfigHome();                 // $XDG_CONFIG_HOME, else ~/.config
std::string DataHome();                   // $XDG_DATA_HOME, else ~/.local/share
std::optional<std::string> RuntimeDir();  // $XDG_RUNTIME_DIR when set

// The program's Linux path (/proc/self/exe, or the fake's).
std::string ProgramPath();
void SetProgramPathOverride(std::optional<std::string> path);

// The current folder: the fake's, else getcwd. CwdOverride() is set only
// under the fake (relative paths then resolve against it).
std::string CurrentDir();
std::optional<std::string> CwdOverride();
void SetCwdOverride(std::optional<std::string> path);

// Under the fake, writes below the program folder can be refused.
void SetProgramFolderWritable(bool writable);
bool WriteRefused(const std::string& linuxPath);

// Fake activity: a counter that changes whenever a Fake starts or ends, so
// areas with cached state can reset it.
bool FakeActive();
uint64_t FakeGeneration();
void SetFakeActive(bool active);

}  // namespace gs::seam

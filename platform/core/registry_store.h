// The registry's storage: typed value files under $XDG_CONFIG_HOME (or a
// given folder), or an in-memory map for tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "win32/types.h"

namespace gs::registry {

struct Value {
    std::string name;  // cp932
    DWORD type;
    std::string data;  // raw bytes
};

// The file format (UTF-8 text, see registry.cpp). Parse keeps every value
// line that reads and returns false when a line (or the header) did not.
std::string Serialize(const std::vector<Value>& values);
bool Parse(const std::string& text, std::vector<Value>* values);

// Storage modes (fake back end). Reset: files under $XDG_CONFIG_HOME.
void UseFilesIn(std::optional<std::string> folder);
void UseMemory();

// Key files read from disk so far in this process (a key's file is read
// once, and again only when it changed).
int FileReads();

// Direct access by key path below HKEY_CURRENT_USER ("Software\\MURO\\ZIZA").
bool Put(const std::string& keyPath, const std::string& name, DWORD type, const std::string& data);
std::optional<Value> Get(const std::string& keyPath, const std::string& name);

}  // namespace gs::registry

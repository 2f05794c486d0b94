// The save command of ziza-pack.
#pragma once

#include <string>

int DumpSave(const std::string& linuxPath);

// The sysenv and sysflag commands of ziza-pack.
#pragma once

#include <string>

int DumpSysEnv(const std::string& linuxPath);
int DumpSysFlag(const std::string& linuxPath);

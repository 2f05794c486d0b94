// Stand-in support: the managers that later work builds are empty stand-ins
// whose calls are recorded here, in order, and answer with a scripted result
// (success unless a test scripts a failure). Goes with the last stand-in.
#pragma once

#include <string>
#include <vector>

namespace gsstandin {

// Records the call; returns the scripted result, else `success`.
int Call(const char* name, int success = 1);
// The scripted result without recording (calls made every frame).
int Answer(const char* name, int success = 1);
std::vector<std::string>& Log();
void SetResult(const std::string& name, int result);
void Reset();

}  // namespace gsstandin

// The story's variables as the layers read them (an animation takes its
// frame and its picture names from them). The script host fills the readers
// in at start-up; without them, or without a running story, a number reads
// 0 and a name "".
#pragma once

#include <cstdint>
#include <string>

// How many string variables a story has.
constexpr int kSsStoryStringVars = 500;

using SsIntVarReader = int (*)(int n);
using SsStringVarReader = std::string (*)(int64_t n);

void SsSetStoryVariableReaders(SsIntVarReader readInt, SsStringVarReader readString);

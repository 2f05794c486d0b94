// Command arguments: the argument blocks that follow an instruction's header.
// Each block is the u16 marker 0xFF00, a u16 token count n (at least 1) and n
// tokens; the u16 0xFFF0 stands where a further block would begin.
//
// The script host's decoders (CSsScript::EvalArg, GetArgBool, GetArgInt,
// GetArgString) are these functions over its variable store. Each takes the
// address of the context's argument pointer and moves it past the block when
// the block evaluates; a failed decode leaves it on the block.
#pragma once

#include <string>

#include "script/script_data.h"
#include "win32/types.h"

enum : WORD {
    SS_ARG_BLOCK_MARKER = 0xFF00,
    SS_ARG_LIST_END = 0xFFF0,
};

int SsEvalArg(CSsScriptData* data, const BYTE** arg);
int SsGetArgBool(CSsScriptData* data, const BYTE** arg, int* out);
int SsGetArgInt(CSsScriptData* data, const BYTE** arg, int* out);
int SsGetArgString(CSsScriptData* data, const BYTE** arg, std::string* out);
int SsIsArgListEnd(const BYTE* arg);

/*
 * Decodes a command's argument blocks from the script's bytes. EvalBlock checks the marker and the
 * count, has the script data evaluate the tokens and moves the pointer on; the typed getters then
 * fetch the result of that evaluation, so it must come first. The end test only looks and moves
 * nothing.
 */
#include "script/arguments.h"

namespace {

// Evaluates the block at *arg; moves the pointer past it on success.
int EvalBlock(CSsScriptData* data, const BYTE** arg) {
    if (!data || !arg || !*arg) return 0;
    const BYTE* p = *arg;
    if (SsReadU16(p) != SS_ARG_BLOCK_MARKER) return 0;
    int n = SsReadU16(p + 2);
    if (n < 1) return 0;
    // Each token takes 8 bytes after the 4 of marker and count, so n = 2 moves the pointer by 20.
    if (!data->EvaluateBytes(p + 4, n)) return 0;
    *arg = p + 4 + static_cast<size_t>(n) * 8;
    return 1;
}

}  // namespace

int SsEvalArg(CSsScriptData* data, const BYTE** arg) { return EvalBlock(data, arg); }

int SsGetArgBool(CSsScriptData* data, const BYTE** arg, int* out) {
    *out = 0;
    if (!EvalBlock(data, arg)) return 0;
    return data->GetBoolResult(out);
}

int SsGetArgInt(CSsScriptData* data, const BYTE** arg, int* out) {
    *out = 0;
    if (!EvalBlock(data, arg)) return 0;
    return data->GetIntResult(out);
}

int SsGetArgString(CSsScriptData* data, const BYTE** arg, std::string* out) {
    out->clear();
    if (!EvalBlock(data, arg)) return 0;
    return data->GetStringResult(out);
}

int SsIsArgListEnd(const BYTE* arg) { return arg && SsReadU16(arg) == SS_ARG_LIST_END; }

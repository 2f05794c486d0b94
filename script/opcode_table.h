// The one opcode table of the script machine: for every opcode of the map,
// its family, a mnemonic (used by the assembler and the disassembler) and
// the kinds of its arguments in the order the script supplies them.
//
// Argument signature characters:
//   i  integer (CSsScript::GetArgInt)     s  text (GetArgString)
//   b  truth (GetArgBool)                 e  expression evaluated for its effect
//   a  integer or text, as the command's own data decide (_StrFmt values)
//   B  the 16-byte conditional block record before the argument blocks
//   [ ... ]  an optional group: decoded whole, or not at all when the
//            argument list ends (0xFFF0) before it
//   X*  any number of X until the end of the argument list
#pragma once

#include <cstddef>

#include "win32/types.h"

enum class SsOpFamily : int {
    Control,
    Hook,
    Variables,
    SystemValues,
    PlayState,
    Save,
    Locks,
    Timers,
    Events,
    Layers,
    Characters,
    Message,
    Window,
    Choices,
    Sound,
    Movie,
    Chips,
    SystemScreens,
};

struct SsOpcodeInfo {
    WORD opcode;
    SsOpFamily family;
    const char* mnemonic;
    const char* args;
};

// Entries in ascending opcode order.
const SsOpcodeInfo* SsOpcodeTable(size_t* count);
// The entry of an opcode, or null when the opcode is outside the map.
const SsOpcodeInfo* SsFindOpcode(int opcode);
// The entry of a mnemonic (exact, lower case), or null.
const SsOpcodeInfo* SsFindMnemonic(const char* mnemonic);
// 1 when the opcode's instruction carries the conditional block record.
int SsOpcodeHasIfBlock(int opcode);
// Smallest and largest number of argument blocks the signature allows
// (max -1: no limit).
void SsSignatureCounts(const char* args, int* minCount, int* maxCount);

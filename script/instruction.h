// The 24-byte header that starts every instruction of compiled script code.
#pragma once

#include "script/token.h"
#include "win32/types.h"

struct SsInstruction {
    WORD opcode;
    WORD length;        // bytes from this header to the next instruction's header
    WORD reserved4;     // not read
    WORD comDataIndex;  // this instruction's record in the position table
    WORD ifLevel;       // conditional depth at this instruction
    BYTE reserved10[14];
};
static_assert(sizeof(SsInstruction) == 24, "SsInstruction is 24 bytes in the image");

enum : int {
    SS_INSTRUCTION_BYTES = 24,
    // _If, _ElseIf and _Else carry this record before their argument blocks;
    // its 32-bit word at byte 8 is the position index of the jump target.
    SS_IF_BLOCK_BYTES = 16,
    SS_IF_BLOCK_TARGET = 8,
};

inline SsInstruction SsReadInstruction(const BYTE* p) {
    SsInstruction ins;
    std::memcpy(&ins, p, sizeof ins);
    return ins;
}

// Expression tokens: the postfix runs that make up every command argument.
#pragma once

#include <cstring>

#include "base/byte_order.h"
#include "win32/types.h"

// One token of a compiled expression: 8 bytes, type then value.
struct SsToken {
    INT type;
    INT value;
};
static_assert(sizeof(SsToken) == 8, "SsToken is 8 bytes in the image");

// Token types.
enum SsTokenType : INT {
    SS_TOKEN_INT = 1,           // push the integer value
    SS_TOKEN_BANK_SYSINT = 2,   // top value -> reference into bank 2
    SS_TOKEN_BANK_INT = 4,      // top value -> reference into bank 4
    SS_TOKEN_TEXT = 16,         // push string-table text (value type 16)
    SS_TOKEN_BANK_SYSSTR = 32,  // top value -> reference into bank 32
    SS_TOKEN_BANK_STR = 64,     // top value -> reference into bank 64
    SS_TOKEN_TEXT256 = 256,     // push string-table text (value type 256)
    SS_TOKEN_OPERATOR = 4096,   // apply operator (value = code 20-63)
};

// Operator codes of SS_TOKEN_OPERATOR tokens.
enum SsOperator : INT {
    SS_OP_ADD = 20,
    SS_OP_SUB = 21,
    SS_OP_NEG = 22,
    SS_OP_MUL = 23,
    SS_OP_DIV = 24,
    SS_OP_OR = 25,
    SS_OP_AND = 26,
    SS_OP_XOR = 27,
    SS_OP_ASSIGN = 39,
    SS_OP_MOD = 43,
    SS_OP_NOT = 44,
    SS_OP_GT = 45,  // texts: L sorts before R
    SS_OP_GE = 46,  // texts: L sorts before R or equals it
    SS_OP_LT = 47,  // texts: L sorts after R
    SS_OP_LE = 48,  // texts: L sorts after R or equals it
    SS_OP_NE = 49,
    SS_OP_EQ = 50,
    SS_OP_SHR = 51,
    SS_OP_SHL = 52,
    SS_OP_ADD_ASSIGN = 53,
    SS_OP_SUB_ASSIGN = 54,
    SS_OP_MUL_ASSIGN = 55,
    SS_OP_DIV_ASSIGN = 56,
    SS_OP_SHR_ASSIGN = 57,
    SS_OP_SHL_ASSIGN = 58,
    SS_OP_AND_ASSIGN = 59,
    SS_OP_OR_ASSIGN = 60,
    SS_OP_XOR_ASSIGN = 61,
    SS_OP_LAND = 62,
    SS_OP_LOR = 63,
};

// Node of a doubly linked token list (CSsScriptData::EvaluateList).
struct SsTokenNode {
    SsToken token;
    SsTokenNode* next;
    SsTokenNode* prev;
};

// Little-endian reads from image bytes at any alignment.
inline WORD SsReadU16(const BYTE* p) { return ssbytes::Get16(p); }
inline INT SsReadI32(const BYTE* p) { return static_cast<INT>(ssbytes::Get32(p)); }
inline SsToken SsReadToken(const BYTE* p) { return SsToken{SsReadI32(p), SsReadI32(p + 4)}; }

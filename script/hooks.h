// The command hook table: the executor hands opcodes 68-91 and 100-104 to
// its command entries with the integers it decoded first, and the wait poll
// hands wait codes 68-91 to its poll entries. The chip screens' hooked
// commands live here (opcode 87 arms a selection; a script that pushes wait
// code 68 gets a selection that jumps to the chosen chip's label); the other
// entries pass over their instructions.
#pragma once

#include <cstdint>

#include "script/commands.h"

class CSsScript;
class CSsScriptBin;
struct SsFrameTick;

constexpr int kSsHookEntries = 53;
constexpr int kSsHookListSize = 32;  // trailing integers of 100-104

// What an entry is called with: the integers the executor decoded (none,
// one, two or four), the trailing integers of 100-104 (0 past the end of
// the argument list) and, for poll entries, the frame tick.
struct SsHookArgs {
    int32_t ints[4] = {0, 0, 0, 0};
    int32_t list[kSsHookListSize] = {};
    SsFrameTick* tick = nullptr;
};

// The entry's result is not used; an entry that lets the script go on moves
// the instruction pointer itself.
typedef int (*SsHookEntry)(CSsScript* host, CSsScriptBin* context, const SsHookArgs& args);

// 0-23 the command entries of opcodes 68-91, 24-47 the poll entries of wait
// codes 68-91, 48-52 the command entries of opcodes 100-104.
extern const SsHookEntry SsHookTable[kSsHookEntries];

// The table index of an opcode's command entry, or of a wait code's poll
// entry; -1 when the number is not hooked.
int SsHookCommandIndex(int opcode);
int SsHookPollIndex(int code);

// The wait poll's turn for codes 68-91: the poll entry of the code.
void SsPollHook(CSsScript* host, CSsScriptBin* context, uint16_t code, SsFrameTick* tick);

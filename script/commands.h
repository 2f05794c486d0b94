// Commands of the executor: how a command ends, and the dispatch from an
// opcode to its command.
#pragma once

#include "win32/types.h"

class CSsScript;
class CSsScriptBin;
struct SsFrameTick;

// How a command ended.
enum class SsEnding {
    Continue,  // the pointer moved past the instruction; the loop goes on
    Wait,      // run flag 0, the pointer moved on; the opcode is the wait code
    Hold,      // run flag 0, the pointer stays on the instruction
    Error,     // the pointer moved on and the report was shown; the frame ends
    Stop,      // run flag 0, the pointer stays: opcode 9 or one outside the map
};

typedef SsEnding (*SsCommand)(CSsScript* host, CSsScriptBin* context, SsFrameTick* tick);

// Opcodes 0 to kSsOpcodeLimit - 1 are looked up; everything else is outside.
constexpr int kSsOpcodeLimit = 692;

// The command of an opcode: its family's command, or the command that
// reports an opcode outside the map.
SsCommand SsCommandFor(int opcode);

// The control-flow, variable, timer, event and play-state commands
// (commands_control.cpp); 0 when the opcode is not one of them.
SsCommand SsControlCommand(int opcode);

// The layer, screen, character, animation-slot and surface-slot commands
// (commands_layers.cpp); 0 when the opcode is not one of them.
SsCommand SsLayerCommand(int opcode);

// The character, animation-slot and surface-slot commands
// (commands_characters.cpp), asked by SsLayerCommand; 0 when the opcode is
// not one of them.
SsCommand SsCharacterCommand(int opcode);

// The sound and movie commands (commands_sound.cpp); 0 when the opcode is
// not one of them.
SsCommand SsSoundCommand(int opcode);

// The message, window and choice commands (commands_message.cpp); 0 when
// the opcode is not one of them.
SsCommand SsMessageCommand(int opcode);

// The chip commands (commands_chip.cpp); 0 when the opcode is not one of
// them.
SsCommand SsChipCommand(int opcode);

// The executor's command of the hooked opcodes 68-91 and 100-104: it
// decodes their integers and calls the command hook table (hooks.cpp); 0
// when the opcode is not one of them.
SsCommand SsHookCommand(int opcode);

// The system-screen commands (host_screens.cpp); 0 when the opcode is not
// one of them.
SsCommand SsScreenCommand(int opcode);

// The layer, screen, character, animation-slot and surface-slot commands. None is built yet: every opcode of the
// family goes to the stand-in command.
#include "script/commands.h"

SsCommand SsLayerCommand(int)
{
    return nullptr;
}

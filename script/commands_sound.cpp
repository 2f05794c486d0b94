// The sound and movie commands. None is built yet: every opcode of the
// family goes to the stand-in command.
#include "script/commands.h"

SsCommand SsSoundCommand(int)
{
    return nullptr;
}

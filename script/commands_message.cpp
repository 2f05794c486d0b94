// The message, window and choice commands. None is built yet: every opcode of the
// family goes to the stand-in command.
#include "script/commands.h"

SsCommand SsMessageCommand(int)
{
    return nullptr;
}

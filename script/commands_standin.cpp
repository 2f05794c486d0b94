// The one stand-in for the commands of the families that are not built yet
// (system screens and the others still to come):
// every opcode of the map without its own command comes here, moves past
// its instruction and lets the script go on. Each family replaces its
// opcodes' entries as it is built.
#include "script/commands.h"
#include "script/script_bin.h"

SsEnding SsCommandNotBuilt(CSsScript*, CSsScriptBin* context, SsFrameTick*)
{
    context->Advance();
    return SsEnding::Continue;
}

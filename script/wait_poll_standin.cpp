// Stand-in for the polls that a later command family owns: the hook
// opcodes' poll entries (they move past the instruction and go on).
#include "script/host.h"
#include "script/script_bin.h"

int SsPollHook(CSsScript*, CSsScriptBin* context, SsFrameTick*)
{
    context->Advance();
    context->SetRunFlag(1);
    return 1;
}

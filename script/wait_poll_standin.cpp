// Stand-ins for the polls that later command families own: the hook
// opcodes' poll entries (they move past the instruction and go on) and the
// chip hover of a context (no chip is ever hovered).
#include "script/host.h"
#include "script/script_bin.h"

int SsPollHook(CSsScript*, CSsScriptBin* context, SsFrameTick*)
{
    context->Advance();
    context->SetRunFlag(1);
    return 1;
}

int CSsScriptBin::UpdateChipHover()
{
    return -1;
}

// Stand-ins for the screen and layer operations of the script host until
// they are built: no edge scroll, no scene transition, no character or
// animation slot is ever busy.
#include "script/host.h"
#include "script/script_bin.h"

int CSsScript::StepEdgeScroll(CSsScriptBin* context, SsFrameTick*)
{
    // The scroll ends at once: result 0 in per-save integer 0.
    SetIntVar(4, 0, 0);
    context->PopWaitState();
    context->SetRunFlag(1);
    return 1;
}

int CSsScript::EndBank0Transition()
{
    return 1;
}

void CSsScript::UpdateAnimSlots() {}

int CSsScript::IsCharacterBusy(int)
{
    return 0;
}

void CSsScript::ClearCharSlot(int) {}

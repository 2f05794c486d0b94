// Stand-ins for the game-state save and load of the script host until they
// are built: there are no save slots, nothing is written, nothing loads.
#include "script/host.h"

#include <string>

#include "app/startup_standin.h"

void CSsScript::SurveySlots()
{
    newestSlot = -1;
    quickSavePresent = returnPointPresent = exitSavePresent = 0;
}

// Recorded as "CSsScript::SaveSlot SLOT WITHSYSTEM"; nothing is written, so
// nothing is marked present.
int CSsScript::SaveSlot(int slot, int withSystem)
{
    const std::string call = "CSsScript::SaveSlot " + std::to_string(slot) + " " + std::to_string(withSystem);
    gsstandin::Call(call.c_str());
    return 0;
}

void CSsScript::MarkSlotPresent(int) {}

int CSsScript::LoadSlot(int)
{
    return 0;
}

void CSsScript::MakeThumbnail(CSsLocalDataBody*, int) {}

int CSsScript::TakeSnapshot(CSsLocalDataBody*)
{
    gsstandin::Call("CSsScript::TakeSnapshot");
    return 0;
}

int CSsScript::RestoreSnapshot(CSsLocalDataBody*)
{
    gsstandin::Call("CSsScript::RestoreSnapshot");
    return 0;
}

int CSsScript::RestoreSnapshot2(CSsLocalDataBody*)
{
    gsstandin::Call("CSsScript::RestoreSnapshot2");
    return 0;
}

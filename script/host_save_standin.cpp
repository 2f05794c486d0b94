// Stand-ins for the game-state save and load of the script host until they
// are built: there are no save slots, nothing is written, nothing loads.
#include "script/host.h"

void CSsScript::SurveySlots()
{
    newestSlot = -1;
    quickSavePresent = returnPointPresent = exitSavePresent = 0;
}

int CSsScript::SaveSlot(int, int)
{
    return 0; // nothing is written, so nothing is marked present
}

void CSsScript::MarkSlotPresent(int) {}

int CSsScript::LoadSlot(int)
{
    return 0;
}

void CSsScript::MakeThumbnail(CSsLocalDataBody*, int) {}

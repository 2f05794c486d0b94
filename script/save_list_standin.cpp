// Stand-in for the reader of the slot files' descriptive part until the
// save-slot files are built: every slot reads as empty.
#include "script/save_list.h"

int SsReadSaveListSlot(int, SsSaveListSlot*)
{
    return 0;
}

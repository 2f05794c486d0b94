// Stand-ins for the save and load confirmation queries until the system
// calls are built: the call is recorded and no query opens.
#include "app/startup_standin.h"
#include "script/host.h"
#include "script/save_list.h"

int SsOpenSaveQuery(CSsScript*)
{
    return gsstandin::Call("CSsScript::SysQuerySave");
}

int SsOpenLoadQuery(CSsScript*)
{
    return gsstandin::Call("CSsScript::SysQueryLoad");
}

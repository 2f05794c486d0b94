// Stand-in for the settings that the settings screens put in force until
// they are built: the settings in memory are already the ones in force.
#include "app/startup_standin.h"
#include "script/host.h"

int CSsScript::ApplySettings(CSsScriptBin*)
{
    gsstandin::Call("CSsScript::ApplySettings");
    return 1;
}

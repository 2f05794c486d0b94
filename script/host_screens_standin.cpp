// Stand-in for the frame entry of the system screens (codes 651-660) until
// it is built: no screen takes the frame.
#include "script/host.h"

int CSsScript::PollSystemScreen(int, CSsScriptBin*, SsFrameTick*)
{
    return 0;
}

// Stand-ins for the face commands of the script host until they are built:
// no face picture is loaded, so the face switch and per-save integer 93 stay
// as they are.
#include "script/host.h"

void CSsScript::SetFaceVisible(int) {}

int CSsScript::SetFacePicture(const char*)
{
    return 0;
}

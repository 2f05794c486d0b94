// Stand-in for the message window's face picture until the face commands
// are built: no picture is ever loaded, so the face layer stays empty.
#include "message/message.h"

int CSsMessage::SetFaceImage(const char*)
{
    return 0;
}

int CSsMessage::BindFaceLayer()
{
    return 1;
}

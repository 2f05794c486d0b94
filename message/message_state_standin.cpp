// Stand-in for the saved message-window state until it is built: the block
// holds the 12 bytes of a window without text, and a load takes any block of
// at least that size and changes nothing.
#include <cstring>

#include "message/message.h"

int CSsMessage::StateSize()
{
    return 12;
}

int CSsMessage::SaveState(void* buffer, int size)
{
    if (!buffer || size < 12)
        return 0;
    std::memset(buffer, 0, 12);
    return 12;
}

int CSsMessage::LoadState(const void* block, int size)
{
    return block && size >= 12 ? 1 : 0;
}

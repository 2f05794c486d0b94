// Stand-in for the frame input (see input_standin.h).
#include "app/input_standin.h"

#include <cstring>

CSsInput* CSsInput::GetInstance()
{
    static CSsInput instance;
    return &instance;
}

void CSsInput::Clear()
{
    std::memset(snapshot, 0, sizeof snapshot);
    std::memset(live, 0, sizeof live);
}

int CSsInput::IsConfirmPressed() const
{
    // The entries are joined before the mask, so one set bit 0 is enough; an entry of 0x80 alone
    // does not count.
    return (snapshot[13] | snapshot[1] | snapshot[32]) & 1;
}

int CSsInput::IsCancelPressed() const
{
    return (snapshot[2] | snapshot[27]) & 1;
}

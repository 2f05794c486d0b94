// Stand-in for the history's side of the message window: no page is kept.
#include "message/history_standin.h"
#include "message/message.h"

int CSsMessage::HasHistory() const
{
    return history && history->GetPageCount() > 0;
}

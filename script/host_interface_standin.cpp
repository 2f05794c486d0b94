// Stand-ins for the interface that the wait loop gives its turn every frame
// (menu bar, message buttons, backlog) and for the message helpers of the
// wait poll, until they are built: nothing takes the frame. The page
// advance does its own part of the work: the page-wait icons go.
#include "message/message.h"
#include "message/read_flags.h"
#include "script/host.h"

int CSsScript::UpdateMenuBar(CSsScriptBin*)
{
    return 0;
}

int CSsScript::NavigateMenuBar()
{
    return 0;
}

int CSsScript::UpdateMessageButtons(CSsScriptBin*)
{
    return 0;
}

int CSsScript::EnterBacklog(CSsScriptBin*)
{
    return 1;
}

int CSsScript::LeaveBacklog(CSsScriptBin*)
{
    return 1;
}

int CSsScript::FinishMessagePage()
{
    if (CSsMessage* message = GetMessage())
        message->ResetWaitIcons();
    if (CSsMessageFlag* flags = GetReadFlags())
        flags->SetRead(flags->GetCurrentMessage());
    if (CSsMessage* message = GetMessage())
        message->AddPageToHistory();
    return 1;
}

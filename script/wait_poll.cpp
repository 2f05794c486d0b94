// The per-frame step of a context: the executor, the event, then the poll of
// the wait code on top of the wait stack. The waits of the control-flow
// commands are polled here; the waits of later families stay stopped until
// their polls are added.
#include "app/input.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "script/script_standin.h"
#include "win32/kernel.h"

namespace {

bool Elapsed(const SsWaitTimer& t)
{
    return uint32_t(timeGetTime() - t.start) >= t.duration;
}

} // namespace

int CSsScriptBin::RunFrame(CSsScript* host, SsFrameTick* tick)
{
    host->inputTaken = 0;
    Execute(host, tick);
    if (CheckEvent())
        return 0;

    CSsInput* input = CSsInput::GetInstance();
    const bool skipping = (host->skipBits & 0x0F) != 0;
    const bool confirm = input->IsConfirmPressed() != 0;
    const bool confirmOrSkip = (confirm && !host->inputSuspended) || skipping;

    switch (GetWaitState()) {
    case 216:
        if (!host->LoadSlot(host->slotToLoad)) {
            Advance();
            m_runFlag = 1;
        }
        break;
    case 218:
    case 554:
        m_runFlag = 1;
        break;
    case 223:
        if (Elapsed(host->timer) || confirmOrSkip)
            m_runFlag = 1;
        break;
    case 230:
        if (Elapsed(host->stopwatch) || confirmOrSkip)
            m_runFlag = 1;
        break;
    case 689:
        if (Elapsed(host->timer))
            m_runFlag = 1;
        break;
    case 690:
        if (Elapsed(host->stopwatch))
            m_runFlag = 1;
        break;
    case 225:
        if (confirm || skipping) {
            host->GetData()->SetIntVar(SS_BANK_INT, 0, 0);
            m_runFlag = 1;
        } else if (input->IsCancelPressed()) {
            host->GetData()->SetIntVar(SS_BANK_INT, 0, 1);
            m_runFlag = 1;
        }
        break;
    case 552:
        if (!host->IsCursorGliding())
            PopWaitState();
        break;
    case 555:
        if (!host->IsCursorGliding()) {
            m_runFlag = 1;
            PopWaitState();
        }
        break;
    default:
        if (GetWaitState() >= 651 && GetWaitState() <= 660)
            host->PollSystemScreen(GetWaitState(), this, tick);
        break; // any other code: the context stays stopped
    }
    return 0;
}

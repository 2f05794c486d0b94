// Stand-ins for the screen operations of the script host until they are
// built: no scene transition, capture, bank hide or freeze happens, the
// edge scroll ends at once, and the slot blits and texts draw nothing. Each
// call is recorded with its arguments (the stand-in log), so the commands
// that reach them can be followed; none of them leaves anything running, so
// every wait on them ends at its first poll.
#include "app/startup_standin.h"
#include "app/string_util.h"
#include "script/host.h"
#include "script/script_bin.h"

namespace {

int Record(const std::string& call)
{
    return gsstandin::Call(call.c_str());
}

} // namespace

int CSsScript::SceneTransition(int captureFlags, int type, int ms, int transitionFlags)
{
    return Record(GsFormat("CSsScript::SceneTransition(%#x,%d,%d,%#x)", captureFlags, type, ms, transitionFlags));
}

int CSsScript::PrepareSceneTransition()
{
    return Record("CSsScript::PrepareSceneTransition()");
}

int CSsScript::EndBank0Transition()
{
    return 1;
}

int CSsScript::EndBankTransition(int captureFlags)
{
    return Record(GsFormat("CSsScript::EndBankTransition(%#x)", captureFlags));
}

int CSsScript::HideForTransition(int captureFlags)
{
    return Record(GsFormat("CSsScript::HideForTransition(%#x)", captureFlags));
}

int CSsScript::FreezeScreen(int captureFlags)
{
    return Record(GsFormat("CSsScript::FreezeScreen(%#x)", captureFlags));
}

int CSsScript::CaptureNewScene(int captureFlags)
{
    return Record(GsFormat("CSsScript::CaptureNewScene(%#x)", captureFlags));
}

int CSsScript::CaptureScreenTo(CGsSurface* surface, int captureFlags)
{
    return Record(GsFormat("CSsScript::CaptureScreenTo(%s,%#x)", surface ? "surface" : "null", captureFlags));
}

int CSsScript::CaptureOverlay(int captureFlags)
{
    return Record(GsFormat("CSsScript::CaptureOverlay(%#x)", captureFlags));
}

int CSsScript::CaptureMarkedOverlay(int captureFlags)
{
    return Record(GsFormat("CSsScript::CaptureMarkedOverlay(%#x)", captureFlags));
}

int CSsScript::BlitSlotSurface(int sourceSlot, int destSlot, int x, int y, int w, int h, int sx, int sy,
                               int blitFlags)
{
    return Record(GsFormat("CSsScript::BlitSlotSurface(%d,%d,%d,%d,%d,%d,%d,%d,%#x)", sourceSlot, destSlot, x, y, w,
                           h, sx, sy, blitFlags));
}

int CSsScript::DrawSlotText(int slot, const char* text, int x, int y, int points, int colour)
{
    return Record(GsFormat("CSsScript::DrawSlotText(%d,%s,%d,%d,%d,%#x)", slot, text, x, y, points, colour));
}

int CSsScript::SetEdgeScroll(int rightLimit, int bottomLimit, int leftRange, int topRange)
{
    return Record(GsFormat("CSsScript::SetEdgeScroll(%d,%d,%d,%d)", rightLimit, bottomLimit, leftRange, topRange));
}

int CSsScript::StepEdgeScroll(CSsScriptBin* context, SsFrameTick*)
{
    // The scroll ends at once: result 0 in per-save integer 0.
    SetIntVar(4, 0, 0);
    context->PopWaitState();
    context->SetRunFlag(1);
    return 1;
}

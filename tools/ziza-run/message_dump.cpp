// --dump-message: after a frame, the message window and its interface:
//   window visible V style S layout L glyphs G
//   buttons ID:STATE ...          (every id with a button layer, ascending)
//   keys position P pointer X Y hovered H skip B auto A
// (frame visible, style, layout state, glyphs of the page; button states;
// keyboard position, the pointer in game pixels, the hovered button id, the
// skip bits and the auto switch).
#include "message_dump.h"

#include <cstdio>

#include "app/app_frame.h"
#include "app/main_window.h"
#include "message/message.h"
#include "script/host.h"

namespace {

void WriteWindow(std::FILE* f, const CSsMessage* m)
{
    std::fprintf(f, "window visible %d style %d layout %d glyphs %d\n", m ? m->IsFrameVisible() : 0,
                 m ? m->GetStyle() : 0, m ? m->GetLayoutState() : 0, m ? m->CountTextUnits() : 0);
}

void WriteButtons(std::FILE* f, const CSsMessage* m)
{
    std::fprintf(f, "buttons");
    for (int id = 0; m && id < CSsMessage::kButtons; ++id)
        if (m->buttonLayers[id])
            std::fprintf(f, " %d:%d", id, m->GetButtonState(id));
    std::fprintf(f, "\n");
}

void WriteKeys(std::FILE* f, const CSsScript* host)
{
    POINT p{0, 0};
    CGsAppFrame* frame = CGsAppFrame::GetFrame();
    if (frame && frame->GetMainWindow())
        frame->GetMainWindow()->GetMousePosLogical(&p);
    std::fprintf(f, "keys position %d pointer %d %d hovered %d skip %d auto %d\n", host ? host->keyPosition : 0,
                 int(p.x), int(p.y), host ? host->hoveredButton : -1, host ? host->skipBits : 0,
                 host ? host->autoMode : 0);
}

} // namespace

bool WriteMessageDump(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    const CSsScript* host = CSsScript::Peek();
    const CSsMessage* m = host ? host->GetMessage() : nullptr;
    WriteWindow(f, m);
    WriteButtons(f, m);
    WriteKeys(f, host);
    return std::fclose(f) == 0;
}

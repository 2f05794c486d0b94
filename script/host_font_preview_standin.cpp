// Stand-in for the font list's preview until it is built: the message
// window takes the face of the entry (or the built-in glyph fonts); nothing
// is drawn into the preview rectangle.
#include "app/startup_standin.h"
#include "message/font_list.h"
#include "message/message.h"
#include "script/host.h"

int CSsScript::DrawFontPreview(int look, int index)
{
    (void)look;
    gsstandin::Call("CSsScript::DrawFontPreview");
    CSsEnumFont* fonts = CSsEnumFont::GetInstance();
    const char* face = index >= 0 && index < fonts->GetCount() ? fonts->GetFaceName(index) : "";
    CSsMessage* message = GetMessage();
    return message ? message->SetFontFace(face) : 0;
}

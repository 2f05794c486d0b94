// --dump-message: after a frame, the message window and its interface:
//   window visible V style S layout L glyphs G
//   buttons ID:STATE ...          (every id with a button layer, ascending)
//   keys position P pointer X Y hovered H skip B auto A
//   history count N pages P
//   backlog active A page C pages P base B thumb X Y V
//   choices count N hovered H
//   choice I x X y Y w W h H value "LABEL"   (one line per item)
//   face shown F visible V x X y Y w W h H
//   state HEX
//   text "TEXT"
// (frame visible, style, layout state, glyphs of the page; button states;
// keyboard position, the pointer in game pixels, the hovered button id, the
// skip bits and the auto switch; the history's entries and page breaks; the
// backlog view: open, the page shown, its page count, the glyph base index,
// the thumb's position and whether it shows; the choice items with their
// frame layer's position and size and the label each jumps to (UTF-8); the
// face-shown flag, the face layer's visible flag, position and size; the
// bytes the window's block of a saved game holds now, lower-case hex; the
// message the window shows or types, in UTF-8, a line break as \n and a
// backslash or double quote after a backslash).
#include "message_dump.h"

#include <cstdio>
#include <string>
#include <vector>

#include "window/app_frame.h"
#include "app/main_window.h"
#include "gs/platform_ext.h"
#include "layers/base_layer.h"
#include "message/history.h"
#include "message/message.h"
#include "message/select_window.h"
#include "script/host.h"

namespace {

void WriteWindow(std::FILE* f, const CSsMessage* m) {
    std::fprintf(f, "window visible %d style %d layout %d glyphs %d\n", m ? m->IsFrameVisible() : 0,
                 m ? m->GetStyle() : 0, m ? m->GetLayoutState() : 0, m ? m->CountTextUnits() : 0);
}

void WriteButtons(std::FILE* f, const CSsMessage* m) {
    std::fprintf(f, "buttons");
    for (int id = 0; m && id < CSsMessage::kButtons; ++id)
        if (m->buttonLayers[id]) std::fprintf(f, " %d:%d", id, m->GetButtonState(id));
    std::fprintf(f, "\n");
}

void WriteKeys(std::FILE* f, const CSsScript* host) {
    POINT p{0, 0};
    CGsAppFrame* frame = CGsAppFrame::GetFrame();
    if (frame && frame->GetMainWindow()) frame->GetMainWindow()->GetMousePosLogical(&p);
    std::fprintf(f, "keys position %d pointer %d %d hovered %d skip %d auto %d\n", host ? host->keyPosition : 0,
                 int(p.x), int(p.y), host ? host->hoveredButton : -1, host ? host->skipBits : 0,
                 host ? host->autoMode : 0);
}

void WriteHistory(std::FILE* f, const CSsMessage* m) {
    const CSsMessageHistory* h = m ? m->history.get() : nullptr;
    std::fprintf(f, "history count %d pages %d\n", h ? h->Count() : 0, h ? h->PageCount() : 0);
}

void WriteBacklog(std::FILE* f, const CSsMessage* m) {
    const CSsBaseLayer* thumb = m ? m->buttonLayers[13] : nullptr;
    std::fprintf(f, "backlog active %d page %d pages %d base %d thumb %d %d %d\n", m ? m->backlogActive : 0,
                 m ? m->backlogPage : 0, m ? m->backlogPageCount : 0, m ? m->backlogGlyphBase : 0,
                 thumb ? thumb->GetX() : 0, thumb ? thumb->GetY() : 0, thumb ? thumb->IsVisible() : 0);
}

// The layer's size: its rectangle's.
void LayerBox(const CSsBaseLayer* l, int* x, int* y, int* w, int* h) {
    *x = *y = *w = *h = 0;
    if (!l) return;
    const RECT& r = l->GetRect();
    *x = l->GetX();
    *y = l->GetY();
    *w = int(r.right - r.left);
    *h = int(r.bottom - r.top);
}

void WriteChoices(std::FILE* f, const CSsMessage* m) {
    const int count = m ? m->GetChoiceCount() : 0;
    std::fprintf(f, "choices count %d hovered %d\n", count, m ? m->choiceHovered : -1);
    for (int i = 0; i < count; ++i) {
        const CSsSelectWindow* c = m->GetChoice(i);
        int x, y, w, h;
        LayerBox(c ? c->frame : nullptr, &x, &y, &w, &h);
        std::string label;
        if (!c || !GsCp932ToUtf8(c->value, &label)) label = c ? c->value : "";
        std::fprintf(f, "choice %d x %d y %d w %d h %d value \"%s\"\n", i, x, y, w, h, label.c_str());
    }
}

void WriteFace(std::FILE* f, const CSsMessage* m) {
    const CSsBaseLayer* face = m ? m->faceLayer : nullptr;
    int x, y, w, h;
    LayerBox(face, &x, &y, &w, &h);
    std::fprintf(f, "face shown %d visible %d x %d y %d w %d h %d\n", m ? m->faceShown : 0,
                 face ? face->IsVisible() : 0, x, y, w, h);
}

void WriteState(std::FILE* f, CSsMessage* m) {
    std::fprintf(f, "state ");
    const int size = m ? m->StateSize() : 0;
    std::vector<unsigned char> block(size_t(size > 0 ? size : 0));
    if (m && size > 0 && m->SaveState(block.data(), size))
        for (unsigned char b : block) std::fprintf(f, "%02x", b);
    std::fprintf(f, "\n");
}

void WriteText(std::FILE* f, const CSsMessage* m) {
    std::string text;
    if (m && !GsCp932ToUtf8(m->GetText(), &text)) text = m->GetText();
    std::string quoted;
    for (char c : text) {
        if (c == '\n')
            quoted += "\\n";
        else if (c == '\\' || c == '"')
            quoted += std::string("\\") + c;
        else
            quoted += c;
    }
    std::fprintf(f, "text \"%s\"\n", quoted.c_str());
}

}  // namespace

bool WriteMessageDump(const CSsScript* host, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    CSsMessage* m = host ? host->GetMessage() : nullptr;
    WriteWindow(f, m);
    WriteButtons(f, m);
    WriteKeys(f, host);
    WriteHistory(f, m);
    WriteBacklog(f, m);
    WriteChoices(f, m);
    WriteFace(f, m);
    WriteState(f, m);
    WriteText(f, m);
    return std::fclose(f) == 0;
}

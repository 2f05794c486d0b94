// The choice screen of the message window: up to ten items, each a
// CSsSelectWindow whose text is one row of the shared choice text surface,
// stacked mid-screen by the layout tables; hover by pointer or keys, the
// choice, the effects and the window's opacity on the frames.
#include "message/message.h"

#include "graphics/surface.h"
#include "layers/base_layer.h"
#include "base/lead_byte.h"
#include "message/message_buttons.h"
#include "message/select_window.h"

namespace {

// By item count (index 1..10): the first item's y and the step between items.
const int kFirstY[CSsMessage::kMaxChoices + 1] = {0, 260, 200, 180, 150, 130, 110, 100, 90, 85, 80};
const int kStepY[CSsMessage::kMaxChoices + 1] = {0, 0, 100, 85, 80, 70, 70, 70, 65, 60, 60};

constexpr int kChoiceFontSize = 17;

// The point the pointer is put on for an item: inside its frame's bottom
// right corner.
POINT OutPoint(const CSsSelectWindow* item) {
    const CSsBaseLayer* f = item->frame;
    const RECT& r = f->GetRect();
    return POINT{f->GetX() + (r.right - r.left) - 8, f->GetY() + (r.bottom - r.top) - 8};
}

}  // namespace

void CSsMessage::ClearChoices() {
    for (CSsSelectWindow*& item : choices) {
        delete item;
        item = nullptr;
    }
    choiceCount = 0;
    choiceHovered = -1;
    // Only a surface drawn on is cleared: the clear of the one made at the
    // start would write each of its fresh pages for nothing.
    if (choiceText && choiceTextDrawn) choiceText->Fill(0, 0, choiceText->GetWidth(), choiceText->GetHeight(), 0);
    choiceTextDrawn = false;
}

// The text of item i, centred in its row by its byte length, clipped to the
// row, in the window's face.
void CSsMessage::DrawChoiceText(int i, const char* text, uint32_t argb) {
    const int w = choiceFrameImage->GetWidth(), h = choiceFrameImage->GetHeight();
    choiceTextDrawn = true;
    choiceText->SetFontSize(kChoiceFontSize);
    choiceText->SetTextAntialias(1);
    mainFont.drawSize = kChoiceFontSize;
    const int f = choiceText->GetFontHeight();
    const std::string bounded = SsBoundedText(text, kMaxTextBytes);
    const int64_t wide = int64_t(f) * int64_t(bounded.size() / 2);
    int x = wide > w ? 0 : int((w - wide) / 2);
    const int y = i * h + (h - f) / 2;
    const RECT row{0, i * h, w, (i + 1) * h};
    RECT clip{};
    choiceText->GetClipRect(&clip);
    choiceText->SetClipRect(&row);
    for (size_t at = 0; at < bounded.size();) {
        const size_t n = GsIsLeadByte(uint8_t(bounded[at])) ? 2 : 1;
        const std::string ch = bounded.substr(at, n);
        SIZE drawn{0, 0};
        if (useGlyphFonts)
            DrawStringGlyph(ch.c_str(), &drawn, x, y, argb, choiceText);
        else
            DrawStringGdi(y, choiceText, ch.c_str(), x, argb, &drawn);
        x += drawn.cx;
        at += n;
    }
    choiceText->SetClipRect(&clip);
}

int CSsMessage::AddChoice(const char* text, const char* label, uint32_t argb) {
    const int i = choiceCount;
    if (i >= kMaxChoices || choices[i] || !choiceText || !choiceFrameImage || !choiceHighlightImage) return 0;
    const int w = choiceFrameImage->GetWidth(), h = choiceFrameImage->GetHeight();
    DrawChoiceText(i, text, argb);
    choiceWords[i] = text;
    choiceColours[i] = argb;
    const RECT row{0, i * h, w, (i + 1) * h};

    CSsSelectWindow* item = new CSsSelectWindow;
    item->Create(choiceFrameImage, RECT{0, 0, w, h}, choiceText, row, choiceHighlightImage,
                 RECT{0, 0, choiceHighlightImage->GetWidth(), choiceHighlightImage->GetHeight()}, label, windowOpacity,
                 parent);
    choices[i] = item;
    ++choiceCount;
    return 1;
}

void CSsMessage::RedrawChoiceTexts() {
    if (choiceCount < 1 || !choiceText || !choiceFrameImage) return;
    const int drawSize = mainFont.drawSize;
    choiceText->Fill(0, 0, choiceText->GetWidth(), choiceText->GetHeight(), 0);
    for (int i = 0; i < choiceCount && i < kMaxChoices; ++i) {
        DrawChoiceText(i, choiceWords[i].c_str(), choiceColours[i]);
        if (choices[i] && choices[i]->text) choices[i]->text->Invalidate(nullptr);
    }
    mainFont.drawSize = drawSize;
}

int CSsMessage::LayoutChoices(int quick, POINT* first) {
    if (choiceCount < 1 || choiceCount > kMaxChoices || !choiceFrameImage) return 0;
    const int x = 640 - choiceFrameImage->GetWidth() / 2;
    int y = kFirstY[choiceCount];
    for (int i = 0; i < choiceCount; ++i) {
        CSsSelectWindow* item = choices[i];
        item->PlaceAt(x, y);
        if (i == 0 && first) *first = OutPoint(item);
        item->PlayShowEffect(quick ? 3 : 2);
        y += kStepY[choiceCount];
    }
    return 1;
}

void CSsMessage::ShowChoices(int fade) {
    for (int i = 0; i < choiceCount; ++i) choices[i]->PlayShowEffect(fade ? 1 : 0);
}

void CSsMessage::HideChoices(int fade) {
    for (int i = 0; i < choiceCount; ++i) choices[i]->PlayHideEffect(fade ? 1 : 0, 0);
}

int CSsMessage::ChooseChoice(int index, int atOnce, std::string* label) {
    CSsSelectWindow* chosen = GetChoice(index);
    if (!chosen) return 0;
    if (label) *label = chosen->value;
    for (int i = 0; i < choiceCount; ++i) choices[i]->PlayHideEffect(atOnce ? 0 : 2, i == index);
    return 1;
}

int CSsMessage::HitTestChoices(POINT p) {
    choiceHovered = -1;
    for (int i = 0; i < choiceCount; ++i)
        if (choices[i]->HitTest(p.x, p.y)) choiceHovered = i;
    return choiceHovered;
}

int CSsMessage::ChoicesAnimating() const {
    for (int i = 0; i < choiceCount; ++i)
        if (choices[i]->IsAnimating()) return 1;
    return 0;
}

void CSsMessage::FinishChoiceEffects() {
    for (int i = 0; i < choiceCount; ++i) choices[i]->FinishEffects();
}

int CSsMessage::NextChoice(POINT* p) {
    if (choiceCount < 1) return 0;
    choiceHovered = choiceHovered < 0 || choiceHovered + 1 >= choiceCount ? 0 : choiceHovered + 1;
    if (p) *p = OutPoint(choices[choiceHovered]);
    return 1;
}

int CSsMessage::PrevChoice(POINT* p) {
    if (choiceCount < 1) return 0;
    choiceHovered = choiceHovered < 0 ? 0 : choiceHovered == 0 ? choiceCount - 1 : choiceHovered - 1;
    if (p) *p = OutPoint(choices[choiceHovered]);
    return 1;
}

void SsSetChoiceAlpha(CSsMessage* m, int alpha) {
    for (int i = 0; i < m->GetChoiceCount(); ++i) m->GetChoice(i)->SetAlpha(alpha);
}

// Stand-ins for the choices of the message window until the choice windows
// are built: items are kept (at most ten) but never drawn; the pointer
// counts as resting on the first item, so a confirm picks it and a choice
// wait always ends.
#include "message/message.h"
#include "message/message_buttons.h"
#include "message/select_window_standin.h"

void CSsMessage::ClearChoices()
{
    for (CSsSelectWindow*& item : choices) {
        delete item;
        item = nullptr;
    }
    choiceCount = 0;
    choiceHovered = -1;
}

int CSsMessage::AddChoice(const char* text, const char* label, uint32_t argb)
{
    if (choiceCount >= kMaxChoices)
        return 0;
    CSsSelectWindow* item = new CSsSelectWindow;
    item->text = text ? text : "";
    item->value = label ? label : "";
    item->colour = argb;
    choices[choiceCount++] = item;
    return 1;
}

int CSsMessage::LayoutChoices(int, POINT* first)
{
    if (choiceCount == 0)
        return 0;
    if (first)
        *first = POINT{640, 360};
    return 1;
}

void CSsMessage::ShowChoices(int) {}

void CSsMessage::HideChoices(int) {}

int CSsMessage::PrevChoice(POINT*)
{
    return 0;
}

int CSsMessage::NextChoice(POINT*)
{
    return 0;
}

int CSsMessage::HitTestChoices(POINT)
{
    return choiceCount > 0 ? 0 : -1;
}

int CSsMessage::ChooseChoice(int index, int, std::string* label)
{
    CSsSelectWindow* item = GetChoice(index);
    if (!item)
        return 0;
    if (label)
        *label = item->value;
    return 1;
}

void SsSetChoiceAlpha(CSsMessage*, int) {}

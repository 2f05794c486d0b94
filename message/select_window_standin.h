// Stand-in for a choice item CSsSelectWindow until the choice windows are
// built: it keeps the item's text, label and colour but shows nothing.
#pragma once

#include <cstdint>
#include <string>

class CSsSelectWindow {
public:
    virtual ~CSsSelectWindow() = default;
    void PlayHideEffect(int) {}

    std::string text;
    std::string value;  // the label jumped to when the item is chosen
    uint32_t colour = 0xFF000000;
};

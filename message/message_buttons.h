// The message window's button table and the operations that the style
// table's button cells share (buttons.cpp).
#pragma once

#include "win32/types.h"

class CSsBaseLayer;
class CSsMessage;

// One button id: its screen rectangle and the sources of its looks in the
// frame image ("SYSMSGWND"); look 2 has look 1's source. Both styles use
// the same values.
struct SsButtonRowInfo {
    bool created;  // Init makes a button and a hit layer from this row
    RECT screen;
    RECT normal;  // look 0
    RECT hover;   // looks 1 and 2
};
const SsButtonRowInfo& SsButtonRow(int id);

// The look (0-2) of a button: the source rectangle and, when `full`, the
// screen rectangle and the position (its top left).
void SsApplyButtonLook(CSsBaseLayer* layer, int id, int look, bool full);

// The window list's buttons shown, hidden (with fade: fading), hit-tested.
void SsShowWindowButtons(CSsMessage* m, int fade);
void SsHideWindowButtons(CSsMessage* m, int fade);
int SsHitTestWindowButtons(CSsMessage* m, int x, int y);

// Every choice item's frame takes the alpha (choices.cpp).
void SsSetChoiceAlpha(CSsMessage* m, int alpha);

// Fades: in with transition 6, out with 7, 250 ms unscaled; the frame
// between its high and low levels (show 6, hide 11).
void SsFadeIn(CSsBaseLayer* layer);
void SsFadeOut(CSsBaseLayer* layer);

// The layer's opacity, which is also the high level its fades go between.
void SsSetOpacity(CSsBaseLayer* layer, int opacity);

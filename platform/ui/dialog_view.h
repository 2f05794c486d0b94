// The dialog host's entry points for the rest of the seam.
#pragma once

#include <functional>

// The presenter calls this after it re-created the window's SDL renderer
// (a lost device): the host forgets every object it made on the old one
// (without touching it) and sets itself up again on the new one, taking the
// new renderer's picture as the background of the open dialogs.
void GsDialogHostRendererReset();

// For the seam's picture tests: runs after each dialog frame is drawn, just
// before it is presented (the renderer still holds the picture).
void GsDialogHostAfterDraw(std::function<void()> action);

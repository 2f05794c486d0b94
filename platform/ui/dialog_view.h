// The dialog host's entry points for the rest of the seam.
#pragma once

#include <functional>

// The presenter calls this after it re-created the window's SDL renderer
// (a lost device): the host forgets every object it made on the old one
// (without touching it) and sets itself up again on the new one; the open
// dialogs stay over the picture taken when the first of them opened.
void GsDialogHostRendererReset();

// For the seam's picture tests: runs after each dialog frame is drawn, just
// before it is presented (the renderer still holds the picture).
void GsDialogHostAfterDraw(std::function<void()> action);

// What lies under the open dialogs: by default the picture the window showed
// when the first dialog opened. A part of the seam that keeps drawing behind
// a dialog (the movie player) registers a function that draws its current
// picture into the window's renderer; it returns false when it has none
// (then the picture taken at the start is drawn). Null removes it.
void GsDialogHostSetBackground(std::function<bool()> draw);

// The one observer of the frame notes.
#include "base/frame_notes.h"

namespace {
GsFrameNoteObserver g_observer = nullptr;
}  // namespace

void GsSetFrameNoteObserver(GsFrameNoteObserver observer) { g_observer = observer; }

void GsNoteFrameWork(const char* what, int number) {
    if (g_observer) g_observer(what, number);
}

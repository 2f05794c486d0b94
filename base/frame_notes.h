// Notes of the heavy work a frame does (a save, a load, a capture, pictures
// decoded, a movie opened), for the tools that trace slow frames.
#pragma once

// Receives each note: what was done ("save", "load", "capture", "pictures",
// "movie") and its number (the slot; 1 for each picture).
using GsFrameNoteObserver = void (*)(const char* what, int number);

// Sets (or with null clears) the one observer; without one a note costs a test.
void GsSetFrameNoteObserver(GsFrameNoteObserver observer);

void GsNoteFrameWork(const char* what, int number);

// The seam's table of creatable classes behind CoCreateInstance. Each area
// that provides a class declares its factory below and adds one line to the
// table in com.cpp (a static registrar would be dropped by the static link).
#pragma once

#include "win32/ole.h"

namespace gs {

// Makes a new object of the class and hands back the interface asked for
// (E_NOINTERFACE when it has none of that id).
using ComFactory = HRESULT (*)(REFIID iid, void** out);

// The factories of the areas (one line each):
HRESULT CreateShellLink(REFIID iid, void** out);      // shell_link.cpp
HRESULT CreateXAudio2Engine(REFIID iid, void** out);  // audio/mixer.cpp
HRESULT CreateFilterGraph(REFIID iid, void** out);    // movie/movie_graph.cpp

// Adds or replaces a class (tests use it for classes of their own).
void RegisterComClass(const CLSID& clsid, ComFactory factory);

// Number of CoInitialize/CoInitializeEx calls not yet paired with
// CoUninitialize (for tests).
int ComInitCount();

}  // namespace gs

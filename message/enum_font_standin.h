// Stand-in for the installed font list.
#pragma once

#include "win32/types.h"

class CSsEnumFont {
public:
    static CSsEnumFont* GetInstance();
    static void DeleteInstance();
    int Enumerate();
    // No face is installed yet: the message window keeps the built-in glyph fonts.
    int HasFace(const char*) { return 0; }
    // No list to select in: index 0.
    int SelectFace(const char*) { return 0; }
};

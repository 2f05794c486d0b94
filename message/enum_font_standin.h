// Stand-in for the installed font list.
#pragma once

#include "win32/types.h"

class CSsEnumFont {
public:
    static CSsEnumFont* GetInstance();
    static void DeleteInstance();
    int Enumerate();
};

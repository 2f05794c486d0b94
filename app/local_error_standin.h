// Stand-in for the script error report.
#pragma once

#include "win32/types.h"

class CSsLocalError {
public:
    static CSsLocalError* GetInstance();
    static void DeleteInstance();
};

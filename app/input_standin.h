// Stand-in for the frame input CSsInput until the input manager is built:
// the snapshot array and the two tests the script engine reads. Tests write
// the snapshot directly.
#pragma once

#include "win32/types.h"

class CSsInput {
public:
    static CSsInput* GetInstance();
    virtual ~CSsInput() = default;

    void Clear();
    // Bit 0 of Enter | left button | Space.
    int IsConfirmPressed() const;
    // Bit 0 of right button | Esc.
    int IsCancelPressed() const;

    BYTE snapshot[256] = {};
    BYTE live[256] = {};
};

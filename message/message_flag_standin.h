// Stand-in for the read-message flags CSsMessageFlag until they are built:
// a loaded script file registers its read-flag count.
#pragma once

class CSsMessageFlag {
public:
    static CSsMessageFlag* GetInstance()
    {
        static CSsMessageFlag instance;
        return &instance;
    }
    virtual ~CSsMessageFlag() = default;
    int RegisterFile(const char*, int) { return 1; }
    // No flags are kept yet: every message counts as unread.
    int IsRead(int) { return 0; }
};

// Stand-in for the resource manager: nothing is opened.
#pragma once

class CGsSurface;

class CSsResourceManager {
public:
    static CSsResourceManager* GetInstance();
    static void DeleteInstance();
    int Init();
    // No pack is open: no picture is found (0).
    int LoadImage(CGsSurface* surface, const char* name, int eightBit);
};

// Stand-in for the resource manager: nothing is opened.
#pragma once

class CSsResourceManager {
public:
    static CSsResourceManager* GetInstance();
    static void DeleteInstance();
    int Init();
};

// Stand-in for the surface cache: holds nothing.
#pragma once

class CSsSurfaceManager {
public:
    static CSsSurfaceManager* GetInstance();
    static void DeleteInstance();
};

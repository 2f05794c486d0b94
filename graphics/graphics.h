// CGsGraphics: the graphics library's module object. The first Init of the
// process builds the lookup tables and the pixel environment with the
// processor's features; the last Release deletes the environment.
#pragma once

#include "win32/types.h"

class CGsGraphics {
public:
    CGsGraphics() = default;
    CGsGraphics(const CGsGraphics&) = delete;
    CGsGraphics& operator=(const CGsGraphics&) = delete;

    /* 0 */ virtual int Init();
    /* 1 */ virtual HRESULT Release();  // 0, or E_FAIL when released more than made
    /* 2 */ virtual HRESULT CreateInstance(const GUID& classId, void** out);
    /* 3 */ virtual int GetUseMmx();
    /* 4 */ virtual int SetUseMmx(int wanted);
    /* 5 */ virtual int GetHasMmx();
    /* 6 */ virtual int GetUseSse();
    /* 7 */ virtual int SetUseSse(int wanted);
    /* 8 */ virtual int GetHasSse();
    /* 9 */ virtual int GetUseSse2();
    /* 10 */ virtual int SetUseSse2(int wanted);
    /* 11 */ virtual int GetHasSse2();
    /* 12 */ virtual int GetUseSpare();
    /* 13 */ virtual int ClearUseSpare();
    /* 14 */ virtual int GetHasSpare();
    /* 15 */ virtual ~CGsGraphics() = default;

    // Number of Init calls not yet released (process-wide).
    static int ModuleCount();
};

// What the module's first Init sets up for the whole process, for a program
// that draws without the module object (the benchmarks): the lookup tables,
// and the processor's features read into the pixel environment, so that the
// blits and copies run the forms the game runs.
void GsStartPixelEngine();

// Class id of a surface with a memory buffer.
constexpr GUID kGsClsidSurface = {0x33DEA30C, 0x48C7, 0x4A56, {0x86, 0x6B, 0x05, 0x48, 0x89, 0xD5, 0xB5, 0xB7}};
constexpr GUID kGsClsidWindowSurface = {0x3F0CA593, 0x408B, 0x41BE, {0x98, 0xE7, 0x11, 0xB9, 0xF9, 0x46, 0xB8, 0xC6}};
constexpr GUID kGsClsidDirtyGrid = {0x78312ED5, 0x1963, 0x4780, {0xB5, 0xE1, 0x26, 0x84, 0x4D, 0xBB, 0x7E, 0x37}};
constexpr GUID kGsClsidDisplayMode = {0x15285A70, 0x58A1, 0x4ED2, {0xB5, 0x3A, 0x13, 0xC4, 0xE6, 0xC1, 0xB0, 0xF9}};
constexpr GUID kGsClsidRotator = {0x47AD1949, 0xF082, 0x459C, {0x8A, 0x3D, 0xCA, 0x7E, 0xC6, 0xCD, 0xC8, 0x97}};
constexpr GUID kGsClsidQuadMapper = {0x2BFB35C0, 0x335E, 0x4993, {0x90, 0x2A, 0x23, 0xB0, 0x58, 0x4F, 0xD1, 0xA6}};

// The resource module: the program's string table, defined in
// app/resources/ (with the accelerator table of win32/window.h and the
// dialog templates of win32/dialog.h). The module's handle is what WinMain
// receives as hInstance.
#pragma once

#include <cstddef>

#include "win32/types.h"

struct GsStringResource {
    UINT id;
    const char* text;  // cp932
};

struct GsResourceModule {
    const GsStringResource* strings;
    size_t stringCount;
};

// Defined by app/resources/.
extern const GsResourceModule gsResourceModule;

// Ids of the string table.
#define IDS_GS_MUTEX_NAME 101
#define IDS_GS_CLASS_NAME 102
#define IDS_GS_TITLE 103
#define IDS_GS_ABOUT 104
#define IDS_GS_HOME_PAGE 105  // the maker's home page; "" opens nothing

// The handle of the resource module (also accepted: a null handle).
HINSTANCE GsModuleHandle();

// Copies string `id` (at most size - 1 bytes and a NUL); returns the bytes
// copied, 0 when the id is unknown (then the buffer holds "").
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);

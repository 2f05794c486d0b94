// LoadLibraryA and GetProcAddress over the seam's own pseudo-modules: the
// libraries the engine loads at run time are parts of the seam.
#include <cstring>
#include <strings.h>

#include "win32/direct3d9.h"
#include "win32/directdraw7.h"
#include "win32/kernel.h"

namespace {

struct Procedure {
    const char* name;
    FARPROC address;
};

// The address of an entry in kModules serves as the module's handle, so the table must stay in
// place for the whole run.
struct Module {
    const char* name;
    const Procedure* procedures;  // ends with a null name
};

// The caller has to cast the address back to the function's real type before calling it.
const Procedure kD3d9[] = {
    {"Direct3DCreate9", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&Direct3DCreate9))},
    {nullptr, nullptr},
};
const Procedure kDdraw[] = {
    {"DirectDrawCreate", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&DirectDrawCreate))},
    {nullptr, nullptr},
};
// For a module that loads but offers no procedure: each name asked of it ends in
// ERROR_PROC_NOT_FOUND.
const Procedure kNone[] = {{nullptr, nullptr}};

const Module kModules[] = {
    {"D3D9.DLL", kD3d9},
    {"DDRAW.DLL", kDdraw},
    {"KERNEL32.DLL", kNone},
};

// Compares the whole name without regard to case, so a name with a folder in front is not found.
const Module* Lookup(LPCSTR name) {
    if (!name) return nullptr;
    for (const Module& m : kModules) {
        if (strcasecmp(m.name, name) == 0) return &m;
        // "D3D9" without the extension names the same module.
        size_t n = std::strlen(name);
        // The 4 is the length of ".DLL", which ends each name in the table: "d3d9" has 4
        // characters and "D3D9.DLL" has 8.
        if (std::strlen(m.name) == n + 4 && strncasecmp(m.name, name, n) == 0) return &m;
    }
    return nullptr;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR name) {
    const Module* m = Lookup(name);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(const_cast<Module*>(m));
}

// The handle is only compared with the table's addresses and not followed until one matches, so a
// foreign or null handle gives ERROR_INVALID_HANDLE instead of a bad read. Procedure names, unlike
// module names, must match in case.
FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    const Module* m = nullptr;
    for (const Module& candidate : kModules)
        if (reinterpret_cast<HMODULE>(const_cast<Module*>(&candidate)) == module) m = &candidate;
    if (!m || !name) {
        SetLastError(m ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    for (const Procedure* p = m->procedures; p->name; ++p)
        if (std::strcmp(p->name, name) == 0) return p->address;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

// No load count is kept and nothing is unloaded; a handle still works after this call.
BOOL FreeLibrary(HMODULE module) {
    for (const Module& candidate : kModules)
        if (reinterpret_cast<HMODULE>(const_cast<Module*>(&candidate)) == module) return TRUE;
    return FALSE;
}

// COM start-up and class creation, as the engine calls them. Each area of
// the seam that provides a creatable class (the mixer, the shell link, the
// movie graph) registers it in the seam's class table; CoCreateInstance
// knows only those. Interfaces of an area are declared in that area's own
// section below or in its header.
#pragma once

#include "win32/types.h"

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_ALL 0x17

#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)

// Both count the calls and return S_OK; CoUninitialize pairs with them.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();

// Creates a registered class; REGDB_E_CLASSNOTREG for any other class id,
// CLASS_E_NOAGGREGATION when outer is given, E_POINTER when out is null.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out);

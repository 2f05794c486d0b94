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

// ---- OLE pictures: global memory, streams on it, the picture loader ----
// Global memory is plain heap memory behind a handle; a lock gives its
// first byte. The picture loader decodes BMP, JPEG and GIF into a bitmap
// picture (32 bits per pixel, top-down) and gives E_NOTIMPL for anything
// else; its bitmap belongs to the picture and goes with its last Release.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);  // FALSE once the lock count is 0
SIZE_T GlobalSize(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);  // null on success

#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

struct IStream : IUnknown {
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
};
typedef IStream* LPSTREAM;

// A stream over the global memory (a new block when memory is null);
// deleteOnRelease frees the block with the stream's last Release.
HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM* out);

// Picture handles are pointer-sized here (GDI handles are pointers).
typedef UINT_PTR OLE_HANDLE;
typedef LONG OLE_XSIZE_HIMETRIC;
typedef LONG OLE_YSIZE_HIMETRIC;
#define PICTYPE_UNINITIALIZED (-1)
#define PICTYPE_NONE 0
#define PICTYPE_BITMAP 1

struct IPicture : IUnknown {
    virtual HRESULT get_Handle(OLE_HANDLE* handle) = 0;
    virtual HRESULT get_Type(SHORT* type) = 0;
    virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
    virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
};
typedef IPicture* LPPICTURE;

constexpr IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

// Reads `size` bytes (0: the rest of the stream) and decodes them; the
// stream is left after the bytes read. E_NOTIMPL for a format it does not
// decode, E_FAIL for damaged data, E_NOINTERFACE for another interface id.
HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL runMode, REFIID iid, LPVOID* out);
// ---- Shell links (the shortcut creator) ----
// The shell-link class writes a desktop entry (a ".desktop" file) in place
// of a shortcut: target as Exec (arguments appended, each quoted), working
// folder as Path, description as Comment, icon as Icon, the file's own name
// as Name. Hot key and show command have no counterpart and are kept only.
// Texts are cp932, paths engine paths.
typedef const WCHAR* LPCOLESTR;

// {00021401-0000-0000-C000-000000000046}
constexpr CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {000214EE-0000-0000-C000-000000000046}
constexpr IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {0000010B-0000-0000-C000-000000000046}
constexpr IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Null or "" clears a text.
struct IShellLinkA : IUnknown {
    virtual HRESULT SetDescription(LPCSTR text) = 0;
    virtual HRESULT SetWorkingDirectory(LPCSTR path) = 0;
    virtual HRESULT SetArguments(LPCSTR text) = 0;
    virtual HRESULT SetHotkey(WORD hotkey) = 0;
    virtual HRESULT SetShowCmd(int show) = 0;
    virtual HRESULT SetIconLocation(LPCSTR path, int index) = 0;
    virtual HRESULT SetPath(LPCSTR path) = 0;
};

struct IPersistFile : IUnknown {
    // file: the shortcut's engine path in UTF-16. A ".lnk" extension becomes
    // ".desktop" (one is added when the name has neither); written
    // atomically. E_FAIL without a target or when the file cannot be written.
    virtual HRESULT Save(LPCOLESTR file, BOOL remember) = 0;
};

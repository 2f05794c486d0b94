// C-runtime names the engine calls. Every file open goes through fopen_s,
// which translates the engine path (see gs/platform_ext.h).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "win32/types.h"

// Opens an engine path ("C:\\dir\\file" or relative to the current folder,
// cp932). "t" is dropped (no CR/LF translation). Returns 0 or an errno value;
// *out is null on failure.
int fopen_s(FILE** out, const char* enginePath, const char* mode);

// _access modes: 0 exists, 2 write, 4 read, 6 read and write. 0 or -1.
int _access(const char* enginePath, int mode);

// The engine's own generator, 0..32767 (seed 1 until GsSrand).
int GsRand(void);
void GsSrand(unsigned int seed);
#define GS_RAND_MAX 32767

// ASCII case-insensitive comparisons.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);

// Formatting into a fixed buffer: the length written, or -1 (and an empty
// buffer) when the text does not fit.
int vsprintf_s(char* buffer, size_t size, const char* format, va_list args);
int sprintf_s(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Threads: the handle is a kernel object for WaitForSingleObject and
// CloseHandle; 0 on failure.
typedef unsigned (*_beginthreadex_proc_type)(void* argument);
uintptr_t _beginthreadex(void* security, unsigned stackSize, _beginthreadex_proc_type start, void* argument,
                         unsigned initFlags, unsigned* threadId);

// Kernel names of the seam: time, sleeps, errors, the module and current
// folder, mutexes, thread waits, critical sections, pages of memory, MulDiv
// and the cp932 lead-byte test. Declarations are our own; values follow the platform.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32/types.h"

// Error codes (GetLastError, registry results).
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_BAD_NETPATH 53L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_BADDB 1009L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_TIMEOUT 1460L

// Waits.
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Time: milliseconds of a monotonic clock, wrapping at 2^32.
DWORD timeGetTime();
void Sleep(DWORD milliseconds);
DWORD SleepEx(DWORD milliseconds, BOOL alertable);
// A finer monotonic clock: ticks of QueryPerformanceFrequency per second.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;
void GetLocalTime(LPSYSTEMTIME out);

// Errors are kept per thread.
DWORD GetLastError();
void SetLastError(DWORD error);

// Kernel objects. A named mutex is the single-instance lock: a second one of
// the same name (this or another process) gives a handle and
// ERROR_ALREADY_EXISTS; any other failure gives null and says why on stderr.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);
BOOL CloseHandle(HANDLE object);
// An unnamed event (a name is refused): WaitForSingleObject on it returns
// WAIT_OBJECT_0 once it is set (an auto-reset one is then reset), or
// WAIT_TIMEOUT when the time has passed on the seam's clock.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD GetCurrentThreadId();
#define STILL_ACTIVE 259u

// The program's path and the current folder, as engine paths (cp932,
// backslashes, "C:\" for "/"). Results follow the platform's length rules.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);

// a * b / c with a 64-bit product, rounded half away from zero; -1 when c is
// 0 or the result does not fit 32 bits.
int MulDiv(int a, int b, int c);

// cp932 lead bytes: 0x81-0x9F and 0xE0-0xFC.
BOOL IsDBCSLeadByte(BYTE value);

// cp932 (the system code page) <-> UTF-16. A length of -1 takes the text up
// to and with its NUL; an output size of 0 asks for the size needed.
// Without MB_ERR_INVALID_CHARS a byte that does not convert becomes U+30FB;
// a character without a cp932 form becomes '?' (and *usedDefault TRUE).
#define CP_ACP 0u
#define CP_UTF8 65001u
#define MB_ERR_INVALID_CHARS 0x00000008u
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out, int outSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR out, int outSize,
                        LPCSTR defaultChar, LPBOOL usedDefault);

// Critical sections: re-entrant locks inside an opaque record.
struct CRITICAL_SECTION {
    alignas(16) unsigned char opaque[64];
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// Pages of memory: VirtualAlloc with MEM_COMMIT | MEM_RESERVE and
// PAGE_READWRITE at no given address gives zero-filled pages of their own
// (rounded up to whole pages); VirtualFree with MEM_RELEASE and a size of 0
// gives the whole region back. The last few regions of 2 MiB or more given
// back (at most 2 of them, 8 MiB in all; the oldest go first) stay mapped for
// a second of timeGetTime, and a later VirtualAlloc takes one of them that is
// at least as long as asked and at most an eighth longer, zeroed and cut to
// the size asked; other regions, and those kept longer (at the next
// VirtualAlloc or VirtualFree), go back to the system. Any thread may allocate and
// release. Other forms fail with
// ERROR_INVALID_PARAMETER (null or FALSE); a failed allocation gives null and
// ERROR_NOT_ENOUGH_MEMORY.
#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_RELEASE 0x00008000u
#define PAGE_READWRITE 0x04u
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);

// Modules. Only the seam's own pseudo-modules load: "D3D9.DLL"
// (Direct3DCreate9), "DDRAW.DLL" (DirectDrawCreate) and "KERNEL32.DLL"
// (no procedures), by name without regard to case; any other name gives
// null and ERROR_MOD_NOT_FOUND. GetProcAddress of an unknown procedure gives
// null and ERROR_PROC_NOT_FOUND.
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
typedef INT_PTR (*FARPROC)();
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

// System services of the seam: special folders, drives and free space,
// directories, OS version, memory status, computer and user names.
//
// Folders come from the XDG folders; "C:\" is "/", and the optical mounts of
// /proc/self/mounts are D:, E:, ... in file order. Every path is an engine
// path (cp932, backslashes). ASCII only, standard headers only.
#pragma once

#include "win32/kernel.h"
#include "win32/types.h"

// ---- Special folders ----
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROGRAM_FILES 0x0026

// path receives at most MAX_PATH bytes. CSIDL_PERSONAL: the XDG documents
// folder; CSIDL_MYPICTURES: the XDG pictures folder; CSIDL_PROGRAMS:
// $XDG_DATA_HOME/applications; CSIDL_LOCAL_APPDATA: $XDG_DATA_HOME; others
// (Program Files) fail. With create set a missing folder is made.
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);

// "C:\" (the root of the one fixed drive). Returns the length, 0 on failure,
// or the size needed when the buffer is too small.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
// The temporary folder ($TMPDIR, else /tmp) with a trailing backslash.
DWORD GetTempPathA(DWORD size, LPSTR buffer);

// ---- Drives ----
#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

// root "C:\" (or "C:") is fixed, an optical letter is a CD-ROM, other
// letters and paths that are not a drive root have no root; null: the
// current folder's drive.
UINT GetDriveTypeA(LPCSTR root);
// "C:\", then the optical roots, each NUL-terminated, then a final NUL.
// Returns the length without the final NUL, or the size needed when the
// buffer is too small.
DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer);

#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOOPENFILEERRORBOX 0x8000
// Recorded only (no system error box exists); returns the previous mode.
UINT SetErrorMode(UINT mode);

// Free and total bytes of the file system holding the folder (statvfs).
BOOL GetDiskFreeSpaceExA(LPCSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total, PULARGE_INTEGER totalFree);

// ---- Directories ----
// One folder (mode 0755); FALSE with ERROR_ALREADY_EXISTS when it exists.
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
// Every folder of the path up to its last backslash (the rest is a file
// name); TRUE when they all exist afterwards.
BOOL MakeSureDirectoryPathExists(LPCSTR path);

// ---- Version, memory, names ----
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
typedef OSVERSIONINFOA* LPOSVERSIONINFOA;
// Platform id 0 (neither 9x nor NT); major, minor and build from the
// kernel release; no service-pack text.
BOOL GetVersionExA(LPOSVERSIONINFOA info);

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
typedef MEMORYSTATUS* LPMEMORYSTATUS;
void GlobalMemoryStatus(LPMEMORYSTATUS status);

// The host name in cp932. size: in, the buffer; out, the length without the
// NUL. Too small: FALSE, ERROR_BUFFER_OVERFLOW and the size needed.
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
// The login name in cp932. size: in, the buffer; out, the length with the
// NUL. Too small: FALSE, ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);

#define SPI_SETDESKWALLPAPER 0x0014
#define SPIF_UPDATEINIFILE 0x01
#define SPIF_SENDCHANGE 0x02
// No desktop settings are changed: FALSE.
BOOL SystemParametersInfoA(UINT action, UINT param, LPVOID data, UINT winIni);

// ---- Opening web addresses ----
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31
// Verb "open" (or null) of an http:// or https:// address (printable ASCII):
// the desktop's default browser opens it (xdg-open with the address as its
// one argument, never a shell); nothing waits. A value above 32 when it was
// started; SE_ERR_ACCESSDENIED for other verbs and addresses, SE_ERR_NOASSOC
// when xdg-open cannot be started. Under the fake nothing starts and the
// address is recorded (gsfake::ShellOpens). Parameters, folder and show are
// not used.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);

// ---- Finding files ----
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define ERROR_NO_MORE_FILES 18L

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;  // 100-ns units since 1601
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];  // cp932
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;

// pattern: an engine path whose last component may hold "*" (any run of
// characters) and "?" (one character), matched as the platform does:
// without regard to ASCII case, "*.*" matches every name (with or without a
// dot), and a trailing ".*" also matches a name without an extension. The
// entries (".", ".." included) come in byte order of their cp932 names;
// names without a cp932 form are left out. No match: INVALID_HANDLE_VALUE
// with ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND for a missing folder).
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);
// ---- Version information of the program file ----
// The program's block holds one translation (Japanese, code page 932) and
// the strings "FileVersion", "ProductVersion" and "PrivateBuild" (the seam's
// build string). Other files have none.
DWORD GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle);
BOOL GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, void* data);
BOOL VerQueryValueA(const void* block, LPCSTR subBlock, void** value, UINT* length);

// CGsSystemUtil: the framework's operating-system services: special folders,
// disk and memory figures, OS identification, file and folder dialogs, path
// helpers, the search of the optical drives and a factory of framework
// objects. It has no fields; callers make it on the stack where needed.
#pragma once

#include <cstdint>
#include <string>

#include "base/interface.h"
#include "win32/shell.h"
#include "win32/types.h"

// 16-byte comparison of class ids (as four 32-bit words).
int GsIsEqualGuid(const GUID& a, const GUID& b);

class CGsSystemUtil : public IGsInterface {
public:
    CGsSystemUtil() = default;

    /* 0 */ int AddRef() override { return 0; }
    /* 1 */ int Release() override;
    /* 2 */ virtual int GetSystemDrive(char* buffer, int size);
    /* 3 */ virtual int GetProgramFilesDir(char* buffer, int size);
    /* 4 */ virtual int GetDocumentsDir(char* buffer);  // MAX_PATH bytes
    /* 5 */ virtual int GetDesktopDir(char* buffer, int size);
    /* 6 */ virtual int GetStartupDir(char* buffer, int size);
    /* 7 */ virtual int GetWindowsDir(char* buffer, int size);
    /* 8 */ virtual int GetTempDir(char* buffer, int size);
    /* 9 */ virtual int GetProgramsDir(HWND owner, char* buffer, int size);
    // The part after the last backslash (the whole path when it has none).
    /* 10 */ virtual void GetFileName(const char* path, char* out);
    // The part before the last backslash ("" when it has none).
    /* 11 */ virtual void GetFolder(const char* path, char* out);
    /* 12 */ virtual void ToUpper(char* text);
    /* 13 */ virtual void ToLower(char* text);
    /* 14 */ virtual int GetDiskFreeBytes(const char* path, uint64_t* out);
    /* 15 */ virtual int IsFixedDrive(const char* path);
    /* 16 */ virtual int GetOSName(std::string* out);
    /* 17 */ virtual int GetOSVersion(DWORD* major, DWORD* minor);
    /* 18 */ virtual void GetMemoryStatus(MEMORYSTATUS* out);
    /* 19 */ virtual SIZE_T GetTotalPhysicalMemory();
    /* 20 */ virtual SIZE_T GetAvailablePhysicalMemory();
    /* 21 */ virtual int GetComputerName(std::string* out);
    /* 22 */ virtual int GetUserName(std::string* out);
    /* 23 */ virtual int SetWallpaper(const char* imagePath);
    // The save dialog: on success path holds the chosen file, fileTitle its
    // name and folder the chosen path cut before its last backslash (the
    // next dialog starts there). Cancel leaves all three unchanged.
    /* 24 */ virtual int SaveFileDialog(HWND owner, std::string* path, std::string* fileTitle, std::string* folder,
                                        const char* filter, const char* defaultExt);
    /* 25 */ virtual int OpenFileDialog(HWND owner, std::string* path, std::string* fileTitle, std::string* folder,
                                        const char* filter, const char* defaultExt);
    /* 26 */ virtual int BrowseFolder(HWND owner, std::string* path, const char* title, const char* initialFolder);
    // 1 when folder + first (and folder + second when given) open for reading.
    /* 27 */ virtual int FilesExist(const char* first, const char* second, const char* folder);
    // 1 with the root ("D:\") of the first optical drive that holds both
    // files; the root is cleared first.
    /* 28 */ virtual int FindDiscDrive(const char* first, const char* second, std::string* root);
    /* 29 */ virtual int CreateDirectoryTree(const char* path);
    /* 30 */ virtual HRESULT CreateObject(const GUID& classId, void** out);
    /* 31 */ virtual ~CGsSystemUtil() = default;
};

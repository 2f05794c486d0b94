// CGsFileFinder: lists the files of a folder by name pattern and extension,
// optionally descending into the sub-folders whose names match. Created
// only by the system services' factory.
#pragma once

#include <string>

#include "base/interface.h"
#include "win32/shell.h"

class CGsFileFinder : public IGsInterface {
public:
    CGsFileFinder() = default;
    CGsFileFinder(const CGsFileFinder&) = delete;
    CGsFileFinder& operator=(const CGsFileFinder&) = delete;

    /* 0 */ int AddRef() override;                     // 0
    /* 1 */ int Release() override;                    // deletes the object, 0
    /* 2 */ virtual void SetFolder(const char* path);  // one trailing backslash removed
    /* 3 */ virtual void SetExtension(const char* text);
    /* 4 */ virtual void SetNamePattern(const char* text);
    // The next file of the folder: 1 found, 0 at the end.
    /* 5 */ virtual int NextFile(std::string* name, std::string* path);
    // As slot 5 into buffers of MAX_PATH bytes (path may be null); a result
    // that does not fit is cut at a character boundary.
    /* 6 */ virtual int NextFileC(char* name, char* path);
    // The next file of the folder or of a matching sub-folder, with the
    // folder it was found in.
    /* 7 */ virtual int NextFileRecursive(std::string* name, std::string* folder, std::string* path);
    /* 8 */ virtual int NextFileRecursiveC(char* name, char* folder, char* path);
    /* 9 */ virtual void Reset();
    /* 10 */ virtual void EndSearch();
    /* 11 */ virtual ~CGsFileFinder();

private:
    // The next entry of this folder that is not "." or ".."; directories
    // are skipped unless wanted. 1 found (in m_find), 0 at the end.
    int NextEntry(bool directories);

    WIN32_FIND_DATAA m_find{};
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    int m_searching = 0;
    std::string m_folder;
    std::string m_extension = "*";
    std::string m_namePattern = "*";
    CGsFileFinder* m_sub = nullptr;
    int m_subInUse = 0;
};

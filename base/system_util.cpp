/*
 * Answers questions about the Windows machine and carries out small shell tasks by wrapping Win32
 * calls. Folder queries read the shell, the registry or the system directly, and those built as
 * strings go out through one bounded copy; most methods report 1 for success and 0 for failure.
 * Path code steps over double-byte characters as units, because in cp932 a second byte can have
 * the same value as a backslash or a letter. The dialogs fill the caller's strings only after a
 * choice is made. No state is kept between calls, so the methods need no set order.
 */
#include "base/system_util.h"

#include "base/file_finder.h"
#include "base/shell_link.h"
#include "win32/dialog.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/registry.h"
#include "win32/crt.h"
#include "win32/kernel.h"
#include "win32/registry.h"

namespace {

// Per-user key behind the desktop and startup queries, and the fallback for the programs folder.
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The index of the last backslash of a cp932 path, skipping the second byte
// of every double-byte character; -1 when there is none.
int LastSeparator(const char* path) {
    int last = -1;
    for (int i = 0; path[i]; ++i) {
        // The byte pair 0x83 0x5C is one character whose second byte equals a backslash; without
        // this skip the path would be split in the middle of it.
        if (IsDBCSLeadByte(static_cast<BYTE>(path[i]))) {
            // A lead byte right before the terminator has no partner; stepping over it would carry
            // the loop past the end of the string.
            if (!path[i + 1]) break;
            ++i;
            continue;
        }
        if (path[i] == '\\') last = i;
    }
    return last;
}

// The first backslash at or after `from` (lead-byte aware); -1 when none.
int SeparatorFrom(const char* path, int from) {
    // The scan starts at 0 even when from is larger, since only a walk from the start can tell
    // whether the byte at from is a character or the second half of one.
    for (int i = 0; path[i]; ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(path[i]))) {
            if (!path[i + 1]) break;
            ++i;
            continue;
        }
        if (path[i] == '\\' && i >= from) return i;
    }
    return -1;
}

// All or nothing: the text is never cut. "C:\Temp" has 7 characters and needs a size of 8; with 7
// the result is 0 and the buffer stays as it was.
int CopyTo(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0 || text.size() + 1 > size_t(size)) return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 1;
}

// A string value of a key; empty when absent.
std::string RegString(HKEY root, const char* key, const char* name) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return {};
    char value[1024] = {};
    // Registry strings may be stored without a terminator, so one byte is held back for it. A
    // value longer than 1023 bytes makes the query fail and comes back as empty.
    DWORD type = 0, size = sizeof(value) - 1;
    LONG r = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(h);
    // Only plain strings count; a value of another type, such as one with unexpanded variables, is
    // treated as absent.
    if (r != ERROR_SUCCESS || type != REG_SZ) return {};
    value[sizeof(value) - 1] = '\0';
    return value;
}

// The drive root of a path: the path cut after its first backslash at or
// after position `from`.
std::string RootOf(const char* path, int from) {
    int sep = SeparatorFrom(path, from);
    // The backslash stays in the result: "C:\Windows" with from 2 gives "C:\". A path without a
    // matching backslash is returned whole.
    return sep < 0 ? std::string(path) : std::string(path, sep + 1);
}

// These ids select the class in CreateObject and must match the callers' ids in all 16 bytes.
constexpr GUID kClsidRegistry = {0x260CF829, 0x9ABC, 0x46AD, {0x95, 0x68, 0xF5, 0xD3, 0x50, 0xDA, 0x6F, 0x8C}};
constexpr GUID kClsidShellLink = {0x06649AC0, 0x7CA4, 0x4EF8, {0x80, 0xC4, 0xBC, 0xA5, 0x35, 0x2C, 0x75, 0xB8}};
constexpr GUID kClsidFileFinder = {0xA2A95A9A, 0x6C74, 0x4AED, {0x8F, 0x14, 0x5C, 0x4D, 0xAF, 0xDB, 0x63, 0x40}};

}  // namespace

int GsIsEqualGuid(const GUID& a, const GUID& b) {
    // Copying into words lets the ids be compared as integers without reading a GUID through a
    // pointer of another type.
    uint32_t x[4], y[4];
    static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");
    std::memcpy(x, &a, 16);
    std::memcpy(y, &b, 16);
    return x[0] == y[0] && x[1] == y[1] && x[2] == y[2] && x[3] == y[3];
}

// AddRef counts nothing, so the first Release destroys the object. Call it only on one made with
// new, never on one that lives on the stack.
int CGsSystemUtil::Release() {
    delete this;
    return 0;
}

int CGsSystemUtil::GetSystemDrive(char* buffer, int size) {
    char windows[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windows, sizeof(windows));
    // When the buffer is too small the call returns the size it needs instead of a length, hence
    // the upper check.
    if (n == 0 || n >= sizeof(windows)) return 0;
    return CopyTo(RootOf(windows, 2), buffer, size);
}

int CGsSystemUtil::GetProgramFilesDir(char* buffer, int size) {
    std::string dir = RegString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
    // A registry value that is too long for the caller's buffer ends in 0 here; the shell is asked
    // only when the value is absent or empty.
    if (!dir.empty()) return CopyTo(dir, buffer, size);
    char path[MAX_PATH];
    if (!SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAM_FILES, FALSE)) return 0;
    return CopyTo(path, buffer, size);
}

int CGsSystemUtil::GetDocumentsDir(char* buffer) {
    // The shell gets no buffer size, so the caller must provide the full MAX_PATH bytes. FALSE
    // means that a missing folder is not created.
    return SHGetSpecialFolderPathA(nullptr, buffer, CSIDL_PERSONAL, FALSE) ? 1 : 0;
}

int CGsSystemUtil::GetDesktopDir(char* buffer, int size) {
    std::string dir = RegString(HKEY_CURRENT_USER, kShellFolders, "Desktop");
    return !dir.empty() && CopyTo(dir, buffer, size);
}

int CGsSystemUtil::GetStartupDir(char* buffer, int size) {
    std::string dir = RegString(HKEY_CURRENT_USER, kShellFolders, "Startup");
    return !dir.empty() && CopyTo(dir, buffer, size);
}

int CGsSystemUtil::GetWindowsDir(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    UINT n = GetWindowsDirectoryA(buffer, static_cast<UINT>(size));
    // Success returns the length without the terminator, a short buffer the size required; a value
    // from 1 to size - 1 therefore means the whole path arrived.
    return n > 0 && n < UINT(size) ? 1 : 0;
}

int CGsSystemUtil::GetTempDir(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    DWORD n = GetTempPathA(static_cast<DWORD>(size), buffer);
    return n > 0 && n < DWORD(size) ? 1 : 0;
}

int CGsSystemUtil::GetProgramsDir(HWND owner, char* buffer, int size) {
    char path[MAX_PATH];
    // Here the shell comes first and the registry is the fallback, the reverse of
    // GetProgramFilesDir.
    if (SHGetSpecialFolderPathA(owner, path, CSIDL_PROGRAMS, FALSE)) return CopyTo(path, buffer, size);
    std::string dir = RegString(HKEY_CURRENT_USER, kShellFolders, "Programs");
    return !dir.empty() && CopyTo(dir, buffer, size);
}

void CGsSystemUtil::GetFileName(const char* path, char* out) {
    int sep = LastSeparator(path);
    // With no separator sep is -1 and the copy starts at path + 0. For "D:\a\b.txt" sep is 4 and
    // "b.txt" is copied; a path ending in a backslash gives "". The output must have room for the
    // name and must not overlap the path.
    std::strcpy(out, path + sep + 1);
}

void CGsSystemUtil::GetFolder(const char* path, char* out) {
    int sep = LastSeparator(path);
    size_t n = sep < 0 ? 0 : size_t(sep);
    // memmove allows out to be path itself, which cuts the path in place. "D:\a\b.txt" gives
    // "D:\a", without the backslash.
    std::memmove(out, path, n);
    out[n] = '\0';
}

void CGsSystemUtil::ToUpper(char* text) {
    for (; *text; ++text) {
        // The second byte of a double-byte character can lie in the range of ASCII letters;
        // changing it would turn it into a different character. Only ASCII letters change, so the
        // length stays the same.
        if (IsDBCSLeadByte(static_cast<BYTE>(*text))) {
            if (!text[1]) break;
            ++text;
        } else if (*text >= 'a' && *text <= 'z') {
            *text = static_cast<char>(*text - 'a' + 'A');
        }
    }
}

void CGsSystemUtil::ToLower(char* text) {
    for (; *text; ++text) {
        // Same stepping as in ToUpper, so second bytes are left alone.
        if (IsDBCSLeadByte(static_cast<BYTE>(*text))) {
            if (!text[1]) break;
            ++text;
        } else if (*text >= 'A' && *text <= 'Z') {
            *text = static_cast<char>(*text - 'A' + 'a');
        }
    }
}

// The seam always has the extended call, so no look-up is needed.
int CGsSystemUtil::GetDiskFreeBytes(const char* path, uint64_t* out) {
    // "D:\save\x" is reduced to "D:\", so the folders below the root need not exist.
    std::string root = RootOf(path, 1);
    ULARGE_INTEGER freeToCaller, total, totalFree;
    // The figure handed out is the free space of the whole disk, not the part a quota leaves to
    // this user. On failure out is not written.
    if (!GetDiskFreeSpaceExA(root.c_str(), &freeToCaller, &total, &totalFree)) return 0;
    *out = totalFree.QuadPart;
    return 1;
}

int CGsSystemUtil::IsFixedDrive(const char* path) {
    std::string root = RootOf(path, 1);
    // Removable, network, optical and unknown drives all give 0.
    return GetDriveTypeA(root.c_str()) == DRIVE_FIXED ? 1 : 0;
}

int CGsSystemUtil::GetOSName(std::string* out) {
    OSVERSIONINFOA v{};
    // The call uses this size to recognise the structure and fails without it. As the structure
    // starts zeroed, a failed call ends in the "Unknown OS Version" text.
    v.dwOSVersionInfoSize = sizeof(v);
    GetVersionExA(&v);
    v.szCSDVersion[sizeof(v.szCSDVersion) - 1] = '\0';
    const char* sp = v.szCSDVersion;
    DWORD ma = v.dwMajorVersion, mi = v.dwMinorVersion;
    char text[256];
    if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        const char* name = mi == 0 ? "Windows 95" : mi == 90 ? "Windows Me" : "Windows 98";
        std::snprintf(text, sizeof(text), "%s %u.%u %s", name, ma, mi, sp);
    } else if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        // Version 5.1 with "Service Pack 3" becomes "Windows XP Service Pack 3 (NT:5.1)". Within 5
        // and 6 an unlisted minor number takes the last name of its row; any other major number
        // leaves name null and prints just the numbers.
        const char* name = nullptr;
        if (ma == 6) name = mi == 0 ? "Windows Vista" : mi == 1 ? "Windows 7" : "Windows NT 6.x";
        if (ma == 5) name = mi == 2 ? "Windows Server 2003" : mi == 1 ? "Windows XP" : "Windows 2000";
        if (name) {
            std::snprintf(text, sizeof(text), "%s %s (NT:%u.%u)", name, sp, ma, mi);
        } else {
            std::snprintf(text, sizeof(text), "Windows NT %u.%u %s", ma, mi, sp);
        }
    } else {
        std::snprintf(text, sizeof(text), "Unknown OS Version");
    }
    *out = text;
    return 1;
}

int CGsSystemUtil::GetOSVersion(DWORD* major, DWORD* minor) {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof(v);
    GetVersionExA(&v);
    *major = v.dwMajorVersion;
    *minor = v.dwMinorVersion;
    // The result tells whether the system is of the NT family, not whether the call worked; both
    // numbers are written either way.
    return v.dwPlatformId == VER_PLATFORM_WIN32_NT ? 1 : 0;
}

void CGsSystemUtil::GetMemoryStatus(MEMORYSTATUS* out) { GlobalMemoryStatus(out); }

SIZE_T CGsSystemUtil::GetTotalPhysicalMemory() {
    MEMORYSTATUS m;
    // Goes through the virtual GetMemoryStatus, so a derived class that overrides it changes this
    // figure too.
    GetMemoryStatus(&m);
    return m.dwTotalPhys;
}

SIZE_T CGsSystemUtil::GetAvailablePhysicalMemory() {
    MEMORYSTATUS m;
    GetMemoryStatus(&m);
    return m.dwAvailPhys;
}

int CGsSystemUtil::GetComputerName(std::string* out) {
    char name[1024];
    DWORD size = sizeof(name);
    // On failure the caller's string keeps its old value.
    if (!GetComputerNameA(name, &size)) return 0;
    *out = name;
    return 1;
}

int CGsSystemUtil::GetUserName(std::string* out) {
    char name[1024];
    DWORD size = sizeof(name);
    if (!GetUserNameA(name, &size)) return 0;
    *out = name;
    return 1;
}

int CGsSystemUtil::SetWallpaper(const char* imagePath) {
    // The flags store the choice in the user's profile and notify running windows. The cast is
    // needed only because the parameter is not const.
    return SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(imagePath),
                                 SPIF_UPDATEINIFILE | SPIF_SENDCHANGE)
               ? 1
               : 0;
}

// PENDING: the file dialogs and the folder browser open through the dialog
// host once it exists; until then the player always cancels them.
namespace {

// The save and open dialogs: filter index 1, starting in the folder; on
// success the folder becomes the chosen path's own. Paths are not cut: the
// seam refuses one its buffer cannot hold.
int FileDialog(bool save, HWND owner, std::string* path, std::string* fileTitle, std::string* folder,
               const char* filter, const char* defaultExt) {
    std::vector<char> file(32768, '\0');
    std::vector<char> title(32768, '\0');
    // The current path is offered as the initial file name; the same buffer later receives the
    // choice.
    if (path) std::snprintf(file.data(), file.size(), "%s", path->c_str());
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrFileTitle = title.data();
    ofn.nMaxFileTitle = static_cast<DWORD>(title.size());
    // The pointer refers to the caller's string, so folder may be overwritten only after the
    // dialog has returned.
    ofn.lpstrInitialDir = folder ? folder->c_str() : nullptr;
    ofn.lpstrDefExt = defaultExt;
    ofn.Flags =
        save ? (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT) : (OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    // Leaving before the assignments below is what keeps the caller's strings unchanged on cancel
    // or error.
    if (!(save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) return 0;
    // nFileOffset is where the name starts in this path. For "D:\save\a.txt" it is 8, and the
    // first 7 characters, "D:\save", become the folder.
    std::string chosen = file.data();
    if (path) *path = chosen;
    if (fileTitle) *fileTitle = title.data();
    // A chosen path without a folder part keeps the folder the dialog showed.
    if (folder && ofn.nFileOffset > 0) *folder = chosen.substr(0, ofn.nFileOffset - 1);
    return 1;
}

int CALLBACK SelectInitialFolder(HWND hwnd, UINT message, LPARAM, LPARAM data) {
    // The selection can be set only once the dialog window exists, hence a callback. TRUE says
    // that data is a path string rather than an item list.
    if (message == BFFM_INITIALIZED && data) SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

}  // namespace

int CGsSystemUtil::SaveFileDialog(HWND owner, std::string* path, std::string* fileTitle, std::string* folder,
                                  const char* filter, const char* defaultExt) {
    return FileDialog(true, owner, path, fileTitle, folder, filter, defaultExt);
}

int CGsSystemUtil::OpenFileDialog(HWND owner, std::string* path, std::string* fileTitle, std::string* folder,
                                  const char* filter, const char* defaultExt) {
    return FileDialog(false, owner, path, fileTitle, folder, filter, defaultExt);
}

int CGsSystemUtil::BrowseFolder(HWND owner, std::string* path, const char* title, const char* initialFolder) {
    char name[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pszDisplayName = name;
    info.lpszTitle = title;
    // Limits the choice to file system folders, since other shell items have no path to return.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
    if (initialFolder) {
        info.lpfn = &SelectInitialFolder;
        info.lParam = reinterpret_cast<LPARAM>(initialFolder);
    }
    LPITEMIDLIST list = SHBrowseForFolderA(&info);
    if (!list) return 0;
    char chosen[MAX_PATH];
    int ok = SHGetPathFromIDListA(list, chosen);
    // The shell allocated the list and the caller must free it; doing so before ok is tested
    // covers both outcomes.
    CoTaskMemFree(list);
    if (!ok) return 0;
    if (path) *path = chosen;
    return 1;
}

int CGsSystemUtil::FilesExist(const char* first, const char* second, const char* folder) {
    const char* names[2] = {first, second};
    for (const char* name : names) {
        // A null name is skipped, so two null names give 1.
        if (!name) continue;
        // Nothing is inserted between folder and name, so a folder must end in its own backslash,
        // as the drive roots from FindDiscDrive do.
        std::string path = std::string(folder ? folder : "") + name;
        FILE* f = nullptr;
        if (fopen_s(&f, path.c_str(), "rb") != 0 || !f) return 0;
        std::fclose(f);
    }
    return 1;
}

int CGsSystemUtil::FindDiscDrive(const char* first, const char* second, std::string* root) {
    root->clear();
    char drives[512];
    DWORD n = GetLogicalDriveStringsA(sizeof(drives), drives);
    if (n == 0 || n >= sizeof(drives)) return 0;
    // Without this, probing a drive with no disc could bring up a system error box. The mode
    // belongs to the whole process, so the old one is kept for restoring.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    int found = 0;
    // The roots lie one after another, each with its terminator, and an empty string ends the
    // list. "C:\" takes 4 bytes, so the next root starts 4 further on.
    for (const char* d = drives; *d; d += std::strlen(d) + 1) {
        if (GetDriveTypeA(d) == DRIVE_CDROM && FilesExist(first, second, d)) {
            *root = d;
            found = 1;
            break;
        }
    }
    // The loop is left by break rather than return so that this runs whether or not a disc was
    // found.
    SetErrorMode(oldMode);
    return found;
}

int CGsSystemUtil::CreateDirectoryTree(const char* path) {
    // Every prefix that ends before a backslash not following a colon.
    std::string p(path);
    for (size_t i = 0; i < p.size(); ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(p[i]))) {
            ++i;
            continue;
        }
        // For "C:\a\b" this makes "C:\a"; the backslash after the colon is skipped because "C:" is
        // no folder to create. Parents come before children, as each call adds one level only. An
        // existing folder makes the call fail, which is expected here, so the result is not looked
        // at.
        if (p[i] == '\\' && i > 0 && p[i - 1] != ':') CreateDirectoryA(p.substr(0, i).c_str(), nullptr);
    }
    // The last part has no backslash after it, so the loop has not made it yet.
    CreateDirectoryA(path, nullptr);
    return 1;
}

// The caller receives an object on which AddRef has already been called and must turn the pointer
// back into the very class the id stands for. An unknown id gives E_FAIL and a null pointer.
HRESULT CGsSystemUtil::CreateObject(const GUID& classId, void** out) {
    *out = nullptr;
    if (GsIsEqualGuid(classId, kClsidRegistry)) {
        auto* reg = new CGsRegistry;
        reg->AddRef();
        *out = reg;
        return S_OK;
    }
    if (GsIsEqualGuid(classId, kClsidShellLink)) {
        auto* link = new CGsShellLink;
        link->AddRef();
        *out = link;
        return S_OK;
    }
    if (GsIsEqualGuid(classId, kClsidFileFinder)) {
        auto* finder = new CGsFileFinder;
        finder->AddRef();
        *out = finder;
        return S_OK;
    }
    return E_FAIL;
}

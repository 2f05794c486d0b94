// System services: special folders from the XDG folders, drives over the
// optical mounts, free space over statvfs, directories, version, memory and
// names.
#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "core/mounts.h"
#include "core/seam.h"
#include "gs/platform_ext.h"
#include "win32/shell.h"

namespace {

// Copies text with its NUL into an engine buffer of `size` bytes; the length
// without the NUL, or the size needed (with the NUL) when it does not fit.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    // "C:\" has three characters: a size of 4 takes it and returns 3, while a size of 3 leaves the
    // buffer untouched and returns 4.
    if (!buffer || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// A folder given in a user-dirs.dirs line: XDG_X_DIR="$HOME/Folder".
std::optional<std::string> UserDir(const char* var) {
    if (auto v = gs::seam::GetEnv(var)) return v;
    // A missing file makes the first getline fail, so the result is nullopt and the caller falls
    // back to a folder under the home.
    std::ifstream in(gs::seam::ConfigHome() + "/user-dirs.dirs");
    std::string line, key = std::string(var) + "=";
    while (std::getline(in, line)) {
        // The key includes the "=", so a longer variable name with the same beginning does not
        // match.
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With a home of "/home/u", "$HOME/Docs" loses its first five characters and becomes
        // "/home/u/Docs".
        if (value.compare(0, 5, "$HOME") == 0) value = gs::seam::HomeDir() + value.substr(5);
        // A value that is not absolute is passed over and the search goes on to later lines.
        if (!value.empty() && value[0] == '/') return value;
    }
    return std::nullopt;
}

bool MakeLinuxDirs(const std::string& path) {
    std::string cur;
    size_t pos = 0;
    // Each pass makes one longer prefix: "/a/b" gives "" (skipped), then "/a", then "/a/b".
    // Parents have to exist before their children, so the order matters.
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        cur = path.substr(0, next);
        if (!cur.empty() && mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
        pos = next + 1;
    }
    // EEXIST was accepted above, and mkdir also reports it for a plain file, so the last word is
    // whether the full path is a directory.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Drive letter of a root "X:", "X:\" or "X:/" (upper case), else 0.
char RootLetter(const char* root) {
    // The checks run from left to right and stop at the first mismatch, so no character past the
    // NUL is read. The cast keeps bytes from 0x80 up from reaching isalpha as negative values.
    if (!root || !std::isalpha(static_cast<unsigned char>(root[0])) || root[1] != ':') return 0;
    if (root[2] != '\0' && !((root[2] == '\\' || root[2] == '/') && root[3] == '\0')) return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
}

std::atomic<UINT> g_errorMode{0};

}  // namespace

BOOL SHGetSpecialFolderPathA(HWND, LPSTR path, int csidl, BOOL create) {
    if (!path) return FALSE;
    std::optional<std::string> dir;
    switch (csidl) {
        case CSIDL_PERSONAL:
            dir = UserDir("XDG_DOCUMENTS_DIR");
            if (!dir) dir = gs::seam::HomeDir() + "/Documents";
            break;
        case CSIDL_MYPICTURES:
            dir = UserDir("XDG_PICTURES_DIR");
            if (!dir) dir = gs::seam::HomeDir() + "/Pictures";
            break;
        case CSIDL_PROGRAMS:
            dir = gs::seam::DataHome() + "/applications";
            break;
        case CSIDL_LOCAL_APPDATA:
            dir = gs::seam::DataHome();
            break;
        default:
            return FALSE;
    }
    struct stat st;
    if (stat(dir->c_str(), &st) != 0) {
        // Without create, a missing folder is a failure; with it, the missing parents are made as
        // well.
        if (!create || !MakeLinuxDirs(*dir)) return FALSE;
    }
    std::string engine;
    // No buffer size is passed in, so path must have room for MAX_PATH bytes. A length equal to
    // MAX_PATH is refused because the NUL needs a byte too.
    if (!GsLinuxPathToEngine(dir->c_str(), &engine) || engine.size() >= MAX_PATH) return FALSE;
    std::memcpy(path, engine.c_str(), engine.size() + 1);
    return TRUE;
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) { return CopyOut("C:\\", buffer, size); }

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    std::string dir = gs::seam::GetEnv("TMPDIR").value_or("/tmp");
    std::string engine;
    if (!GsLinuxPathToEngine(dir.c_str(), &engine)) return 0;
    if (engine.empty() || engine.back() != '\\') engine += '\\';
    return CopyOut(engine, buffer, size);
}

UINT GetDriveTypeA(LPCSTR root) {
    char letter;
    std::string current;
    if (!root) {
        if (!GsLinuxPathToEngine(gs::seam::CurrentDir().c_str(), &current)) return DRIVE_UNKNOWN;
        // RootLetter accepts nothing but a bare root, so only the first two characters of the
        // current folder, its "X:", are handed over.
        letter = current.size() >= 2 ? RootLetter(current.substr(0, 2).c_str()) : 0;
    } else {
        letter = RootLetter(root);
    }
    if (letter == 'C') return DRIVE_FIXED;
    if (letter >= 'D') {
        // D is the first optical root. With one mount, D gives index 0 and is a CD drive, while E
        // gives index 1 and falls through to no root, as do A, B and the 0 of a malformed root.
        size_t index = static_cast<size_t>(letter - 'D');
        if (index < gs::mounts::OpticalRoots().size()) return DRIVE_CDROM;
    }
    return DRIVE_NO_ROOT_DIR;
}

DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer) {
    // The explicit length keeps the NUL that ends this root inside the string; without it the
    // constructor would stop at three characters.
    std::string list("C:\\", 4);
    size_t count = gs::mounts::OpticalRoots().size();
    // D to Z are 23 letters, so further mounts get none.
    for (size_t i = 0; i < count && i < 23; ++i) {
        char root[4] = {static_cast<char>('D' + i), ':', '\\', '\0'};
        list.append(root, 4);
    }
    // list holds every root with its NUL; the final NUL makes one more byte.
    if (!buffer || list.size() + 1 > size) return static_cast<DWORD>(list.size() + 1);
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<DWORD>(list.size());
}

// The exchange returns the previous mode in the same step, so a caller can put it back later.
UINT SetErrorMode(UINT mode) { return g_errorMode.exchange(mode); }

BOOL GetDiskFreeSpaceExA(LPCSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
    std::string linuxPath;
    if (!folder) {
        linuxPath = gs::seam::CurrentDir();
    } else if (!GsEnginePathToLinux(folder, &linuxPath)) {
        return FALSE;
    }
    struct statvfs vfs;
    if (statvfs(linuxPath.c_str(), &vfs) != 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is zero.
    uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // f_bavail leaves out the blocks reserved for privileged users, which f_bfree below includes,
    // so the two free figures can differ.
    if (freeToCaller) freeToCaller->QuadPart = uint64_t(vfs.f_bavail) * unit;
    if (total) total->QuadPart = uint64_t(vfs.f_blocks) * unit;
    if (totalFree) totalFree->QuadPart = uint64_t(vfs.f_bfree) * unit;
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    std::string linuxPath;
    if (!path || !GsEnginePathToLinux(path, &linuxPath)) return FALSE;
    if (mkdir(linuxPath.c_str(), 0755) == 0) return TRUE;
    // mkdir makes the last component only, so a missing parent arrives here as ENOENT. EEXIST is
    // reported whether the existing entry is a folder or a file.
    switch (errno) {
        case EEXIST:
            SetLastError(ERROR_ALREADY_EXISTS);
            break;
        case ENOENT:
        case ENOTDIR:
            SetLastError(ERROR_PATH_NOT_FOUND);
            break;
        default:
            SetLastError(ERROR_ACCESS_DENIED);
            break;
    }
    return FALSE;
}

BOOL MakeSureDirectoryPathExists(LPCSTR path) {
    if (!path) return FALSE;
    // The folder part: up to the last separator in lead position.
    size_t last = std::string::npos;
    for (size_t i = 0; path[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        // In cp932 a trail byte can equal the backslash, so the pair is stepped over as one.
        // Testing the next byte keeps a lone lead byte at the end from carrying i past the NUL.
        if (gs::cp932::IsLeadByte(c) && path[i + 1]) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/') last = i;
    }
    if (last == std::string::npos) return TRUE;  // a bare file name
    // "C:\a\b.txt" gives "C:\a\". A path such as "C:\a\b" also makes just "C:\a", so a caller that
    // wants b made must end the path with a separator.
    std::string folder(path, last + 1);
    std::string linuxPath;
    if (!GsEnginePathToLinux(folder.c_str(), &linuxPath)) return FALSE;
    if (!MakeLinuxDirs(linuxPath)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    if (!info) return FALSE;
    // Saved first because the memset clears the whole structure, including the size the caller
    // filled in.
    DWORD size = info->dwOSVersionInfoSize;
    std::memset(info, 0, sizeof(*info));
    info->dwOSVersionInfoSize = size;
    info->dwPlatformId = VER_PLATFORM_WIN32s;
    struct utsname u;
    if (uname(&u) == 0) {
        // Parts that sscanf cannot read stay 0. A release of "6.8.0-generic" gives 6, 8 and 0, and
        // the text after the third number is ignored.
        unsigned major = 0, minor = 0, build = 0;
        std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
        info->dwMajorVersion = major;
        info->dwMinorVersion = minor;
        info->dwBuildNumber = build;
    }
    return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
    if (!status) return;
    std::memset(status, 0, sizeof(*status));
    status->dwLength = sizeof(*status);
    struct sysinfo si;
    // On failure the caller gets a structure of zeros with only dwLength set.
    if (sysinfo(&si) != 0) return;
    // sysinfo reports amounts in multiples of mem_unit, so each is widened to 64 bits and
    // multiplied to give bytes.
    uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    uint64_t total = uint64_t(si.totalram) * unit;
    uint64_t avail = (uint64_t(si.freeram) + si.bufferram) * unit;
    status->dwTotalPhys = total;
    status->dwAvailPhys = avail;
    status->dwTotalPageFile = total + uint64_t(si.totalswap) * unit;
    status->dwAvailPageFile = avail + uint64_t(si.freeswap) * unit;
    status->dwTotalVirtual = uint64_t(1) << 47;
    status->dwAvailVirtual = uint64_t(1) << 47;
    // With 8 GB in total and 2 GB available, 100 - 25 gives a load of 75. The test for zero avoids
    // a division by zero.
    status->dwMemoryLoad = total ? static_cast<DWORD>(100 - avail * 100 / total) : 0;
}

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
    if (!size) return FALSE;
    // The zeroed array and the length one byte short of it keep the name terminated even if
    // gethostname cuts it off.
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) != 0) return FALSE;
    std::string name;
    if (!GsUtf8ToCp932(host, &name)) return FALSE;
    // On failure size receives the room needed with the NUL, on success the length without it. For
    // "pc" that is 3 and then 2, whereas GetUserNameA counts the NUL both times.
    if (!buffer || name.size() + 1 > *size) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(111);  // ERROR_BUFFER_OVERFLOW
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
    if (!size) return FALSE;
    // pw.pw_name points into this buffer, so it has to live until the name has been converted.
    std::vector<char> scratch(16384);
    struct passwd pw, *result = nullptr;
    // A return of 0 with a null result means that the user has no password entry.
    if (getpwuid_r(getuid(), &pw, scratch.data(), scratch.size(), &result) != 0 || !result) return FALSE;
    std::string name;
    if (!GsUtf8ToCp932(pw.pw_name, &name)) return FALSE;
    if (!buffer || name.size() + 1 > *size) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size() + 1);
    return TRUE;
}

BOOL SystemParametersInfoA(UINT, UINT, LPVOID, UINT) { return FALSE; }

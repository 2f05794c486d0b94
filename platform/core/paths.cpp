// Engine paths <-> Linux paths.
#include "core/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "core/cp932.h"
#include "core/mounts.h"
#include "core/seam.h"
#include "gs/ascii.h"
#include "gs/platform_ext.h"
#include "win32/kernel.h"

namespace gs::paths {
namespace {

bool EqualNoCase(const char* a, const std::string& b) {
    size_t n = std::strlen(a);
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (GsAsciiLower(a[i]) != GsAsciiLower(b[i])) return false;
    return true;
}

// lstat does not follow links, so a link whose target is missing still counts as present.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

}  // namespace

std::string Join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (a.back() == '/') return a + b;
    return a + "/" + b;
}

std::string Folder(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// readdir promises no order, so the whole folder is read unless the exact name turns up. For
// "DATA" with "Data" and "data" present, "Data" wins, as 'D' (0x44) sorts before 'd' (0x64). A
// folder that cannot be opened looks the same as no match.
std::string FindNoCase(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return std::string();
    std::string best;
    bool found = false;
    while (struct dirent* entry = readdir(dir)) {
        if (!EqualNoCase(entry->d_name, name)) continue;
        if (name == entry->d_name) {
            best = name;
            found = true;
            break;
        }
        if (!found || std::strcmp(entry->d_name, best.c_str()) < 0) best = entry->d_name;
        found = true;
    }
    closedir(dir);
    return found ? best : std::string();
}

}  // namespace gs::paths

// Turns the drive or leading separator into a starting folder, then adds one component at a time,
// each matched to the spelling on disk. On failure the last error is set and linuxPath, if given,
// stays empty, because it is filled only at the end.
bool GsEnginePathToLinux(const char* enginePath, std::string* linuxPath) {
    using namespace gs;
    if (linuxPath != nullptr) linuxPath->clear();
    if (enginePath == nullptr || linuxPath == nullptr) return paths::Fail(ERROR_INVALID_PARAMETER);
    std::string_view s(enginePath);
    size_t i = 0;
    std::string path;
    if (s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'))) {
        // Clearing bit 0x20 makes an ASCII letter upper case: 'd' (0x64) becomes 'D' (0x44).
        char letter = static_cast<char>(s[0] & ~0x20);
        i = 2;
        if (letter == 'C') {
            path = "/";
        } else if (letter >= 'D') {
            std::vector<std::string> roots = mounts::OpticalRoots();
            // E: gives index 1, the second optical root; a letter past the last root is an unknown
            // path.
            size_t index = static_cast<size_t>(letter - 'D');
            if (index >= roots.size()) return paths::Fail(ERROR_PATH_NOT_FOUND);
            path = roots[index];
        } else {
            return paths::Fail(ERROR_PATH_NOT_FOUND);
        }
    } else if (s.size() >= 2 && paths::IsSeparator(s[0]) && paths::IsSeparator(s[1])) {
        return paths::Fail(ERROR_BAD_NETPATH);  // "\\server\share"
    } else if (!s.empty() && paths::IsSeparator(s[0])) {
        // A path from the root without a drive starts where C: does.
        path = "/";
    } else if (auto cwd = seam::CwdOverride()) {
        path = *cwd;
    }

    // Turns false at the first component not found. Nothing below a missing folder can exist, so
    // further scans are spared, and the path of a file yet to be created still translates.
    bool lookup = true;
    bool trailing = false;
    while (i < s.size()) {
        // One component: up to the next separator in lead position.
        size_t start = i;
        while (i < s.size() && !paths::IsSeparator(s[i])) {
            // The second byte of a cp932 character can be 0x5C, the backslash, as in 0x83 0x5C.
            // Both bytes are stepped over together, or the name would be cut in its middle.
            if (cp932::IsLeadByte(static_cast<unsigned char>(s[i]))) {
                if (i + 1 >= s.size()) return paths::Fail(ERROR_NO_UNICODE_TRANSLATION);
                i += 2;
            } else {
                i += 1;
            }
        }
        std::string_view component = s.substr(start, i - start);
        trailing = i < s.size();
        while (i < s.size() && paths::IsSeparator(s[i])) ++i;
        if (component.empty()) continue;
        std::string name;
        if (!cp932::ToUtf8(component, &name)) return paths::Fail(ERROR_NO_UNICODE_TRANSLATION);
        // Kept as they are and left to the system to resolve, so ".." after a symbolic link leads
        // to the parent of the link's target.
        if (name == "." || name == "..") {
            path = paths::Join(path, name);
            continue;
        }
        std::string candidate = paths::Join(path, name);
        // The given spelling is tried first; the folder is scanned only when that fails.
        if (lookup && !paths::Exists(candidate)) {
            std::string match = paths::FindNoCase(path, name);
            if (!match.empty()) {
                candidate = paths::Join(path, match);
            } else {
                lookup = false;  // missing: keep the spelling from here on
            }
        }
        path = std::move(candidate);
    }
    // An empty path with no override means the process's own working folder.
    if (path.empty()) path.assign(1, '.');
    if (trailing && path.back() != '/') path += '/';
    *linuxPath = std::move(path);
    return true;
}

std::string GsShownPath(const char* enginePath) {
    if (enginePath == nullptr) return std::string();
    const DWORD error = GetLastError();  // the failure the text reports stays
    std::string linux, shown;
    // If either conversion fails, the engine's own spelling is shown, so the message still names
    // the file.
    if (!GsEnginePathToLinux(enginePath, &linux) || !gs::cp932::FromUtf8(linux, &shown)) shown = enginePath;
    SetLastError(error);
    return shown;
}

bool GsLinuxPathToEngine(const char* linuxPath, std::string* enginePath) {
    using namespace gs;
    if (enginePath != nullptr) enginePath->clear();
    if (linuxPath == nullptr || enginePath == nullptr) return paths::Fail(ERROR_INVALID_PARAMETER);
    std::string path(linuxPath);
    // Linux allows a backslash inside a name, but the engine would take it for a separator.
    if (path.find('\\') != std::string::npos) return paths::Fail(ERROR_INVALID_NAME);
    std::string prefix;
    if (!path.empty() && path[0] == '/') {
        std::vector<std::string> roots = mounts::OpticalRoots();
        // The value roots.size() stands for no root found yet.
        size_t best = roots.size();
        for (size_t r = 0; r < roots.size(); ++r) {
            const std::string& root = roots[r];
            // A root of "/" would claim every absolute path and leave none for C:.
            if (root == "/" || path.compare(0, root.size(), root) != 0) continue;
            // The match must end at a component's end: /media/cd must not claim /media/cdrom/a.
            if (path.size() != root.size() && path[root.size()] != '/' && root.back() != '/') continue;
            // The longest root wins, so with /mnt and /mnt/disc both mounted, /mnt/disc/a belongs
            // to the latter.
            if (best == roots.size() || root.size() > roots[best].size()) best = r;
        }
        if (best < roots.size()) {
            // With /mnt/disc as the second root, /mnt/disc/a.txt becomes E: and /a.txt, in the end
            // E:\a.txt. The mount point itself leaves an empty rest, which the slash added below
            // turns into E:\.
            prefix = std::string(1, static_cast<char>('D' + best)) + ":";
            path = path.substr(roots[best].size());
            if (path.empty() || path[0] != '/') path = "/" + path;
        } else {
            prefix = "C:";
        }
    }
    std::string converted;
    // A relative path arrives here without a prefix and stays relative.
    if (!cp932::FromUtf8(path, &converted)) return paths::Fail(ERROR_NO_UNICODE_TRANSLATION);
    // cp932 trail bytes never take the value 0x2F, so every '/' is a separator.
    for (char& c : converted)
        if (c == '/') c = '\\';
    *enginePath = prefix + converted;
    return true;
}

// FindFirstFileA, FindNextFileA, FindClose over opendir: the folder part of
// the pattern goes through the one path translation, the last component is
// matched against each entry's cp932 name with the platform's wildcard
// rules.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "gs/ascii.h"
#include "gs/platform_ext.h"
#include "win32/kernel.h"
#include "win32/shell.h"

namespace {

// A search that is already complete: FindFirstFileA reads, filters and sorts the whole folder, and
// FindNextFileA only walks the entries with next. Later changes to the folder do not show.
struct FindHandle {
    uint32_t magic = 0x46494E44;  // "FIND"
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

// The characters of a cp932 text (one or two bytes each).
std::vector<std::string> Characters(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        // A lead byte at the very end stands alone. Keeping pairs together makes "?" match a whole
        // two-byte character, and keeps a trail byte from being taken for a character of its own.
        size_t n = (gs::cp932::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

bool SameCharacter(const std::string& a, const std::string& b) {
    // Only one-byte characters ignore case. A trail byte can have the value of an ASCII letter,
    // and 0x83 0x41 and 0x83 0x61 are different characters.
    if (a.size() == 1 && b.size() == 1) return GsAsciiLower(a[0]) == GsAsciiLower(b[0]);
    return a == b;
}

// "*" and "?" over characters, without regard to ASCII case.
bool Wildcard(const std::vector<std::string>& p, size_t pi, const std::vector<std::string>& n, size_t ni) {
    while (pi < p.size()) {
        if (p[pi] == "*") {
            while (pi < p.size() && p[pi] == "*") ++pi;
            if (pi == p.size()) return true;
            // Tries every remaining start, including the empty rest, since a star may match
            // nothing. "*.txt" against "a.b.txt" fails at k = 1, where "b" meets "t", and succeeds
            // at k = 3.
            for (size_t k = ni; k <= n.size(); ++k)
                if (Wildcard(p, pi, n, k)) return true;
            return false;
        }
        if (ni == n.size()) return false;
        if (p[pi] != "?" && !SameCharacter(p[pi], n[ni])) return false;
        ++pi;
        ++ni;
    }
    return ni == n.size();
}

// "save.*" does not match "save" at first, as the dot is missing; the second try with "save" alone
// does.
bool Matches(const std::string& pattern, const std::string& name) {
    if (Wildcard(Characters(pattern), 0, Characters(name), 0)) return true;
    // A trailing ".*" also matches no extension at all ("*.*" matches all).
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
        return Wildcard(Characters(pattern.substr(0, pattern.size() - 2)), 0, Characters(name), 0);
    return false;
}

// Splits at the last separator that is not a trail byte.
void SplitPattern(const std::string& path, std::string* folder, std::string* last) {
    size_t cut = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        // A trail byte may equal the backslash, as in 0x83 0x5C, so the pair is stepped over as a
        // whole.
        if (gs::cp932::IsLeadByte(c) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/') cut = i;
    }
    // Without a separator the folder is empty. Otherwise it keeps its separator: "save\*.dat"
    // gives "save\" and "*.dat", and a pattern in the root keeps "\" as its folder.
    if (cut == std::string::npos) {
        folder->clear();
        *last = path;
    } else {
        *folder = path.substr(0, cut + 1);
        *last = path.substr(cut + 1);
    }
}

// One second and 500 ns after 1970 gives (1 + 11644473600) * 10000000 + 5 = 116444736010000005.
// For a time before 1970 the unsigned addition wraps back to the right value, as long as it is not
// before 1601.
FILETIME ToFileTime(const struct timespec& ts) {
    // 100-ns units since 1601-01-01.
    uint64_t t =
        (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(ts.tv_nsec) / 100;
    return {static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

FindHandle* Handle(HANDLE h) {
    auto* f = static_cast<FindHandle*>(h);
    return (f && h != INVALID_HANDLE_VALUE && f->magic == 0x46494E44) ? f : nullptr;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string folder, last;
    SplitPattern(pattern, &folder, &last);
    std::string linuxFolder;
    // A pattern without a folder searches the current one.
    if (!GsEnginePathToLinux(folder.empty() ? "." : folder.c_str(), &linuxFolder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR* dir = opendir(linuxFolder.c_str());
    if (!dir) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto* f = new FindHandle;
    // readdir also returns "." and "..", which go through the same match, so "*" lists them.
    while (struct dirent* e = readdir(dir)) {
        std::string name;
        // A name without a cp932 form cannot be handed to the caller and is left out. The length
        // check leaves room for the NUL in the copy into cFileName.
        if (!GsUtf8ToCp932(e->d_name, &name) || name.size() >= MAX_PATH) continue;
        if (!Matches(last, name)) continue;
        WIN32_FIND_DATAA d{};
        struct stat st {};
        std::string full = linuxFolder + "/" + e->d_name;
        // stat follows links, so a link to a folder counts as a folder. An entry it fails on, such
        // as a dangling link, is still listed, with zero size and times.
        if (stat(full.c_str(), &st) == 0) {
            d.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
            if (!(st.st_mode & S_IWUSR)) d.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
            d.ftCreationTime = ToFileTime(st.st_ctim);
            d.ftLastAccessTime = ToFileTime(st.st_atim);
            d.ftLastWriteTime = ToFileTime(st.st_mtim);
            if (!S_ISDIR(st.st_mode)) {
                // A size is split over two fields: 5 GiB, 5368709120 bytes, gives high 1 and low
                // 1073741824.
                d.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
                d.nFileSizeLow = static_cast<DWORD>(st.st_size);
            }
        } else {
            d.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
        }
        std::memcpy(d.cFileName, name.c_str(), name.size() + 1);
        f->entries.push_back(d);
    }
    closedir(dir);
    // With no match there is no handle, so the caller has nothing to close.
    if (f->entries.empty()) {
        delete f;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // readdir promises no order; sorting by bytes makes the result repeatable, with upper-case
    // ASCII letters before lower-case ones.
    std::sort(f->entries.begin(), f->entries.end(), [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
        return std::strcmp(a.cFileName, b.cFileName) < 0;
    });
    *data = f->entries[0];
    // Entry 0 has just been handed out, so FindNextFileA starts at 1. The caller owns the handle
    // until FindClose.
    f->next = 1;
    return f;
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
    FindHandle* f = Handle(find);
    if (!f || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Reaching the end leaves the handle open; it still needs FindClose.
    if (f->next >= f->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = f->entries[f->next++];
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    FindHandle* f = Handle(find);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    f->magic = 0;
    delete f;
    return TRUE;
}

// Registry keys over typed value files, written atomically.
//
// File format, one file per key (UTF-8 text):
//   GSREG 1
//   dword "WindowPosX" 4294967196
//   sz "SavePath" "C:\\home\\user\\saves\\<text>"
//   binary "Blob" 00ff0a
//   type 7 "Other" 610000
// Names and sz texts are cp932 bytes: each character that converts to UTF-8
// and back to the same bytes is written as UTF-8, any other byte as \xNN;
// '"' and '\' are escaped. sz data are stored without their final NUL.
//
// A key's file is read once in a process and kept with its identity (device,
// inode, size, change time): a value read only looks again when the file has
// changed since. A file over 64 KiB is no settings file (a real one holds
// tens of bytes): it is put aside unread and the key starts empty.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_set>

#include "core/atomic_file.h"
#include "core/cp932.h"
#include "core/paths.h"
#include "core/registry_store.h"
#include "core/seam.h"
#include "win32/registry.h"

namespace gs::registry {
namespace {

// Carries out the win32 registry calls on key files or, in memory mode, on a map. A call turns its
// handle and subkey into a list of components, and that into a map id or a file path. Reads go
// through LoadFile and its cache; a change loads the values, edits a copy and writes the whole
// file back through Store. A handle is the address of a KeyObject and counts as open while that
// address stands in g_keys. Helpers that touch the shared state expect g_mutex to be held, except
// OpenKey, which takes it itself.
const char kHeader[] = "GSREG 1";

// The sizes are compared first because strncasecmp looks at no more than a.size() bytes: without
// that, "Save" would match "SavePath".
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// --- text form of cp932 bytes --------------------------------------------------

void AppendEscaped(std::string* out, std::string_view bytes) {
    // Room for one escape: a backslash, 'x', two digits and the final NUL take five bytes.
    char hex[8];
    for (size_t i = 0; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            out->push_back('\\');
            out->push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (c >= 0x20 && c < 0x7F) {
            out->push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // A double-byte character is handled as a unit, since its second byte can have the value
        // of '\' or a letter. A lead byte at the very end has no partner and is taken alone.
        size_t n = (cp932::IsLeadByte(c) && i + 1 < bytes.size()) ? 2 : 1;
        std::string_view ch = bytes.substr(i, n);
        std::string utf8, back;
        // The way back is tested too, because cp932 holds some characters under two codes, and one
        // of the two would come back as other bytes. Bytes below 0x80 that get here are control
        // characters or 0x7F and go to the escape branch, so a newline becomes \x0A and cannot
        // split the line.
        if (c >= 0x80 && cp932::ToUtf8(ch, &utf8) && cp932::FromUtf8(utf8, &back) && back == ch) {
            out->append(utf8);
        } else {
            for (size_t k = 0; k < n; ++k) {
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(ch[k]));
                out->append(hex);
            }
        }
        i += n;
    }
}

std::string Quoted(std::string_view bytes) {
    std::string out = "\"";
    AppendEscaped(&out, bytes);
    out.push_back('"');
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at s[*pos]; the UTF-8 runs become cp932 again.
bool ReadQuoted(std::string_view s, size_t* pos, std::string* out) {
    // Works on a local index and moves *pos just past the closing quote only on success. On
    // failure *out may hold a part of the text.
    size_t i = *pos;
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    out->clear();
    std::string run;
    // Converts the UTF-8 gathered so far and appends it. It has to run before an escaped byte is
    // added, or the bytes would change order; it fails when the run has no cp932 form.
    auto flush = [&] {
        if (run.empty()) return true;
        std::string converted;
        if (!cp932::FromUtf8(run, &converted)) return false;
        out->append(converted);
        run.clear();
        return true;
    };
    while (i < s.size() && s[i] != '"') {
        char c = s[i];
        if (c == '\\') {
            if (i + 1 >= s.size()) return false;
            char e = s[i + 1];
            if (e == '"' || e == '\\') {
                if (!flush()) return false;
                out->push_back(e);
                i += 2;
            } else if (e == 'x' && i + 3 < s.size() && HexDigit(s[i + 2]) >= 0 && HexDigit(s[i + 3]) >= 0) {
                if (!flush()) return false;
                // The byte goes straight to the output, past the conversion, so bytes that
                // AppendEscaped could not write as UTF-8 return exactly: \x0A gives the one byte
                // 0x0A.
                out->push_back(static_cast<char>(HexDigit(s[i + 2]) * 16 + HexDigit(s[i + 3])));
                i += 4;
            } else {
                // An unknown or cut-off escape refuses the whole text instead of guessing at its
                // bytes.
                return false;
            }
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Raw control characters, tabs included, are refused; the writer puts them out as
            // \xNN.
            return false;
        } else {
            run.push_back(c);
            ++i;
        }
    }
    // Reaching the end without a closing quote is a failure, and so is a last run that does not
    // convert.
    if (i >= s.size() || !flush()) return false;
    *pos = i + 1;
    return true;
}

std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The loop variable is unsigned so that bytes from 0x80 up give a valid index: 0xFF becomes
    // "ff".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Takes digits of either case. Empty input is valid and gives empty data, as for a binary value of
// no bytes; an odd number of digits is refused.
bool ReadHex(std::string_view s, std::string* out) {
    out->clear();
    if (s.size() % 2 != 0) return false;
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// Accepts digits alone, with no sign or spaces, and leaves *value untouched on failure.
bool ReadDecimal(std::string_view s, uint64_t limit, uint64_t* value) {
    if (s.empty() || s.size() > 20) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        // Checking after each digit keeps v small enough that the next step cannot overflow 64
        // bits with the 32-bit limit used here. "4294967296" reaches 429496729, then 4294967296,
        // which is above 0xFFFFFFFF and is refused.
        if (v > limit) return false;
    }
    *value = v;
    return true;
}

// Reads the kind, an optional type number, the quoted name and then the data in the form of that
// kind. For type 7 "Other" 610000, the number ends at the space at index 6, the name starts at
// index 7 and the data become the bytes 61 00 00. On failure *value may be half filled, so the
// caller drops it.
bool ParseLine(std::string_view line, Value* value) {
    size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    std::string_view kind = line.substr(0, space);
    size_t pos = space + 1;
    if (kind == "dword") {
        value->type = REG_DWORD;
    } else if (kind == "sz") {
        value->type = REG_SZ;
    } else if (kind == "binary") {
        value->type = REG_BINARY;
    } else if (kind == "type") {
        size_t next = line.find(' ', pos);
        uint64_t type = 0;
        if (next == std::string_view::npos || !ReadDecimal(line.substr(pos, next - pos), 0xFFFFFFFFu, &type))
            return false;
        value->type = static_cast<DWORD>(type);
        pos = next + 1;
        // Any kind other than dword and sz has its data read as hex below.
        kind = "raw";
    } else {
        return false;
    }
    if (!ReadQuoted(line, &pos, &value->name)) return false;
    // The name must be followed by a space or the end of the line. The end is allowed because
    // binary and raw values may be empty; the dword and sz branches refuse empty data themselves.
    if (pos < line.size() && line[pos] != ' ') return false;
    std::string_view rest = Trim(line.substr(pos));
    if (kind == "dword") {
        uint64_t v = 0;
        if (!ReadDecimal(rest, 0xFFFFFFFFu, &v)) return false;
        DWORD d = static_cast<DWORD>(v);
        // The number is kept as its four bytes in the machine's own order, and Serialize copies
        // them back the same way. 4294967196 is thus what a program reads as -100 in a signed
        // 32-bit field.
        value->data.assign(reinterpret_cast<const char*>(&d), 4);
    } else if (kind == "sz") {
        size_t p = 0;
        // Nothing but the quoted text may stand here, so p has to end up at the end of the trimmed
        // rest.
        if (!ReadQuoted(rest, &p, &value->data) || p != rest.size()) return false;
        // Puts back the NUL that the file leaves out; the stored size counts it, so "abc" has four
        // bytes.
        value->data.push_back('\0');
    } else {
        if (!ReadHex(rest, &value->data)) return false;
    }
    return true;
}

// --- keys ------------------------------------------------------------------------

// A key below HKEY_CURRENT_USER "Software\": its components (cp932).
struct KeyPath {
    std::vector<std::string> parts;  // after "Software"
    std::string id;                  // canonical (ASCII lower case, '\' joined)
};

// What an open handle points to. It holds a path and no values, so each call through the handle
// sees the key's current state.
struct KeyObject {
    KeyPath path;
};

// Guards all the state below and the file work done with it. It is not recursive: code that holds
// it must not call the public functions that lock it.
std::mutex g_mutex;
// Chooses the store: g_memoryKeys when true, files when false.
bool g_memory = false;
// Base folder of the key files; when unset, seam::ConfigHome() is used.
std::optional<std::string> g_folder;
// Keyed by KeyPath::id, so spellings that differ in ASCII case reach the same key. An entry with
// no values is still an existing key.
std::map<std::string, std::vector<Value>> g_memoryKeys;
std::set<std::string> g_reported;  // damaged files already reported
std::set<std::string> g_damaged;   // damaged files not yet copied aside
// The open handles. A handle is looked up here before it is dereferenced, so a closed or made-up
// one gives ERROR_INVALID_HANDLE. Objects are created in OpenKey and deleted in RegCloseKey.
std::unordered_set<KeyObject*> g_keys;

constexpr off_t kMaxFileBytes = 64 * 1024;

// A key file as it was last read or written.
struct Cached {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec changed;
    std::vector<Value> values;
};
// Keyed by file path. An entry counts only while SameFile agrees with a fresh stat.
std::map<std::string, Cached> g_cache;
std::set<std::string> g_cleaned;  // folders whose stale temp files are gone
int g_fileReads = 0;

// Splits at '\' and drops empty components, so "Software\\A\" gives "Software" and "A".
std::vector<std::string> SplitKey(std::string_view s) {
    std::vector<std::string> parts;
    size_t i = 0;
    std::string current;
    while (i < s.size()) {
        // Steps by whole characters, because the second byte of a cp932 character can be 0x5C, the
        // code of '\': the pair 83 5C is one character and must not be cut.
        size_t n = cp932::CharLength(s, i);
        if (n == 1 && s[i] == '\\') {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current.append(s.substr(i, n));
        }
        i += n;
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

// Builds the key path; false for keys that have no store (not below
// "Software\", or "." / ".." components).
bool MakeKeyPath(const std::vector<std::string>& full, KeyPath* out) {
    // "Software" alone is refused as well; at least one component has to follow it.
    if (full.size() < 2 || !SameName(full[0], "Software")) return false;
    out->parts.assign(full.begin() + 1, full.end());
    out->id.clear();
    for (const std::string& part : out->parts) {
        // These names would lead the file path to the same or the parent folder, possibly outside
        // the base folder.
        if (part == "." || part == "..") return false;
        if (!out->id.empty()) out->id.push_back('\\');
        // For "Software\MURO\ZIZA" the id becomes "muro\ziza"; parts keep the caller's spelling,
        // which names new folders.
        for (char c : part) out->id.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return true;
}

std::string BaseFolder() { return g_folder ? *g_folder : seam::ConfigHome(); }

// The key's file; folders matched case-insensitively where they exist.
bool KeyFile(const KeyPath& key, std::string* file) {
    std::string path = BaseFolder();
    // Stays true while the folders exist. Once a component has no match, nothing can lie below it,
    // so the remaining ones are joined as spelled without searching.
    bool lookup = true;
    for (const std::string& part : key.parts) {
        std::string utf8;
        // A '/' inside a component would add a folder level, so such a key has no file; neither
        // has one whose name does not convert to UTF-8.
        if (!cp932::ToUtf8(part, &utf8) || utf8.find('/') != std::string::npos) return false;
        std::string candidate = paths::Join(path, utf8);
        struct stat st;
        // The exact spelling wins. The folder is searched only if that fails, so "muro" finds an
        // existing "MURO" instead of making a second folder beside it.
        if (lookup && lstat(candidate.c_str(), &st) != 0) {
            std::string match = paths::FindNoCase(path, utf8);
            if (!match.empty())
                candidate = paths::Join(path, match);
            else
                lookup = false;
        }
        path = candidate;
    }
    *file = paths::Join(path, "registry");
    return true;
}

// A key exists exactly when its regular file does; a bare folder is not a key.
bool FileExists(const std::string& file) {
    struct stat st;
    return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file's bytes, at most `limit` + 1 of them (more tells it is too long).
bool ReadBounded(const std::string& file, size_t limit, std::string* text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // The one extra byte tells a file of exactly the limit from a longer one: with a limit of
    // 65536, a result of 65537 bytes means too long.
    text->assign(limit + 1, '\0');
    in.read(text->data(), static_cast<std::streamsize>(text->size()));
    text->resize(static_cast<size_t>(in.gcount()));
    // Reaching the end of the file sets eof and fail but not bad, so a short file still counts as
    // read.
    return !in.bad();
}

// Size alone would miss an edit that turns a 1 into a 2, and a file replaced by rename may have
// the same size; change time and inode cover these.
bool SameFile(const Cached& c, const struct stat& st) {
    return c.device == st.st_dev && c.inode == st.st_ino && c.size == st.st_size &&
           c.changed.tv_sec == st.st_ctim.tv_sec && c.changed.tv_nsec == st.st_ctim.tv_nsec;
}

// Called after a write so that the next load is served from the cache. If the file cannot be
// examined, its entry is dropped and the next load reads again.
void Remember(const std::string& file, const std::vector<Value>& values) {
    struct stat st;
    if (stat(file.c_str(), &st) != 0) {
        g_cache.erase(file);
        return;
    }
    g_cache[file] = Cached{st.st_dev, st.st_ino, st.st_size, st.st_ctim, values};
}

// The first free name of "registry.bak", ".bak.1" ... ".bak.9" (all taken,
// each moves one name down and the new copy is ".bak.9"), as the game's own
// damaged files are put aside.
bool PutAside(const std::string& file, std::string* copy) {
    auto name = [&](int n) { return file + ".bak" + (n > 0 ? "." + std::to_string(n) : std::string()); };
    constexpr int kCopies = 10;
    int free = 0;
    struct stat st;
    while (free < kCopies && lstat(name(free).c_str(), &st) == 0) ++free;
    if (free == kCopies) {
        // The first step renames ".bak.1" over ".bak", which drops the oldest copy; the last moves
        // ".bak.9" to ".bak.8" and frees the name ".bak.9". The upward order matters: each target
        // has been moved on before it is replaced.
        for (int n = 1; n < kCopies; ++n) std::rename(name(n).c_str(), name(n - 1).c_str());
        free = kCopies - 1;
    }
    *copy = name(free);
    return std::rename(file.c_str(), copy->c_str()) == 0;
}

// Reads a key's values. A damaged file keeps every line that parses; it is
// reported once and copied aside before the next write replaces it.
LSTATUS Store(const std::string& file, const std::vector<Value>& values);

// Returns a copy of the key's values. An absent, unreadable or refused file gives an empty list,
// so callers that must tell an absent key from an empty one check FileExists first.
std::vector<Value> LoadFile(const std::string& file) {
    std::vector<Value> values;
    // The first look at a folder clears the temp files of writes that
    // never ended (a crash, a kill).
    const std::string folder = paths::Folder(file);
    // insert reports true only for a folder not yet in the set, which makes this run once per
    // folder until UseFilesIn clears the set.
    if (g_cleaned.insert(folder).second) atomic_file::RemoveStale(folder);
    struct stat st;
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return values;
    auto cached = g_cache.find(file);
    if (cached != g_cache.end() && SameFile(cached->second, st)) return cached->second.values;
    std::string text;
    // Judged by the size from stat, so no byte of such a file is read. The size test after
    // ReadBounded catches a file that grew in between.
    const bool tooLong = st.st_size > kMaxFileBytes;
    if (!tooLong && !ReadBounded(file, kMaxFileBytes, &text)) return values;
    if (tooLong || text.size() > size_t(kMaxFileBytes)) {
        // Refused unread: put aside, and a new empty key in its place.
        g_cache.erase(file);
        // The mark asks Store for a copy as registry.bak. PutAside moves the whole file, so the
        // Store call below has nothing left to copy.
        g_damaged.erase(file);
        std::string copy;
        if (PutAside(file, &copy)) {
            std::fprintf(stderr,
                         "ziza: the settings file %s is %lld bytes, far more than settings take (at most 64 KiB); "
                         "it is kept as %s and the settings start from their defaults\n",
                         file.c_str(), static_cast<long long>(st.st_size), copy.c_str());
            Store(file, values);
        } else if (g_reported.insert(file).second) {
            std::fprintf(stderr,
                         "ziza: the settings file %s is %lld bytes, far more than settings take (at most 64 KiB), "
                         "and could not be put aside (%s); the settings start from their defaults\n",
                         file.c_str(), static_cast<long long>(st.st_size), std::strerror(errno));
        }
        return values;
    }
    // Counts files read and parsed; cache hits and files refused for their size do not count.
    ++g_fileReads;
    if (!Parse(text, &values)) {
        // Marks the file for the copy that Store makes. The values that did parse are used and
        // cached like those of a whole file.
        g_damaged.insert(file);
        if (g_reported.insert(file).second)
            std::fprintf(stderr,
                         "ziza: the settings file %s is damaged; the lines that do not read are "
                         "skipped, and it is kept as registry.bak at the next change\n",
                         file.c_str());
    }
    // The identity was taken before the read. If the file changed meanwhile, the next stat differs
    // from this entry and the file is read again.
    g_cache[file] = Cached{st.st_dev, st.st_ino, st.st_size, st.st_ctim, values};
    return values;
}

// Creates each level from the top: for the folder "/a/b" the first prefix is empty and skipped,
// then come "/a" and "/a/b". Levels that exist are fine, and new ones are open to their owner
// alone.
bool MakeFolders(const std::string& file) {
    std::string folder = paths::Folder(file);
    std::string path;
    size_t i = 0;
    while (i <= folder.size()) {
        size_t next = folder.find('/', i);
        if (next == std::string::npos) next = folder.size();
        path = folder.substr(0, next);
        if (!path.empty() && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
        i = next + 1;
    }
    return true;
}

LSTATUS Store(const std::string& file, const std::vector<Value>& values) {
    unsigned error = 0;
    if (g_damaged.count(file) != 0) {
        // The damaged file goes aside whole first; without that copy the
        // file stays as it is.
        std::string old;
        if (ReadBounded(file, kMaxFileBytes, &old) &&
            !atomic_file::Write(paths::Join(paths::Folder(file), "registry.bak"), old.data(), old.size(), &error))
            return static_cast<LSTATUS>(error);
        // The copy is made once per damage; later writes replace the file directly.
        g_damaged.erase(file);
    }
    std::string text = Serialize(values);
    if (!atomic_file::Write(file, text.data(), text.size(), &error)) {
        // After a failed write the cached values are dropped, so the next load goes by what is on
        // disk.
        g_cache.erase(file);
        return static_cast<LSTATUS>(error);
    }
    // Forgets the earlier report, so new damage to the rewritten file is reported again.
    g_reported.erase(file);
    Remember(file, values);
    return ERROR_SUCCESS;
}

bool KeyExists(const KeyPath& key) {
    if (g_memory) return g_memoryKeys.count(key.id) != 0;
    std::string file;
    return KeyFile(key, &file) && FileExists(file);
}

// Reads, edits and writes back one key's values under the lock.
template <typename Edit>
LSTATUS Modify(const KeyPath& key, Edit edit) {
    // The edit works on a copy, and only ERROR_SUCCESS stores it; any other result leaves the key
    // as it was and is passed on. A handle can outlive its key, since RegDeleteKeyA does not close
    // handles, hence ERROR_KEY_DELETED here and for files below.
    if (g_memory) {
        auto it = g_memoryKeys.find(key.id);
        if (it == g_memoryKeys.end()) return ERROR_KEY_DELETED;
        std::vector<Value> values = it->second;
        LSTATUS result = edit(values);
        if (result == ERROR_SUCCESS) it->second = std::move(values);
        return result;
    }
    std::string file;
    if (!KeyFile(key, &file)) return ERROR_INVALID_NAME;
    if (!FileExists(file)) return ERROR_KEY_DELETED;
    std::vector<Value> values = LoadFile(file);
    LSTATUS result = edit(values);
    if (result != ERROR_SUCCESS) return result;
    return Store(file, values);
}

// A deleted key gives an empty list, so a query through its old handle ends in
// ERROR_FILE_NOT_FOUND, whereas Modify reports ERROR_KEY_DELETED.
std::vector<Value> Values(const KeyPath& key) {
    if (g_memory) {
        auto it = g_memoryKeys.find(key.id);
        return it == g_memoryKeys.end() ? std::vector<Value>() : it->second;
    }
    std::string file;
    if (!KeyFile(key, &file)) return {};
    return LoadFile(file);
}

// An existing key keeps its values and leaves *created false. A new one gets a file with just the
// header line, as the file is what makes the key exist. Parent keys get folders but no file:
// creating "Software\A\B" does not make "Software\A" openable.
LSTATUS CreateKey(const KeyPath& key, bool* created) {
    *created = false;
    if (g_memory) {
        *created = g_memoryKeys.emplace(key.id, std::vector<Value>()).second;
        return ERROR_SUCCESS;
    }
    std::string file;
    if (!KeyFile(key, &file)) return ERROR_INVALID_NAME;
    if (FileExists(file)) return ERROR_SUCCESS;
    if (!MakeFolders(file)) return ERROR_ACCESS_DENIED;
    LSTATUS result = Store(file, {});
    *created = result == ERROR_SUCCESS;
    return result;
}

// These predefined handles are not KeyObject addresses and must be sorted out before any cast.
// Only HKEY_CURRENT_USER has a store behind it.
bool IsRoot(HKEY key) { return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT; }

// The full component list of (key, subKey); false for unknown handles.
bool Resolve(HKEY key, LPCSTR subKey, bool* underUser, std::vector<std::string>* full) {
    full->clear();
    if (IsRoot(key)) {
        *underUser = key == HKEY_CURRENT_USER;
    } else {
        auto* object = reinterpret_cast<KeyObject*>(key);
        if (g_keys.count(object) == 0) return false;
        *underUser = true;
        // KeyPath leaves "Software" out, so it is put back for MakeKeyPath to check: a handle on
        // Software\A with subkey "B" gives Software, A, B.
        full->push_back("Software");
        for (const std::string& part : object->path.parts) full->push_back(part);
    }
    if (subKey != nullptr)
        for (std::string& part : SplitKey(subKey)) full->push_back(std::move(part));
    return true;
}

KeyObject* Held(HKEY key) {
    auto* object = reinterpret_cast<KeyObject*>(key);
    return g_keys.count(object) != 0 ? object : nullptr;
}

// The pointer leads into the caller's vector and is valid only while that vector lives unchanged.
const Value* Find(const std::vector<Value>& values, const std::string& name) {
    for (const Value& value : values)
        if (SameName(value.name, name)) return &value;
    return nullptr;
}

LSTATUS OpenKey(HKEY key, LPCSTR subKey, bool create, HKEY* result, LPDWORD disposition) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    bool underUser = false;
    std::vector<std::string> full;
    if (!Resolve(key, subKey, &underUser, &full)) return ERROR_INVALID_HANDLE;
    KeyPath path;
    // Outside the store, creating is denied while opening reports an absent key.
    if (!underUser || !MakeKeyPath(full, &path)) return create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    bool created = false;
    if (create) {
        LSTATUS status = CreateKey(path, &created);
        if (status != ERROR_SUCCESS) return status;
    } else if (!KeyExists(path)) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    // Each open makes its own object, even for the same key, so every handle needs its own
    // RegCloseKey.
    auto* object = new KeyObject{path};
    g_keys.insert(object);
    *result = reinterpret_cast<HKEY>(object);
    return ERROR_SUCCESS;
}

}  // namespace

std::string Serialize(const std::vector<Value>& values) {
    std::string out = kHeader;
    out.push_back('\n');
    for (const Value& value : values) {
        std::string name = Quoted(value.name);
        // The short forms are used only where ParseLine can rebuild the same bytes. A REG_DWORD
        // that is not four bytes long falls through to the type form.
        if (value.type == REG_DWORD && value.data.size() == 4) {
            DWORD d;
            std::memcpy(&d, value.data.data(), 4);
            // sz data without a final NUL also falls through to the type form, because reading an
            // sz line would add one.
            out += "dword " + name + " " + std::to_string(d);
        } else if (value.type == REG_SZ && !value.data.empty() && value.data.back() == '\0') {
            out += "sz " + name + " " + Quoted(std::string_view(value.data).substr(0, value.data.size() - 1));
        } else if (value.type == REG_BINARY) {
            out += "binary " + name + " " + Hex(value.data);
        } else {
            out += "type " + std::to_string(value.type) + " " + name + " " + Hex(value.data);
        }
        out.push_back('\n');
    }
    return out;
}

bool Parse(const std::string& text, std::vector<Value>* values) {
    values->clear();
    std::string_view s(text);
    size_t pos = 0;
    bool first = true;
    bool whole = true;
    while (pos < s.size()) {
        size_t end = s.find('\n', pos);
        if (end == std::string_view::npos) end = s.size();
        std::string_view line = s.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Steps past the newline. A last line without one is read as well, after which pos lies
        // beyond the end and the loop stops.
        pos = end + 1;
        if (first) {
            first = false;
            if (line != kHeader) whole = false;
            // A first line that is neither header nor blank is still tried as a value, so a lost
            // header costs no data, though the file counts as damaged.
            if (line == kHeader || Trim(line).empty()) continue;
        }
        if (Trim(line).empty()) continue;
        Value value;
        if (!ParseLine(line, &value)) {
            whole = false;
            continue;
        }
        bool replaced = false;
        // The last of several lines with the same name wins, at the place of the first and with
        // its own spelling: "Vol" 1 followed by "VOL" 2 leaves one value, "VOL" 2. Duplicates are
        // not counted as damage.
        for (Value& old : *values) {
            if (SameName(old.name, value.name)) {
                old = value;
                replaced = true;
            }
        }
        if (!replaced) values->push_back(std::move(value));
    }
    // An empty text has no header and returns false too.
    return whole && !first;
}

// Starts afresh with the given folder, or the default one for nullopt. Open handles stay valid
// and, holding just paths, now refer to the new store; the read counter runs on.
void UseFilesIn(std::optional<std::string> folder) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_memory = false;
    g_folder = std::move(folder);
    g_memoryKeys.clear();
    g_reported.clear();
    g_damaged.clear();
    g_cache.clear();
    g_cleaned.clear();
}

int FileReads() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_fileReads;
}

// Starts with no keys at all. The file caches may stay, as memory mode does not consult them.
void UseMemory() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_memory = true;
    g_folder.reset();
    g_memoryKeys.clear();
}

// Creates the key if needed. It goes through the public calls, which lock g_mutex themselves, so
// it must be called without the lock. The data are stored as given: REG_SZ data need their final
// NUL to be written as an sz line.
bool Put(const std::string& keyPath, const std::string& name, DWORD type, const std::string& data) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LSTATUS status = RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                    static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// Does not create the key. The value is returned as a copy because the list it was found in ends
// with this call.
std::optional<Value> Get(const std::string& keyPath, const std::string& name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    KeyPath path;
    if (!MakeKeyPath(SplitKey(keyPath), &path) || !KeyExists(path)) return std::nullopt;
    std::vector<Value> values = Values(path);
    const Value* value = Find(values, name);
    if (value == nullptr) return std::nullopt;
    return *value;
}

}  // namespace gs::registry

using namespace gs::registry;

// The access mask and options are ignored: any open handle can both read and write.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, HKEY* result,
                        LPDWORD disposition) {
    return OpenKey(key, subKey, true, result, disposition);
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, HKEY* result) {
    return OpenKey(key, subKey, false, result, nullptr);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    std::lock_guard<std::mutex> lock(g_mutex);
    KeyObject* object = Held(key);
    if (object == nullptr) return ERROR_INVALID_HANDLE;
    if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
    std::vector<Value> values = Values(object->path);
    // A null name stands for the value with the empty name.
    const Value* value = Find(values, name != nullptr ? name : "");
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    if (type != nullptr) *type = value->type;
    DWORD size = static_cast<DWORD>(value->data.size());
    // The caller learns the needed size and its buffer stays untouched: text "abc" with its NUL
    // needs 4, so a buffer of 3 gives ERROR_MORE_DATA and *dataSize = 4. With data null, the size
    // is reported with success.
    if (data != nullptr && *dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    if (data != nullptr) std::memcpy(data, value->data.data(), size);
    if (dataSize != nullptr) *dataSize = size;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    std::lock_guard<std::mutex> lock(g_mutex);
    KeyObject* object = Held(key);
    if (object == nullptr) return ERROR_INVALID_HANDLE;
    if (data == nullptr && dataSize > 0) return ERROR_INVALID_PARAMETER;
    // Refusing other sizes here lets a REG_DWORD set through this call be written as a dword line.
    if (type == REG_DWORD && dataSize != 4) return ERROR_INVALID_PARAMETER;
    Value value{name != nullptr ? name : "", type,
                std::string(reinterpret_cast<const char*>(data), data != nullptr ? dataSize : 0)};
    return Modify(object->path, [&](std::vector<Value>& values) {
        // An existing value keeps its place and the spelling of its name; only type and data
        // change.
        for (Value& old : values) {
            if (SameName(old.name, value.name)) {
                old.type = value.type;
                old.data = value.data;
                return static_cast<LSTATUS>(ERROR_SUCCESS);
            }
        }
        values.push_back(value);
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    KeyObject* object = Held(key);
    if (object == nullptr) return ERROR_INVALID_HANDLE;
    std::string wanted = name != nullptr ? name : "";
    return Modify(object->path, [&](std::vector<Value>& values) {
        for (size_t i = 0; i < values.size(); ++i) {
            if (SameName(values[i].name, wanted)) {
                values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
                return static_cast<LSTATUS>(ERROR_SUCCESS);
            }
        }
        // This result makes Modify skip the write, so the file stays as it is.
        return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
    });
}

// Removes just this key's file. Its folder and any keys below stay, and so do open handles, whose
// later writes get ERROR_KEY_DELETED.
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    std::lock_guard<std::mutex> lock(g_mutex);
    bool underUser = false;
    std::vector<std::string> full;
    if (subKey == nullptr || *subKey == '\0') return ERROR_INVALID_PARAMETER;
    if (!Resolve(key, subKey, &underUser, &full)) return ERROR_INVALID_HANDLE;
    KeyPath path;
    if (!underUser || !MakeKeyPath(full, &path)) return ERROR_FILE_NOT_FOUND;
    if (g_memory) return g_memoryKeys.erase(path.id) != 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    std::string file;
    if (!KeyFile(path, &file) || !FileExists(file)) return ERROR_FILE_NOT_FOUND;
    g_cache.erase(file);
    return unlink(file.c_str()) == 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegFlushKey(HKEY key) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Every change is already on disk.
    return (IsRoot(key) || Held(key) != nullptr) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegCloseKey(HKEY key) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (IsRoot(key)) return ERROR_SUCCESS;
    KeyObject* object = Held(key);
    if (object == nullptr) return ERROR_INVALID_HANDLE;
    // Taking the address out of the set before the delete makes a second close return
    // ERROR_INVALID_HANDLE instead of freeing twice.
    g_keys.erase(object);
    delete object;
    return ERROR_SUCCESS;
}

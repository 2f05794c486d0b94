// The seam's build string and the program's version information.
#include <cstdio>
#include <cstring>
#include <string>

#include "win32/kernel.h"
#include "win32/shell.h"

namespace gs {
// Answers the Win32 version-information calls from data built into the program instead of a
// resource read from a file. GetFileVersionInfoSizeA gives the buffer size, GetFileVersionInfoA
// fills the caller's buffer with a Block, and VerQueryValueA hands out pointers into that buffer,
// so the buffer must outlive their use. The first two calls refuse a path other than the running
// program's own.
const char* BuildString() { return "ziza " ZIZA_VERSION; }
}  // namespace gs

namespace {

constexpr uint32_t kMagic = 0x56455253;  // "VERS"
constexpr WORD kLanguage = 0x0411;       // Japanese
constexpr WORD kCodePage = 932;

struct Block {
    uint32_t magic;
    WORD translation[2];
    char fileVersion[32];
    char privateBuild[96];
};

bool IsProgram(LPCSTR path) {
    if (!path) return false;
    char module[4096];
    DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
    // A length equal to the buffer's size means the path was cut short, so it cannot be compared.
    return n > 0 && n < sizeof module && std::strcmp(module, path) == 0;
}

}  // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle) {
    if (handle) *handle = 0;
    if (!IsProgram(path)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return sizeof(Block);
}

BOOL GetFileVersionInfoA(LPCSTR path, DWORD, DWORD size, void* data) {
    if (!data || size < sizeof(Block) || !IsProgram(path)) return FALSE;
    Block b{};
    b.magic = kMagic;
    b.translation[0] = kLanguage;
    b.translation[1] = kCodePage;
    std::snprintf(b.fileVersion, sizeof b.fileVersion, "%s", ZIZA_VERSION);
    std::snprintf(b.privateBuild, sizeof b.privateBuild, "%s", gs::BuildString());
    std::memcpy(data, &b, sizeof b);
    return TRUE;
}

BOOL VerQueryValueA(const void* block, LPCSTR subBlock, void** value, UINT* length) {
    if (!block || !subBlock || !value || !length) return FALSE;
    Block* b = static_cast<Block*>(const_cast<void*>(block));
    // The mark tells a buffer filled by GetFileVersionInfoA from one that was never filled.
    if (b->magic != kMagic) return FALSE;
    if (std::strcmp(subBlock, "\\VarFileInfo\\Translation") == 0) {
        *value = b->translation;
        *length = sizeof b->translation;
        return TRUE;
    }
    char prefix[64];
    // Four hex digits each: 0x0411 and 932 (0x3A4) give "041103a4". The prefix matches in either
    // case, the name after it only exactly.
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04x%04x\\", kLanguage, kCodePage);
    size_t n = std::strlen(prefix);
    if (strncasecmp(subBlock, prefix, n) != 0) return FALSE;
    const char* name = subBlock + n;
    char* text = nullptr;
    if (std::strcmp(name, "FileVersion") == 0 || std::strcmp(name, "ProductVersion") == 0)
        text = b->fileVersion;
    else if (std::strcmp(name, "PrivateBuild") == 0)
        text = b->privateBuild;
    if (!text) return FALSE;
    *value = text;
    *length = static_cast<UINT>(std::strlen(text) + 1);
    return TRUE;
}

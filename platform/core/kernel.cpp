// Errors, the module path, the current folder and MulDiv.
#include <cstring>
#include <string>

#include "core/seam.h"
#include "gs/platform_ext.h"
#include "win32/kernel.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    int64_t product = static_cast<int64_t>(a) * b;
    int64_t quotient = product / c;
    int64_t remainder = product % c;
    // Round half away from zero: |remainder| * 2 >= |c| moves one step away.
    int64_t absRemainder = remainder < 0 ? -remainder : remainder;
    int64_t absDivisor = c < 0 ? -static_cast<int64_t>(c) : c;
    if (absRemainder * 2 >= absDivisor) quotient += ((product < 0) != (c < 0)) ? -1 : 1;
    if (quotient > INT32_MAX || quotient < INT32_MIN) return -1;
    return static_cast<int>(quotient);
}

// Copies text into a buffer of `size` bytes with the platform's rules for
// GetModuleFileNameA: cut to size - 1 and ERROR_INSUFFICIENT_BUFFER, result size.
DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
    std::string engine;
    std::string linuxPath = gs::seam::ProgramPath();
    if (linuxPath.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (!GsLinuxPathToEngine(linuxPath.c_str(), &engine)) return 0;
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (engine.size() >= size) {
        std::memcpy(buffer, engine.data(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, engine.c_str(), engine.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(engine.size());
}

// Returns the length without the NUL, or the size needed (with the NUL)
// when the buffer is too small; 0 on failure.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::string linuxPath = gs::seam::CurrentDir();
    if (linuxPath.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    std::string engine;
    if (!GsLinuxPathToEngine(linuxPath.c_str(), &engine)) return 0;
    if (buffer == nullptr || engine.size() + 1 > size) return static_cast<DWORD>(engine.size() + 1);
    std::memcpy(buffer, engine.c_str(), engine.size() + 1);
    return static_cast<DWORD>(engine.size());
}

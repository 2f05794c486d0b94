// C-runtime names: translated file opens, the engine's generator, ASCII
// case-insensitive comparisons, bounded formatting.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/seam.h"
#include "gs/platform_ext.h"
#include "win32/crt.h"
#include "win32/kernel.h"

namespace {

std::atomic<uint32_t> g_randState{1};

bool WritesFile(const std::string& mode) { return mode.find_first_of("wa+") != std::string::npos; }

// Opens a file for reading ("r", "r+") without waiting on it: a FIFO or a
// device in its place would block the open or the first read until some
// writer came, so anything but a regular file is refused as a missing one.
FILE* OpenForReading(const std::string& path, const std::string& mode) {
    const int access = mode.find('+') != std::string::npos ? O_RDWR : O_RDONLY;
    const int fd = open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = ENOENT;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, mode.c_str());
    if (file == nullptr) close(fd);
    return file;
}

}  // namespace

int fopen_s(FILE** out, const char* enginePath, const char* mode) {
    if (out == nullptr) return EINVAL;
    *out = nullptr;
    if (enginePath == nullptr || mode == nullptr) return EINVAL;
    // Keep r, w, a, +, b, x; drop "t" and the other letters of the platform's
    // modes; opens are close on exec.
    std::string linuxMode;
    for (const char* m = mode; *m != '\0'; ++m) {
        if (std::strchr("rwa+bx", *m) != nullptr) linuxMode.push_back(*m);
    }
    if (linuxMode.empty() || std::strchr("rwa", linuxMode[0]) == nullptr) return EINVAL;
    std::string path;
    if (!GsEnginePathToLinux(enginePath, &path)) {
        return GetLastError() == ERROR_NO_UNICODE_TRANSLATION ? EILSEQ : ENOENT;
    }
    if (WritesFile(linuxMode) && gs::seam::WriteRefused(path)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return EACCES;
    }
    errno = 0;
    FILE* file =
        linuxMode[0] == 'r' ? OpenForReading(path, linuxMode) : std::fopen(path.c_str(), (linuxMode + 'e').c_str());
    if (file == nullptr) return errno != 0 ? errno : EIO;
    *out = file;
    return 0;
}

int _access(const char* enginePath, int mode) {
    std::string path;
    if (enginePath == nullptr || !GsEnginePathToLinux(enginePath, &path)) {
        errno = ENOENT;
        return -1;
    }
    int how = F_OK;
    if (mode & 2) how |= W_OK;
    if (mode & 4) how |= R_OK;
    if ((mode & 2) && gs::seam::WriteRefused(path) && access(path.c_str(), F_OK) == 0) {
        errno = EACCES;
        return -1;
    }
    return access(path.c_str(), how) == 0 ? 0 : -1;
}

int GsRand(void) {
    uint32_t state = g_randState.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = state * 214013u + 2531011u;
    } while (!g_randState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

void GsSrand(unsigned int seed) { g_randState.store(seed, std::memory_order_relaxed); }

int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }

int _strnicmp(const char* a, const char* b, size_t count) { return strncasecmp(a, b, count); }

int vsprintf_s(char* buffer, size_t size, const char* format, va_list args) {
    if (buffer == nullptr || size == 0 || format == nullptr) return -1;
    int n = std::vsnprintf(buffer, size, format, args);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        buffer[0] = '\0';
        return -1;
    }
    return n;
}

int sprintf_s(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsprintf_s(buffer, size, format, args);
    va_end(args);
    return n;
}

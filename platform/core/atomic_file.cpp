// Atomic replace: temp file (O_EXCL) beside the target, write, fsync,
// rename over the target, fsync of the folder; the clean-up of the temp
// files a killed writer left.
#include "core/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

#include "core/paths.h"
#include "core/seam.h"
#include "gs/platform_ext.h"
#include "win32/kernel.h"

namespace gs::atomic_file {
namespace {

// Replaces a file's contents so that a reader finds either the old file or the whole new one under
// its name. Write fills a uniquely named temp file beside the target, syncs it, renames it over
// the target and syncs the folder; RemoveStale later recognises leftovers by the name Write built.
// The two Gs functions translate engine paths and call these. The armed failure and the name
// counter are shared by the whole process, hence atomic.
std::atomic<int> g_failNext{static_cast<int>(Step::None)};
std::atomic<unsigned> g_counter{0};

// True when the armed failure is this step (and disarms it).
bool Injected(Step step) {
    // Compare and reset are one atomic step, so an armed failure fires once; asking about another
    // step leaves it armed.
    int expected = static_cast<int>(step);
    return g_failNext.compare_exchange_strong(expected, static_cast<int>(Step::None));
}

unsigned ErrorOf(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENOENT:
            return ERROR_PATH_NOT_FOUND;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        // Errors not listed, such as EIO or EEXIST, end up here.
        default:
            return ERROR_WRITE_FAULT;
    }
}

}  // namespace

void FailNext(Step step) { g_failNext.store(static_cast<int>(step)); }

bool Write(const std::string& path, const void* data, size_t size, unsigned* error) {
    auto fail = [&](int err) {
        if (error != nullptr) *error = ErrorOf(err);
        return false;
    };
    if (path.empty() || path.back() == '/') return fail(ENOENT);
    if (seam::WriteRefused(path)) return fail(EACCES);
    std::string folder = paths::Folder(path);
    std::string base = path.substr(folder.empty() ? 0 : path.rfind('/') + 1);

    // The temp file keeps the target's permissions when it exists.
    mode_t mode = 0644;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

    std::string temp;
    int fd = -1;
    if (Injected(Step::Open)) return fail(EIO);
    thread_local std::mt19937 random(std::random_device{}());
    // Only a name collision is retried, and each attempt takes a new counter and random value; any
    // other open error ends the write at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".tmp-%d-%u-%08x", static_cast<int>(getpid()), g_counter.fetch_add(1),
                      static_cast<unsigned>(random()));
        // The temp file shares the target's folder because rename cannot cross file systems.
        // RemoveStale parses this name, so the two formats must change together.
        temp = paths::Join(folder, "." + base + suffix);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && errno != EEXIST) return fail(errno);
    }
    if (fd < 0) return fail(EEXIST);
    // The errno is passed by value, so close and unlink cannot overwrite it before it is reported.
    auto abandon = [&](int err) {
        if (fd >= 0) close(fd);
        unlink(temp.c_str());
        return fail(err);
    };
    // open masks the mode with the umask, so it is set again here: under umask 077, 0644 would
    // have become 0600.
    if (fchmod(fd, mode) != 0) return abandon(errno);

    const char* bytes = static_cast<const char*>(data);
    size_t left = size;
    if (Injected(Step::Write)) return abandon(ENOSPC);
    // write may take only part of the data, so the loop advances by what was accepted. A size of 0
    // skips it and yields an empty file.
    while (left > 0) {
        ssize_t n = write(fd, bytes, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(errno);
        }
        bytes += n;
        left -= static_cast<size_t>(n);
    }
    if (Injected(Step::Fsync)) return abandon(EIO);
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (fsync(fd) != 0) return abandon(errno);
    int closed = close(fd);
    // Cleared even when close failed, so abandon does not close a descriptor number that another
    // thread may have been given since.
    fd = -1;
    if (closed != 0) return abandon(errno);
    if (Injected(Step::Rename)) return abandon(EIO);
    if (rename(temp.c_str(), path.c_str()) != 0) return abandon(errno);

    // The new file is in place; make its name durable.
    int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The temp name is gone by now, so failures use fail, not abandon. The caller gets false
    // although the target already holds the new data.
    if (dir < 0) return fail(errno);
    bool synced = !Injected(Step::DirSync) && fsync(dir) == 0;
    int err = errno;
    close(dir);
    if (!synced) return fail(err == 0 ? EIO : err);
    if (error != nullptr) *error = ERROR_SUCCESS;
    return true;
}

int RemoveStale(const std::string& linuxFolder) {
    DIR* dir = opendir(linuxFolder.empty() ? "." : linuxFolder.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        // "." + target name + ".tmp-PID-COUNTER-RANDOM", as Write names them.
        const std::string name = entry->d_name;
        // Searching from the end copes with a target whose own name contains ".tmp-".
        const size_t mark = name.rfind(".tmp-");
        if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2) continue;
        int pid = 0;
        unsigned counter = 0, random = 0;
        int used = 0;
        // %n gives the length parsed, so trailing text rules a name out. A pid of 0 or below is
        // refused because kill would take it as a process group.
        if (std::sscanf(name.c_str() + mark, ".tmp-%d-%u-%8x%n", &pid, &counter, &random, &used) != 3 ||
            mark + static_cast<size_t>(used) != name.size() || pid <= 0)
            continue;
        // A writer still running (this process or another) owns its file.
        if (pid == static_cast<int>(getpid()) || kill(pid, 0) == 0 || errno != ESRCH) continue;
        if (unlinkat(dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}

}  // namespace gs::atomic_file

int GsRemoveStaleTempFiles(const char* engineFolder) {
    std::string folder;
    if (engineFolder == nullptr || !GsEnginePathToLinux(engineFolder, &folder)) return 0;
    return gs::atomic_file::RemoveStale(folder);
}

BOOL GsWriteFileAtomic(const char* enginePath, const void* data, size_t size) {
    // Null data is accepted only with size 0, which writes an empty file.
    if (enginePath == nullptr || (data == nullptr && size > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path;
    if (!GsEnginePathToLinux(enginePath, &path)) return FALSE;
    unsigned error = ERROR_SUCCESS;
    if (!gs::atomic_file::Write(path, data, size, &error)) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

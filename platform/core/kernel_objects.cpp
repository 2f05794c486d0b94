// Kernel objects behind HANDLEs: named mutexes (single-instance locks over
// flock), threads (std::thread with a done flag), unnamed events, and
// critical sections.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/clock.h"
#include "core/cp932.h"
#include "core/seam.h"
#include "gs/platform_ext.h"
#include "win32/crt.h"
#include "win32/kernel.h"

namespace {

struct KernelObject {
    virtual ~KernelObject() = default;
};

std::mutex g_handlesMutex;
std::unordered_set<KernelObject*> g_handles;

HANDLE Register(KernelObject* object) {
    std::lock_guard<std::mutex> lock(g_handlesMutex);
    g_handles.insert(object);
    return object;
}

// The live object behind a handle (null for unknown or closed handles).
KernelObject* Lookup(HANDLE handle) {
    std::lock_guard<std::mutex> lock(g_handlesMutex);
    auto it = g_handles.find(static_cast<KernelObject*>(handle));
    return it == g_handles.end() ? nullptr : *it;
}

KernelObject* Unregister(HANDLE handle) {
    std::lock_guard<std::mutex> lock(g_handlesMutex);
    auto it = g_handles.find(static_cast<KernelObject*>(handle));
    if (it == g_handles.end()) return nullptr;
    KernelObject* object = *it;
    g_handles.erase(it);
    return object;
}

// --- mutexes ------------------------------------------------------------

struct MutexObject : KernelObject {
    std::vector<int> fds;  // the lock files held
    ~MutexObject() override {
        for (int fd : fds) close(fd);  // closing the holding descriptor drops the lock
    }
};

// Opens the lock file: a regular file owned by us, never through a link.
int OpenLockFile(const std::string& path, int* err) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        *err = EPERM;
        close(fd);
        return -1;
    }
    return fd;
}

// A failure to open that says the place was tampered with (a link or a file
// of someone else where the lock belongs), not merely that it cannot be made.
bool Tampered(int err) { return err == ELOOP || err == EPERM; }

// The folder `path` (its missing parents too, each 0700), only ours.
bool MakeOwnFolder(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

std::string LockName(const std::string& utf8) {
    std::string name;
    for (char c : utf8) name.push_back(c == '/' || c == '\\' ? '_' : c);
    return name;
}

// --- threads ------------------------------------------------------------

struct ThreadState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    unsigned exitCode = STILL_ACTIVE;
};

struct ThreadObject : KernelObject {
    std::shared_ptr<ThreadState> state;
    std::thread thread;
    ~ThreadObject() override {
        if (!thread.joinable()) return;
        bool finished;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            finished = state->finished;
        }
        // Closing the handle of a running thread lets it run on.
        if (finished && thread.get_id() != std::this_thread::get_id())
            thread.join();
        else
            thread.detach();
    }
};

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

}  // namespace

namespace {

// 64-bit FNV-1a of a path: the same in every process and build.
std::string PathKey(const std::string& path) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : path) hash = (hash ^ c) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The places of the lock of `file` (a name without its ".lock") for one
// user whatever the environment: the user's own state folder in the home of
// the password entry, which every start of the user finds, with the runtime
// folder ($XDG_RUNTIME_DIR, 0700) beside it when that is set.
std::vector<std::string> UserPlaces(const std::string& file) {
    std::vector<std::string> places;
    const std::string state = gs::seam::UserHome() + "/.local/state";
    if (MakeOwnFolder(state)) places.push_back(state + "/" + file + ".lock");
    if (auto runtime = gs::seam::RuntimeDir()) places.push_back(*runtime + "/" + file + ".lock");
    return places;
}

// Opens the lock files of `places` (where none opens and none was tampered
// with, the system temp folder's "<file>-<uid>.lock") and locks each:
// the handle, with GetLastError ERROR_ALREADY_EXISTS when one is held by
// another process; null (said on stderr) when none can be made.
HANDLE TakeLock(const std::vector<std::string>& places, const std::string& file) {
    auto object = std::make_unique<MutexObject>();
    std::string path;
    int err = 0;
    for (const std::string& place : places) {
        int placeErr = 0;
        const int fd = OpenLockFile(place, &placeErr);
        if (fd >= 0) {
            object->fds.push_back(fd);
            continue;
        }
        if (Tampered(placeErr) || err == 0) {
            path = place;
            err = placeErr;
        }
        if (Tampered(placeErr)) break;
    }
    if (object->fds.empty() && !Tampered(err)) {
        std::string tmp = gs::seam::GetEnv("TMPDIR").value_or("/tmp");
        if (tmp.empty() || tmp[0] != '/') tmp = "/tmp";
        path = tmp + "/" + file + "-" + std::to_string(geteuid()) + ".lock";
        const int fd = OpenLockFile(path, &err);
        if (fd >= 0) object->fds.push_back(fd);
    }
    if (Tampered(err) || object->fds.empty()) {
        std::fprintf(stderr, "ziza: cannot make the lock file %s: %s\n", path.c_str(), std::strerror(err));
        SetLastError(err == EACCES || err == EPERM || err == ELOOP ? ERROR_ACCESS_DENIED : ERROR_CANTOPEN);
        return nullptr;
    }
    for (int fd : object->fds) {
        int locked;
        do {
            locked = flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked == 0) continue;
        if (errno == EWOULDBLOCK) {
            HANDLE handle = Register(object.release());
            SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
        std::fprintf(stderr, "ziza: cannot lock the single-instance lock: %s\n", std::strerror(errno));
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    HANDLE handle = Register(object.release());
    SetLastError(ERROR_SUCCESS);
    return handle;
}

// The name as UTF-8 and as a file name; false (said) when it does not convert.
bool LockFileName(LPCSTR name, std::string* file) {
    std::string utf8;
    if (!gs::cp932::ToUtf8(name, &utf8)) {
        SetLastError(ERROR_INVALID_NAME);
        std::fprintf(stderr, "ziza: the lock name does not convert to UTF-8\n");
        return false;
    }
    *file = LockName(utf8);
    return true;
}

}  // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_SUCCESS);
        return Register(new MutexObject);
    }
    std::string file;
    if (!LockFileName(name, &file)) return nullptr;
    return TakeLock(UserPlaces(file), file);
}

HANDLE GsCreateFolderMutex(const char* name, const char* engineFolder) {
    if (name == nullptr || *name == '\0') return CreateMutexA(nullptr, FALSE, name);
    std::string file;
    if (!LockFileName(name, &file)) return nullptr;
    std::string linuxPath;
    char resolved[PATH_MAX];
    if (engineFolder == nullptr || !GsEnginePathToLinux(engineFolder, &linuxPath) ||
        realpath(linuxPath.c_str(), resolved) == nullptr) {
        const std::string shown = !linuxPath.empty() ? linuxPath : engineFolder ? engineFolder : "(none)";
        std::fprintf(stderr, "ziza: the save folder %s cannot be found for the single-instance lock\n", shown.c_str());
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    // Inside the folder itself when it takes the file; a link or another
    // user's file there is refused as at the user's places. Every other
    // place is named by the folder's path, the temp folder's too.
    const std::string inside = std::string(resolved) + "/" + file + ".lock";
    const std::string keyed = file + "-" + PathKey(resolved);
    int err = 0;
    const int fd = OpenLockFile(inside, &err);
    if (fd >= 0) close(fd);
    if (fd >= 0 || Tampered(err)) return TakeLock({inside}, keyed);
    return TakeLock(UserPlaces(keyed), keyed);
}

BOOL ReleaseMutex(HANDLE mutex) {
    if (dynamic_cast<MutexObject*>(Lookup(mutex)) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    KernelObject* object = Unregister(handle);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete object;
    return TRUE;
}

uintptr_t _beginthreadex(void*, unsigned, _beginthreadex_proc_type start, void* argument, unsigned,
                         unsigned* threadId) {
    if (start == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto object = std::make_unique<ThreadObject>();
    object->state = std::make_shared<ThreadState>();
    DWORD id = g_nextThreadId.fetch_add(1);
    std::shared_ptr<ThreadState> state = object->state;
    try {
        object->thread = std::thread([state, start, argument, id] {
            t_threadId = id;
            unsigned code = start(argument);
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->finished = true;
                state->exitCode = code;
            }
            state->done.notify_all();
        });
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (threadId != nullptr) *threadId = id;
    return reinterpret_cast<uintptr_t>(Register(object.release()));
}

DWORD GetCurrentThreadId() {
    if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

// --- events -------------------------------------------------------------

namespace {

struct EventState {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> set{false};
    bool manualReset = false;
    // Set, and taken (reset) by the wait that sees it when auto-reset.
    bool Take() {
        if (manualReset) return set.load();
        bool expected = true;
        return set.compare_exchange_strong(expected, false);
    }
};

struct EventObject : KernelObject {
    std::shared_ptr<EventState> state = std::make_shared<EventState>();
};

std::shared_ptr<EventState> EventOf(HANDLE handle) {
    std::lock_guard<std::mutex> lock(g_handlesMutex);
    auto it = g_handles.find(static_cast<KernelObject*>(handle));
    auto* event = it == g_handles.end() ? nullptr : dynamic_cast<EventObject*>(*it);
    return event ? event->state : nullptr;
}

DWORD WaitForEvent(const std::shared_ptr<EventState>& state, DWORD milliseconds) {
    if (gs::clock::IsVirtual() && milliseconds != INFINITE) {
        auto ready = [](void* context) { return static_cast<EventState*>(context)->Take(); };
        return gs::clock::VirtualWaitFor(milliseconds, ready, state.get()) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    std::unique_lock<std::mutex> lock(state->mutex);
    auto taken = [&] { return state->Take(); };
    if (milliseconds == INFINITE) {
        state->changed.wait(lock, taken);
        return WAIT_OBJECT_0;
    }
    return state->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), taken) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

}  // namespace

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    if (name != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_unique<EventObject>();
    object->state->manualReset = manualReset != FALSE;
    object->state->set = initialState != FALSE;
    return Register(object.release());
}

BOOL SetEvent(HANDLE handle) {
    const std::shared_ptr<EventState> state = EventOf(handle);
    if (!state) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->set = true;
    }
    state->changed.notify_all();
    gs::clock::Notify();  // a wait on the virtual clock
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    const std::shared_ptr<EventState> state = EventOf(handle);
    if (!state) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    state->set = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    if (const std::shared_ptr<EventState> event = EventOf(handle)) return WaitForEvent(event, milliseconds);
    std::shared_ptr<ThreadState> state;
    {
        std::lock_guard<std::mutex> lock(g_handlesMutex);
        auto it = g_handles.find(static_cast<KernelObject*>(handle));
        if (it == g_handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (auto* thread = dynamic_cast<ThreadObject*>(*it)) {
            state = thread->state;
        } else {
            return WAIT_OBJECT_0;  // a mutex we hold (or an unnamed one)
        }
    }
    std::unique_lock<std::mutex> lock(state->mutex);
    auto finished = [&] { return state->finished; };
    if (milliseconds == INFINITE) {
        state->done.wait(lock, finished);
        return WAIT_OBJECT_0;
    }
    if (state->done.wait_for(lock, std::chrono::milliseconds(milliseconds), finished)) return WAIT_OBJECT_0;
    return WAIT_TIMEOUT;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    std::lock_guard<std::mutex> lock(g_handlesMutex);
    auto it = g_handles.find(static_cast<KernelObject*>(handle));
    auto* thread = it == g_handles.end() ? nullptr : dynamic_cast<ThreadObject*>(*it);
    if (thread == nullptr || exitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> stateLock(thread->state->mutex);
    *exitCode = thread->state->exitCode;
    return TRUE;
}

// --- critical sections ------------------------------------------------------

static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::opaque));
static_assert(alignof(std::recursive_mutex) <= 16);

static std::recursive_mutex* MutexOf(LPCRITICAL_SECTION section) {
    return std::launder(reinterpret_cast<std::recursive_mutex*>(section->opaque));
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) { new (section->opaque) std::recursive_mutex(); }

void EnterCriticalSection(LPCRITICAL_SECTION section) { MutexOf(section)->lock(); }

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) { return MutexOf(section)->try_lock() ? TRUE : FALSE; }

void LeaveCriticalSection(LPCRITICAL_SECTION section) { MutexOf(section)->unlock(); }

void DeleteCriticalSection(LPCRITICAL_SECTION section) { MutexOf(section)->~recursive_mutex(); }

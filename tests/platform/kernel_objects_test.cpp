// Single-instance locks, thread handles, events and critical sections.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "seam_files.h"
#include "win32/crt.h"
#include "win32/kernel.h"

namespace {
const char kName[] = "PebbleSpring_HostModule42_GuidName";
}

TEST(SingleInstance, ASecondLockOfTheSameNameAlreadyExists) {
    gsfake::Fake fake;
    HANDLE first = CreateMutexA(nullptr, FALSE, kName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(seamtest::Exists(gsfake::TempRoot() + "/runtime/" + kName + ".lock"));

    HANDLE second = CreateMutexA(nullptr, FALSE, kName);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(CloseHandle(second));

    // Another process sees it too.
    pid_t child = fork();
    if (child == 0) {
        HANDLE h = CreateMutexA(nullptr, FALSE, kName);
        _exit(h != nullptr && GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Closing the holder frees the name.
    EXPECT_TRUE(CloseHandle(first));
    HANDLE again = CreateMutexA(nullptr, FALSE, kName);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(again));
    EXPECT_TRUE(CloseHandle(again));
    EXPECT_FALSE(CloseHandle(again));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Only where no folder of the user's own can hold the lock.
TEST(SingleInstance, FallsBackToTheTempFolderWithTheUid) {
    gsfake::Fake fake;
    gsfake::SetXdg("XDG_RUNTIME_DIR", "");
    const std::string file = gsfake::TempRoot() + "/a-file";
    ASSERT_EQ(close(open(file.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    gsfake::SetXdg("HOME", file + "/home");  // no folder can be made below a file
    HANDLE h = CreateMutexA(nullptr, FALSE, "Lock");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(seamtest::Exists(gsfake::TempRoot() + "/Lock-" + std::to_string(geteuid()) + ".lock"));
    CloseHandle(h);
}

// The lock is one per user whatever the environment of each start: with
// and without XDG_RUNTIME_DIR, another runtime folder, another TMPDIR, the
// second start (another process) finds the first one's lock held.
TEST(SingleInstance, HeldAcrossStartsInDifferentEnvironments) {
    enum Env { kRuntime, kNoRuntime, kNoRuntimeOtherTmp, kOtherRuntime };
    const struct {
        const char* name;
        Env first, second;
    } cases[] = {
        {"with, then without XDG_RUNTIME_DIR", kRuntime, kNoRuntime},
        {"without, then with XDG_RUNTIME_DIR", kNoRuntime, kRuntime},
        {"both without, TMPDIR differing", kNoRuntime, kNoRuntimeOtherTmp},
        {"both with, the runtime folders differing", kRuntime, kOtherRuntime},
        {"both with the same", kRuntime, kRuntime},
        {"both without", kNoRuntime, kNoRuntime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gsfake::Fake fake;
        const std::string root = gsfake::TempRoot();
        ASSERT_EQ(mkdir((root + "/runtime2").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((root + "/tmp2").c_str(), 0700), 0);
        auto use = [&root](Env env) {
            gsfake::SetXdg("XDG_RUNTIME_DIR", env == kRuntime        ? root + "/runtime"
                                              : env == kOtherRuntime ? root + "/runtime2"
                                                                     : "");
            gsfake::SetXdg("TMPDIR", env == kNoRuntimeOtherTmp ? root + "/tmp2" : root);
        };
        use(c.first);
        HANDLE first = CreateMutexA(nullptr, FALSE, kName);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        pid_t child = fork();
        if (child == 0) {
            use(c.second);
            HANDLE h = CreateMutexA(nullptr, FALSE, kName);
            _exit(h != nullptr && GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Once the first has ended, a start in the second environment runs.
        EXPECT_TRUE(CloseHandle(first));
        use(c.second);
        HANDLE again = CreateMutexA(nullptr, FALSE, kName);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        CloseHandle(again);
    }
}

TEST(SingleInstance, RefusesALinkInPlaceOfTheLockFile) {
    gsfake::Fake fake;
    const std::string runtime = gsfake::TempRoot() + "/runtime";
    const std::string fallback = gsfake::TempRoot() + "/Lock-" + std::to_string(geteuid()) + ".lock";
    ASSERT_EQ(symlink("/etc/passwd", (runtime + "/Lock.lock").c_str()), 0);
    ASSERT_EQ(symlink("/etc/passwd", fallback.c_str()), 0);
    testing::internal::CaptureStderr();
    SetLastError(0);
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "Lock"), nullptr);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_NE(said.find("lock"), std::string::npos);
}

namespace {

// Whether another process taking the lock of `folder` (Linux path) finds it
// held by this one.
bool HeldForAnotherProcess(const std::string& folder) {
    std::string engine;
    if (!GsLinuxPathToEngine(folder.c_str(), &engine)) return false;
    const pid_t child = fork();
    if (child == 0) {
        HANDLE h = GsCreateFolderMutex(kName, engine.c_str());
        _exit(h == nullptr ? 2 : GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

HANDLE FolderLock(const std::string& folder) {
    std::string engine;
    EXPECT_TRUE(GsLinuxPathToEngine(folder.c_str(), &engine)) << folder;
    return GsCreateFolderMutex(kName, engine.c_str());
}

}  // namespace

// The game's lock belongs to its save folder: another start over the same
// folder, however its path is written, finds it held; a start over another
// folder, and the per-user lock of the name, do not.
TEST(SingleInstance, TheFolderLockIsHeldOverThatFolderOnly) {
    gsfake::Fake fake;
    const std::string root = gsfake::TempRoot();
    const std::string save = root + "/game/SAVE", other = root + "/other/SAVE";
    std::filesystem::create_directories(save);
    std::filesystem::create_directories(other);
    std::filesystem::create_directory_symlink(root + "/game", root + "/link");
    HANDLE first = FolderLock(save);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(seamtest::Exists(save + "/" + kName + ".lock"));

    const struct {
        const char* folder;
        bool held;
    } cases[] = {
        {"/game/SAVE", true},         {"/link/SAVE", true},
        {"/game/../game/SAVE", true}, {"/GAME/save", true},  // the engine's paths find folders whatever their case
        {"/other/SAVE", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HeldForAnotherProcess(root + c.folder), c.held) << c.folder;
    HANDLE user = CreateMutexA(nullptr, FALSE, kName);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(user);

    EXPECT_TRUE(CloseHandle(first));
    EXPECT_FALSE(HeldForAnotherProcess(save));
}

// A save folder that takes no lock file of its own (here a folder stands
// where the file belongs) is locked by its resolved path in the user's
// state folder, and still only over that folder; a link in place of the
// file is refused, as a missing folder is.
TEST(SingleInstance, AFolderWithoutItsLockFileIsLockedByItsPath) {
    gsfake::Fake fake;
    const std::string root = gsfake::TempRoot();
    const std::string save = root + "/game/SAVE", other = root + "/other/SAVE";
    std::filesystem::create_directories(save + "/" + kName + ".lock");
    std::filesystem::create_directories(other + "/" + kName + ".lock");
    HANDLE first = FolderLock(save);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    int keyed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root + "/home/.local/state"))
        keyed += entry.path().filename().string().rfind(std::string(kName) + "-", 0) == 0;
    EXPECT_EQ(keyed, 1);
    EXPECT_TRUE(HeldForAnotherProcess(save));
    EXPECT_FALSE(HeldForAnotherProcess(other));
    CloseHandle(first);

    const std::string linked = root + "/linked/SAVE";
    std::filesystem::create_directories(linked);
    ASSERT_EQ(symlink("/etc/passwd", (linked + "/" + kName + ".lock").c_str()), 0);
    for (const std::string& refused : {linked, root + "/missing/SAVE"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(FolderLock(refused), nullptr) << refused;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("lock"), std::string::npos) << refused;
    }
}

namespace {

struct Worker {
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
};

unsigned RunWorker(void* arg) {
    auto* w = static_cast<Worker*>(arg);
    while (!w->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++w->runs;
    return 42;
}

}  // namespace

TEST(Threads, WaitWithATimeOutAndReadTheExitCode) {
    Worker w;
    unsigned id = 0;
    HANDLE h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunWorker, &w, 0, &id));
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(h, 10), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    w.release = true;
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(w.runs, 1);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
}

TEST(Threads, ClosingTheHandleOfARunningThreadLetsItRun) {
    static Worker w;  // outlives the detached thread
    // A repeated run starts from a worker that has not run yet.
    w.release = false;
    w.runs = 0;
    HANDLE h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunWorker, &w, 0, nullptr));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(CloseHandle(h));
    w.release = true;
    for (int i = 0; i < 5000 && w.runs == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(w.runs, 1);
}

// Events, real and on the virtual clock: a set auto-reset event lets one
// wait through, a manual one every wait until reset; an unset one times
// out, on the main thread by moving the virtual clock on as Sleep does; a
// thread waiting on the virtual clock is let through by the set, however
// long its time-out, while the clock stands still.
TEST(Events, LetWaitsThroughOnceSetOrTimeOut) {
    for (const bool virtualClock : {false, true}) {
        SCOPED_TRACE(virtualClock ? "virtual clock" : "real clock");
        gsfake::Fake::Config config;
        config.virtualClock = virtualClock;
        gsfake::Fake fake(config);
        EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "named"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        HANDLE autoReset = CreateEventA(nullptr, FALSE, TRUE, nullptr);
        HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(autoReset, nullptr);
        ASSERT_NE(manual, nullptr);
        const uint32_t start = gsfake::Now();
        EXPECT_EQ(WaitForSingleObject(autoReset, 5), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(autoReset, 5), WAIT_TIMEOUT);
        if (virtualClock) {
            EXPECT_EQ(gsfake::Now(), start + 5);
        }
        EXPECT_TRUE(SetEvent(manual));
        EXPECT_EQ(WaitForSingleObject(manual, 5), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(manual, INFINITE), WAIT_OBJECT_0);
        EXPECT_TRUE(ResetEvent(manual));
        EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

        std::atomic<DWORD> result{0};
        std::thread waiter([&] { result = WaitForSingleObject(manual, 3600000); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const uint32_t before = gsfake::Now();
        EXPECT_TRUE(SetEvent(manual));
        waiter.join();
        EXPECT_EQ(result, WAIT_OBJECT_0);
        if (virtualClock) {
            EXPECT_EQ(gsfake::Now(), before);
        }
        EXPECT_TRUE(CloseHandle(autoReset));
        EXPECT_TRUE(CloseHandle(manual));
        EXPECT_FALSE(SetEvent(manual));
    }
}

TEST(CriticalSection, IsReentrantAndExclusive) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    // Still held once: another thread cannot enter.
    std::atomic<int> other{-1};
    std::thread([&] { other = TryEnterCriticalSection(&section); }).join();
    EXPECT_EQ(other, FALSE);
    LeaveCriticalSection(&section);

    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                EnterCriticalSection(&section);
                ++counter;
                LeaveCriticalSection(&section);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&section);
}

TEST(LastError, IsKeptPerThread) {
    SetLastError(ERROR_MORE_DATA);
    DWORD seen = 1;
    std::thread([&] {
        seen = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
    }).join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
}

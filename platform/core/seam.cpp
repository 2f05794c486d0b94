/*
 * Answers questions about the process's surroundings from overrides held in memory first and from
 * Linux second. One mutex guards the overrides, while the fake flag and its generation are atomics
 * outside it. The mutex is not recursive, so code that holds it must not call a function here that
 * locks it again; the inner scopes release it before the system fallbacks run. The folder
 * functions build on GetEnv, so an environment override reaches them too.
 */
#include "core/seam.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

namespace gs::seam {
namespace {

std::mutex g_mutex;
std::map<std::string, std::string> g_env;
std::optional<std::string> g_programPath;
std::optional<std::string> g_cwd;
bool g_programWritable = true;
std::atomic<bool> g_fakeActive{false};
std::atomic<uint64_t> g_fakeGeneration{0};

// A bare prefix test would put "/opt/game2" below "/opt/game", so the next character must be a
// slash. A folder that ends in one, such as "/", has already matched it.
bool IsBelow(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

}  // namespace

std::optional<std::string> GetEnv(const char* name) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_env.find(name);
        if (it != g_env.end()) {
            // An empty override stops the lookup here, so it hides a value the process environment
            // does have.
            if (it->second.empty()) return std::nullopt;
            return it->second;
        }
    }
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

void SetEnvOverride(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_env[name] = value;
}

void ClearEnvOverrides() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_env.clear();
}

std::string HomeDir() {
    if (auto home = GetEnv("HOME")) return *home;
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r also returns 0 when no entry exists, leaving found null. The strings lie in
    // buffer, so the folder is copied into the result before it goes.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return "/";
}

std::string UserHome() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Reads the override map directly, since GetEnv would fall back to the process's $HOME.
        auto it = g_env.find("HOME");
        if (it != g_env.end() && !it->second.empty()) return it->second;
    }
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    // Last resort, reached with the mutex released, because HomeDir locks it through GetEnv.
    return HomeDir();
}

static std::string AbsoluteXdg(const char* name, const char* fallback) {
    auto value = GetEnv(name);
    // The XDG rules ignore relative values.
    if (value && !value->empty() && (*value)[0] == '/') return *value;
    std::string home = HomeDir();
    // A home of "/" becomes empty, so the result is "/.config" and not "//.config".
    if (!home.empty() && home.back() == '/') home.pop_back();
    return home + fallback;
}

std::string ConfigHome() { return AbsoluteXdg("XDG_CONFIG_HOME", "/.config"); }
std::string DataHome() { return AbsoluteXdg("XDG_DATA_HOME", "/.local/share"); }

std::optional<std::string> RuntimeDir() {
    auto value = GetEnv("XDG_RUNTIME_DIR");
    if (value && !value->empty() && (*value)[0] == '/') return value;
    return std::nullopt;
}

std::string ProgramPath() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_programPath) return *g_programPath;
    }
    char buffer[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) return std::string();
    // readlink writes no NUL, so the returned length sets the end of the text.
    return std::string(buffer, static_cast<size_t>(n));
}

void SetProgramPathOverride(std::optional<std::string> path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_programPath = std::move(path);
}

std::string CurrentDir() {
    if (auto cwd = CwdOverride()) return *cwd;
    char buffer[PATH_MAX + 1];
    if (getcwd(buffer, sizeof buffer) == nullptr) return std::string();
    return buffer;
}

std::optional<std::string> CwdOverride() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_cwd;
}

void SetCwdOverride(std::optional<std::string> path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cwd = std::move(path);
}

void SetProgramFolderWritable(bool writable) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_programWritable = writable;
}

bool WriteRefused(const std::string& linuxPath) {
    // Must come before the lock, because ProgramPath takes the same mutex.
    std::string program = ProgramPath();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_programWritable) return false;
    size_t slash = program.rfind('/');
    if (slash == std::string::npos) return false;
    // "/opt/g/game" gives "/opt/g", while "/game" has its slash at 0 and gives "/".
    std::string folder = slash == 0 ? std::string("/") : program.substr(0, slash);
    std::string path = linuxPath;
    if (path.empty() || path[0] != '/') {
        // Reads g_cwd itself, as CwdOverride would lock the held mutex again.
        std::string base = g_cwd ? *g_cwd : std::string();
        if (base.empty()) {
            char buffer[PATH_MAX + 1];
            if (getcwd(buffer, sizeof buffer) != nullptr) base = buffer;
        }
        path = base + "/" + path;
    }
    return IsBelow(path, folder);
}

bool FakeActive() { return g_fakeActive.load(); }
uint64_t FakeGeneration() { return g_fakeGeneration.load(); }

void SetFakeActive(bool active) {
    g_fakeActive.store(active);
    // Counted after the flag is stored, so a thread that sees the new generation also sees the new
    // flag.
    g_fakeGeneration.fetch_add(1);
}

}  // namespace gs::seam

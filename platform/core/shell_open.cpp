// ShellExecuteA "open" of a web address: xdg-open started by posix_spawnp
// with the address as its one argument (never through a shell), its output
// to /dev/null, reaped by a detached thread so that nothing waits. Only
// http and https addresses of printable ASCII are opened. Under the fake
// nothing starts: the address is recorded.
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/seam.h"
#include "core/shell_open.h"
#include "win32/shell.h"

extern char** environ;

namespace {

std::mutex g_mutex;
std::vector<std::string> g_opens;
uint64_t g_generation = 0;

bool StartsWithNoCase(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsWebAddress(const char* address) {
    if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://")) return false;
    const size_t scheme = StartsWithNoCase(address, "http://") ? 7 : 8;
    if (address[scheme] == '\0') return false;
    for (const char* p = address; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c >= 0x7F) return false;
    }
    return true;
}

void Record(const char* address) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const uint64_t generation = gs::seam::FakeGeneration();
    if (generation != g_generation) {
        g_opens.clear();
        g_generation = generation;
    }
    g_opens.emplace_back(address);
}

bool Spawn(const char* address) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) return false;
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

namespace gs::shell {

std::vector<std::string> RecordedOpens() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_generation != gs::seam::FakeGeneration()) return {};
    return g_opens;
}

}  // namespace gs::shell

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
    auto result = [](intptr_t code) { return reinterpret_cast<HINSTANCE>(code); };
    if ((verb && std::strcmp(verb, "open") != 0) || !file || !IsWebAddress(file)) return result(SE_ERR_ACCESSDENIED);
    if (gs::seam::FakeActive()) {
        Record(file);
        return result(42);
    }
    return Spawn(file) ? result(42) : result(SE_ERR_NOASSOC);
}

// Process entry of the game: answers --version and --help (any other
// argument starts the game); refuses a program path the engine cannot hold;
// sets the heap up (large blocks mapped apart); turns SIGTERM, SIGHUP and
// SIGINT into the orderly quit (a repeat within a second is the same
// request); sets SDL's hints and the window class; then calls the engine's
// WinMain with the resource module, which takes the single-instance lock
// before anything else of the game starts.
#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <time.h>

#include "core/seam.h"
#include "core/window_backend.h"
#include "gs/platform_ext.h"
#include "win32/resource.h"
#include "win32/types.h"
#include "win32/window.h"

namespace gs {
const char* BuildString();
}
int WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int showCmd);

namespace {

std::string ResourceString(UINT id) {
    char buffer[1024] = {};
    LoadStringA(GsModuleHandle(), id, buffer, sizeof buffer);
    std::string utf8;
    if (!GsCp932ToUtf8(buffer, &utf8)) utf8.clear();
    return utf8;
}

// The first signal asks for the orderly quit. A sender often delivers its
// one request twice at once: `timeout`, a service manager or a terminal
// signal the process and then its whole group. So a signal within a second
// of the first is the same request; a later one (asked again, the quit
// taking too long) ends the process.
constexpr int64_t kRepeatGraceNs = 1'000'000'000;
std::atomic<int64_t> g_firstSignalNs{0};
static_assert(std::atomic<int64_t>::is_always_lock_free);

int64_t MonotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);                          // async-signal-safe
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec + 1;  // never 0
}

void OnQuitSignal(int sig) {
    const int savedErrno = errno;
    const int64_t now = MonotonicNs();
    int64_t first = 0;
    if (g_firstSignalNs.compare_exchange_strong(first, now)) {
        gs::win::RaiseQuitSignal();
    } else if (now - first >= kRepeatGraceNs) {
        std::signal(sig, SIG_DFL);
        raise(sig);
    }
    errno = savedErrno;
}

void InstallSignalHandlers() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(
                "usage: ziza [--version | --help]\n"
                "Plays the game of the program's folder, one at a time over a save folder.\n"
                "  --version  the about text and the build, then ends\n"
                "  --help     this usage, then ends\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n%s\n", ResourceString(IDS_GS_ABOUT).c_str(), gs::BuildString());
            return 0;
        }
    }

    // The engine keeps its program path in cp932 within 260 bytes.
    std::string linuxPath = gs::seam::ProgramPath();
    std::string enginePath;
    if (!GsLinuxPathToEngine(linuxPath.c_str(), &enginePath)) {
        std::fprintf(stderr,
                     "ziza: the program path \"%s\" cannot be written in cp932; "
                     "move the program to another folder\n",
                     linuxPath.c_str());
        return 1;
    }
    if (enginePath.size() >= MAX_PATH) {
        std::fprintf(stderr,
                     "ziza: the program path \"%s\" is too long (%zu bytes, at most %d); "
                     "move the program to a shorter folder\n",
                     linuxPath.c_str(), enginePath.size(), MAX_PATH - 1);
        return 1;
    }

    GsSetUpHeap();
    InstallSignalHandlers();
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::string wmClass = ResourceString(IDS_GS_CLASS_NAME);
    if (!wmClass.empty()) {
        setenv("SDL_VIDEO_X11_WMCLASS", wmClass.c_str(), 0);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", wmClass.c_str(), 0);
    }

    std::string args;
    for (int i = 1; i < argc; ++i) {
        if (!args.empty()) args += ' ';
        args += argv[i];
    }
    std::string cmdLine;
    if (!GsUtf8ToCp932(args, &cmdLine)) cmdLine.clear();
    return WinMain(GsModuleHandle(), nullptr, cmdLine.data(), SW_SHOWNORMAL);
}

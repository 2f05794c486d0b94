// Start-up and the full-screen switch of the game, on the SDL back end (the
// dummy video and audio drivers unless a display is set): the time from the
// process's start to the end of its first frame (the first presented
// picture, composition and presentation included), the CPU time the main
// thread spent up to then (the start's own work, which a loaded machine
// stretches less than the time since the launch), and how long a switch out
// of full screen and back takes, in frames of 1/60 s. The game of the
// program folder (the demo, built beside this program) starts with the
// default settings (full screen), in fresh settings, save and run-time folders.
// Each run is a child process of its own (the engine starts once per
// process); the figures are the medians of the runs.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "window/app_frame.h"
#include "base/registry.h"
#include "app/main_window.h"
#include "data/config_manager.h"
#include "gs/platform_ext.h"
#include "win32/kernel.h"
#include "win32/registry.h"
#include "win32/resource.h"

int WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int showCmd);

namespace {

double g_firstFrame = -1, g_firstFrameWork = -1, g_leave = -1, g_enter = -1;
int g_frames = 0;

double Seconds(clockid_t clock = CLOCK_MONOTONIC) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// After each frame: the first one's end; at the fifth, the switch out of
// full screen and back, each timed; then the orderly quit.
void Observe(int after) {
    if (!after) return;
    ++g_frames;
    if (g_firstFrame < 0) {
        g_firstFrame = Seconds();
        g_firstFrameWork = Seconds(CLOCK_THREAD_CPUTIME_ID);
    }
    if (g_frames != 5) return;
    CGsGameWindow* w = CGsAppFrame::GetFrame()->GetMainWindow();
    double t = Seconds();
    w->SetFullScreen(0);
    g_leave = Seconds() - t;
    t = Seconds();
    w->SetFullScreen(1);
    g_enter = Seconds() - t;
    w->PostMessage(WM_SS_QUIT, 0, 0);
}

// Whether another process holds the single-instance lock of this start's
// save folder (a game started by hand over the same folder).
bool LockHeldElsewhere() {
    char name[257] = {};
    LoadStringA(GsModuleHandle(), IDS_GS_MUTEX_NAME, name, 256);
    HANDLE lock = GsCreateFolderMutex(name, CSsConfigManager::FindSaveFolder().c_str());
    const bool held = lock != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
    if (lock) CloseHandle(lock);
    return held;
}

int Child() {
    GsSetUpHeap();  // as the game's main() does
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    CMainWindow::SetFrameObserver(&Observe);
    char cmd[1] = {0};
    WinMain(GsModuleHandle(), nullptr, cmd, SW_SHOWNORMAL);
    if (g_frames == 0 && LockHeldElsewhere()) {
        std::printf("the game did not start: another instance of it runs over its save folder %s\n",
                    GsShownPath(CSsConfigManager::FindSaveFolder().c_str()).c_str());
        return 1;
    }
    // The first frame's end on the monotonic clock, which the parent reads
    // too: from before the fork and exec to here is the launch.
    std::printf("%.6f %.6f %.6f %.6f\n", g_firstFrame, g_leave * 1e3, g_enter * 1e3, g_firstFrameWork * 1e3);
    return 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return Child();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    char folder[] = "/tmp/bench_startup.XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string root = folder;
    std::filesystem::create_directories(root + "/config");
    std::filesystem::create_directories(root + "/run");
    std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    // A save folder of its own (the registry's "SavePath"), so that a game
    // played from the same program folder neither holds its lock nor lends
    // it its settings.
    std::string saveRoot;
    if (!GsLinuxPathToEngine(root.c_str(), &saveRoot)) return 1;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, GS_REGISTRY_GAME_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS ||
        RegSetValueExA(key, "SavePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(saveRoot.c_str()),
                       static_cast<DWORD>(saveRoot.size() + 1)) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot set the benchmark's save folder in %s/config\n", root.c_str());
        return 1;
    }
    RegCloseKey(key);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::vector<double> first, work, leave, enter;
    for (int r = 0; r < runs; ++r) {
        int out[2];
        if (pipe(out) != 0) return 1;
        const double launched = Seconds();
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execl("/proc/self/exe", argv[0], "--child", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        double a = -1, b = -1, c = -1, d = -1;
        // The child's last line holds its figures.
        const size_t line = text.rfind('\n', text.size() > 1 ? text.size() - 2 : 0);
        if (std::sscanf(text.c_str() + (line == std::string::npos ? 0 : line + 1), "%lf %lf %lf %lf", &a, &b, &c, &d) !=
                4 ||
            a <= 0) {
            std::fprintf(stderr, "run %d gave no figures:\n%s\n", r + 1, text.c_str());
            continue;
        }
        first.push_back((a - launched) * 1e3);
        work.push_back(d);
        leave.push_back(b);
        enter.push_back(c);
    }
    std::filesystem::remove_all(root);
    if (first.empty()) return 1;
    const double frame = 1000.0 / 60;
    std::printf("start-up: %zu runs, %s video driver\n", first.size(),
                std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "default");
    std::printf("first presented frame %.1f ms after the process starts (median; %.1f to %.1f)\n", Median(first),
                *std::min_element(first.begin(), first.end()), *std::max_element(first.begin(), first.end()));
    std::printf("main thread's CPU time to then %.1f ms (median; %.1f to %.1f)\n", Median(work),
                *std::min_element(work.begin(), work.end()), *std::max_element(work.begin(), work.end()));
    std::printf("full screen off %.2f ms = %.2f frames, on %.2f ms = %.2f frames (medians)\n", Median(leave),
                Median(leave) / frame, Median(enter), Median(enter) / frame);
    return 0;
}

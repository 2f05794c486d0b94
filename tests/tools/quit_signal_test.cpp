// The game itself (`ziza`, on SDL's dummy drivers) asked to quit by a
// signal as `timeout`, a service manager or a closed terminal ask it: the
// signal sent to the process and, at once, to its whole group. The one
// request delivered twice is one orderly quit: the game writes its system
// data and exits 0, not killed by the second copy, and its teardown at exit
// (the window's textures released after WinMain returns) is clean under the
// sanitizers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A game folder of its own: the program and the game's files of the build's
// program folder, linked (or copied) into a temporary folder.
fs::path MakeGameFolder() {
    const fs::path dir = fs::temp_directory_path() / ("ziza_quit_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const fs::path bin = ZIZA_BIN_DIR;
    for (const auto& entry : fs::directory_iterator(bin)) {
        const std::string name = entry.path().filename().string();
        const std::string ext = entry.path().extension().string();
        const bool wanted = name == "ziza" || name == "movie" || ext == ".pak" || ext == ".dat";
        if (!wanted) continue;
        std::error_code ec;
        if (entry.is_directory()) {
            fs::copy(entry.path(), dir / name, fs::copy_options::recursive, ec);
        } else {
            fs::create_hard_link(entry.path(), dir / name, ec);
            if (ec) fs::copy_file(entry.path(), dir / name, ec);
        }
        EXPECT_FALSE(ec) << name << ": " << ec.message();
    }
    return dir;
}

// Whether sig is set in one of the process's signal masks of
// /proc/PID/status ("SigCgt:" caught, "ShdPnd:" pending).
bool InMask(pid_t pid, const char* mask, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(mask, 0) != 0) continue;
        const unsigned long long bits = std::stoull(line.substr(std::string(mask).size()), nullptr, 16);
        return (bits >> (sig - 1)) & 1;
    }
    return false;
}

// Waits for the child to end (a guard against a hang, not a measure).
bool WaitForExit(pid_t pid, int* status, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        const pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

struct QuitCase {
    const char* name;
    int sig;
};

// Starts the game of the folder, sends it sig as `timeout` does (the process,
// then its group) and checks that it quit in order: exit 0, system data
// written.
void QuitsInOrderOnASignal(const fs::path& dir, int sig) {
    const std::string program = (dir / "ziza").string();
    const std::string home = (dir / "home").string();
    // Under the leak checker, fontconfig's own unfreed block is its own
    // (as in every test program); the game's leaks still count.
    const std::string suppressions = (dir / "lsan.supp").string();
    std::ofstream(suppressions) << "leak:libfontconfig.so\n";

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setpgid(0, 0);  // its own group, as a command run by `timeout`
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("LSAN_OPTIONS", ("suppressions=" + suppressions + ":print_suppressions=0").c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid);

    int status = 0;
    bool ready = false;
    for (int i = 0; i < 3000 && !ready; ++i) {  // up to a minute for the start
        ready = InMask(pid, "SigCgt:", sig);
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Let the game reach its main loop and show its first frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(ready) << "the game never installed its handler";
    // The process first; once it has taken that signal, the group.
    kill(pid, sig);
    for (int i = 0; i < 500 && InMask(pid, "ShdPnd:", sig); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(-pid, sig);

    const bool ended = WaitForExit(pid, &status, std::chrono::seconds(120));
    if (!ended) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended) << "the game did not quit";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_TRUE(fs::exists(dir / "SAVE" / "SysEnv.dat"));
    EXPECT_TRUE(fs::exists(dir / "SAVE" / "SysFlag.dat"));
}

TEST(QuitSignal, ASignalSentToTheProcessAndItsGroupIsOneOrderlyQuit) {
    const QuitCase cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = MakeGameFolder();
        QuitsInOrderOnASignal(dir, c.sig);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

// A game whose entry script never waits runs it on from frame to frame, and
// each frame ends: the signal still quits it in order.
TEST(QuitSignal, AGameWhoseEntryNeverWaitsQuitsInOrder) {
    const fs::path dir = MakeGameFolder();
    fs::create_directories(dir / "src");
    std::ofstream(dir / "src" / "SysEntry.zs") << "spin:\n    eval var[1] = var[1] + 1\n    jump \"spin\"\n";
    const std::string assemble =
        std::string(ZIZA_BIN_DIR) + "/ziza-asm " + (dir / "src").string() + " -o " + (dir / "Scr10.pak").string();
    ASSERT_EQ(std::system(assemble.c_str()), 0);
    QuitsInOrderOnASignal(dir, SIGTERM);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

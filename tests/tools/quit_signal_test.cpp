// The game itself (`ziza`, on SDL's dummy drivers) asked to quit by a
// signal as `timeout`, a service manager or a closed terminal ask it: the
// signal sent to the process and, at once, to its whole group. The one
// request delivered twice is one orderly quit: the game writes its system
// data and exits 0, not killed by the second copy, and its teardown at exit
// (the window's textures released after WinMain returns) is clean under the
// sanitizers. And the game's single-instance lock is its save folder's: a
// game over another folder (the player's, while the tests run) leaves the
// test's game to run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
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

// Starts the game of `dir` in its own process group, with a home and XDG
// folders of its own below dir, its stderr into dir/stderr.txt.
pid_t StartGame(const fs::path& dir) {
    const std::string program = (dir / "ziza").string();
    const std::string home = (dir / "home").string();
    const std::string err = (dir / "stderr.txt").string();
    // Under the leak checker, fontconfig's own unfreed block is its own
    // (as in every test program); the game's leaks still count.
    const std::string suppressions = (dir / "lsan.supp").string();
    std::ofstream(suppressions) << "leak:libfontconfig.so\n";
    const pid_t pid = fork();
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
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) dup2(fd, 2);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);
    return pid;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the game of the folder, sends it sig as `timeout` does (the process,
// then its group) and checks that it quit in order: exit 0, system data
// written.
void QuitsInOrderOnASignal(const fs::path& dir, int sig) {
    const pid_t pid = StartGame(dir);
    ASSERT_GE(pid, 0);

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
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ADD_FAILURE() << ReadFile(dir / "stderr.txt");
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

// Whether process `pid` holds the game's lock of the save folder dir/SAVE
// (read from /proc/locks, so that looking never takes the lock itself).
bool HoldsLock(pid_t pid, const fs::path& dir) {
    struct stat st;
    const fs::path file = dir / "SAVE" / "PebbleSpring_HostModule42_GuidName.lock";
    if (stat(file.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string id, type, mode, access, device;
        long holder = 0;
        if (!(fields >> id >> type >> mode >> access >> holder >> device) || type != "FLOCK") continue;
        const size_t colon = device.rfind(':');
        if (holder == pid && colon != std::string::npos &&
            std::stoull(device.substr(colon + 1)) == static_cast<unsigned long long>(st.st_ino))
            return true;
    }
    return false;
}

bool WaitForLock(pid_t pid, const fs::path& dir) {
    for (int i = 0; i < 3000; ++i) {  // up to a minute for the start
        if (HoldsLock(pid, dir)) return true;
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Ends a game still running with the orderly quit; its exit status.
int Quit(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    if (!WaitForExit(pid, &status, std::chrono::seconds(120))) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return status;
}

// The player's game (another instance of the same user, its own save
// folder) leaves the game of a test to run over its own save folder; a
// second start over the player's folder ends at once, status 0, saying in
// one line that the game is already running, and the player's game plays on.
TEST(SingleInstance, AGameOverAnotherSaveFolderLeavesThisOneToRun) {
    const fs::path player = MakeGameFolder(), test = MakeGameFolder();
    const pid_t first = StartGame(player);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForLock(first, player)) << ReadFile(player / "stderr.txt");

    const pid_t other = StartGame(test);
    ASSERT_GT(other, 0);
    EXPECT_TRUE(WaitForLock(other, test)) << "the test's game did not start: " << ReadFile(test / "stderr.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // into its main loop
    const int otherStatus = Quit(other);
    EXPECT_TRUE(WIFEXITED(otherStatus) && WEXITSTATUS(otherStatus) == 0) << otherStatus;
    EXPECT_TRUE(fs::exists(test / "SAVE" / "SysEnv.dat"));

    fs::rename(player / "stderr.txt", player / "first-stderr.txt");
    const pid_t second = StartGame(player);
    ASSERT_GT(second, 0);
    int status = 0;
    const bool ended = WaitForExit(second, &status, std::chrono::seconds(60));  // a guard, not a measure
    if (!ended) Quit(second);
    EXPECT_TRUE(ended) << "the second start over the same save folder did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string said = ReadFile(player / "stderr.txt");
    EXPECT_NE(said.find("already running"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the player's game ended";

    const int firstStatus = Quit(first);
    EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstStatus;
    std::error_code ec;
    for (const fs::path& dir : {player, test}) fs::remove_all(dir, ec);
}

}  // namespace

// Running a command-line tool of the build from a test: in a folder of the
// test's, its status and what it printed.
//
// Long runs of the game that several tests read are kept: a kept run is
// made once in a process, in a folder of its own that goes with the
// process, and read again by every later test of that process while what
// made it holds (the same commands, the same input files, ziza-run and the
// game folder as they were). A shared replay is one such run of ziza-run:
// every test file that reads it names the files it wants dumped (at
// start-up, through WantReplay), so that one run makes them all.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tooltest {

struct Result {
    int status;
    std::string out, err;
};

// A run's folder, removed at the end of its scope unless the test has
// failed: then it is kept, and its path printed.
struct KeptOnFailure {
    std::filesystem::path dir;
    ~KeptOnFailure() {
        if (testing::Test::HasFailure())
            std::printf("the run is in %s\n", dir.c_str());
        else
            std::filesystem::remove_all(dir);
    }
};

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `tool args` (args as a shell would split them) in dir. With a `name`,
// what it printed and its status stay in dir as NAME.out, NAME.err and
// NAME.status, for KeptResult to read again; without, in out.txt and err.txt.
inline Result RunTool(const std::filesystem::path& dir, const std::string& tool, const std::string& args,
                      const std::string& name = "") {
    const std::string out = name.empty() ? "out.txt" : name + ".out";
    const std::string err = name.empty() ? "err.txt" : name + ".err";
    const std::string cmd =
        "cd '" + dir.string() + "' && '" ZIZA_BIN_DIR "/" + tool + "' " + args + " >" + out + " 2>" + err;
    int rc = std::system(cmd.c_str());
    const Result result{(rc >> 8) & 0xFF, Slurp(dir / out), Slurp(dir / err)};
    if (!name.empty()) std::ofstream(dir / (name + ".status")) << result.status;
    return result;
}

// A run that RunTool made with `name` in dir.
inline Result KeptResult(const std::filesystem::path& dir, const std::string& name) {
    const std::string status = Slurp(dir / (name + ".status"));
    return {status.empty() ? -1 : std::atoi(status.c_str()), Slurp(dir / (name + ".out")),
            Slurp(dir / (name + ".err"))};
}

// What a kept run depends on besides its commands: ziza-run and every file
// of the game folder (the test programs left out), by size and time.
inline std::string BuildStamp() {
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(ZIZA_BIN_DIR, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (!it->is_regular_file() || file.rfind("test_", 0) == 0 || file.rfind("fuzz_", 0) == 0) continue;
        std::error_code fileEc;
        const auto size = fs::file_size(it->path(), fileEc);
        const auto time = fs::last_write_time(it->path(), fileEc).time_since_epoch().count();
        lines.push_back(fs::relative(it->path(), ZIZA_BIN_DIR).string() + " " + std::to_string(size) + " " +
                        std::to_string(time) + "\n");
    }
    std::sort(lines.begin(), lines.end());
    std::string stamp;
    for (const std::string& line : lines) stamp += line;
    return stamp;
}

// The folder of the kept run `name`: made by make(folder) in an empty folder
// unless the one kept holds the same key (the caller's account of what the
// run does: its commands and the contents of its input files) and build
// stamp. Threads that want it at once wait for the one that makes it.
inline std::filesystem::path KeptRun(const std::string& name, const std::string& key,
                                     const std::function<void(const std::filesystem::path&)>& make) {
    namespace fs = std::filesystem;
    struct Kept {
        std::mutex making;
        std::string stamp;  // of the run this process made or read
    };
    static std::mutex lock;
    static std::map<std::string, Kept> kept;  // by name
    Kept* run = nullptr;
    {
        const std::lock_guard<std::mutex> guard(lock);
        run = &kept[name];
    }
    const std::lock_guard<std::mutex> making(run->making);
    static const struct Root {
        fs::path path = fs::temp_directory_path() / ("ziza_kept_" + std::to_string(::getpid()));
        ~Root() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } root;
    const fs::path dir = root.path / name;
    const std::string stamp = key + "\n--- build\n" + BuildStamp();
    if (run->stamp == stamp) return dir;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    make(dir);
    run->stamp = stamp;
    return dir;
}

// --- shared replays of the game ------------------------------------------------

struct Replay {
    std::filesystem::path dir;  // the dumps, and the state folder with --state
    Result result;
    std::string key;  // what made it, for the key of a run that starts from it
};

struct ReplayWants {
    std::string input, options;
    std::set<std::string> dumps;
};

inline std::map<std::string, ReplayWants>& Replays() {
    static std::map<std::string, ReplayWants> replays;
    return replays;
}

// Adds `dumps` (ziza-run's dump options, each with its frame and file) to the
// shared replay `name`: ziza-run over the game with the input file `input`
// and `options` (its frames, --state and the like, the same for every file
// that wants it). Called at start-up (from a namespace-scope initialiser), so
// that the replay is one run whatever test runs first. Returns true.
inline bool WantReplay(const std::string& name, const std::string& input, const std::string& options,
                       const std::vector<std::string>& dumps) {
    ReplayWants& wants = Replays()[name];
    if (!wants.input.empty() && (wants.input != input || wants.options != options)) {
        std::fprintf(stderr, "the shared replay %s is wanted with two inputs or two sets of options\n", name.c_str());
        std::abort();
    }
    wants.input = input;
    wants.options = options;
    wants.dumps.insert(dumps.begin(), dumps.end());
    return true;
}

// The shared replay `name`, made at its first use (or kept from before).
inline Replay SharedReplay(const std::string& name) {
    const auto found = Replays().find(name);
    if (found == Replays().end()) {
        std::fprintf(stderr, "the shared replay %s is not wanted\n", name.c_str());
        std::abort();
    }
    const ReplayWants& wants = found->second;
    std::string args = "'" ZIZA_BIN_DIR "' --input '" + wants.input + "' " + wants.options;
    for (const std::string& dump : wants.dumps) args += " " + dump;
    const std::string key = args + "\n--- input\n" + Slurp(wants.input);
    const std::filesystem::path dir =
        KeptRun(name, key, [&args](const std::filesystem::path& folder) { RunTool(folder, "ziza-run", args, "run"); });
    return {dir, KeptResult(dir, "run"), key};
}

}  // namespace tooltest

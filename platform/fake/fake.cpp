// The fake back end's kernel controls: virtual clock, sandboxed folders,
// registry sandbox, file-write failures, mounts.
#include "gsfake/fake.h"

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "core/atomic_file.h"
#include "core/clock.h"
#include "core/mounts.h"
#include "core/registry_store.h"
#include "core/seam.h"
#include "win32/crt.h"

namespace gsfake {
namespace {

// Builds and tears down one sandbox for a test. The constructor clears the core overrides, makes a
// fresh temp root with its subfolders, and points the program path, working folder and environment
// into it; the destructor clears the overrides again and removes the tree unless asked to keep it.
// g_root, g_keepRoot and g_installed are process-wide and link the two ends, so a second Fake is
// refused while one lives. The free functions hand a test's request straight to the core module
// that owns the setting.
std::string g_root;
bool g_keepRoot = false;
bool g_installed = false;

// An existing folder is accepted. The chmod is needed because mkdir's mode is cut by the umask:
// under 077, a request for 0755 would give 0700.
void MakeFolder(const std::string& path, mode_t mode) {
    if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) throw std::runtime_error("gsfake: cannot make " + path);
    chmod(path.c_str(), mode);
}

// Returning 0 keeps nftw walking even when one entry cannot be removed.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
}

// A clean seam: no overrides, real clock, registry files under the real
// XDG folder, the real mount table.
void ResetSeam() {
    gs::clock::UseVirtual(false, 0, std::thread::id());
    gs::clock::PinLocalTime(nullptr);
    gs::seam::ClearEnvOverrides();
    gs::seam::SetProgramPathOverride(std::nullopt);
    gs::seam::SetCwdOverride(std::nullopt);
    gs::seam::SetProgramFolderWritable(true);
    gs::registry::UseFilesIn(std::nullopt);
    // Disarms a failure that was armed but never reached, so it cannot hit a later test's write.
    gs::atomic_file::FailNext(gs::atomic_file::Step::None);
    gs::mounts::SetMountsText(std::nullopt);
    GsSrand(1);
}

}  // namespace

Fake::Fake() : Fake(Config()) {}

Fake::Fake(const Config& config) {
    // Tested before ResetSeam, so that a refused second Fake leaves the living one's overrides
    // alone.
    if (g_installed) throw std::logic_error("gsfake: only one Fake at a time");
    ResetSeam();
    // TMPDIR counts only as an absolute path; unset, empty or relative, it gives way to /tmp.
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/gsfake-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("gsfake: cannot make a temp root");
    g_root = buffer.data();
    g_keepRoot = config.keepTempRoot;
    for (const char* sub : {"/program", "/cwd", "/config", "/data", "/home"}) MakeFolder(g_root + sub, 0755);
    MakeFolder(g_root + "/runtime", 0700);

    gs::seam::SetProgramPathOverride(g_root + "/program/ziza");
    gs::seam::SetCwdOverride(g_root + "/cwd");
    gs::seam::SetEnvOverride("HOME", g_root + "/home");
    gs::seam::SetEnvOverride("XDG_CONFIG_HOME", g_root + "/config");
    gs::seam::SetEnvOverride("XDG_DATA_HOME", g_root + "/data");
    gs::seam::SetEnvOverride("XDG_RUNTIME_DIR", g_root + "/runtime");
    gs::seam::SetEnvOverride("TMPDIR", g_root);
    // An engaged value, unlike the std::nullopt in ResetSeam, which selects the real mount table.
    gs::mounts::SetMountsText(std::string());
    if (config.virtualClock) gs::clock::UseVirtual(true, config.startTime, std::this_thread::get_id());
    // Set after the steps that can throw, so a failed construction does not block the next Fake.
    g_installed = true;
    gs::seam::SetFakeActive(true);
}

Fake::~Fake() {
    ResetSeam();
    // FTW_DEPTH gives a folder's contents before the folder, as remove takes only empty folders;
    // FTW_PHYS keeps the walk from following links out of the root.
    if (!g_keepRoot && !g_root.empty()) nftw(g_root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    g_root.clear();
    g_installed = false;
    gs::seam::SetFakeActive(false);
}

void SetTime(uint32_t ms) { gs::clock::SetTime(ms); }
uint32_t Now() { return gs::clock::Now(); }
void Advance(uint32_t ms) { gs::clock::Advance(ms); }
void SetAdvancePerRead(uint32_t ms) { gs::clock::SetAdvancePerRead(ms); }
void SetCounterStep(uint32_t us) { gs::clock::SetCounterStep(us); }
std::vector<uint32_t> SleepLog() { return gs::clock::SleepLog(); }
void SetLocalTime(const SYSTEMTIME& t) { gs::clock::PinLocalTime(&t); }

std::string TempRoot() { return g_root; }
void SetProgramPath(std::string linuxPath) { gs::seam::SetProgramPathOverride(std::move(linuxPath)); }
void SetCwd(std::string linuxPath) { gs::seam::SetCwdOverride(std::move(linuxPath)); }
void SetXdg(std::string var, std::string path) { gs::seam::SetEnvOverride(var, path); }
void SetProgramFolderWritable(bool writable) { gs::seam::SetProgramFolderWritable(writable); }

void RegistryInMemory() { gs::registry::UseMemory(); }
void RegistryInDir(std::string dir) { gs::registry::UseFilesIn(std::move(dir)); }

void RegPut(std::string key, std::string name, DWORD type, std::string bytes) {
    if (!gs::registry::Put(key, name, type, bytes))
        throw std::runtime_error("gsfake: cannot store the registry value " + name);
}

std::optional<RegValue> RegGet(std::string key, std::string name) {
    auto value = gs::registry::Get(key, name);
    if (!value) return std::nullopt;
    return RegValue{value->type, value->data};
}

void FailNextFileWrite(Step step) {
    using gs::atomic_file::Step;
    // In this body Step means the core enum, while the parameter has the fake's own. The
    // parameter's number is the index, so 3 arms Rename, and the order here must match the fake's
    // enum.
    static const Step map[] = {Step::Open, Step::Write, Step::Fsync, Step::Rename, Step::DirSync};
    gs::atomic_file::FailNext(map[static_cast<int>(step)]);
}

void SetMounts(std::string procMountsText) { gs::mounts::SetMountsText(std::move(procMountsText)); }

}  // namespace gsfake

// COM start-up counting and the table of creatable classes.
#include "core/com.h"

#include "win32/directshow.h"
#include "win32/xaudio2.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace gs {
namespace {

// Creates COM objects by looking up a class id in a table of factories. CoCreateInstance finds the
// factory and lets it make the object and answer for the requested interface; RegisterComClass
// edits the same table under the same lock. The CoInitialize calls only keep a count, and creation
// does not check it.
struct ComClass {
    CLSID clsid;
    ComFactory factory;
};

// Built on first call, so it is ready even for a caller running during static initialisation.
// Callers hold ClassesLock while using the reference.
std::vector<ComClass>& Classes() {
    // One line per creatable class of the seam.
    static std::vector<ComClass> classes = {
        {CLSID_ShellLink, &CreateShellLink},
        {CLSID_XAudio2, CreateXAudio2Engine},
        {CLSID_XAudio2_Debug, CreateXAudio2Engine},
        {CLSID_FilterGraph, CreateFilterGraph},
    };
    return classes;
}

std::mutex& ClassesLock() {
    static std::mutex lock;
    return lock;
}

std::atomic<int> g_initCount{0};

}  // namespace

void RegisterComClass(const CLSID& clsid, ComFactory factory) {
    std::lock_guard<std::mutex> hold(ClassesLock());
    for (ComClass& c : Classes()) {
        if (c.clsid == clsid) {
            // Replacing in place keeps one entry per id, so the lookup's first match is the
            // current factory.
            c.factory = factory;
            return;
        }
    }
    Classes().push_back({clsid, factory});
}

int ComInitCount() { return g_initCount.load(); }

}  // namespace gs

HRESULT CoInitialize(void*) {
    ++gs::g_initCount;
    return S_OK;
}

HRESULT CoInitializeEx(void*, DWORD) {
    ++gs::g_initCount;
    return S_OK;
}

void CoUninitialize() {
    if (gs::g_initCount.load() > 0) --gs::g_initCount;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    gs::ComFactory factory = nullptr;
    {
        std::lock_guard<std::mutex> hold(gs::ClassesLock());
        for (const gs::ComClass& c : gs::Classes()) {
            if (c.clsid == clsid) {
                factory = c.factory;
                break;
            }
        }
    }
    if (!factory) return REGDB_E_CLASSNOTREG;
    // Called after the lock is released, so a factory may itself create or register classes
    // without deadlocking on the non-recursive mutex.
    return factory(iid, out);
}

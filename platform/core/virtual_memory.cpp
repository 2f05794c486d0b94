// Pages of memory (VirtualAlloc, VirtualFree): anonymous private mappings of
// their own, so that a large buffer goes back to the system as soon as it is
// freed instead of staying in the allocator's heap. The sizes of the regions
// handed out are kept here, since a release names only the address. And the
// heap's set-up at the start of the process (GsSetUpHeap).
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <unordered_map>

#include "gs/platform_ext.h"
#include "win32/kernel.h"

namespace {

struct Regions {
    std::mutex lock;
    std::unordered_map<void*, size_t> sizes;
};

Regions& R() {
    static Regions* regions = new Regions;  // outlives every static holder of pages
    return *regions;
}

size_t PageSize() {
    static const size_t size = [] {
        long s = sysconf(_SC_PAGESIZE);
        return s > 0 ? static_cast<size_t>(s) : size_t(4096);
    }();
    return size;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect) {
    if (address || size == 0 || allocationType != (MEM_COMMIT | MEM_RESERVE) || protect != PAGE_READWRITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const size_t page = PageSize();
    if (size > SIZE_MAX - page) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const size_t bytes = (size + page - 1) / page * page;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    try {
        std::lock_guard<std::mutex> hold(R().lock);
        R().sizes.emplace(p, bytes);
    } catch (...) {
        munmap(p, bytes);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return p;
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType) {
    if (!address || size != 0 || freeType != MEM_RELEASE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t bytes = 0;
    {
        std::lock_guard<std::mutex> hold(R().lock);
        auto it = R().sizes.find(address);
        if (it == R().sizes.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);  // not the start of a region handed out
            return FALSE;
        }
        bytes = it->second;
        R().sizes.erase(it);
    }
    munmap(address, bytes);
    return TRUE;
}

void GsSetUpHeap() {
    // A fixed threshold also turns the heap's dynamic one off.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

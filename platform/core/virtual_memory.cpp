// Pages of memory (VirtualAlloc, VirtualFree): anonymous private mappings of
// their own, so that a large buffer goes back to the system as soon as it is
// freed instead of staying in the allocator's heap. A region of 2 MiB or more
// starts on a 2-MiB boundary and asks for the system's huge pages, so that a
// picture's first writes take a fault per 2 MiB instead of one per page (the
// mapping ends where the region does: no page past its end is ever taken).
// The sizes of the regions handed out are kept here, since a release names
// only the address. The regions let go stay mapped in a bounded pool and
// serve the next region of a like size (as long or up to twice as long, cut
// to the size asked), zeroed again, so that a screen or a scene that opens
// new pictures decodes them into pages the process already holds: a fresh
// page's first touch costs the system ten times a clear of a page already
// there, and under a virtual machine far more. A region that none fits
// takes the longest shorter one, grown in place or moved with its pages, so
// that only its new part is fresh. The pool counts toward the memory the
// game may hold: it keeps nothing past a budget of the process's resident
// memory, and fresh pages that would take the process past it first give
// back as many kept bytes (the oldest first). In the time a frame waits for
// the next one, the game has regions mapped and made resident ahead of need
// (GsMakeKeptPagesReady, one a call), within the same bounds and with room to
// spare under the budget, so that a picture decoded in a later frame finds
// pages the process already holds. And the heap's set-up at the start of the
// process (GsSetUpHeap), and the pages a caller is about to write made
// resident in one call (GsTakePages).
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "gs/platform_ext.h"
#include "sdl/sdl_window.h"
#include "win32/kernel.h"

namespace {

// The pool's bounds: eight regions and 24 MiB (seven screens' worth of
// pictures); regions from 64 KiB are kept. And the resident memory the pool
// counts toward: it keeps nothing that would take the process past 96 MiB
// (the game's whole budget is 100 MiB), and fresh pages that would take it
// past that give back kept ones first.
constexpr size_t kPoolRegions = 8;
constexpr size_t kPoolBytes = size_t(24) << 20;
constexpr size_t kKeptFrom = size_t(64) << 10;
// The region that GsMakeKeptPagesReady maps and makes resident: a screen's
// picture of 1280x720 fits it, a longer one grows it.
constexpr size_t kReadyRegion = size_t(4) << 20;
std::atomic<size_t> g_residentBudget{size_t(96) << 20};

// A kept region of `kept` bytes serves one of `bytes`: a like size.
bool Fits(size_t kept, size_t bytes) { return kept >= bytes && kept - bytes <= bytes; }

// A region let go and kept mapped: its start and its length (whole pages,
// all of which its last owner could write).
struct Kept {
    void* start;
    size_t bytes;
    bool ready = false;  // made ready ahead of need (GsMakeKeptPagesReady), not let go
};

struct Regions {
    std::mutex lock;  // the sizes and the pool: callers come from any thread
    std::unordered_map<void*, size_t> sizes;
    Kept pool[kPoolRegions];  // oldest first
    size_t count = 0;
    size_t pooled = 0;   // their bytes in all
    uint64_t fresh = 0;  // bytes of fresh pages mapped so far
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

// The process's resident memory now, the kept regions included; 0 when it
// cannot be read.
size_t ResidentBytes() {
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    text[n] = 0;
    unsigned long long size = 0, resident = 0;
    if (std::sscanf(text, "%llu %llu", &size, &resident) != 2) return 0;
    return static_cast<size_t>(resident) * PageSize();
}

// How many kept bytes to give back so that `more` bytes of fresh pages keep
// the process within the budget (the lock not held).
size_t OverBudget(size_t more) {
    const size_t resident = ResidentBytes() + more;
    const size_t budget = g_residentBudget.load(std::memory_order_relaxed);
    return resident > budget ? resident - budget : 0;
}

void* MapAnonymous(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// bytes: whole pages. A large region is cut out of a mapping one huge page
// longer, at its first 2-MiB boundary; the ends around it are given back.
void* MapRegion(size_t bytes) {
    if (bytes < kGsHugePage || bytes > SIZE_MAX - kGsHugePage) return MapAnonymous(bytes);
    auto* raw = static_cast<uint8_t*>(MapAnonymous(bytes + kGsHugePage));
    if (!raw) return MapAnonymous(bytes);
    const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + kGsHugePage - 1) & ~uintptr_t(kGsHugePage - 1);
    auto* start = reinterpret_cast<uint8_t*>(at);
    const size_t before = static_cast<size_t>(start - raw);
    if (before) munmap(raw, before);
    const size_t after = kGsHugePage - before;
    if (after) munmap(start + bytes, after);
    // Advice only: where the system keeps no huge pages, small ones serve.
    madvise(start, bytes, MADV_HUGEPAGE);
    return start;
}

// The kept region to give back first: one made ready ahead of need (the
// oldest), else the oldest let go, which are likelier to serve a region of
// the size they had (the lock held; the pool not empty).
size_t FirstToGiveBack(const Regions& r) {
    for (size_t i = 0; i < r.count; ++i)
        if (r.pool[i].ready) return i;
    return 0;
}

// Takes kept region `i` out of the pool (the lock held).
Kept TakeOut(Regions& r, size_t i) {
    const Kept out = r.pool[i];
    r.pooled -= out.bytes;
    std::memmove(r.pool + i, r.pool + i + 1, (r.count - i - 1) * sizeof(Kept));
    --r.count;
    return out;
}

// A region for `bytes` (whole pages) from the pool: the kept one that fits
// best, its tail past `bytes` given back; else the longest shorter one grown
// to `bytes`; else, for a large region, the shortest longer one cut to it.
// The bytes it holds of its old pages in `reused` (the caller zeroes them).
// Where its fresh part would take the process past the budget, kept regions
// of as many bytes are given back first, oldest first. Null when none serves
// (the caller maps).
void* FromPool(size_t bytes, size_t* reused) {
    *reused = 0;
    Kept dropped[kPoolRegions];
    size_t drops = 0;
    Kept taken{nullptr, 0};
    const bool large = bytes >= kGsHugePage;
    const size_t resident = ResidentBytes();
    {
        std::lock_guard<std::mutex> hold(R().lock);
        Regions& r = R();
        const size_t none = r.count;
        size_t fit = none, shorter = none, longer = none;
        for (size_t i = r.count; i-- > 0;) {
            const size_t kept = r.pool[i].bytes;
            if (Fits(kept, bytes) && (fit == none || kept < r.pool[fit].bytes)) fit = i;
            if (kept < bytes && (shorter == none || kept > r.pool[shorter].bytes)) shorter = i;
            if (kept > bytes && (longer == none || kept < r.pool[longer].bytes)) longer = i;
        }
        const size_t pick = fit != none ? fit : shorter != none ? shorter : large ? longer : none;
        if (pick != none) taken = TakeOut(r, pick);
        // What is fresh takes the place of kept pages where the budget asks.
        const size_t freshBytes = taken.bytes >= bytes ? 0 : bytes - taken.bytes;
        const size_t after = resident + freshBytes;
        const size_t budget = g_residentBudget.load(std::memory_order_relaxed);
        const size_t over = after > budget ? std::min(after - budget, freshBytes) : 0;
        for (size_t given = 0; given < over && r.count > 0;) {
            dropped[drops] = TakeOut(r, FirstToGiveBack(r));
            given += dropped[drops++].bytes;
        }
    }
    for (size_t i = 0; i < drops; ++i) munmap(dropped[i].start, dropped[i].bytes);
    if (!taken.start) return nullptr;
    if (taken.bytes >= bytes) {
        if (taken.bytes > bytes) munmap(static_cast<uint8_t*>(taken.start) + bytes, taken.bytes - bytes);
        *reused = bytes;
        return taken.start;
    }
    void* grown = mremap(taken.start, taken.bytes, bytes, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) {
        munmap(taken.start, taken.bytes);
        return nullptr;
    }
    if (bytes >= kGsHugePage) madvise(grown, bytes, MADV_HUGEPAGE);
    *reused = taken.bytes;
    return grown;
}

// Keeps a region let go, unmapping the oldest kept ones while the pool
// would be over its bounds or the process over the budget (the region itself
// when it alone is over them).
void Keep(void* start, size_t bytes) {
    if (bytes > kPoolBytes || bytes < kKeptFrom) {
        munmap(start, bytes);
        return;
    }
    const size_t over = OverBudget(0);  // the region let go is still resident
    Kept out[kPoolRegions + 1];
    size_t dropped = 0;
    {
        std::lock_guard<std::mutex> hold(R().lock);
        Regions& r = R();
        size_t given = 0;
        while (r.count > 0 && (r.count == kPoolRegions || r.pooled + bytes > kPoolBytes || given < over)) {
            out[dropped] = TakeOut(r, FirstToGiveBack(r));
            given += out[dropped++].bytes;
        }
        if (given < over)
            out[dropped++] = {start, bytes};
        else {
            r.pool[r.count++] = {start, bytes};
            r.pooled += bytes;
        }
    }
    for (size_t i = 0; i < dropped; ++i) munmap(out[i].start, out[i].bytes);
}

}  // namespace

size_t GsMakeKeptPagesReady() {
    const size_t bytes = kReadyRegion;
    {
        std::lock_guard<std::mutex> hold(R().lock);
        const Regions& r = R();
        if (r.count >= kPoolRegions || r.pooled + bytes > kPoolBytes) return 0;
    }
    // Room for it within the budget, with a region as long again to spare:
    // pages made ready never take the place of pages the game draws into.
    if (ResidentBytes() + 2 * bytes > g_residentBudget.load(std::memory_order_relaxed)) return 0;
    void* p = MapRegion(bytes);
    if (!p) return 0;
    GsTakePages(p, bytes);
    {
        std::lock_guard<std::mutex> hold(R().lock);
        Regions& r = R();
        if (r.count < kPoolRegions && r.pooled + bytes <= kPoolBytes) {
            r.pool[r.count++] = {p, bytes, true};
            r.pooled += bytes;
            r.fresh += bytes;
            return bytes;
        }
    }
    munmap(p, bytes);  // another thread filled the pool meanwhile
    return 0;
}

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
    size_t reused = 0;
    void* p = bytes >= kKeptFrom ? FromPool(bytes, &reused) : nullptr;
    if (p) {
        std::memset(p, 0, reused);  // reads as fresh pages do
    } else {
        p = MapRegion(bytes);
    }
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    try {
        std::lock_guard<std::mutex> hold(R().lock);
        R().sizes.emplace(p, bytes);
        R().fresh += bytes - reused;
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
    Keep(address, bytes);
    return TRUE;
}

void* GsResizeRegion(void* start, size_t size) {
    const size_t page = PageSize();
    if (!start || size == 0 || size > SIZE_MAX - page) return nullptr;
    const size_t bytes = (size + page - 1) / page * page;
    std::lock_guard<std::mutex> hold(R().lock);
    Regions& r = R();
    auto it = r.sizes.find(start);
    if (it == r.sizes.end()) return nullptr;
    const size_t old = it->second;
    if (bytes == old) return start;
    if (bytes < old) {
        munmap(static_cast<uint8_t*>(start) + bytes, old - bytes);
        it->second = bytes;
        return start;
    }
    void* grown = mremap(start, old, bytes, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) return nullptr;
    if (bytes >= kGsHugePage) madvise(grown, bytes, MADV_HUGEPAGE);
    r.sizes.erase(it);
    r.sizes.emplace(grown, bytes);  // a node of the map's own: room for it was there
    r.fresh += bytes - old;
    return grown;
}

uint64_t GsFreshRegionBytes() {
    std::lock_guard<std::mutex> hold(R().lock);
    return R().fresh;
}

size_t GsKeptRegionBytes() {
    std::lock_guard<std::mutex> hold(R().lock);
    return R().pooled;
}

void GsSetKeptRegionBudget(size_t residentBytes) { g_residentBudget.store(residentBytes); }

void GsGiveBackKeptRegions() {
    Kept out[kPoolRegions];
    size_t dropped = 0;
    {
        std::lock_guard<std::mutex> hold(R().lock);
        Regions& r = R();
        while (r.count > 0) out[dropped++] = TakeOut(r, 0);
    }
    for (size_t i = 0; i < dropped; ++i) munmap(out[i].start, out[i].bytes);
}

void GsTakePages(void* start, size_t bytes) {
    if (!start || bytes == 0) return;
    const size_t page = PageSize();
    const uintptr_t first = reinterpret_cast<uintptr_t>(start) / page * page;
    const uintptr_t end = reinterpret_cast<uintptr_t>(start) + bytes;
    // The whole huge pages inside (advice only, and already given for a
    // region of VirtualAlloc's) take a fault each instead of one per page.
    const uintptr_t hugeFirst = (first + kGsHugePage - 1) & ~uintptr_t(kGsHugePage - 1);
    const uintptr_t hugeEnd = end & ~uintptr_t(kGsHugePage - 1);
    if (hugeFirst < hugeEnd) madvise(reinterpret_cast<void*>(hugeFirst), hugeEnd - hugeFirst, MADV_HUGEPAGE);
    // The pages mapped in one call (advice only), then each written with what
    // it holds: under a virtual machine the host may back a page only at its
    // first write, which the mapping alone does not make.
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    for (uintptr_t at = reinterpret_cast<uintptr_t>(start); at < end; at = (at / page + 1) * page) {
        volatile uint8_t* p = reinterpret_cast<uint8_t*>(at);
        *p = *p;
    }
}

void GsSetUpHeap() {
    // A fixed threshold also turns the heap's dynamic one off.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    gs::sdl::UseMemoryFunctions();
}

// Pages of memory (VirtualAlloc, VirtualFree): anonymous private mappings of
// their own, so that a large buffer goes back to the system as soon as it is
// freed instead of staying in the allocator's heap. A region of 2 MiB or more
// starts on a 2-MiB boundary and asks for the system's huge pages, so that a
// picture's first writes take a fault per 2 MiB instead of one per page (the
// mapping ends where the region does: no page past its end is ever taken).
// The sizes of the regions handed out are kept here, since a release names
// only the address. A few large regions let go stay mapped in a bounded pool
// for a second and serve the next large region of about their size, zeroed
// again, so that a scene changing its pictures does not pay for fresh pages
// (their first touch costs the system ten times a clear of pages already
// there); one left unused longer goes back to the system at the next region
// taken or given back, so that the pool does not add to the memory the game
// holds in a scene. And the heap's set-up at the start of the process
// (GsSetUpHeap), and the pages a caller is about to write made resident in
// one call (GsTakePages).
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "gs/platform_ext.h"
#include "sdl/sdl_window.h"
#include "win32/kernel.h"

namespace {

// The pool's bounds: two screens' worth of pictures, kept for a second (of
// timeGetTime: the game's clock). A region asked for takes a kept one at most
// an eighth longer than itself.
constexpr size_t kPoolRegions = 2;
constexpr size_t kPoolBytes = size_t(8) << 20;
constexpr DWORD kPoolMs = 1000;

bool Fits(size_t kept, size_t bytes) { return kept >= bytes && kept - bytes <= bytes / 8; }

// A region let go and kept mapped: its start, its length (whole pages, all
// of which its last owner could write) and when it was let go.
struct Kept {
    void* start;
    size_t bytes;
    DWORD since;
};

struct Regions {
    std::mutex lock;  // the sizes and the pool: callers come from any thread
    std::unordered_map<void*, size_t> sizes;
    Kept pool[kPoolRegions];  // oldest first
    size_t count = 0;
    size_t pooled = 0;  // their bytes in all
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

// Takes the oldest kept region out of the pool (it holds one), to be unmapped.
Kept TakeOldest(Regions& r) {
    const Kept oldest = r.pool[0];
    r.pooled -= oldest.bytes;
    std::memmove(r.pool, r.pool + 1, (r.count - 1) * sizeof(Kept));
    --r.count;
    return oldest;
}

// Unmaps the kept regions let go longer ago than the pool keeps them.
void DropAged() {
    const DWORD now = timeGetTime();
    Kept out[kPoolRegions];
    size_t dropped = 0;
    {
        std::lock_guard<std::mutex> hold(R().lock);
        Regions& r = R();
        while (r.count > 0 && now - r.pool[0].since > kPoolMs) out[dropped++] = TakeOldest(r);
    }
    for (size_t i = 0; i < dropped; ++i) munmap(out[i].start, out[i].bytes);
}

// Takes out of the pool the kept region that fits `bytes` best (of two as
// long, the one let go last), its tail past `bytes` given back; null when
// none fits. The caller zeroes it.
void* TakeKept(size_t bytes) {
    Kept best{nullptr, 0, 0};
    {
        std::lock_guard<std::mutex> hold(R().lock);
        Regions& r = R();
        size_t pick = r.count;
        for (size_t i = r.count; i-- > 0;)
            if (Fits(r.pool[i].bytes, bytes) && (pick == r.count || r.pool[i].bytes < r.pool[pick].bytes)) pick = i;
        if (pick == r.count) return nullptr;
        best = r.pool[pick];
        std::memmove(r.pool + pick, r.pool + pick + 1, (r.count - pick - 1) * sizeof(Kept));
        --r.count;
        r.pooled -= best.bytes;
    }
    if (best.bytes > bytes) munmap(static_cast<uint8_t*>(best.start) + bytes, best.bytes - bytes);
    return best.start;
}

// Keeps a large region let go, unmapping the oldest kept ones while the pool
// would be over its bounds (the region itself when it alone is over them).
void Keep(void* start, size_t bytes) {
    if (bytes > kPoolBytes) {
        munmap(start, bytes);
        return;
    }
    const DWORD now = timeGetTime();
    Kept out[kPoolRegions];
    size_t dropped = 0;
    {
        std::lock_guard<std::mutex> hold(R().lock);
        Regions& r = R();
        while (r.count == kPoolRegions || r.pooled + bytes > kPoolBytes) out[dropped++] = TakeOldest(r);
        r.pool[r.count++] = {start, bytes, now};
        r.pooled += bytes;
    }
    for (size_t i = 0; i < dropped; ++i) munmap(out[i].start, out[i].bytes);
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
    DropAged();
    void* p = nullptr;
    if (bytes >= kGsHugePage && (p = TakeKept(bytes))) {
        std::memset(p, 0, bytes);  // reads as fresh pages do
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
    DropAged();
    if (bytes >= kGsHugePage)
        Keep(address, bytes);
    else
        munmap(address, bytes);
    return TRUE;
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

// CSsSurfaceManager: the cache of pictures loaded by name. 50 reusable
// entries in a most-recently-used list hold the pictures with a reference
// count each; an unreferenced picture stays cached until its entry is needed
// for another name or the named pictures together pass 128 MiB. Entries made
// outside the cache (work surfaces) are never reused.
//
// Holders get a reference from Acquire, or take TakeFreeEntry's entry and
// add one themselves; they give it back by decrementing `references`
// themselves, never below 0. The cache never frees a referenced picture.
//
// A picture is read into a spare surface and takes the place of the entry's
// only once it was read whole: a layer still draws an entry it let go, and
// when every entry is held a miss reuses the head. A picture that cannot be
// loaded so leaves the entry as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/surface.h"

// Load flags kept with a picture.
enum : uint32_t {
    kSsSurfaceCallerMask = 0x03,  // the caller's own bits, kept with the entry
    kSsSurfaceEightBit = 0x04,    // load as an 8-bit picture (else 32-bit)
    kSsSurfaceReload = 0x10,      // load again at the next Acquire of the name
};

class CSsSurfaceData {
public:
    CSsSurfaceData() = default;
    virtual ~CSsSurfaceData() = default;
    CSsSurfaceData(const CSsSurfaceData&) = delete;
    CSsSurfaceData& operator=(const CSsSurfaceData&) = delete;

    int32_t references = 0;              // 0: free to reuse
    CGsSurface surface;                  // the picture (plain memory)
    std::string name;                    // empty: holds no named picture
    uint32_t flags = 0;                  // the load flags stored with the picture
    CSsSurfaceData* previous = nullptr;  // towards the most recently used
    CSsSurfaceData* next = nullptr;      // towards the least recently used
};

class CSsSurfaceManager {
public:
    static constexpr int kEntries = 50;
    static constexpr int64_t kByteBudget = 0x8000000;  // 128 MiB

    // Loads the named picture into the surface, 8-bit when asked; 1/0.
    using Loader = std::function<int(CGsSurface* surface, const char* name, int eightBit)>;

    static CSsSurfaceManager* GetInstance();
    static void DeleteInstance();

    CSsSurfaceManager() = default;
    virtual ~CSsSurfaceManager();
    CSsSurfaceManager(const CSsSurfaceManager&) = delete;
    CSsSurfaceManager& operator=(const CSsSurfaceManager&) = delete;

    // Builds the 50 empty entries, linked in array order; once.
    int Init();
    // The entry holding the named picture (one more reference), loaded when
    // it is not cached (or asked to be loaded again); null when the picture
    // cannot be loaded, the entry it would have taken left as it was.
    CSsSurfaceData* Acquire(const char* name, uint32_t flags);
    // The first unreferenced entry from the head (the last entry when every
    // one is referenced), without its name; the caller adds the reference.
    CSsSurfaceData* TakeFreeEntry();
    // Frees the pictures of every unreferenced entry.
    void FreeUnused();
    // A new entry outside the cache, with one reference; owned by the cache.
    CSsSurfaceData* CreateUncached();

    // Pictures come from the resource manager unless a loader is set
    // (tests and tools put their own surfaces under names this way).
    void SetLoader(Loader loader) { m_loader = std::move(loader); }

    CSsSurfaceData* Entry(int index) const {
        return index >= 0 && index < static_cast<int>(m_entries.size()) ? m_entries[index] : nullptr;
    }
    CSsSurfaceData* Head() const { return m_head; }
    CSsSurfaceData* Last() const;
    int32_t Lookups() const { return m_lookups; }
    int32_t Hits() const { return m_hits; }
    int64_t Bytes() const { return m_bytes; }

private:
    int Load(CSsSurfaceData* entry, const char* name, uint32_t flags);
    void MoveToHead(CSsSurfaceData* entry);
    // Forgets the entry's named picture: its size leaves the byte count.
    void ForgetName(CSsSurfaceData* entry);
    void Trim();

    std::vector<CSsSurfaceData*> m_entries;
    CSsSurfaceData* m_head = nullptr;
    std::vector<CSsSurfaceData*> m_uncached;
    int32_t m_lookups = 0;
    int32_t m_hits = 0;
    int64_t m_bytes = 0;  // byte sizes of the named pictures held
    Loader m_loader;
    CGsSurface m_spare;  // where a picture is read before it replaces an entry's
};

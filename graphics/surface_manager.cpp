// The surface cache: lookup by name, reuse of entries, the byte budget.
#include "graphics/surface_manager.h"

#include <algorithm>

#include "base/frame_notes.h"
#include "data/resource_manager.h"

namespace {

CSsSurfaceManager* g_surfaces = nullptr;

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Byte by byte, ASCII letters folded to one case (cp932 trail bytes that
// happen to be letters fold too, as the stored names were written alike).
bool SameName(const std::string& stored, const char* name) {
    size_t i = 0;
    for (; i < stored.size(); ++i) {
        if (name[i] == '\0' || FoldAscii(stored[i]) != FoldAscii(name[i])) return false;
    }
    return name[i] == '\0';
}

}  // namespace

CSsSurfaceManager* CSsSurfaceManager::GetInstance() {
    if (!g_surfaces) g_surfaces = new CSsSurfaceManager();
    return g_surfaces;
}

void CSsSurfaceManager::DeleteInstance() {
    delete g_surfaces;
    g_surfaces = nullptr;
}

CSsSurfaceManager::~CSsSurfaceManager() {
    for (CSsSurfaceData* e : m_entries) delete e;
    for (CSsSurfaceData* e : m_uncached) delete e;
}

int CSsSurfaceManager::Init() {
    if (!m_entries.empty()) return 1;
    m_entries.resize(kEntries);
    for (CSsSurfaceData*& e : m_entries) e = new CSsSurfaceData();
    for (int i = 0; i < kEntries; ++i) {
        m_entries[i]->previous = i > 0 ? m_entries[i - 1] : nullptr;
        m_entries[i]->next = i + 1 < kEntries ? m_entries[i + 1] : nullptr;
    }
    m_head = m_entries[0];
    return 1;
}

CSsSurfaceData* CSsSurfaceManager::Last() const {
    CSsSurfaceData* e = m_head;
    while (e && e->next) e = e->next;
    return e;
}

int CSsSurfaceManager::Load(CSsSurfaceData* entry, const char* name, uint32_t flags) {
    int eightBit = (flags & kSsSurfaceEightBit) ? 1 : 0;
    GsNoteFrameWork("pictures", 1);
    // Read aside: a layer may still draw the entry's picture (every entry
    // held, or its holder just let it go), so a picture that fails half
    // read must never reach it.
    int ok = m_loader ? m_loader(&m_spare, name, eightBit)
                      : CSsResourceManager::GetInstance()->LoadImage(&m_spare, name, eightBit);
    if (ok) ok = entry->surface.ExchangePixels(&m_spare);
    m_spare.FreeBuffer();  // the picture replaced, or what the failure left
    return ok;
}

void CSsSurfaceManager::MoveToHead(CSsSurfaceData* entry) {
    if (entry == m_head) return;
    if (entry->previous) entry->previous->next = entry->next;
    if (entry->next) entry->next->previous = entry->previous;
    entry->previous = nullptr;
    entry->next = m_head;
    m_head->previous = entry;
    m_head = entry;
}

void CSsSurfaceManager::ForgetName(CSsSurfaceData* entry) {
    if (!entry->name.empty()) m_bytes = std::max<int64_t>(m_bytes - entry->surface.GetByteSize(), 0);
    entry->name.clear();
}

CSsSurfaceData* CSsSurfaceManager::Acquire(const char* name, uint32_t flags) {
    ++m_lookups;
    // No name names no picture (an empty name would find an empty entry).
    if (!m_head || !name || !*name) return nullptr;

    for (CSsSurfaceData* e = m_head; e; e = e->next) {
        if (e->name.empty() || !SameName(e->name, name)) continue;
        if (e->flags & kSsSurfaceReload) {
            e->flags &= ~kSsSurfaceReload;
            int64_t noted = e->surface.GetByteSize();
            // A failed load leaves the picture as it was, under its name.
            if (!Load(e, name, flags)) return nullptr;
            m_bytes += int64_t(e->surface.GetByteSize()) - noted;
            e->name = name;
            e->flags = flags;
        }
        ++e->references;
        ++m_hits;
        MoveToHead(e);
        if (m_bytes > kByteBudget) Trim();
        return e;
    }

    // A miss: an empty unreferenced entry nearest the head, else the least
    // recently used unreferenced one, else (all referenced) the head.
    CSsSurfaceData* chosen = nullptr;
    for (CSsSurfaceData* e = m_head; e && e->next; e = e->next) {
        if (e->name.empty() && e->references == 0) {
            chosen = e;
            break;
        }
    }
    if (!chosen) {
        chosen = Last();
        while (chosen->references && chosen->previous) chosen = chosen->previous;
    }

    int64_t noted = chosen->name.empty() ? 0 : chosen->surface.GetByteSize();
    // A failed load leaves the entry as it was: its picture, name, holders,
    // flags and place.
    if (!Load(chosen, name, flags)) return nullptr;
    chosen->name = name;
    ++chosen->references;
    chosen->flags = flags;
    m_bytes += int64_t(chosen->surface.GetByteSize()) - noted;
    MoveToHead(chosen);
    if (m_bytes > kByteBudget) Trim();
    return chosen;
}

void CSsSurfaceManager::Trim() {
    for (CSsSurfaceData* e = Last(); e && e->previous && m_bytes > kByteBudget; e = e->previous) {
        if (e->references != 0 || e->name.empty()) continue;
        ForgetName(e);
        e->surface.FreeBuffer();
        e->flags = 0;
    }
}

CSsSurfaceData* CSsSurfaceManager::TakeFreeEntry() {
    if (!m_head) return nullptr;
    CSsSurfaceData* e = m_head;
    while (e->references != 0 && e->next) e = e->next;
    // The picture stays as scratch but is no longer one of the named ones.
    ForgetName(e);
    return e;
}

void CSsSurfaceManager::FreeUnused() {
    for (CSsSurfaceData* e : m_entries) {
        if (e->references != 0) continue;
        ForgetName(e);
        e->surface.FreeBuffer();
        e->flags = 0;
    }
}

CSsSurfaceData* CSsSurfaceManager::CreateUncached() {
    CSsSurfaceData* e = new CSsSurfaceData();
    e->references = 1;
    m_uncached.push_back(e);
    return e;
}

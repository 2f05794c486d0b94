// The surface cache: lookups, reference counts, reuse of entries, the byte
// budget and the entries outside the cache. Pictures come from a loader
// that makes surfaces of a size given per name.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/surface_manager.h"

namespace {

class SurfaceCache : public ::testing::Test {
protected:
    void SetUp() override { Attach(&cache); }
    void Attach(CSsSurfaceManager* manager) {
        manager->Init();
        manager->SetLoader([this](CGsSurface* s, const char* name, int eightBit) {
            ++loads[name];
            auto it = sizes.find(name);
            if (it == sizes.end() || failing.count(name)) {
                s->FreeBuffer();  // as a failed read leaves a surface
                return 0;
            }
            if (!s->Create(it->second.first, it->second.second, eightBit ? 8 : 32)) return 0;
            auto colour = colours.find(name);
            if (colour != colours.end()) Fill(s, colour->second, s->GetHeight());
            if (damaged.count(name)) {
                // As a picture cut short leaves it: its size, the rows
                // read so far, and the rest never written.
                Fill(s, 0xFFFF00FFu, s->GetHeight() / 2);
                return 0;
            }
            return 1;
        });
    }
    static void Fill(CGsSurface* s, uint32_t colour, int rows) {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < s->GetWidth(); ++x) s->SetPixel(x, y, colour);
    }
    // A picture of w x h pixels under the name.
    void Picture(const std::string& name, int w = 4, int h = 4) { sizes[name] = {w, h}; }
    CSsSurfaceData* AcquireReleased(const std::string& name) {
        CSsSurfaceData* e = cache.Acquire(name.c_str(), 3);
        if (e) --e->references;
        return e;
    }
    int Position(CSsSurfaceData* entry) {
        int i = 0;
        for (CSsSurfaceData* e = cache.Head(); e; e = e->next, ++i)
            if (e == entry) return i;
        return -1;
    }

    CSsSurfaceManager cache;
    std::map<std::string, std::pair<int, int>> sizes;
    std::map<std::string, int> loads;
    std::map<std::string, int> failing;
    std::map<std::string, uint32_t> colours;  // pictures filled with one colour
    std::map<std::string, int> damaged;       // pictures that fail half read
};

TEST_F(SurfaceCache, StartsWithFiftyEmptyEntriesInArrayOrder) {
    ASSERT_EQ(cache.Head(), cache.Entry(0));
    int n = 0;
    for (CSsSurfaceData* e = cache.Head(); e; e = e->next, ++n) {
        EXPECT_EQ(e, cache.Entry(n));
        EXPECT_EQ(e->previous, n ? cache.Entry(n - 1) : nullptr);
        EXPECT_TRUE(e->name.empty());
        EXPECT_EQ(e->references, 0);
    }
    EXPECT_EQ(n, CSsSurfaceManager::kEntries);
}

TEST_F(SurfaceCache, ANameFoundAgainInAnyCaseIsTheSameEntryLoadedOnce) {
    Picture("BG01a");
    CSsSurfaceData* first = cache.Acquire("BG01a", 3);
    ASSERT_NE(first, nullptr);
    for (const char* name : {"BG01a", "bg01A", "Bg01a"}) {
        EXPECT_EQ(cache.Acquire(name, 3), first) << name;
    }
    EXPECT_EQ(first->references, 4);
    EXPECT_EQ(first->flags, 3u);
    EXPECT_EQ(first->surface.GetWidth(), 4);
    EXPECT_EQ(loads["BG01a"], 1);
    EXPECT_EQ(cache.Lookups(), 4);
    EXPECT_EQ(cache.Hits(), 3);
    // Names that are not the same picture.
    for (const char* other : {"BG01", "BG01a ", "BG01b", ""}) EXPECT_NE(cache.Acquire(other, 3), first) << other;
}

TEST_F(SurfaceCache, AHitMovesTheEntryToTheHead) {
    for (const char* n : {"A", "B", "C"}) Picture(n);
    CSsSurfaceData* a = AcquireReleased("A");
    AcquireReleased("B");
    CSsSurfaceData* c = AcquireReleased("C");
    EXPECT_EQ(cache.Head(), c);
    EXPECT_EQ(Position(a), 2);
    AcquireReleased("A");
    EXPECT_EQ(cache.Head(), a);
    EXPECT_EQ(Position(c), 1);
    EXPECT_EQ(a->previous, nullptr);
    EXPECT_EQ(c->previous, a);
}

TEST_F(SurfaceCache, ReleasedPicturesAreReusedOnlyOnceNoEmptyEntryIsLeftLeastRecentFirst) {
    for (int i = 0; i < 60; ++i) Picture("P" + std::to_string(i));
    CSsSurfaceData* p0 = AcquireReleased("P0");
    CSsSurfaceData* p1 = AcquireReleased("P1");
    // 48 more pictures fill the empty entries; P0 and P1 stay cached.
    for (int i = 2; i < 50; ++i) {
        CSsSurfaceData* e = AcquireReleased("P" + std::to_string(i));
        ASSERT_NE(e, p0);
        ASSERT_NE(e, p1);
    }
    EXPECT_EQ(p0->name, "P0");
    EXPECT_EQ(AcquireReleased("P50"), p0);  // the least recently used
    EXPECT_EQ(AcquireReleased("P51"), p1);
    EXPECT_EQ(p0->name, "P50");
    // A referenced picture is never taken: P2 is held, so P3 goes.
    CSsSurfaceData* p2 = cache.Acquire("P2", 3);
    CSsSurfaceData* p3 = cache.Acquire("P3", 3);
    --p3->references;
    CSsSurfaceData* next = AcquireReleased("P52");
    EXPECT_NE(next, p2);
    EXPECT_EQ(p2->name, "P2");
    EXPECT_EQ(cache.Bytes(), 50 * 64);
}

TEST_F(SurfaceCache, AllEntriesReferencedAMissReloadsTheHeadAndTakeFreeEntryGivesTheLast) {
    for (int i = 0; i < 51; ++i) Picture("P" + std::to_string(i), 4 + i, 4);
    for (int i = 0; i < 50; ++i) ASSERT_NE(cache.Acquire(("P" + std::to_string(i)).c_str(), 3), nullptr);
    CSsSurfaceData* head = cache.Head();
    EXPECT_EQ(head->name, "P49");
    EXPECT_EQ(cache.TakeFreeEntry(), cache.Last());
    // Taking the entry for scratch use drops its name and its size.
    EXPECT_TRUE(cache.Last()->name.empty());
    int64_t afterTake = cache.Bytes();
    EXPECT_EQ(cache.Acquire("P50", 3), head);
    EXPECT_EQ(head->references, 2);
    EXPECT_EQ(head->name, "P50");
    EXPECT_EQ(head->surface.GetWidth(), 54);
    EXPECT_EQ(cache.Bytes(), afterTake + (54 - 53) * 16);
}

TEST_F(SurfaceCache, TheReloadFlagLoadsThePictureAgainAndKeepsTheNewFlags) {
    Picture("A");
    CSsSurfaceData* e = AcquireReleased("A");
    e->flags = 3 | kSsSurfaceReload;
    sizes["A"] = {8, 8};
    EXPECT_EQ(cache.Acquire("A", 3 | kSsSurfaceEightBit), e);
    EXPECT_EQ(loads["A"], 2);
    EXPECT_EQ(e->flags, 3u | kSsSurfaceEightBit);
    EXPECT_EQ(e->surface.GetBitCount(), 8);
    EXPECT_EQ(cache.Bytes(), 64);
    EXPECT_EQ(cache.Hits(), 1);
    // Without the flag the next lookup loads nothing.
    EXPECT_EQ(cache.Acquire("A", 3), e);
    EXPECT_EQ(loads["A"], 2);
}

TEST_F(SurfaceCache, AFailedLoadLeavesNoNameThatFindsABrokenPicture) {
    Picture("OLD", 16, 16);
    Picture("R");
    // Each way a picture could be lost: reloaded under its name, or replaced
    // by a picture that is missing. The picture is kept whole, so its name
    // still finds it.
    CSsSurfaceData* old = AcquireReleased("OLD");
    for (int i = 0; i < 49; ++i) {
        Picture("F" + std::to_string(i));
        AcquireReleased("F" + std::to_string(i));
    }
    int64_t before = cache.Bytes();
    EXPECT_EQ(cache.Acquire("MISSING", 3), nullptr);  // would take OLD's entry, the least recent
    EXPECT_EQ(old->name, "OLD");
    EXPECT_EQ(old->flags, 3u);
    EXPECT_EQ(old->surface.GetWidth(), 16);
    EXPECT_EQ(cache.Bytes(), before);
    EXPECT_EQ(cache.Acquire("OLD", 3), old);
    EXPECT_EQ(loads["OLD"], 1);

    CSsSurfaceData* r = AcquireReleased("R");
    r->flags |= kSsSurfaceReload;
    failing["R"] = 1;
    before = cache.Bytes();
    EXPECT_EQ(cache.Acquire("R", 3), nullptr);
    EXPECT_EQ(r->name, "R");
    EXPECT_EQ(r->flags, 3u);  // asked once: the next lookup finds the picture kept
    EXPECT_EQ(r->surface.GetWidth(), 4);
    EXPECT_EQ(cache.Bytes(), before);
    failing.clear();
    EXPECT_EQ(cache.Acquire("R", 3), r);
    EXPECT_EQ(loads["R"], 2);
}

// A layer draws an entry's picture whether or not it still holds a
// reference: a picture that fails half read must not reach the entry it was
// to go into, which keeps its picture whole, its name, flags and place, so
// that what the layer shows and what a save names stay true. The same
// entries still take a picture that loads.
TEST_F(SurfaceCache, APictureThatFailsHalfReadLeavesTheEntryItWouldReuseWhole) {
    struct Row {
        const char* what;
        std::function<CSsSurfaceData*(CSsSurfaceManager&)> showing;  // the entry holding SHOWN
        std::string load;                                            // the picture that fails
    };
    const std::vector<Row> rows = {
        {"every entry held: a miss takes the head",
         [this](CSsSurfaceManager& c) {
             for (int i = 0; i < 49; ++i) {
                 Picture("P" + std::to_string(i));
                 EXPECT_NE(c.Acquire(("P" + std::to_string(i)).c_str(), 3), nullptr);
             }
             CSsSurfaceData* shown = c.Acquire("SHOWN", 3);
             EXPECT_EQ(shown, c.Head());
             return shown;
         },
         "CUT"},
        {"the least recent picture, let go by its holder but still drawn",
         [this](CSsSurfaceManager& c) {
             CSsSurfaceData* shown = c.Acquire("SHOWN", 3);
             --shown->references;
             for (int i = 0; i < 49; ++i) {
                 Picture("P" + std::to_string(i));
                 --c.Acquire(("P" + std::to_string(i)).c_str(), 3)->references;
             }
             EXPECT_EQ(shown, c.Last());
             return shown;
         },
         "CUT"},
        {"a held picture loaded again under its name",
         [](CSsSurfaceManager& c) {
             CSsSurfaceData* shown = c.Acquire("SHOWN", 3);
             shown->flags |= kSsSurfaceReload;
             return shown;
         },
         "SHOWN"},
    };
    constexpr uint32_t kShown = 0xFF336699u, kNew = 0xFF00AA00u;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sizes.clear();
        loads.clear();
        colours.clear();
        damaged.clear();
        auto c = std::make_unique<CSsSurfaceManager>();
        Attach(c.get());
        Picture("SHOWN", 8, 6);
        colours["SHOWN"] = kShown;
        CSsSurfaceData* shown = row.showing(*c);
        ASSERT_NE(shown, nullptr);
        const int32_t references = shown->references;
        const uint32_t flags = shown->flags & ~uint32_t(kSsSurfaceReload);
        const int64_t bytes = c->Bytes();
        CSsSurfaceData* after = shown->next;
        const bool again = row.load == "SHOWN";

        Picture(row.load, 16, 16);
        colours[row.load] = kNew;
        damaged[row.load] = 1;
        EXPECT_EQ(c->Acquire(row.load.c_str(), 3), nullptr);
        EXPECT_EQ(loads[row.load], again ? 2 : 1);
        CGsSurface& s = shown->surface;
        EXPECT_EQ(s.GetWidth(), 8);
        EXPECT_EQ(s.GetHeight(), 6);
        int wrong = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) wrong += s.GetPixel(x, y, 1) != kShown;
        EXPECT_EQ(wrong, 0);
        RECT clip;
        s.GetClipRect(&clip);
        EXPECT_EQ(clip.right, 8);
        EXPECT_EQ(clip.bottom, 6);
        EXPECT_EQ(shown->name, "SHOWN");
        EXPECT_EQ(shown->flags, flags);
        EXPECT_EQ(shown->references, references);
        EXPECT_EQ(shown->next, after);
        EXPECT_EQ(c->Bytes(), bytes);

        // Whole, the picture goes where the cut one would have gone.
        damaged.clear();
        if (again) shown->flags |= kSsSurfaceReload;
        EXPECT_EQ(c->Acquire(row.load.c_str(), 3), shown);
        EXPECT_EQ(s.GetWidth(), 16);
        EXPECT_EQ(s.GetPixel(15, 15, 1), kNew);
        s.GetClipRect(&clip);
        EXPECT_EQ(clip.right, 16);
        EXPECT_EQ(c->Bytes(), bytes + (16 * 16 - 8 * 6) * 4);
    }
}

TEST_F(SurfaceCache, ScratchEntriesCountNothingAndTheTotalStaysTrue) {
    Picture("A", 8, 8);
    Picture("B", 8, 8);
    CSsSurfaceData* a = AcquireReleased("A");
    CSsSurfaceData* scratch = cache.TakeFreeEntry();
    EXPECT_EQ(scratch, a);  // the first unreferenced entry from the head
    ++scratch->references;
    EXPECT_EQ(cache.Bytes(), 0);
    EXPECT_EQ(scratch->surface.GetWidth(), 8);  // the pixels stay for the scratch use
    --scratch->references;
    AcquireReleased("B");
    EXPECT_EQ(cache.Bytes(), 256);
    cache.FreeUnused();
    EXPECT_EQ(cache.Bytes(), 0);
}

TEST_F(SurfaceCache, FreeUnusedKeepsOnlyReferencedPictures) {
    Picture("A", 8, 8);
    Picture("B", 4, 4);
    CSsSurfaceData* a = cache.Acquire("A", 3);
    CSsSurfaceData* b = AcquireReleased("B");
    cache.FreeUnused();
    EXPECT_EQ(a->name, "A");
    EXPECT_EQ(a->surface.GetWidth(), 8);
    EXPECT_TRUE(b->name.empty());
    EXPECT_EQ(b->surface.GetBits(), nullptr);
    EXPECT_EQ(cache.Bytes(), 256);
}

TEST_F(SurfaceCache, PassingTheBudgetFreesTheLeastRecentUnreferencedPicturesButNeverTheHead) {
    // 32 pictures of 4 MiB fill the budget exactly; one more passes it.
    for (int i = 0; i < 34; ++i) Picture("P" + std::to_string(i), 1024, 1024);
    CSsSurfaceData* held = cache.Acquire("P0", 3);
    for (int i = 1; i < 32; ++i) AcquireReleased("P" + std::to_string(i));
    EXPECT_EQ(cache.Bytes(), CSsSurfaceManager::kByteBudget);
    CSsSurfaceData* p1 = cache.Acquire("P1", 0);
    --p1->references;
    CSsSurfaceData* p2 = cache.Entry(2);
    ASSERT_EQ(p2->name, "P2");
    AcquireReleased("P32");
    // P0 is held and P1 was used again: P2 is the least recent free one.
    EXPECT_EQ(cache.Bytes(), CSsSurfaceManager::kByteBudget);
    EXPECT_TRUE(p2->name.empty());
    EXPECT_EQ(p2->surface.GetBits(), nullptr);
    EXPECT_EQ(held->name, "P0");
    EXPECT_EQ(p1->name, "P1");
    EXPECT_EQ(cache.Head()->name, "P32");

    // When nothing else can go, the head stays even over the budget.
    cache.FreeUnused();
    sizes["BIG"] = {4096, 8192};  // 128 MiB
    CSsSurfaceData* big = cache.Acquire("BIG", 3);
    ASSERT_NE(big, nullptr);
    --big->references;
    EXPECT_EQ(cache.Head(), big);
    EXPECT_EQ(big->name, "BIG");
    EXPECT_GT(cache.Bytes(), CSsSurfaceManager::kByteBudget);
}

TEST_F(SurfaceCache, UncachedEntriesAreHeldAndNeverReused) {
    CSsSurfaceData* work = cache.CreateUncached();
    EXPECT_EQ(work->references, 1);
    work->references = 0;
    for (int i = 0; i < 60; ++i) {
        Picture("P" + std::to_string(i));
        EXPECT_NE(AcquireReleased("P" + std::to_string(i)), work);
    }
    EXPECT_NE(cache.TakeFreeEntry(), work);
}

TEST(SurfaceCacheLoading, WithoutALoaderPicturesComeFromTheResourceManager) {
    CSsSurfaceManager cache;
    cache.Init();
    EXPECT_EQ(cache.Acquire("BG01", 3), nullptr);  // no pack is open
    EXPECT_EQ(cache.Lookups(), 1);
    EXPECT_TRUE(cache.Head()->name.empty());
}

}  // namespace

// Kernel names: MulDiv, the generator, C-runtime helpers, the module path,
// the current folder, the string table, pages of memory.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "seam_files.h"
#include "win32/crt.h"
#include "win32/kernel.h"
#include "win32/resource.h"

TEST(MulDiv, FollowsThePlatform) {
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {1000, 300, 1500, 200},
        {17, 96, 72, 23},
        {8, 96, 72, 11},
        {3, 1, 2, 2},
        {-3, 1, 2, -2},
        {3, -1, 2, -2},
        {-3, -1, 2, 2},
        {3, 1, -2, -2},
        {5, 1, 4, 1},  // 1.25 down
        {1, 1, 0, -1},
        {0, 5, 0, -1},
        {0x10000, 4266, 1000, 279577},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},  // 64-bit product
        {INT32_MAX, 2, 1, -1},                         // does not fit
        {INT32_MIN, 1, 1, INT32_MIN},
        {INT32_MIN, -1, 1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}

TEST(GsRand, IsTheEnginesOwnGenerator) {
    GsSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) EXPECT_EQ(GsRand(), value);
    GsSrand(12345);
    int first = GsRand();
    GsSrand(12345);
    EXPECT_EQ(GsRand(), first);
    for (int i = 0; i < 100000; ++i) {
        int v = GsRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, GS_RAND_MAX);
    }
}

TEST(CrtStrings, CompareWithoutAsciiCaseAndFormatBounded) {
    EXPECT_EQ(_stricmp("Voice.PAK", "voice.pak"), 0);
    EXPECT_LT(_stricmp("a", "B"), 0);
    EXPECT_GT(_stricmp("abc", "ab"), 0);
    EXPECT_EQ(_strnicmp("GRAPHIC01", "graphic02", 8), 0);
    EXPECT_NE(_strnicmp("GRAPHIC01", "graphic02", 9), 0);
    EXPECT_EQ(_strnicmp("ab", "AB", 10), 0);
    // Bytes above 0x7F are not folded.
    EXPECT_NE(_stricmp("\xc1", "\xe1"), 0);

    char buffer[8];
    EXPECT_EQ(sprintf_s(buffer, sizeof buffer, "%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(buffer, "12-ab");
    EXPECT_EQ(sprintf_s(buffer, sizeof buffer, "%s", "12345678"), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(sprintf_s(buffer, sizeof buffer, "%s", "1234567"), 7);
}

TEST(ModuleAndFolders, AreEnginePaths) {
    gsfake::Fake fake;
    const std::string root = gsfake::TempRoot();
    const std::string program = seamtest::Engine(root + "/program/ziza");
    char buffer[MAX_PATH];
    ASSERT_EQ(GetModuleFileNameA(nullptr, buffer, MAX_PATH), program.size());
    EXPECT_EQ(std::string(buffer), program);
    // Too small: cut, NUL-terminated, the size returned.
    char small[6];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_STREQ(small, program.substr(0, 5).c_str());

    gsfake::SetProgramPath(root + "/ゲーム/ziza");
    ASSERT_GT(GetModuleFileNameA(nullptr, buffer, MAX_PATH), 0u);
    EXPECT_EQ(std::string(buffer), seamtest::Engine(root) + "\\\x83\x51\x81\x5b\x83\x80\\ziza");
    gsfake::SetProgramPath(root + "/😀/ziza");
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));

    const std::string cwd = seamtest::Engine(root + "/cwd");
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), cwd.size() + 1);
    EXPECT_EQ(GetCurrentDirectoryA(static_cast<DWORD>(cwd.size()), buffer), cwd.size() + 1);
    ASSERT_EQ(GetCurrentDirectoryA(MAX_PATH, buffer), cwd.size());
    EXPECT_EQ(std::string(buffer), cwd);
}

TEST(ModuleAndFolders, TheRealModuleIsThisProgram) {
    char buffer[4096];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    ASSERT_GT(n, 0u);
    std::string path(buffer, n);
    EXPECT_EQ(path.substr(0, 3), "C:\\");
    EXPECT_NE(path.find("test_platform"), std::string::npos);
}

TEST(StringTable, HoldsTheProgramsNames) {
    char buffer[256];
    struct Case {
        UINT id;
        const char* text;
    } cases[] = {
        {IDS_GS_MUTEX_NAME, "PebbleSpring_HostModule42_GuidName"},
        {IDS_GS_CLASS_NAME, "PebbleSpring_HostModule42_ClassName"},
        {IDS_GS_TITLE, "ZIZA"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadStringA(GsModuleHandle(), c.id, buffer, sizeof buffer), static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(buffer, c.text);
    }
    EXPECT_GT(LoadStringA(nullptr, IDS_GS_ABOUT, buffer, sizeof buffer), 0);
    EXPECT_NE(std::strstr(buffer, "ZIZA"), nullptr);
    // Cut to the buffer; unknown ids give "".
    EXPECT_EQ(LoadStringA(GsModuleHandle(), IDS_GS_MUTEX_NAME, buffer, 6), 5);
    EXPECT_STREQ(buffer, "Pebbl");
    EXPECT_EQ(LoadStringA(GsModuleHandle(), 999, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

// Pages: zero-filled, writable to the end of the size asked, released whole;
// the forms the seam does not take, and releases of what it did not hand
// out, fail without touching anything.
TEST(VirtualMemory, PagesAreZeroedAndReleasedWhole) {
    // Sizes of a page and less, and of the large regions cut out on a
    // 2-MiB boundary (a whole one, one past it, a 1920 x 720 picture).
    for (SIZE_T size : {SIZE_T(1), SIZE_T(4096), SIZE_T(4097), SIZE_T(1280 * 720 * 4), SIZE_T(2 << 20),
                        SIZE_T((2 << 20) + 4097), SIZE_T(1920 * 720 * 4)}) {
        auto* p = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u) << size;
        for (SIZE_T i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << size << " at " << i;
        std::memset(p, 0xC3, size);
        if (size > 4096) {
            SetLastError(ERROR_SUCCESS);
            EXPECT_EQ(VirtualFree(p + 4096, 0, MEM_RELEASE), FALSE);  // not a region's start
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
            EXPECT_EQ(p[size - 1], 0xC3);
        }
        EXPECT_EQ(VirtualFree(p, 4096, MEM_RELEASE), FALSE);  // a release names no size
        EXPECT_EQ(VirtualFree(p, 0, MEM_RELEASE), TRUE) << size;
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(VirtualFree(p, 0, MEM_RELEASE), FALSE) << size;  // already given back
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }

    struct Refused {
        SIZE_T size;
        DWORD type, protect;
    } refused[] = {
        {0, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE},
        {4096, MEM_COMMIT, PAGE_READWRITE},
        {4096, MEM_RESERVE, PAGE_READWRITE},
        {4096, MEM_COMMIT | MEM_RESERVE, 0x02u},  // read-only
        {SIZE_T(-1), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE},
    };
    for (const Refused& r : refused) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(VirtualAlloc(nullptr, r.size, r.type, r.protect), nullptr) << r.size << " " << r.type;
        EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
    }
    int local = 0;
    EXPECT_EQ(VirtualAlloc(&local, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE), nullptr);
    EXPECT_EQ(VirtualFree(nullptr, 0, MEM_RELEASE), FALSE);
    EXPECT_EQ(VirtualFree(&local, 0, MEM_RELEASE), FALSE);
    EXPECT_EQ(local, 0);
}

// Whether every page of [p, p + bytes) is mapped in this process.
static bool Mapped(const void* p, size_t bytes) {
    std::vector<unsigned char> pages((bytes + 4095) / 4096);
    return mincore(const_cast<void*>(p), bytes, pages.data()) == 0;
}

// The process's resident bytes now.
static size_t ResidentNow() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long long size = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%llu %llu", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

static uint8_t* TakePages(SIZE_T size) {
    return static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

// A region given back (from 64 KiB) stays mapped and serves the next region
// of a like size: zeroed as fresh pages are, cut to the size asked, and
// released again as any region is; a longer one grows the longest shorter
// region kept, so that only its new part is fresh.
TEST(VirtualMemory, RegionsGivenBackServeTheNextOfALikeSize) {
    GsSetKeptRegionBudget(SIZE_MAX);  // whatever else the test process holds
    constexpr SIZE_T kMiB = SIZE_T(1) << 20;
    struct Case {
        SIZE_T first, second;
        bool kept;
        bool same;          // the second region starts where the first did
        SIZE_T freshPages;  // bytes of the second that are fresh pages
    } cases[] = {
        {4 * kMiB, 4 * kMiB, true, true, 0},
        {1280 * 720 * 4, 1280 * 720 * 4, true, true, 0},
        {4 * kMiB, 4 * kMiB - 64 * 1024, true, true, 0},  // cut to the size asked
        {4 * kMiB, 4 * kMiB - 4095, true, true, 0},       // the same whole pages
        {4 * kMiB, 2 * kMiB, true, true, 0},              // twice as long: still a like size
        {5 * kMiB, 2 * kMiB, true, true, 0},              // no like size: a large one cuts a longer one
        {4 * kMiB, 4 * kMiB + 4096, true, false, 4096},   // grown: its new page alone is fresh
        {1280 * 720 * 4, 1920 * 720 * 4, true, false, 1920 * 720 * 4 - 1280 * 720 * 4},
        {kMiB, kMiB, true, true, 0},                      // small regions too
        {64 * 1024, 64 * 1024, true, true, 0},            // the smallest kept
        {4 * kMiB, 256 * 1024, true, false, 256 * 1024},  // small: fresh beside a far longer kept one
        {60 * 1024, 60 * 1024, false, false, 60 * 1024},  // below the kept size: given back at once
    };
    for (const Case& c : cases) {
        GsGiveBackKeptRegions();
        EXPECT_EQ(GsKeptRegionBytes(), 0u);
        const size_t firstBytes = (c.first + 4095) / 4096 * 4096;
        const size_t secondBytes = (c.second + 4095) / 4096 * 4096;
        uint8_t* p = TakePages(c.first);
        ASSERT_NE(p, nullptr) << c.first;
        std::memset(p, 0xA5, c.first);
        ASSERT_EQ(VirtualFree(p, 0, MEM_RELEASE), TRUE) << c.first;
        EXPECT_EQ(Mapped(p, firstBytes), c.kept) << c.first;
        EXPECT_EQ(GsKeptRegionBytes(), c.kept ? firstBytes : 0u) << c.first;
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(VirtualFree(p, 0, MEM_RELEASE), FALSE) << c.first;  // kept, but no longer handed out
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

        const uint64_t freshBefore = GsFreshRegionBytes();
        uint8_t* q = TakePages(c.second);
        ASSERT_NE(q, nullptr) << c.second;
        EXPECT_EQ(GsFreshRegionBytes() - freshBefore, c.freshPages) << c.first << " then " << c.second;
        if (c.same) {
            EXPECT_EQ(q, p) << c.first << " then " << c.second;
        }
        size_t dirty = 0;
        for (size_t i = 0; i < secondBytes; ++i) dirty += q[i] != 0;
        EXPECT_EQ(dirty, 0u) << c.first << " then " << c.second;
        std::memset(q, 0x5A, secondBytes);  // writable to the end of its pages
        if (c.same && secondBytes < firstBytes) {
            EXPECT_FALSE(Mapped(q + secondBytes, 4096)) << c.second;  // nothing past its end
        }
        ASSERT_EQ(VirtualFree(q, 0, MEM_RELEASE), TRUE) << c.second;
    }
    GsGiveBackKeptRegions();
}

// The pool keeps the regions given back last, within its bounds: 8 regions
// and 24 MiB; the older ones, and a region longer than the bound, are
// unmapped when given back.
TEST(VirtualMemory, RegionsOverThePoolsBoundsAreUnmapped) {
    GsSetKeptRegionBudget(SIZE_MAX);  // whatever else the test process holds
    constexpr SIZE_T kMiB = SIZE_T(1) << 20;
    struct Case {
        SIZE_T size;
        int count;
        int kept;  // the last ones given back that stay mapped
    } cases[] = {
        {3 * kMiB, 10, 8},  // the count bounds it
        {5 * kMiB, 6, 4},   // the bytes bound it
        {24 * kMiB, 2, 1},
        {25 * kMiB, 1, 0},  // alone over the bound
    };
    for (const Case& c : cases) {
        GsGiveBackKeptRegions();
        std::vector<uint8_t*> regions;
        for (int i = 0; i < c.count; ++i) {
            regions.push_back(TakePages(c.size));
            ASSERT_NE(regions.back(), nullptr) << c.size;
            std::memset(regions.back(), 0x77, c.size);
        }
        for (uint8_t* p : regions) ASSERT_EQ(VirtualFree(p, 0, MEM_RELEASE), TRUE) << c.size;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(Mapped(regions[size_t(i)], c.size), i >= c.count - c.kept) << c.size << " region " << i;
        EXPECT_EQ(GsKeptRegionBytes(), size_t(c.kept) * c.size) << c.size;
        EXPECT_LE(GsKeptRegionBytes(), 24 * kMiB);
    }
    GsGiveBackKeptRegions();
}

// The pool counts toward the memory the game may hold: a kept region stays
// for as long as nothing needs its place, whatever the clock; fresh pages
// that would take the process past the budget give back kept regions of as
// many bytes first, the oldest first, and none is kept past it.
TEST(VirtualMemory, FreshPagesTakeThePlaceOfKeptOnesPastTheBudget) {
    gsfake::Fake fake;
    constexpr SIZE_T kMiB = SIZE_T(1) << 20;
    struct Case {
        SIZE_T ask;
        size_t room;            // the budget: the resident memory with the two kept, and this
        bool oldKept, newKept;  // the two 3-MiB regions kept before (the older, the newer)
    } cases[] = {
        {5 * kMiB, 64 * kMiB, true, false},   // grows the newer; within the budget the older stays
        {5 * kMiB, 0, false, false},          // grows the newer; its 2 MiB fresh give back the older
        {3 * kMiB, 0, true, false},           // a like size: the newer serves, the older stays
        {256 * 1024, 64 * kMiB, true, true},  // small: fresh, beside them
        {256 * 1024, 0, false, true},         // the same past the budget: the older gives way
    };
    for (const Case& c : cases) {
        GsSetKeptRegionBudget(SIZE_MAX);
        GsGiveBackKeptRegions();
        uint8_t* older = TakePages(3 * kMiB);
        uint8_t* newer = TakePages(3 * kMiB);
        ASSERT_NE(older, nullptr);
        ASSERT_NE(newer, nullptr);
        std::memset(older, 1, 3 * kMiB);
        std::memset(newer, 1, 3 * kMiB);
        ASSERT_EQ(VirtualFree(older, 0, MEM_RELEASE), TRUE);
        ASSERT_EQ(VirtualFree(newer, 0, MEM_RELEASE), TRUE);
        ASSERT_EQ(GsKeptRegionBytes(), 6 * kMiB);
        gsfake::Advance(60 * 1000);  // a minute in the scene
        GsSetKeptRegionBudget(ResidentNow() + c.room);
        uint8_t* q = TakePages(c.ask);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(Mapped(older, 3 * kMiB), c.oldKept) << c.ask << " " << c.room;
        EXPECT_EQ(GsKeptRegionBytes(), (c.oldKept ? 3 * kMiB : 0) + (c.newKept ? 3 * kMiB : 0))
            << c.ask << " " << c.room;
        ASSERT_EQ(VirtualFree(q, 0, MEM_RELEASE), TRUE);
    }
    // A region let go past the budget is not kept.
    GsGiveBackKeptRegions();
    uint8_t* p = TakePages(3 * kMiB);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, 3 * kMiB);
    GsSetKeptRegionBudget(ResidentNow() - 3 * kMiB);
    ASSERT_EQ(VirtualFree(p, 0, MEM_RELEASE), TRUE);
    EXPECT_EQ(GsKeptRegionBytes(), 0u);
    GsSetKeptRegionBudget(SIZE_MAX);
}

// Pages made ready between frames: a region of 4 MiB mapped, resident and
// kept, which the next region of a like size (a 1280x720 picture) takes
// without a fresh page, and a longer one grows. None is made where the
// process would come within two regions of the budget, nor past the kept
// regions' bounds; made ready ones are given back before the regions let go
// when fresh pages need their place.
TEST(VirtualMemory, PagesMadeReadyServeTheNextPictureWithoutFreshPages) {
    constexpr SIZE_T kMiB = SIZE_T(1) << 20;
    constexpr SIZE_T kPicture = 1280 * 720 * 4;
    struct Case {
        const char* what;
        size_t room;     // the budget: the resident memory and this
        SIZE_T kept;     // a region let go before (0: none)
        size_t made;     // bytes made ready
        SIZE_T ask;      // then asked for
        uint64_t fresh;  // of which fresh
    } cases[] = {
        {"room for it: a picture takes it", 64 * kMiB, 0, 4 * kMiB, kPicture, 0},
        {"a longer picture grows it", 64 * kMiB, 0, 4 * kMiB, 1920 * 720 * 4, 1920 * 720 * 4 - 4 * kMiB},
        {"within two regions of the budget: none", 7 * kMiB, 0, 0, kPicture, (kPicture + 4095) / 4096 * 4096},
        {"beside a region let go of the picture's size", 64 * kMiB, kPicture, 4 * kMiB, kPicture, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GsSetKeptRegionBudget(SIZE_MAX);
        GsGiveBackKeptRegions();
        if (c.kept) {
            uint8_t* p = TakePages(c.kept);
            ASSERT_NE(p, nullptr);
            std::memset(p, 1, c.kept);
            ASSERT_EQ(VirtualFree(p, 0, MEM_RELEASE), TRUE);
        }
        const size_t keptBefore = GsKeptRegionBytes();
        GsSetKeptRegionBudget(ResidentNow() + c.room);
        EXPECT_EQ(GsMakeKeptPagesReady(), c.made);
        EXPECT_EQ(GsKeptRegionBytes(), keptBefore + c.made);
        const uint64_t freshBefore = GsFreshRegionBytes();
        uint8_t* q = TakePages(c.ask);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(GsFreshRegionBytes() - freshBefore, c.fresh);
        size_t dirty = 0;
        for (size_t i = 0; i < c.ask; ++i) dirty += q[i] != 0;
        EXPECT_EQ(dirty, 0u);
        ASSERT_EQ(VirtualFree(q, 0, MEM_RELEASE), TRUE);
    }
    // The pool's bounds hold them too: 24 MiB at most.
    GsSetKeptRegionBudget(SIZE_MAX);
    GsGiveBackKeptRegions();
    for (int i = 0; i < 10; ++i) GsMakeKeptPagesReady();
    EXPECT_EQ(GsKeptRegionBytes(), 24 * kMiB);
    // Fresh pages past the budget give back the one made ready before an
    // older region let go.
    GsGiveBackKeptRegions();
    uint8_t* let = TakePages(3 * kMiB);
    ASSERT_NE(let, nullptr);
    std::memset(let, 1, 3 * kMiB);
    ASSERT_EQ(VirtualFree(let, 0, MEM_RELEASE), TRUE);
    ASSERT_EQ(GsMakeKeptPagesReady(), 4 * kMiB);
    GsSetKeptRegionBudget(ResidentNow());
    uint8_t* small = TakePages(256 * 1024);  // no like size: fresh
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(Mapped(let, 3 * kMiB));
    EXPECT_EQ(GsKeptRegionBytes(), 3 * kMiB);
    GsSetKeptRegionBudget(SIZE_MAX);
    ASSERT_EQ(VirtualFree(small, 0, MEM_RELEASE), TRUE);
    GsGiveBackKeptRegions();
}

// A region resized keeps its pages and what they hold: grown, only its new
// part is fresh (and reads zero); cut, its tail goes back; either way it is
// released whole as any region. What VirtualAlloc did not hand out is not
// resized.
TEST(VirtualMemory, ARegionResizedKeepsItsPages) {
    constexpr SIZE_T kMiB = SIZE_T(1) << 20;
    struct Case {
        SIZE_T from, to;
    } cases[] = {
        {1280 * 720 * 4, 1920 * 720 * 4},  // a screen's pages into a wider picture's
        {4 * kMiB, 8 * kMiB},
        {64 * 1024, 100 * 1024},
        {4 * kMiB, 3 * kMiB},  // cut
        {3 * kMiB, 3 * kMiB},
    };
    for (const Case& c : cases) {
        GsGiveBackKeptRegions();
        uint8_t* p = TakePages(c.from);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x6B, c.from);
        const uint64_t freshBefore = GsFreshRegionBytes();
        auto* q = static_cast<uint8_t*>(GsResizeRegion(p, c.to));
        ASSERT_NE(q, nullptr) << c.from << " to " << c.to;
        EXPECT_EQ(GsFreshRegionBytes() - freshBefore, c.to > c.from ? c.to - c.from : 0) << c.from << " to " << c.to;
        size_t kept = 0, zero = 0;
        for (size_t i = 0; i < std::min(c.from, c.to); ++i) kept += q[i] == 0x6B;
        for (size_t i = c.from; i < c.to; ++i) zero += q[i] == 0;
        EXPECT_EQ(kept, std::min(c.from, c.to)) << c.from << " to " << c.to;
        EXPECT_EQ(zero, c.to > c.from ? c.to - c.from : 0) << c.from << " to " << c.to;
        if (c.to < c.from) {
            EXPECT_EQ(q, p);
            EXPECT_FALSE(Mapped(q + c.to, 4096));
        }
        ASSERT_EQ(VirtualFree(q, 0, MEM_RELEASE), TRUE) << c.from << " to " << c.to;
    }
    int local = 0;
    EXPECT_EQ(GsResizeRegion(&local, 4096), nullptr);
    EXPECT_EQ(GsResizeRegion(nullptr, 4096), nullptr);
    GsGiveBackKeptRegions();
}

// How many pages of [p, p + bytes) are resident.
static size_t ResidentPages(const void* p, size_t bytes) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(p) / 4096 * 4096;
    const size_t span = reinterpret_cast<uintptr_t>(p) + bytes - first;
    std::vector<unsigned char> pages((span + 4095) / 4096);
    if (mincore(reinterpret_cast<void*>(first), span, pages.data()) != 0) return 0;
    size_t resident = 0;
    for (unsigned char page : pages) resident += page & 1;
    return resident;
}

// Pages taken ahead of their writes are resident at once, whatever part of
// a region is named, and keep what they hold.
TEST(VirtualMemory, PagesTakenAheadAreResidentWithTheirContents) {
    constexpr SIZE_T kRegion = SIZE_T(1) << 20;
    struct Case {
        size_t from, bytes;
    } cases[] = {
        {0, kRegion},            // a whole region
        {4096, 64 * 1024},       // a part
        {100, 5000},             // starting and ending inside pages
        {kRegion - 4096, 4096},  // the last page
    };
    for (const Case& c : cases) {
        GsGiveBackKeptRegions();  // fresh pages each time
        uint8_t* p = TakePages(kRegion);
        ASSERT_NE(p, nullptr);
        p[c.from] = 0x42;  // written before: kept
        const size_t before = ResidentPages(p + c.from, c.bytes);
        EXPECT_LE(before, 1u) << c.from;  // the page written
        GsTakePages(p + c.from, c.bytes);
        const size_t pages = (c.from + c.bytes + 4095) / 4096 - c.from / 4096;
        EXPECT_EQ(ResidentPages(p + c.from, c.bytes), pages) << c.from;
        EXPECT_EQ(p[c.from], 0x42) << c.from;
        size_t dirty = 0;
        for (size_t i = c.from + 1; i < c.from + c.bytes; ++i) dirty += p[i] != 0;
        EXPECT_EQ(dirty, 0u) << c.from;
        ASSERT_EQ(VirtualFree(p, 0, MEM_RELEASE), TRUE);
    }
    GsTakePages(nullptr, 4096);  // nothing to take
}

// Threads taking and giving back large regions at once: each region handed
// out reads zero where it was sampled and is nobody else's while it is held.
TEST(VirtualMemory, ThreadsNeverShareARegion) {
    constexpr SIZE_T kSizes[] = {SIZE_T(2) << 20, SIZE_T(3) << 20, 1280 * 720 * 4, (SIZE_T(4) << 20) - 4096};
    constexpr int kThreads = 4, kRounds = 150;
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &kSizes, &faults] {
            const uint8_t mark = static_cast<uint8_t>(0x10 + t);
            for (int round = 0; round < kRounds; ++round) {
                const SIZE_T size = kSizes[size_t(round + t) % std::size(kSizes)];
                auto* p = TakePages(size);
                if (!p) {
                    ++faults;
                    continue;
                }
                for (SIZE_T at = 0; at < size; at += 4096) {
                    if (p[at] != 0) ++faults;
                    p[at] = mark;
                }
                if (p[size - 1] != 0) ++faults;
                std::this_thread::yield();
                for (SIZE_T at = 0; at < size; at += 4096)
                    if (p[at] != mark) ++faults;
                if (VirtualFree(p, 0, MEM_RELEASE) != TRUE) ++faults;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(faults.load(), 0);
}

// Kernel names: MulDiv, the generator, C-runtime helpers, the module path,
// the current folder, the string table, pages of memory.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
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

static uint8_t* TakePages(SIZE_T size) {
    return static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

// A large region given back stays mapped and serves the next region of about
// its size: zeroed as fresh pages are, cut to the size asked, and released
// again as any region is.
TEST(VirtualMemory, LargeRegionsGivenBackAreReusedZeroed) {
    constexpr SIZE_T kMiB = SIZE_T(1) << 20;
    struct Case {
        SIZE_T first, second;
        bool kept, reused;
    } cases[] = {
        {4 * kMiB, 4 * kMiB, true, true},
        {1280 * 720 * 4, 1280 * 720 * 4, true, true},
        {4 * kMiB, 4 * kMiB - 64 * 1024, true, true},  // cut to the size asked
        {4 * kMiB, 4 * kMiB - 4095, true, true},       // the same whole pages
        {4 * kMiB, 4 * kMiB + 4096, true, false},      // too short
        {4 * kMiB, 3 * kMiB, true, false},             // far too long
        {2 * kMiB, 2 * kMiB, true, true},              // the smallest kept
        {kMiB, kMiB, false, false},                    // small: given back at once
        {2 * kMiB - 4096, 2 * kMiB - 4096, false, false},
    };
    for (const Case& c : cases) {
        const size_t firstBytes = (c.first + 4095) / 4096 * 4096;
        const size_t secondBytes = (c.second + 4095) / 4096 * 4096;
        uint8_t* p = TakePages(c.first);
        ASSERT_NE(p, nullptr) << c.first;
        std::memset(p, 0xA5, c.first);
        ASSERT_EQ(VirtualFree(p, 0, MEM_RELEASE), TRUE) << c.first;
        EXPECT_EQ(Mapped(p, firstBytes), c.kept) << c.first;
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(VirtualFree(p, 0, MEM_RELEASE), FALSE) << c.first;  // kept, but no longer handed out
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

        uint8_t* q = TakePages(c.second);
        ASSERT_NE(q, nullptr) << c.second;
        if (c.kept) {  // (a fresh mapping may well come back where a region given back was)
            EXPECT_EQ(q == p, c.reused) << c.first << " then " << c.second;
        }
        size_t dirty = 0;
        for (size_t i = 0; i < secondBytes; ++i) dirty += q[i] != 0;
        EXPECT_EQ(dirty, 0u) << c.first << " then " << c.second;
        std::memset(q, 0x5A, secondBytes);  // writable to the end of its pages
        if (c.reused && secondBytes < firstBytes) {
            EXPECT_FALSE(Mapped(q + secondBytes, 4096)) << c.second;  // nothing past its end
        }
        ASSERT_EQ(VirtualFree(q, 0, MEM_RELEASE), TRUE) << c.second;
    }
}

// The pool keeps the regions given back last, within its bounds: 2 regions
// and 8 MiB; the older ones, and a region larger than the bound, are
// unmapped when given back.
TEST(VirtualMemory, RegionsOverThePoolsBoundsAreUnmapped) {
    constexpr SIZE_T kMiB = SIZE_T(1) << 20;
    struct Case {
        SIZE_T size;
        int count;
        int kept;  // the last ones given back that stay mapped
    } cases[] = {
        {3 * kMiB, 4, 2},  // the count bounds it
        {5 * kMiB, 3, 1},  // the bytes bound it
        {8 * kMiB, 2, 1},
        {9 * kMiB, 1, 0},  // alone over the bound
    };
    for (const Case& c : cases) {
        std::vector<uint8_t*> regions;
        for (int i = 0; i < c.count; ++i) {
            regions.push_back(TakePages(c.size));
            ASSERT_NE(regions.back(), nullptr) << c.size;
            std::memset(regions.back(), 0x77, c.size);
        }
        for (uint8_t* p : regions) ASSERT_EQ(VirtualFree(p, 0, MEM_RELEASE), TRUE) << c.size;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(Mapped(regions[size_t(i)], c.size), i >= c.count - c.kept) << c.size << " region " << i;
    }
}

// A kept region serves for a second of the game's clock: one left unused
// longer is unmapped by the next region taken or given back, whatever its
// size, and no longer serves.
TEST(VirtualMemory, KeptRegionsGoBackAfterASecond) {
    gsfake::Fake fake;
    constexpr SIZE_T kScreen = 1280 * 720 * 4;
    struct Case {
        uint32_t ms;
        bool taking;  // the next call takes a small region (else gives one back)
        bool kept;
    } cases[] = {
        {1000, true, true},
        {1001, true, false},
        {1001, false, false},
        {5000, false, false},
    };
    for (const Case& c : cases) {
        uint8_t* small = TakePages(64 * 1024);
        ASSERT_NE(small, nullptr);
        uint8_t* p = TakePages(kScreen);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x33, kScreen);
        ASSERT_EQ(VirtualFree(p, 0, MEM_RELEASE), TRUE);
        gsfake::Advance(c.ms);
        if (c.taking) {
            uint8_t* other = TakePages(64 * 1024);
            ASSERT_NE(other, nullptr);
            ASSERT_EQ(VirtualFree(other, 0, MEM_RELEASE), TRUE);
        }
        ASSERT_EQ(VirtualFree(small, 0, MEM_RELEASE), TRUE);
        EXPECT_EQ(Mapped(p, kScreen), c.kept) << c.ms << " ms";
        uint8_t* q = TakePages(kScreen);
        ASSERT_NE(q, nullptr);
        if (c.kept) {
            EXPECT_EQ(q, p) << c.ms << " ms";
        }
        ASSERT_EQ(VirtualFree(q, 0, MEM_RELEASE), TRUE);
        gsfake::Advance(5000);  // nothing kept into the next case
        ASSERT_EQ(VirtualFree(TakePages(64 * 1024), 0, MEM_RELEASE), TRUE);
    }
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
    constexpr SIZE_T kRegion = SIZE_T(1) << 20;  // fresh pages each time: below the kept size
    struct Case {
        size_t from, bytes;
    } cases[] = {
        {0, kRegion},            // a whole region
        {4096, 64 * 1024},       // a part
        {100, 5000},             // starting and ending inside pages
        {kRegion - 4096, 4096},  // the last page
    };
    for (const Case& c : cases) {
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

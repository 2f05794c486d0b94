// CGsCpuInfo: the processor identification record. The graphics library
// reads its feature flags: bit 23 MMX, bit 25 SSE, bit 26 SSE2, and AVX2
// from leaf 7 and XGETBV.
#pragma once

#include <cstdint>

class CGsCpuInfo {
public:
    // Fills the record from the processor's identification leaves 0, 1 and
    // 2 and returns 1.
    static int Identify(CGsCpuInfo* info);

    uint32_t highestFunction = 0;
    uint32_t features = 0;  // EDX of leaf 1
    int32_t type = 0;       // EAX of leaf 1, bits 12-15
    int32_t family = 0;     // bits 8-11
    int32_t model = 0;      // bits 4-7
    int32_t stepping = 0;   // bits 0-3
    int32_t l2CacheKb = 0;  // from leaf 2 (or the unknown descriptor byte)
    char vendor[13] = {};   // 12 characters
    int32_t vendorKnown = 0;
    const char* vendorShortName = "";
    const char* vendorCompanyName = "";
    int32_t vendorNumber = 0;
    char modelName[65] = {};  // at most 64 characters
    // Read for the vector forms of the pixel loops.
    uint32_t featuresEcx = 0;       // ECX of leaf 1
    uint32_t extendedFeatures = 0;  // EBX of leaf 7 (0 when the processor has no leaf 7)
    uint64_t xcr0 = 0;              // XGETBV 0 when OSXSAVE is set, else 0
};

constexpr uint32_t kGsCpuMmx = 1u << 23;
constexpr uint32_t kGsCpuSse = 1u << 25;
constexpr uint32_t kGsCpuSse2 = 1u << 26;
constexpr uint32_t kGsCpuOsxsave = 1u << 27;  // featuresEcx
constexpr uint32_t kGsCpuAvx = 1u << 28;      // featuresEcx
constexpr uint32_t kGsCpuAvx2 = 1u << 5;      // extendedFeatures
constexpr uint32_t kGsCpuErms = 1u << 9;      // extendedFeatures: fast string moves and stores

// AVX2 is usable: the processor has it and the operating system saves the
// SSE and AVX registers (XCR0 bits 1 and 2).
inline bool GsCpuCanAvx2(const CGsCpuInfo& c) {
    return (c.featuresEcx & (kGsCpuOsxsave | kGsCpuAvx)) == (kGsCpuOsxsave | kGsCpuAvx) &&
           (c.extendedFeatures & kGsCpuAvx2) && (c.xcr0 & 6) == 6;
}

// The processor this program runs on can use AVX2 (identified once).
bool GsProcessorCanAvx2();

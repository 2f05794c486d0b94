// CGsCpuInfo: the processor identification record. The graphics library
// reads its feature flags: bit 23 MMX, bit 25 SSE, bit 26 SSE2.
#pragma once

#include <cstdint>

class CGsCpuInfo {
public:
    // Fills the record from the processor's identification leaves 0, 1 and
    // 2 and returns 1.
    static int Identify(CGsCpuInfo* info);

    uint32_t highestFunction = 0;
    uint32_t features = 0;     // EDX of leaf 1
    int32_t type = 0;          // EAX of leaf 1, bits 12-15
    int32_t family = 0;        // bits 8-11
    int32_t model = 0;         // bits 4-7
    int32_t stepping = 0;      // bits 0-3
    int32_t l2CacheKb = 0;     // from leaf 2 (or the unknown descriptor byte)
    char vendor[13] = {};      // 12 characters
    int32_t vendorKnown = 0;
    const char* vendorShortName = "";
    const char* vendorCompanyName = "";
    int32_t vendorNumber = 0;
    char modelName[65] = {};   // at most 64 characters
};

constexpr uint32_t kGsCpuMmx = 1u << 23;
constexpr uint32_t kGsCpuSse = 1u << 25;
constexpr uint32_t kGsCpuSse2 = 1u << 26;

// __cpuid, __cpuidex and _xgetbv over the CPUID and XGETBV instructions,
// with the fake's override.
#include <array>
#include <map>
#include <mutex>
#include <optional>

#include "core/seam.h"

namespace {

// Values that replace the processor's answers during one Fake generation. An unset optional or a
// leaf missing from the map lets the hardware value through. g_lock guards the one instance.
struct Override {
    uint64_t generation = 0;
    std::map<int, std::array<uint32_t, 4>> leaves;
    std::optional<uint32_t> featureEdx;
    std::optional<uint64_t> xcr0;
};

std::mutex g_lock;
Override g_override;

// The override belongs to the Fake that was active when it was set.
Override& Current() {
    // Callers hold g_lock. Values from another generation are dropped here, before a reader or
    // setter touches them, so no separate cleanup is needed when a Fake ends.
    uint64_t gen = gs::seam::FakeGeneration();
    if (g_override.generation != gen || !gs::seam::FakeActive()) {
        g_override.leaves.clear();
        g_override.featureEdx.reset();
        g_override.xcr0.reset();
        g_override.generation = gen;
    }
    return g_override;
}

void Instruction(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) {
    __asm__ volatile("cpuid" : "=a"(regs[0]), "=b"(regs[1]), "=c"(regs[2]), "=d"(regs[3]) : "a"(leaf), "c"(subleaf));
}

void Hardware(int function, int subfunction, uint32_t regs[4]) {
    const uint32_t leaf = static_cast<uint32_t>(function);
    // Leaf 0 or 0x80000000 reports the highest leaf of its range in eax. The processor may answer
    // a leaf above that with another leaf's data, so it yields zeros instead: with a maximum of
    // 0x16, function 0x20 gives four zeros.
    Instruction(leaf & 0x80000000u, 0, regs);
    const uint32_t max = regs[0];
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (leaf > max) return;
    Instruction(leaf, static_cast<uint32_t>(subfunction), regs);
}

// XCR0 of the processor, 0 when the operating system has not enabled XSAVE
// (the instruction would fault).
uint64_t HardwareXcr(unsigned int xcr) {
    uint32_t regs[4];
    // Asks the hardware rather than __cpuidex, so an overridden leaf 1 cannot lead to an xgetbv
    // that the real system would fault on.
    Hardware(1, 0, regs);
    if (!(regs[2] & (1u << 27))) return 0;
    uint32_t eax = 0, edx = 0;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(xcr));
    return (uint64_t(edx) << 32) | eax;
}

}  // namespace

#include "core/cpu_override.h"
#include "win32/cpu.h"

void __cpuidex(int info[4], int function, int subfunction) {
    uint32_t regs[4];
    Hardware(function, subfunction, regs);
    if (subfunction == 0) {
        std::lock_guard<std::mutex> g(g_lock);
        Override& o = Current();
        auto it = o.leaves.find(function);
        if (it != o.leaves.end()) {
            for (int i = 0; i < 4; ++i) regs[i] = it->second[i];
        }
        // Applied after the leaf, so for function 1 SetFeatureEdx wins over the edx given to
        // SetLeaf.
        if (function == 1 && o.featureEdx) regs[3] = *o.featureEdx;
    }
    for (int i = 0; i < 4; ++i) info[i] = static_cast<int>(regs[i]);
}

void __cpuid(int info[4], int function) { __cpuidex(info, function, 0); }

unsigned long long _xgetbv(unsigned int xcr) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        Override& o = Current();
        if (xcr == 0 && o.xcr0) return *o.xcr0;
    }
    return HardwareXcr(xcr);
}

namespace gs::cpu {

// The order is eax, ebx, ecx, edx, the same as in info of __cpuidex. Only queries with subleaf 0
// see the values.
void SetLeaf(int leaf, std::array<uint32_t, 4> regs) {
    std::lock_guard<std::mutex> g(g_lock);
    Current().leaves[leaf] = regs;
}

void SetFeatureEdx(uint32_t edx) {
    std::lock_guard<std::mutex> g(g_lock);
    Current().featureEdx = edx;
}

void SetXcr0(uint64_t value) {
    std::lock_guard<std::mutex> g(g_lock);
    Current().xcr0 = value;
}

void Clear() {
    std::lock_guard<std::mutex> g(g_lock);
    Current().leaves.clear();
    Current().featureEdx.reset();
    Current().xcr0.reset();
}

}  // namespace gs::cpu

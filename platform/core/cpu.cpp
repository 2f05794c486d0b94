// __cpuid over the compiler's <cpuid.h>, with the fake's override.
#include <cpuid.h>

#include <array>
#include <map>
#include <mutex>
#include <optional>

#include "core/seam.h"

namespace {

struct Override {
    uint64_t generation = 0;
    std::map<int, std::array<uint32_t, 4>> leaves;
    std::optional<uint32_t> featureEdx;
};

std::mutex g_lock;
Override g_override;

// The override belongs to the Fake that was active when it was set.
Override& Current() {
    uint64_t gen = gs::seam::FakeGeneration();
    if (g_override.generation != gen || !gs::seam::FakeActive()) {
        g_override.leaves.clear();
        g_override.featureEdx.reset();
        g_override.generation = gen;
    }
    return g_override;
}

void Hardware(int function, uint32_t regs[4]) {
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    unsigned int max = __get_cpuid_max(static_cast<unsigned int>(function) & 0x80000000u, nullptr);
    if (static_cast<unsigned int>(function) > max) return;
    __cpuid_count(function, 0, regs[0], regs[1], regs[2], regs[3]);
}

}  // namespace

#undef __cpuid
#include "core/cpu_override.h"
#include "win32/cpu.h"

void __cpuid(int info[4], int function) {
    uint32_t regs[4];
    Hardware(function, regs);
    {
        std::lock_guard<std::mutex> g(g_lock);
        Override& o = Current();
        auto it = o.leaves.find(function);
        if (it != o.leaves.end()) {
            for (int i = 0; i < 4; ++i) regs[i] = it->second[i];
        }
        if (function == 1 && o.featureEdx) regs[3] = *o.featureEdx;
    }
    for (int i = 0; i < 4; ++i) info[i] = static_cast<int>(regs[i]);
}

namespace gs::cpu {

void SetLeaf(int leaf, std::array<uint32_t, 4> regs) {
    std::lock_guard<std::mutex> g(g_lock);
    Current().leaves[leaf] = regs;
}

void SetFeatureEdx(uint32_t edx) {
    std::lock_guard<std::mutex> g(g_lock);
    Current().featureEdx = edx;
}

void Clear() {
    std::lock_guard<std::mutex> g(g_lock);
    Current().leaves.clear();
    Current().featureEdx.reset();
}

}  // namespace gs::cpu

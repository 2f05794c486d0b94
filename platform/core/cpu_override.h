// The fake's CPUID override (see gsfake/fake_system.h). It belongs to the
// Fake active when it was set and ends with it.
#pragma once

#include <array>
#include <cstdint>

namespace gs::cpu {

void SetLeaf(int leaf, std::array<uint32_t, 4> regs);
void SetFeatureEdx(uint32_t edx);
void SetXcr0(uint64_t value);
void Clear();

}  // namespace gs::cpu

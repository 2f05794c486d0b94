// Test hooks of the system services: the CPU-feature override.
// Part of gsfake/fake.h; the override ends with the Fake that was active
// when it was set.
#pragma once

#include <array>
#include <cstdint>

namespace gsfake {

// CPUID leaf `leaf` returns regs (EAX, EBX, ECX, EDX) instead of the
// processor's values. Leaves not overridden keep the processor's values.
void SetCpuid(int leaf, std::array<uint32_t, 4> regs);
// Shorthand: leaf 1 EDX (the feature flags) becomes edx; the other registers
// of leaf 1 keep the processor's values.
void SetFeatureEdx(uint32_t edx);
// Removes every CPUID override.
void ClearCpuid();

}  // namespace gsfake

// Test hooks of the system services: the CPU-feature override (CPUID
// leaves, leaf 7 included, and the XGETBV answer), and the record of the
// web addresses ShellExecuteA opened.
// Part of gsfake/fake.h; the override ends with the Fake that was active
// when it was set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gsfake {

// CPUID leaf `leaf` returns regs (EAX, EBX, ECX, EDX) instead of the
// processor's values. Leaves not overridden keep the processor's values.
void SetCpuid(int leaf, std::array<uint32_t, 4> regs);
// Shorthand: leaf 1 EDX (the feature flags) becomes edx; the other registers
// of leaf 1 keep the processor's values.
void SetFeatureEdx(uint32_t edx);
// XGETBV of register 0 returns xcr0 instead of the processor's value (bits
// 1 and 2: the operating system saves the SSE and AVX registers).
void SetXgetbv(uint64_t xcr0);
// Removes every CPUID and XGETBV override.
void ClearCpuid();

// The addresses ShellExecuteA opened under the current Fake, in order
// (nothing is started under the fake; refused addresses are not listed).
std::vector<std::string> ShellOpens();

}  // namespace gsfake

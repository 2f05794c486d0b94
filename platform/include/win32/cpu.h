// Processor identification: the compiler intrinsic's shape. info receives
// EAX, EBX, ECX, EDX of CPUID leaf `function` (sub-leaf 0); a leaf above the
// processor's highest one gives zeros. Under the fake back end the values
// come from its CPU-feature override (gsfake/fake_system.h) where one is set.
// ASCII only, standard headers only.
#pragma once

void __cpuid(int info[4], int function);
// The same for sub-leaf `subfunction` of leaf `function` (leaf 7: the
// extended features). The fake's override answers sub-leaf 0.
void __cpuidex(int info[4], int function, int subfunction);
// XGETBV: the extended control register `xcr` (0: the register states the
// operating system saves). Only valid when CPUID leaf 1 ECX bit 27 (OSXSAVE)
// is set; 0 otherwise. The fake's override answers where one is set.
unsigned long long _xgetbv(unsigned int xcr);

// Processor identification: the compiler intrinsic's shape. info receives
// EAX, EBX, ECX, EDX of CPUID leaf `function` (sub-leaf 0); a leaf above the
// processor's highest one gives zeros. Under the fake back end the values
// come from its CPU-feature override (gsfake/fake_system.h) where one is set.
// ASCII only, standard headers only.
#pragma once

void __cpuid(int info[4], int function);

// The AVX2 form of the vector loops: the same kernels as the SSE2 form on
// eight pixels per step.  This file alone is compiled for AVX2 (its own
// compile option in the build); it runs only where the processor and the
// operating system support it.
#ifndef __AVX2__
#error "blit_vector_avx2.cpp needs the compiler's AVX2 option"
#endif
#define GS_BLIT_AVX2 1

#include "graphics/blit_vector_kernels.h"

namespace gsblit {

const VectorForm kAvx2Form = MakeForm<V256>();

}  // namespace gsblit

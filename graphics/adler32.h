// The Adler-32 checksum of zlib streams, at vector speed: the PNG decoder
// inflates the image data as raw deflate and checks the stream's trailer
// with it. Internal to graphics/.
#pragma once

#include <cstddef>
#include <cstdint>

// The forms of the sum: the plain byte loop, SSE2 (every x86-64 processor)
// and AVX2 (where CPUID leaf 7 and XGETBV allow it).
enum class GsAdler32Form { kPlain, kSse2, kAvx2 };

// The checksum continued over size more bytes from adler (1 for a new
// stream), as zlib's adler32 gives it; in the AVX2 form where it may be
// used (GsCanUseAvx2), else the SSE2 one.
uint32_t GsAdler32(uint32_t adler, const uint8_t* data, size_t size);
// The same in the given form; the processor must have it.
uint32_t GsAdler32In(GsAdler32Form form, uint32_t adler, const uint8_t* data, size_t size);
// The processor (and the system) can run the form.
bool GsAdler32FormUsable(GsAdler32Form form);

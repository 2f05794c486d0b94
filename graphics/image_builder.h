// Builds files of the engine's image format for the tools (ziza-img) and the
// tests. The engine itself only reads them.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/pixel_buffer.h"

// The buffer's pixels stored at storedDepth bits (8 from an 8-bit buffer; 24
// or 32 from a 32-bit one; 0: the buffer's own depth), the body LZSS-packed
// or, with packed false, stored plain (packed size 0, read only from pack
// entries). The header keeps the buffer's anchors. False for other depths or
// a buffer without pixels.
bool GsBuildImageFile(const CGsPixelBuffer& buffer, int storedDepth, bool packed, std::vector<uint8_t>* out);

// A second image decoder for tests: PNG and BMP files decoded by FFmpeg's
// own decoders, to compare the engine's readers with. Part of the test
// hooks; needs no Fake.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gsfake {

struct ReferenceImage {
    int width = 0;
    int height = 0;
    bool alpha = false;            // the decoded format carries alpha
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top-down
};

// False when the file cannot be read or FFmpeg does not decode it.
bool ReferenceDecode(const std::string& linuxPath, ReferenceImage* out);

}  // namespace gsfake

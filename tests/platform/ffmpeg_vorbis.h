// FFmpeg's own Vorbis decoder as the reference the engine's stream is
// compared with (test-only; the engine never uses FFmpeg for sound).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reference {

// Decodes the Ogg Vorbis file at path to interleaved 16-bit PCM (float
// output scaled by 32768, rounded, saturated). False when FFmpeg cannot.
bool DecodeVorbis(const std::string& path, std::vector<int16_t>* pcm, int* channels, int* rate);

}  // namespace reference

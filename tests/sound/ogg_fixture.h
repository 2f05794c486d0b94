// Ogg Vorbis test files made at test time with oggenc (vorbis-tools): the
// PCM is written as a WAV file and encoded in a temp folder.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace oggfx {

// A test tone: a slow sweep per channel, loud enough to be far from silence.
inline int16_t Tone(int frame, int channel, int rate) {
    const double t = static_cast<double>(frame) / rate;
    const double f = 220.0 * (channel + 1) + 40.0 * t;
    return static_cast<int16_t>(std::lround(9000.0 * std::sin(2.0 * M_PI * f * t)));
}

inline std::vector<int16_t> TonePcm(int channels, int rate, int frames) {
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) pcm[static_cast<size_t>(i * channels + c)] = Tone(i, c, rate);
    return pcm;
}

inline void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

// Encodes pcm (interleaved) into dir/name.ogg; returns the path, "" on failure.
inline std::string MakeOgg(const std::string& dir, const std::string& name, int channels, int rate,
                           const std::vector<int16_t>& pcm) {
    std::string wav = "RIFF";
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    Put32(wav, 36 + bytes);
    wav += "WAVEfmt ";
    Put32(wav, 16);
    Put16(wav, 1);
    Put16(wav, static_cast<uint16_t>(channels));
    Put32(wav, static_cast<uint32_t>(rate));
    Put32(wav, static_cast<uint32_t>(rate * channels * 2));
    Put16(wav, static_cast<uint16_t>(channels * 2));
    Put16(wav, 16);
    wav += "data";
    Put32(wav, bytes);
    for (int16_t s : pcm) Put16(wav, static_cast<uint16_t>(s));
    const std::string in = dir + "/" + name + ".wav", out = dir + "/" + name + ".ogg";
    {
        std::ofstream f(in, std::ios::binary);
        f.write(wav.data(), static_cast<std::streamsize>(wav.size()));
        if (!f) return "";
    }
    const std::string cmd = "oggenc -Q -q 4 -o '" + out + "' '" + in + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return "";
    std::remove(in.c_str());
    return out;
}

inline std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace oggfx

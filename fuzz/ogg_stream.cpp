// Fuzz target of the Ogg Vorbis stream: garbage, truncated and hostile
// streams open and decode cleanly or are refused; whatever opens reports a
// usable format, decodes in whole frames and seeks within its length.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "data/memory_stream.h"
#include "sound/ogg_stream.h"

// vorbisfile itself loses the serial-number list of a damaged further link
// while it bisects a chained stream (8 bytes per such open); the engine's
// own tests, which run without this, catch a decoder left open by us.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    CGsMemoryStream bytes;
    if (size > 0) bytes.SetData(data, static_cast<int>(size));
    CGsXAudioStreamVorbis stream;
    WAVEFORMATEX format{};
    if (!stream.OpenStream(&bytes, &format)) {
        if (stream.IsOpen()) std::abort();
        return 0;
    }
    if ((format.nChannels != 1 && format.nChannels != 2) || format.nBlockAlign != format.nChannels * 2 ||
        stream.GetTotalBytes() < 0 || stream.GetDurationMs() < 0)
        std::abort();
    const int chunk = 4096;  // whole frames for mono and stereo
    std::vector<char> buffer(chunk);
    long total = 0;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 256; ++i) {
            int got = -1, end = -1;
            int ok = stream.Decode(buffer.data(), chunk, &got, &end);
            if (got < 0 || got > chunk || got % format.nBlockAlign != 0) std::abort();
            if (!ok && got != 0) std::abort();
            total += got;
            if (!ok || end) break;
        }
        // Back to a frame inside the sound, as a loop does.
        const int frames = stream.GetTotalBytes() / format.nBlockAlign;
        stream.Seek(frames > 0 ? static_cast<int>(size % static_cast<size_t>(frames)) : 0);
    }
    (void)total;
    stream.Close();
    return 0;
}

// The Ogg Vorbis decoding stream: vorbisfile over an IGsStream (a pack
// entry, read in place) or a file. Single-link streams only: the format and
// the length must describe the same sound. Any channel count plays (more
// than two are down-mixed, unpanned, by the mixer); rates outside
// 1,000-200,000 Hz are refused, as the mixer's resampler sizes its passes
// for at most 200 kHz and no game sound lies below 1 kHz.
//
// The samples are vorbisfile's floats converted here, four at a time, to the
// same 16-bit samples as its ov_read; a byte stream is read through a
// bounded read-ahead of its own, in large reads.
#pragma once

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <memory>

#include "sound/xaudio_stream.h"

// Decoded samples (one array of frames per channel, as vorbisfile gives
// them) to interleaved 16-bit PCM exactly as ov_read makes it: each sample
// times 32768, rounded to the nearest integer (ties to even, the processor's
// rounding) and saturated to -32768..32767; a product beyond 32 bits or a NaN
// gives -32768, as the processor's conversion does inside ov_read.
void GsVorbisFloatsToPcm16(const float* const* pcm, int channels, int frames, int16_t* out);

class CGsXAudioStreamVorbis : public IGsXAudioStream {
public:
    CGsXAudioStreamVorbis();
    ~CGsXAudioStreamVorbis() override;
    CGsXAudioStreamVorbis(const CGsXAudioStreamVorbis&) = delete;
    CGsXAudioStreamVorbis& operator=(const CGsXAudioStreamVorbis&) = delete;

    int AddRef() override;
    int Release() override;
    int OpenStream(IGsStream* stream, WAVEFORMATEX* format) override;
    int OpenFile(const char* path, WAVEFORMATEX* format) override;
    int Decode(void* buffer, int byteCount, int* decoded, int* end) override;
    int Seek(int frame) override;
    void Close() override;
    int GetTotalBytes() override { return m_totalBytes; }
    int GetDurationMs() override { return m_durationMs; }

    bool IsOpen() const { return m_file.datasource != nullptr; }

    struct ReadAhead;  // the byte stream and the bytes read ahead of it (the source file's)

private:
    // Format and lengths of the opened sound; 0 when they cannot describe it
    // (more than one link, no channels or rate, a length beyond 32 bits).
    int FillFormat(WAVEFORMATEX* format);

    int m_refs = 0;
    int m_totalBytes = 0;
    int m_durationMs = 0;
    OggVorbis_File m_file;
    std::unique_ptr<ReadAhead> m_ahead;
};

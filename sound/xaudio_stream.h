// The PCM source behind every voice: interleaved 16-bit signed
// little-endian PCM with its format and total length, and a seek to a
// sample frame for loops. The Ogg Vorbis stream (ogg_stream.h) implements it.
#pragma once

#include "base/interface.h"
#include "data/stream.h"
#include "win32/xaudio2.h"

class IGsXAudioStream : public IGsInterface {
public:
    int AddRef() override = 0;   // returns 0; one more reference
    int Release() override = 0;  // returns 0; deletes the object at 0 references or below
    // Opens a byte stream (the stream stays the caller's); 1 when open.
    virtual int OpenStream(IGsStream* stream, WAVEFORMATEX* format) = 0;
    // Opens a file by engine path; 1 when open.
    virtual int OpenFile(const char* path, WAVEFORMATEX* format) = 0;
    // Decodes up to byteCount bytes. 1 with *decoded bytes (and *end set when
    // the data ran out in this call), 0 on a decode error (*decoded 0).
    virtual int Decode(void* buffer, int byteCount, int* decoded, int* end) = 0;
    virtual int Seek(int frame) = 0;  // 1 when positioned at the sample frame
    virtual void Close() = 0;
    virtual int GetTotalBytes() = 0;  // total PCM bytes of the opened sound (an estimate)
    virtual int GetDurationMs() = 0;
    virtual ~IGsXAudioStream() = default;
};

// The byte-stream interface shared by plain files, pack entries and memory
// blocks. Loaders take an IGsStream and do not care where the bytes live.
#pragma once

#include <cstdint>

#include "base/interface.h"

// Open flags (GsOpenFlags). 33 (read, binary) and 34 (write, binary) are the
// combinations in use.
typedef int GsOpenFlags;
enum : int {
    GS_OPEN_READ = 0x01,
    GS_OPEN_WRITE = 0x02,
    GS_OPEN_KEEP = 0x04,  // keep contents (only with read and write together)
    GS_OPEN_APPEND = 0x08,
    GS_OPEN_TEXT = 0x10,
    GS_OPEN_BINARY = 0x20,                                  // wins over text
    GS_OPEN_READ_BINARY = GS_OPEN_READ | GS_OPEN_BINARY,    // 33
    GS_OPEN_WRITE_BINARY = GS_OPEN_WRITE | GS_OPEN_BINARY,  // 34
};

// Stream states (GsStreamState).
typedef int GsStreamState;
enum : int {
    GS_STREAM_READY = 1,
    GS_STREAM_NOT_OPEN = 2,
    GS_STREAM_END = 3,
    GS_STREAM_ERROR = 4,
};

// Seek origins.
enum : int { GS_SEEK_SET = 0, GS_SEEK_CUR = 1, GS_SEEK_END = 2 };

// The stream interface. Streams are plain local or member objects (no
// factory, no reference counting): AddRef does nothing, Release deletes.
class IGsStream : public IGsInterface {
public:
    int AddRef() override { return 0; }
    int Release() override {
        delete this;
        return 0;
    }
    virtual int Open(const char* name, GsOpenFlags flags) = 0;
    virtual int Close() = 0;
    // Reads up to count bytes; *outCount (optional) receives the number moved.
    // 1 whenever the stream is open, also after a short read.
    virtual int Read(void* buffer, int count, int* outCount = nullptr) = 0;
    virtual int Write(const void* buffer, int count, int* outCount = nullptr) = 0;
    virtual int GetSize() = 0;
    virtual int Tell() = 0;
    virtual int Seek(int position, int origin) = 0;
    virtual GsStreamState GetState() = 0;
    virtual ~IGsStream() = default;
};

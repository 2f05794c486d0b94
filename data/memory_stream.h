// IGsStream over owned bytes: a whole file, a copy of a buffer, or the whole
// of another stream (a pack entry pulled into memory before decoding).
#pragma once

#include <cstdint>
#include <vector>

#include "data/stream.h"

class CGsMemoryStream : public IGsStream {
public:
    CGsMemoryStream() = default;
    ~CGsMemoryStream() override = default;

    // Loads the whole file (flags ignored); a missing or empty file gives 0.
    int Open(const char* name, GsOpenFlags flags) override;
    int Close() override { return 0; }
    int Read(void* buffer, int count, int* outCount = nullptr) override;
    int Write(const void* buffer, int count, int* outCount = nullptr) override;
    int GetSize() override { return m_size; }
    int Tell() override { return m_position; }
    int Seek(int position, int origin) override;
    GsStreamState GetState() override { return 0; }

    virtual int SetData(const void* buffer, int size);
    // Sizes the data by the other stream's full size and fills it from the
    // other stream's current position; bytes it cannot deliver stay zero.
    virtual int LoadFromStream(IGsStream* other);
    // First data byte; valid only while the stream holds at least one byte.
    virtual uint8_t* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

private:
    int m_size = 0;
    int m_position = 0;
    std::vector<uint8_t> m_data;
};

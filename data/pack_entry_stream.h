// Read-only IGsStream over one entry of a pack archive. Positions are
// relative to the entry and reads never deliver bytes past its end. Each
// entry stream has its own FILE, so entries of one pack can be streamed on
// several threads at once.
#pragma once

#include <cstdint>
#include <string>

#include "data/file_stream.h"

class CGsPackEntryStream : public IGsStream {
public:
    CGsPackEntryStream() = default;
    ~CGsPackEntryStream() override;
    CGsPackEntryStream(const CGsPackEntryStream&) = delete;
    CGsPackEntryStream& operator=(const CGsPackEntryStream&) = delete;

    int Release() override;
    int Open(const char* name, GsOpenFlags flags) override;  // refused: use OpenEntry
    int Close() override;
    int Read(void* buffer, int count, int* outCount = nullptr) override;
    int Write(const void* buffer, int count, int* outCount = nullptr) override;
    int GetSize() override;
    int Tell() override;
    int Seek(int position, int origin) override;
    GsStreamState GetState() override;

    // Opens the pack file and positions it at the entry's first byte.
    virtual int OpenEntry(const char* packPath, const char* entryName, int64_t offset, int size);
    // Absolute offset of the entry in the pack file.
    virtual int64_t GetEntryOffset();

    const std::string& GetEntryName() const { return m_entryName; }

private:
    CGsFileStream m_file;
    std::string m_packPath;
    std::string m_entryName;
    int m_size = 0;
    int64_t m_offset = 0;
};

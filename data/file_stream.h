// IGsStream over a runtime FILE. Every open goes through the seam's
// fopen_s, so engine paths (cp932, backslashes) are translated.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "data/stream.h"

class CGsFileStream : public IGsStream {
public:
    CGsFileStream() = default;
    ~CGsFileStream() override;
    CGsFileStream(const CGsFileStream&) = delete;
    CGsFileStream& operator=(const CGsFileStream&) = delete;

    int Open(const char* name, GsOpenFlags flags) override;
    int Close() override;
    int Read(void* buffer, int count, int* outCount = nullptr) override;
    int Write(const void* buffer, int count, int* outCount = nullptr) override;
    int GetSize() override;  // capped at INT32_MAX for larger files
    int Tell() override;
    int Seek(int position, int origin) override;
    GsStreamState GetState() override;

    virtual int Write32(const void* buffer, int* outCount = nullptr);
    virtual int Write16(const void* buffer, int* outCount = nullptr);
    virtual int Write8(const void* buffer, int* outCount = nullptr);
    virtual void GetLine(char* buffer, int capacity);
    virtual int PutString(const char* text);
    virtual int PrintLine(const char* format, ...);

    // 64-bit helpers for readers that check offsets against the file size.
    int64_t GetSize64();
    int64_t Tell64();
    int SeekTo64(int64_t position);

    bool IsOpen() const { return m_file != nullptr; }
    const std::string& GetName() const { return m_name; }

    // The fopen mode string for a set of open flags ("rb", "wb", "ab+" ...).
    static std::string ModeString(GsOpenFlags flags);

private:
    std::string m_name;
    FILE* m_file = nullptr;
};

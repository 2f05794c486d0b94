/*
 * Holds a whole byte sequence in memory and serves reads from it through a moving position. Open,
 * SetData and LoadFromStream each replace the bytes, the size and the position together; Read and
 * Seek then keep the position between 0 and the size. Writing is refused.
 */
#include "data/memory_stream.h"

#include <cstring>

#include "data/file_stream.h"

int CGsMemoryStream::Open(const char* name, GsOpenFlags) {
    CGsFileStream file;
    if (!file.Open(name, GS_OPEN_READ_BINARY)) return 0;
    int size = file.GetSize();
    if (size <= 0) return 0;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    int got = 0;
    file.Read(data.data(), size, &got);
    if (got != size) return 0;
    // Swapped in only after a full read, so a failed Open leaves the earlier contents and position
    // as they were.
    m_data.swap(data);
    m_size = size;
    m_position = 0;
    return 1;
}

int CGsMemoryStream::Read(void* buffer, int count, int* outCount) {
    int n = m_size - m_position;
    // At the end, or for a negative count, n comes out as 0 and the call still returns 1, so the
    // end shows only in *outCount.
    if (count < n) n = count;
    if (n < 0) n = 0;
    if (n > 0) std::memcpy(buffer, m_data.data() + m_position, static_cast<size_t>(n));
    m_position += n;
    if (outCount) *outCount = n;
    return 1;
}

int CGsMemoryStream::Write(const void*, int, int* outCount) {
    if (outCount) *outCount = 0;
    return 0;
}

int CGsMemoryStream::Seek(int position, int origin) {
    int64_t p = m_position;
    switch (origin) {
        case GS_SEEK_SET:
            p = position;
            break;
        case GS_SEEK_CUR:
            p = static_cast<int64_t>(m_position) + position;
            break;
        case GS_SEEK_END:
            p = static_cast<int64_t>(m_size) + position;
            break;
        default:
            break;
    }
    // The 64-bit sum cannot overflow and is then clamped: with 10 bytes, position 4 and a step of
    // -6 give -2, which becomes 0.
    if (p < 0) p = 0;
    if (p > m_size) p = m_size;
    m_position = static_cast<int>(p);
    return 1;
}

int CGsMemoryStream::SetData(const void* buffer, int size) {
    if (size < 0 || (size > 0 && !buffer)) size = 0;
    const uint8_t* b = static_cast<const uint8_t*>(buffer);
    m_data.assign(b, b + size);
    m_size = size;
    m_position = 0;
    return 1;
}

int CGsMemoryStream::LoadFromStream(IGsStream* other) {
    int size = other ? other->GetSize() : 0;
    if (size < 0) size = 0;
    std::vector<uint8_t> data(static_cast<size_t>(size), 0);
    if (size > 0) other->Read(data.data(), size, nullptr);
    m_data.swap(data);
    m_size = size;
    m_position = 0;
    return 1;
}

/*
 * Reads one entry of a pack through its own file handle, translating between positions in the
 * entry and in the pack. OpenEntry has to come first: it sets the entry's start and size, which
 * Read, Tell and Seek rely on. Close clears both.
 */
#include "data/pack_entry_stream.h"

#include <cstring>

CGsPackEntryStream::~CGsPackEntryStream() { Close(); }

// Deletes the object, so it must have been created with new and must not be touched afterwards.
int CGsPackEntryStream::Release() {
    Close();
    delete this;
    return 0;
}

int CGsPackEntryStream::Open(const char*, GsOpenFlags) { return 0; }

int CGsPackEntryStream::OpenEntry(const char* packPath, const char* entryName, int64_t offset, int size) {
    // Closing first means a failed open leaves a closed stream of size 0, not the earlier entry.
    Close();
    if (!packPath || offset < 0 || size < 0) return 0;
    if (!m_file.Open(packPath, GS_OPEN_READ_BINARY)) return 0;
    if (!m_file.SeekTo64(offset)) {
        m_file.Close();
        return 0;
    }
    m_packPath = packPath;
    m_entryName = entryName ? entryName : "";
    m_offset = offset;
    m_size = size;
    return 1;
}

int CGsPackEntryStream::Close() {
    m_file.Close();
    m_size = 0;
    m_offset = 0;
    return 0;
}

int CGsPackEntryStream::Read(void* buffer, int count, int* outCount) {
    if (outCount) *outCount = 0;
    if (!m_file.IsOpen()) return 0;
    int got = 0;
    if (!m_file.Read(buffer, count, &got)) return 0;
    // A read never delivers bytes past the entry's end: what came from beyond
    // it is not counted (never below 0), is cleared from the buffer, and the
    // position goes back by it.
    if (got > 0) {
        const int64_t excess = m_file.Tell64() - (m_offset + m_size);
        if (excess > 0) {
            // For an entry at 100 with 50 bytes, reading 20 from file offset 140 ends at 160:
            // excess is 10, 10 bytes are kept and the position returns to 150. From 170 nothing is
            // kept, and it returns to 150 too.
            const int kept = excess >= got ? 0 : got - static_cast<int>(excess);
            std::memset(static_cast<uint8_t*>(buffer) + kept, 0, static_cast<size_t>(got - kept));
            got = kept;
            m_file.SeekTo64(m_file.Tell64() - excess);
        }
    }
    if (outCount) *outCount = got;
    return 1;
}

int CGsPackEntryStream::Write(const void*, int, int* outCount) {
    if (outCount) *outCount = 0;
    return 0;
}

int CGsPackEntryStream::GetSize() { return m_size; }

int CGsPackEntryStream::Tell() { return static_cast<int>(m_file.Tell64() - m_offset); }

int CGsPackEntryStream::Seek(int position, int origin) {
    if (!m_file.IsOpen()) return 0;
    switch (origin) {
        case GS_SEEK_SET:
            // The target is not clamped to the entry's end; a read from beyond it counts 0 bytes.
            return m_file.SeekTo64(m_offset + position);
        case GS_SEEK_CUR:
            return m_file.Seek(position, GS_SEEK_CUR);
        case GS_SEEK_END:
            return m_file.SeekTo64(m_offset + m_size + position);
        default:
            return 0;
    }
}

GsStreamState CGsPackEntryStream::GetState() { return 0; }

int64_t CGsPackEntryStream::GetEntryOffset() { return m_offset; }

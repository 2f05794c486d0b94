/*
 * Wraps one runtime FILE as an engine stream. Open turns the flag bits into an fopen mode and
 * keeps the handle; reads, writes, seeks and size queries work on that handle and return zero
 * while there is none. The 32-bit size and position calls narrow the 64-bit ones. Close, which
 * Open and the destructor also run, drops both handle and name.
 */
#include "data/file_stream.h"

#include <climits>
#include <cstdarg>

#include "win32/crt.h"

CGsFileStream::~CGsFileStream() { Close(); }

std::string CGsFileStream::ModeString(GsOpenFlags flags) {
    char mode[4] = {};
    int n = 0;
    const char kind = (flags & GS_OPEN_BINARY) ? 'b' : (flags & GS_OPEN_TEXT) ? 't' : 0;
    const bool both = (flags & GS_OPEN_READ) && (flags & GS_OPEN_WRITE);
    // Reading and writing together truncates unless a flag says otherwise: with GS_OPEN_BINARY it
    // gives "wb+", with GS_OPEN_KEEP added "rb+", which needs the file to exist.
    if (both)
        mode[n++] = (flags & GS_OPEN_APPEND) ? 'a' : (flags & GS_OPEN_KEEP) ? 'r' : 'w';
    else if (flags & GS_OPEN_WRITE)
        mode[n++] = (flags & GS_OPEN_APPEND) ? 'a' : 'w';
    else
        mode[n++] = 'r';
    if (kind) mode[n++] = kind;
    if (both) mode[n++] = '+';
    return std::string(mode, static_cast<size_t>(n));
}

int CGsFileStream::Open(const char* name, GsOpenFlags flags) {
    // Runs before the name is checked, so a failed Open also leaves the earlier file closed.
    Close();
    if (!name) return 0;
    m_name = name;
    FILE* f = nullptr;
    if (fopen_s(&f, name, ModeString(flags).c_str()) != 0 || !f) {
        m_name.clear();
        return 0;
    }
    m_file = f;
    return 1;
}

int CGsFileStream::Close() {
    m_name.clear();
    if (!m_file) return 0;
    std::fclose(m_file);
    m_file = nullptr;
    return 1;
}

int CGsFileStream::Read(void* buffer, int count, int* outCount) {
    if (outCount) *outCount = 0;
    if (!m_file) return 0;
    if (count <= 0 || !buffer) return 1;
    size_t n = std::fread(buffer, 1, static_cast<size_t>(count), m_file);
    if (outCount) *outCount = static_cast<int>(n);
    // A short read is still a success; the caller sees it in outCount or through GetState.
    return 1;
}

int CGsFileStream::Write(const void* buffer, int count, int* outCount) {
    if (outCount) *outCount = 0;
    if (!m_file) return 0;
    if (count <= 0 || !buffer) return 1;
    size_t n = std::fwrite(buffer, 1, static_cast<size_t>(count), m_file);
    if (outCount) *outCount = static_cast<int>(n);
    return 1;
}

int64_t CGsFileStream::GetSize64() {
    if (!m_file) return 0;
    long here = std::ftell(m_file);
    if (here < 0 || std::fseek(m_file, 0, SEEK_END) != 0) return 0;
    long end = std::ftell(m_file);
    // Puts the position back, so asking for the size does not disturb a read in progress.
    std::fseek(m_file, here, SEEK_SET);
    return end < 0 ? 0 : static_cast<int64_t>(end);
}

int CGsFileStream::GetSize() {
    int64_t size = GetSize64();
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

int64_t CGsFileStream::Tell64() {
    if (!m_file) return 0;
    long pos = std::ftell(m_file);
    return pos < 0 ? 0 : static_cast<int64_t>(pos);
}

int CGsFileStream::Tell() {
    int64_t pos = Tell64();
    return pos > INT_MAX ? INT_MAX : static_cast<int>(pos);
}

int CGsFileStream::Seek(int position, int origin) {
    if (!m_file) return 0;
    int whence = origin == GS_SEEK_CUR ? SEEK_CUR : origin == GS_SEEK_END ? SEEK_END : SEEK_SET;
    return std::fseek(m_file, static_cast<long>(position), whence) == 0 ? 1 : 0;
}

int CGsFileStream::SeekTo64(int64_t position) {
    if (!m_file || position < 0) return 0;
    return std::fseek(m_file, static_cast<long>(position), SEEK_SET) == 0 ? 1 : 0;
}

GsStreamState CGsFileStream::GetState() {
    if (!m_file) return GS_STREAM_NOT_OPEN;
    // The end is tested first, so it wins when both marks are set; feof turns true only after a
    // read has run into the end.
    if (std::feof(m_file)) return GS_STREAM_END;
    if (std::ferror(m_file)) return GS_STREAM_ERROR;
    return GS_STREAM_READY;
}

int CGsFileStream::Write32(const void* buffer, int* outCount) { return Write(buffer, 4, outCount); }
int CGsFileStream::Write16(const void* buffer, int* outCount) { return Write(buffer, 2, outCount); }
int CGsFileStream::Write8(const void* buffer, int* outCount) { return Write(buffer, 1, outCount); }

void CGsFileStream::GetLine(char* buffer, int capacity) {
    // Nothing read (end of file): the buffer stays as it was.
    if (m_file && buffer && capacity > 0) std::fgets(buffer, capacity, m_file);
}

int CGsFileStream::PutString(const char* text) {
    if (!m_file || !text) return -1;
    return std::fputs(text, m_file);
}

int CGsFileStream::PrintLine(const char* format, ...) {
    if (!m_file || !format) return -1;
    char line[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0) return -1;
    // vsnprintf returns the length before cutting, so it is capped to leave room for the newline
    // and the null: a 600-character text keeps 510, with the newline at 510 and the null at 511.
    size_t len = static_cast<size_t>(n) < sizeof line - 2 ? static_cast<size_t>(n) : sizeof line - 2;
    line[len] = '\n';
    line[len + 1] = '\0';
    return std::fputs(line, m_file);
}

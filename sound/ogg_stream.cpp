// The Ogg Vorbis stream over vorbisfile.
#include "sound/ogg_stream.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "win32/crt.h"

namespace {

size_t ReadCallback(void* buffer, size_t size, size_t count, void* source) {
    if (size == 0 || count == 0) return 0;
    const uint64_t want = static_cast<uint64_t>(size) * count;
    const int ask = want > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(want);
    int got = 0;
    if (!static_cast<IGsStream*>(source)->Read(buffer, ask, &got) || got < 0) return 0;
    return static_cast<size_t>(got) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int origin) {
    return static_cast<IGsStream*>(source)->Seek(static_cast<int>(static_cast<uint32_t>(offset)), origin) ? 0 : -1;
}

int CloseCallback(void*) { return 0; }  // the byte stream belongs to the voice

long TellCallback(void* source) { return static_cast<IGsStream*>(source)->Tell(); }

}  // namespace

CGsXAudioStreamVorbis::CGsXAudioStreamVorbis() { std::memset(&m_file, 0, sizeof m_file); }

CGsXAudioStreamVorbis::~CGsXAudioStreamVorbis() { Close(); }

int CGsXAudioStreamVorbis::AddRef() {
    ++m_refs;
    return 0;
}

int CGsXAudioStreamVorbis::Release() {
    if (--m_refs <= 0) delete this;
    return 0;
}

int CGsXAudioStreamVorbis::OpenStream(IGsStream* stream, WAVEFORMATEX* format) {
    Close();
    if (stream == nullptr) return 0;
    ov_callbacks callbacks;
    callbacks.read_func = &ReadCallback;
    callbacks.seek_func = &SeekCallback;
    callbacks.close_func = &CloseCallback;
    callbacks.tell_func = &TellCallback;
    if (ov_open_callbacks(stream, &m_file, nullptr, 0, callbacks) != 0) {
        // Whatever a failed open left behind (ov_clear is safe on what the
        // library cleared itself).
        ov_clear(&m_file);
        std::memset(&m_file, 0, sizeof m_file);
        return 0;
    }
    // Loops and the total length need seeking.
    if (!ov_seekable(&m_file) || !FillFormat(format)) {
        Close();
        return 0;
    }
    return 1;
}

int CGsXAudioStreamVorbis::OpenFile(const char* path, WAVEFORMATEX* format) {
    Close();
    FILE* file = nullptr;
    if (fopen_s(&file, path, "rb") != 0 || file == nullptr) return 0;
    if (ov_open(file, &m_file, nullptr, 0) != 0) {
        std::fclose(file);
        std::memset(&m_file, 0, sizeof m_file);
        return 0;
    }
    if (!FillFormat(format)) {
        Close();  // the decoder owns the file and closes it
        return 0;
    }
    return 1;
}

int CGsXAudioStreamVorbis::FillFormat(WAVEFORMATEX* format) {
    if (ov_streams(&m_file) != 1) return 0;
    const vorbis_info* info = ov_info(&m_file, -1);
    const double seconds = ov_time_total(&m_file, -1);
    if (info == nullptr || info->channels < 1 || info->channels > 255 || info->rate < 1000 || info->rate > 200000 ||
        !(seconds >= 0.0))
        return 0;
    const double bytes = std::ceil(seconds * info->channels * static_cast<double>(info->rate) * 2.0);
    if (!(bytes <= 2147483647.0)) return 0;
    m_totalBytes = static_cast<int>(static_cast<int64_t>(bytes));
    m_durationMs = static_cast<int>(seconds * 1000.0);
    if (format != nullptr) {
        std::memset(format, 0, sizeof *format);
        format->wFormatTag = WAVE_FORMAT_PCM;
        format->nChannels = static_cast<WORD>(info->channels);
        format->nSamplesPerSec = static_cast<DWORD>(info->rate);
        format->wBitsPerSample = 16;
        format->nBlockAlign = static_cast<WORD>(info->channels * 16 / 8);
        format->nAvgBytesPerSec = format->nBlockAlign * format->nSamplesPerSec;
        format->cbSize = 0;
    }
    return 1;
}

int CGsXAudioStreamVorbis::Decode(void* buffer, int byteCount, int* decoded, int* end) {
    if (decoded != nullptr) *decoded = 0;
    if (end != nullptr) *end = 0;
    if (byteCount <= 0) return 1;
    if (!IsOpen() || buffer == nullptr) return 0;
    char* out = static_cast<char*>(buffer);
    const vorbis_info* info = ov_info(&m_file, -1);
    const int frameBytes = info != nullptr && info->channels > 0 ? info->channels * 2 : 2;
    int got = 0;
    while (got < byteCount) {
        // The decoder gives whole frames: a rest shorter than one (a buffer
        // of 4-byte multiples at six channels) ends the call; a request
        // shorter than one frame stays an error.
        if (got > 0 && byteCount - got < frameBytes) break;
        int link = 0;
        long n = ov_read(&m_file, out + got, byteCount - got, 0, 2, 1, &link);
        if (n < 0) return 0;
        if (n == 0) {
            if (end != nullptr) *end = 1;
            break;
        }
        got += static_cast<int>(n);
    }
    if (decoded != nullptr) *decoded = got;
    return 1;
}

int CGsXAudioStreamVorbis::Seek(int frame) {
    if (!IsOpen() || frame < 0) return 0;
    return ov_pcm_seek(&m_file, frame) == 0 ? 1 : 0;
}

void CGsXAudioStreamVorbis::Close() {
    if (IsOpen()) ov_clear(&m_file);
    std::memset(&m_file, 0, sizeof m_file);
}

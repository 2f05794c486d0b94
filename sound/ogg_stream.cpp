// The Ogg Vorbis stream over vorbisfile.
#include "sound/ogg_stream.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "win32/crt.h"

// The byte stream behind the decoder, read ahead in large reads: 4 KB after
// each seek, doubling up to 64 KB as the reads go on. The decoder's small
// reads are served from here; the source's reads are few and large enough to
// pass the C library's own buffer.
struct CGsXAudioStreamVorbis::ReadAhead {
    static constexpr int kFirst = 4096, kMost = 65536;

    explicit ReadAhead(IGsStream* from) : source(from), bytes(new uint8_t[kMost]) { Restart(source->Tell()); }

    void Restart(int64_t at) {
        base = at;
        length = pos = 0;
        next = kFirst;
    }

    // Up to want bytes into out; the count moved (short at the end).
    size_t Read(uint8_t* out, size_t want) {
        size_t done = 0;
        while (done < want) {
            if (pos == length) {
                base += length;
                length = pos = 0;
                int got = 0;
                if (!source->Read(bytes.get(), next, &got) || got <= 0) break;
                length = std::min(got, next);
                next = std::min(next * 2, kMost);
            }
            const size_t n = std::min(want - done, static_cast<size_t>(length - pos));
            std::memcpy(out + done, bytes.get() + pos, n);
            pos += static_cast<int>(n);
            done += n;
        }
        return done;
    }

    // offset is the source's 32-bit position, as IGsStream takes it.
    int Seek(int offset, int origin) {
        if (origin == SEEK_CUR) {
            const int64_t to = base + pos + offset;
            if (to < INT_MIN || to > INT_MAX) return -1;
            offset = static_cast<int>(to);
            origin = SEEK_SET;
        }
        // Inside the bytes read ahead: no read again.
        if (origin == SEEK_SET && offset >= base && offset <= base + length) {
            pos = static_cast<int>(offset - base);
            return 0;
        }
        if (!source->Seek(offset, origin)) return -1;
        Restart(origin == SEEK_SET ? offset : source->Tell());
        return 0;
    }

    long Tell() const { return static_cast<long>(base + pos); }

    IGsStream* source;
    std::unique_ptr<uint8_t[]> bytes;
    int64_t base = 0;  // the source's position of bytes[0]
    int length = 0;    // bytes held
    int pos = 0;       // the next one to deliver
    int next = kFirst;
};

namespace {

using ReadAhead = CGsXAudioStreamVorbis::ReadAhead;

size_t ReadCallback(void* buffer, size_t size, size_t count, void* source) {
    if (size == 0 || count == 0) return 0;
    const uint64_t want = static_cast<uint64_t>(size) * count;
    const size_t ask = want > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<size_t>(want);
    return static_cast<ReadAhead*>(source)->Read(static_cast<uint8_t*>(buffer), ask) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int origin) {
    return static_cast<ReadAhead*>(source)->Seek(static_cast<int>(static_cast<uint32_t>(offset)), origin);
}

int CloseCallback(void*) { return 0; }  // the byte stream belongs to the voice

long TellCallback(void* source) { return static_cast<ReadAhead*>(source)->Tell(); }

// One sample as ov_read converts it: the float product widened to double
// and converted with the current rounding (cvtsd2si), here as cvtss2si on
// the same value, then clamped.
int16_t ToPcm16(float x) {
    const int v = _mm_cvtss_si32(_mm_set_ss(x * 32768.0f));
    return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// Four samples to 32-bit integers: the same conversion four lanes at a
// time (cvtps2dq), whose saturating pack (packssdw) is the clamp.
__m128i Four(const float* p) { return _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(p), _mm_set1_ps(32768.0f))); }

}  // namespace

void GsVorbisFloatsToPcm16(const float* const* pcm, int channels, int frames, int16_t* out) {
    int f = 0;
    if (channels == 1) {
        const float* m = pcm[0];
        for (; f + 8 <= frames; f += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + f), _mm_packs_epi32(Four(m + f), Four(m + f + 4)));
    } else if (channels == 2) {
        const float* l = pcm[0];
        const float* r = pcm[1];
        for (; f + 8 <= frames; f += 8) {
            const __m128i left = _mm_packs_epi32(Four(l + f), Four(l + f + 4));
            const __m128i right = _mm_packs_epi32(Four(r + f), Four(r + f + 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * f), _mm_unpacklo_epi16(left, right));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * f + 8), _mm_unpackhi_epi16(left, right));
        }
    }
    for (; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            const int16_t v = ToPcm16(pcm[c][f]);
            std::memcpy(out + static_cast<size_t>(f) * channels + c, &v, sizeof v);
        }
}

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
    m_ahead = std::make_unique<ReadAhead>(stream);
    if (ov_open_callbacks(m_ahead.get(), &m_file, nullptr, 0, callbacks) != 0) {
        // Whatever a failed open left behind (ov_clear is safe on what the
        // library cleared itself).
        ov_clear(&m_file);
        std::memset(&m_file, 0, sizeof m_file);
        m_ahead.reset();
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
    const int channels = frameBytes / 2;
    int got = 0;
    while (got < byteCount) {
        // The decoder gives whole frames: a rest shorter than one (a buffer
        // of 4-byte multiples at six channels) ends the call; a request
        // shorter than one frame stays an error (ov_read's own answer).
        if (got > 0 && byteCount - got < frameBytes) break;
        const int frames = (byteCount - got) / frameBytes;
        int link = 0;
        long n;
        if (frames == 0) {
            n = ov_read(&m_file, out + got, byteCount - got, 0, 2, 1, &link);
        } else {
            float** pcm = nullptr;
            n = ov_read_float(&m_file, &pcm, frames, &link);
            if (n > 0) {
                GsVorbisFloatsToPcm16(pcm, channels, static_cast<int>(n), reinterpret_cast<int16_t*>(out + got));
                n *= frameBytes;
            }
        }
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
    m_ahead.reset();
}

// The mixer: source voices with their buffer queues, play and loop regions,
// notifications, gain and matrix ramps and the resampler; the engine object
// with its pass and its mastering voice.
#include "audio/mixer.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "audio/device.h"
#include "core/com.h"
#include "core/seam.h"

namespace gs::audio {
namespace {

thread_local const Engine* t_mixing = nullptr;

// {00000000-0000-0000-C000-000000000046}
constexpr IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Any channel count an Ogg Vorbis stream can carry (1 to 255): mono and
// stereo are mixed through the output matrix, more channels are down-mixed
// to both sides equally and stay unpanned. The rates are those the
// resampler's pass buffers are sized for.
constexpr int kMaxSourceChannels = 255;

bool ValidFormat(const WAVEFORMATEX* f) {
    return f != nullptr && f->wFormatTag == WAVE_FORMAT_PCM && f->wBitsPerSample == 16 && f->nChannels >= 1 &&
           f->nChannels <= kMaxSourceChannels && f->nBlockAlign == f->nChannels * 2 && f->nSamplesPerSec >= 1000 &&
           f->nSamplesPerSec <= 200000;
}

// The ramp's place at each output frame of a pass, (i + 1) / 480, each
// twice (for both sides of a frame): a ramp reaches its new level at the
// pass's last frame.
struct RampTable {
    float t2[2 * kPassFrames];
    RampTable() {
        for (int i = 0; i < kPassFrames; ++i) t2[2 * i] = t2[2 * i + 1] = static_cast<float>(i + 1) / kPassFrames;
    }
};
const RampTable kRamp;

// 16-bit samples to floats in [-1, 1).
void ToFloats(const int16_t* src, float* out, int samples) {
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
    int i = 0;
    for (; i + 8 <= samples; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(lo), scale));
        _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), scale));
    }
    for (; i < samples; ++i) out[i] = static_cast<float>(src[i]) * (1.0f / 32768.0f);
}

// Two floats from p (at any alignment) in the low lanes, zeros above.
__m128 LoadTwo(const float* p) { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i_u*>(p))); }

// Two mono samples as (s0, s0, s1, s1).
__m128 MonoPair(const float* p) {
    const __m128 x = LoadTwo(p);
    return _mm_unpacklo_ps(x, x);
}

// The pass's samples (resampled to 48 kHz) added into out with the levels
// ramped from (g0, m0) to (g1, m1), or steady at k = g1 x m1. The vector
// steps compute each lane as the plain expressions would: mono
// out += s * g * l; stereo out += (sl * m0 + sr * m1) * g, steady
// out += sl * k0 + sr * k1.
void MixMono(const float* src, float* out, bool ramp, float g0, float g1, const float* m0, const float* m1,
             const float* k) {
    if (!ramp) {
        const __m128 kk = _mm_setr_ps(k[0], k[1], k[0], k[1]);
        for (int i = 0; i < kPassFrames; i += 2)
            _mm_storeu_ps(out + 2 * i, _mm_add_ps(_mm_loadu_ps(out + 2 * i), _mm_mul_ps(MonoPair(src + i), kk)));
        return;
    }
    const __m128 gFrom = _mm_set1_ps(g0), gBy = _mm_set1_ps(g1 - g0);
    const __m128 mFrom = _mm_setr_ps(m0[0], m0[1], m0[0], m0[1]);
    const __m128 mBy = _mm_setr_ps(m1[0] - m0[0], m1[1] - m0[1], m1[0] - m0[0], m1[1] - m0[1]);
    for (int i = 0; i < kPassFrames; i += 2) {
        const __m128 t = _mm_loadu_ps(kRamp.t2 + 2 * i);
        const __m128 g = _mm_add_ps(gFrom, _mm_mul_ps(gBy, t));
        const __m128 m = _mm_add_ps(mFrom, _mm_mul_ps(mBy, t));
        const __m128 v = _mm_mul_ps(_mm_mul_ps(MonoPair(src + i), g), m);
        _mm_storeu_ps(out + 2 * i, _mm_add_ps(_mm_loadu_ps(out + 2 * i), v));
    }
}

void MixStereo(const float* src, float* out, bool ramp, float g0, float g1, const float* m0, const float* m1,
               const float* k) {
    if (!ramp) {
        const __m128 kl = _mm_setr_ps(k[0], k[2], k[0], k[2]), kr = _mm_setr_ps(k[1], k[3], k[1], k[3]);
        for (int i = 0; i < kPassFrames; i += 2) {
            const __m128 x = _mm_loadu_ps(src + 2 * i);
            const __m128 sl = _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 2, 0, 0));
            const __m128 sr = _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 1, 1));
            const __m128 v = _mm_add_ps(_mm_mul_ps(sl, kl), _mm_mul_ps(sr, kr));
            _mm_storeu_ps(out + 2 * i, _mm_add_ps(_mm_loadu_ps(out + 2 * i), v));
        }
        return;
    }
    const __m128 gFrom = _mm_set1_ps(g0), gBy = _mm_set1_ps(g1 - g0);
    // Lanes (left, right, left, right): the levels from the left source
    // channel, then from the right one.
    const __m128 lFrom = _mm_setr_ps(m0[0], m0[2], m0[0], m0[2]);
    const __m128 lBy = _mm_setr_ps(m1[0] - m0[0], m1[2] - m0[2], m1[0] - m0[0], m1[2] - m0[2]);
    const __m128 rFrom = _mm_setr_ps(m0[1], m0[3], m0[1], m0[3]);
    const __m128 rBy = _mm_setr_ps(m1[1] - m0[1], m1[3] - m0[3], m1[1] - m0[1], m1[3] - m0[3]);
    for (int i = 0; i < kPassFrames; i += 2) {
        const __m128 t = _mm_loadu_ps(kRamp.t2 + 2 * i);
        const __m128 g = _mm_add_ps(gFrom, _mm_mul_ps(gBy, t));
        const __m128 ml = _mm_add_ps(lFrom, _mm_mul_ps(lBy, t));
        const __m128 mr = _mm_add_ps(rFrom, _mm_mul_ps(rBy, t));
        const __m128 x = _mm_loadu_ps(src + 2 * i);
        const __m128 sl = _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 sr = _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 1, 1));
        const __m128 v = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(sl, ml), _mm_mul_ps(sr, mr)), g);
        _mm_storeu_ps(out + 2 * i, _mm_add_ps(_mm_loadu_ps(out + 2 * i), v));
    }
}

// Linear interpolation at the rational phase: output frame j lies at ext
// frame idx[j] + t[j], where the position advances by rate / 48000 per frame
// from frac / 48000; ext starts with the two frames of the resampler's
// history. Each lane of the vector steps is p[c] + (p[CH + c] - p[c]) * t[j].
template <int CH>
void Resample(const float* ext, float* dst, const int32_t* idx, const float* t, const float* t2) {
    if (CH == 1) {
        for (int j = 0; j < kPassFrames; j += 4) {
            // (a0, b0, a1, b1) and (a2, b2, a3, b3) from the four frames' pairs.
            const __m128 x01 = _mm_movelh_ps(LoadTwo(ext + idx[j]), LoadTwo(ext + idx[j + 1]));
            const __m128 x23 = _mm_movelh_ps(LoadTwo(ext + idx[j + 2]), LoadTwo(ext + idx[j + 3]));
            const __m128 a = _mm_shuffle_ps(x01, x23, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 b = _mm_shuffle_ps(x01, x23, _MM_SHUFFLE(3, 1, 3, 1));
            _mm_storeu_ps(dst + j, _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_loadu_ps(t + j))));
        }
        return;
    }
    for (int j = 0; j < kPassFrames; j += 2) {
        const __m128 p0 = _mm_loadu_ps(ext + idx[j]);  // a.l a.r b.l b.r
        const __m128 p1 = _mm_loadu_ps(ext + idx[j + 1]);
        const __m128 a = _mm_movelh_ps(p0, p1);
        const __m128 b = _mm_movehl_ps(p1, p0);
        _mm_storeu_ps(dst + 2 * j, _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_loadu_ps(t2 + 2 * j))));
    }
}

// The same, added straight into the output with steady levels k.
template <int CH>
void ResampleMix(const float* ext, float* out, const int32_t* idx, const float* t, const float* t2, const float* k) {
    if (CH == 2 && k[1] == 0.0f && k[2] == 0.0f) {
        // Left to left and right to right (any pan): two frames per step,
        // each lane computed as the plain form would.
        const __m128 kk = _mm_setr_ps(k[0], k[3], k[0], k[3]);
        for (int j = 0; j < kPassFrames; j += 2) {
            const __m128 p0 = _mm_loadu_ps(ext + idx[j]);  // a.l a.r b.l b.r
            const __m128 p1 = _mm_loadu_ps(ext + idx[j + 1]);
            const __m128 a = _mm_movelh_ps(p0, p1);
            const __m128 b = _mm_movehl_ps(p1, p0);
            const __m128 tt = _mm_loadu_ps(t2 + 2 * j);
            const __m128 v = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), tt));
            _mm_storeu_ps(out + 2 * j, _mm_add_ps(_mm_loadu_ps(out + 2 * j), _mm_mul_ps(v, kk)));
        }
        return;
    }
    if (CH == 1) {
        const __m128 kk = _mm_setr_ps(k[0], k[1], k[0], k[1]);
        for (int j = 0; j < kPassFrames; j += 2) {
            // (a0, b0, a1, b1) from the two frames' pairs.
            const __m128 x = _mm_movelh_ps(LoadTwo(ext + idx[j]), LoadTwo(ext + idx[j + 1]));
            const __m128 a = _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 2, 0, 0));
            const __m128 b = _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 1, 1));
            const __m128 tt = _mm_loadu_ps(t2 + 2 * j);
            const __m128 v = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), tt));
            _mm_storeu_ps(out + 2 * j, _mm_add_ps(_mm_loadu_ps(out + 2 * j), _mm_mul_ps(v, kk)));
        }
        return;
    }
    // Stereo with crossed levels.
    for (int j = 0; j < kPassFrames; ++j) {
        const float* p = ext + idx[j];
        const float l = p[0] + (p[2] - p[0]) * t[j];
        const float r = p[1] + (p[3] - p[1]) * t[j];
        out[2 * j] += l * k[0] + r * k[1];
        out[2 * j + 1] += l * k[2] + r * k[3];
    }
}

// --- eight lanes -------------------------------------------------------------
//
// The same loops eight lanes (four frames) at a time, for processors with
// AVX2: each lane is computed by the same operations in the same order as
// in the four-lane forms above, so the samples are the same.

std::atomic<bool> g_narrow{false};
std::atomic<uint64_t> g_narrowGeneration{0};

bool ProcessorHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

bool WideMixing() {
    const bool narrow =
        g_narrow.load() && gs::seam::FakeActive() && g_narrowGeneration.load() == gs::seam::FakeGeneration();
    return !narrow && ProcessorHasAvx2();
}

__attribute__((target("avx2"))) void ToFloatsWide(const int16_t* src, float* out, int samples) {
    const __m256 scale = _mm256_set1_ps(1.0f / 32768.0f);
    int i = 0;
    for (; i + 16 <= samples; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i lo = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(v));
        const __m256i hi = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(v, 1));
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(lo), scale));
        _mm256_storeu_ps(out + i + 8, _mm256_mul_ps(_mm256_cvtepi32_ps(hi), scale));
    }
    ToFloats(src + i, out + i, samples - i);
}

// (lo, hi) as one eight-lane value.
__attribute__((target("avx2"))) __m256 Join(__m128 lo, __m128 hi) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
}

// MixMono and MixStereo with steady levels.
__attribute__((target("avx2"))) void MixMonoSteadyWide(const float* src, float* out, const float* k) {
    const __m256 kk = _mm256_setr_ps(k[0], k[1], k[0], k[1], k[0], k[1], k[0], k[1]);
    for (int i = 0; i < kPassFrames; i += 4) {
        const __m128 x = _mm_loadu_ps(src + i);
        const __m256 s = Join(_mm_unpacklo_ps(x, x), _mm_unpackhi_ps(x, x));
        _mm256_storeu_ps(out + 2 * i, _mm256_add_ps(_mm256_loadu_ps(out + 2 * i), _mm256_mul_ps(s, kk)));
    }
}

__attribute__((target("avx2"))) void MixStereoSteadyWide(const float* src, float* out, const float* k) {
    const __m256 kl = _mm256_setr_ps(k[0], k[2], k[0], k[2], k[0], k[2], k[0], k[2]);
    const __m256 kr = _mm256_setr_ps(k[1], k[3], k[1], k[3], k[1], k[3], k[1], k[3]);
    for (int i = 0; i < kPassFrames; i += 4) {
        const __m256 x = _mm256_loadu_ps(src + 2 * i);
        const __m256 sl = _mm256_shuffle_ps(x, x, _MM_SHUFFLE(2, 2, 0, 0));
        const __m256 sr = _mm256_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 1, 1));
        const __m256 v = _mm256_add_ps(_mm256_mul_ps(sl, kl), _mm256_mul_ps(sr, kr));
        _mm256_storeu_ps(out + 2 * i, _mm256_add_ps(_mm256_loadu_ps(out + 2 * i), v));
    }
}

// ResampleMix's vector forms: mono, and stereo left to left and right to
// right (k[1] and k[2] zero).
__attribute__((target("avx2"))) void ResampleMixMonoWide(const float* ext, float* out, const int32_t* idx,
                                                         const float* t2, const float* k) {
    const __m256 kk = _mm256_setr_ps(k[0], k[1], k[0], k[1], k[0], k[1], k[0], k[1]);
    for (int j = 0; j < kPassFrames; j += 4) {
        // (a0, b0, a1, b1 | a2, b2, a3, b3) from the four frames' pairs.
        const __m256 x = Join(_mm_movelh_ps(LoadTwo(ext + idx[j]), LoadTwo(ext + idx[j + 1])),
                              _mm_movelh_ps(LoadTwo(ext + idx[j + 2]), LoadTwo(ext + idx[j + 3])));
        const __m256 a = _mm256_shuffle_ps(x, x, _MM_SHUFFLE(2, 2, 0, 0));
        const __m256 b = _mm256_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 1, 1));
        const __m256 tt = _mm256_loadu_ps(t2 + 2 * j);
        const __m256 v = _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), tt));
        _mm256_storeu_ps(out + 2 * j, _mm256_add_ps(_mm256_loadu_ps(out + 2 * j), _mm256_mul_ps(v, kk)));
    }
}

__attribute__((target("avx2"))) void ResampleMixStereoWide(const float* ext, float* out, const int32_t* idx,
                                                           const float* t2, const float* k) {
    const __m256 kk = _mm256_setr_ps(k[0], k[3], k[0], k[3], k[0], k[3], k[0], k[3]);
    for (int j = 0; j < kPassFrames; j += 4) {
        // Frames j and j + 2, then j + 1 and j + 3: (a.l a.r b.l b.r) each.
        const __m256 p02 = Join(_mm_loadu_ps(ext + idx[j]), _mm_loadu_ps(ext + idx[j + 2]));
        const __m256 p13 = Join(_mm_loadu_ps(ext + idx[j + 1]), _mm_loadu_ps(ext + idx[j + 3]));
        const __m256 a = _mm256_shuffle_ps(p02, p13, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 b = _mm256_shuffle_ps(p02, p13, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 tt = _mm256_loadu_ps(t2 + 2 * j);
        const __m256 v = _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), tt));
        _mm256_storeu_ps(out + 2 * j, _mm256_add_ps(_mm256_loadu_ps(out + 2 * j), _mm256_mul_ps(v, kk)));
    }
}

}  // namespace

void RequestNarrowMixing() {
    g_narrowGeneration = gs::seam::FakeGeneration();
    g_narrow = true;
}

// --- source voice -------------------------------------------------------------

SourceVoice::SourceVoice(Engine* engine, const WAVEFORMATEX& format, IXAudio2VoiceCallback* callback)
    : m_engine(engine),
      m_callback(callback),
      m_channels(format.nChannels),
      m_mixChannels(format.nChannels == 1 ? 1 : 2),
      m_rate(format.nSamplesPerSec),
      m_blockAlign(format.nBlockAlign) {
    // Pan 0: mono to both sides, stereo (and a down-mix) left to left and
    // right to right.
    const float mono[4] = {1, 1, 0, 0};
    const float stereo[4] = {1, 0, 0, 1};
    std::memcpy(m_matrix, m_channels == 1 ? mono : stereo, sizeof m_matrix);
    std::memcpy(m_pendingMatrix, m_matrix, sizeof m_matrix);
}

SourceVoice::~SourceVoice() = default;

HRESULT SourceVoice::SetVolume(float volume, UINT32) {
    if (!(volume >= 0.0f)) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> hold(m_leaf);
    m_pendingGain = volume;
    return S_OK;
}

void SourceVoice::GetVolume(float* volume) {
    if (volume == nullptr) return;
    std::lock_guard<std::recursive_mutex> hold(m_leaf);
    *volume = m_pendingGain;
}

HRESULT SourceVoice::SetOutputMatrix(IXAudio2Voice*, UINT32 sourceChannels, UINT32 destinationChannels,
                                     const float* levels, UINT32) {
    // A down-mixed source keeps its levels: it plays unpanned.
    if (levels == nullptr || m_channels > 2 || sourceChannels != static_cast<UINT32>(m_channels) ||
        destinationChannels != kOutputChannels)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> hold(m_leaf);
    // Kept destination-major: [d * channels + s].
    for (UINT32 i = 0; i < sourceChannels * destinationChannels; ++i) m_pendingMatrix[i] = levels[i];
    return S_OK;
}

void SourceVoice::DestroyVoice() { m_engine->DestroySource(this); }

HRESULT SourceVoice::Start(UINT32, UINT32) {
    std::lock_guard<std::recursive_mutex> hold(m_leaf);
    m_pendingStarted = true;
    return S_OK;
}

HRESULT SourceVoice::Stop(UINT32, UINT32) {
    std::lock_guard<std::recursive_mutex> hold(m_leaf);
    m_pendingStarted = false;
    return S_OK;
}

HRESULT SourceVoice::SubmitSourceBuffer(const XAUDIO2_BUFFER* b, const XAUDIO2_BUFFER_WMA*) {
    if (b == nullptr || b->pAudioData == nullptr || b->AudioBytes == 0 || b->AudioBytes % m_blockAlign != 0)
        return XAUDIO2_E_INVALID_CALL;
    if ((b->Flags & ~XAUDIO2_END_OF_STREAM) != 0) return XAUDIO2_E_INVALID_CALL;
    const uint64_t frames = b->AudioBytes / m_blockAlign;
    const uint64_t playBegin = b->PlayBegin;
    const uint64_t playEnd = b->PlayLength == 0 ? frames : playBegin + b->PlayLength;
    if (playBegin >= frames || playEnd > frames || playBegin >= playEnd) return XAUDIO2_E_INVALID_CALL;
    Queued q{};
    q.buffer = *b;
    q.pos = b->PlayBegin;
    q.playEnd = static_cast<UINT32>(playEnd);
    if (b->LoopCount > XAUDIO2_LOOP_INFINITE) return XAUDIO2_E_INVALID_CALL;
    if (b->LoopCount == 0) {
        if (b->LoopBegin != 0 || b->LoopLength != 0) return XAUDIO2_E_INVALID_CALL;
        q.loopBegin = q.loopEnd = q.playEnd;
    } else {
        const uint64_t loopBegin = b->LoopBegin;
        const uint64_t loopEnd = b->LoopLength == 0 ? playEnd : loopBegin + b->LoopLength;
        if (loopBegin >= playEnd || loopEnd > playEnd || loopEnd <= playBegin || loopBegin >= loopEnd)
            return XAUDIO2_E_INVALID_CALL;
        q.loopBegin = static_cast<UINT32>(loopBegin);
        q.loopEnd = static_cast<UINT32>(loopEnd);
        q.loopsLeft = b->LoopCount;
    }
    std::lock_guard<std::recursive_mutex> hold(m_leaf);
    if (m_queue.size() >= kMaxQueuedBuffers) return XAUDIO2_E_INVALID_CALL;
    m_queue.push_back(q);
    return S_OK;
}

HRESULT SourceVoice::FlushSourceBuffers() {
    if (m_engine->OnMixingThread()) return XAUDIO2_E_INVALID_CALL;
    std::lock_guard<std::mutex> mix(m_engine->m_mix);
    std::lock_guard<std::recursive_mutex> hold(m_leaf);
    if (!m_pendingStarted) m_started = false;
    // A started voice keeps the buffer it is reading.
    size_t keep = (m_started && !m_queue.empty() && m_queue.front().begun) ? 1 : 0;
    const size_t before = m_flushed.size();
    while (m_queue.size() > keep) {
        m_flushed.push_back(m_queue.back().buffer.pContext);
        m_queue.pop_back();
    }
    // The notifications come in submission order.
    std::reverse(m_flushed.begin() + static_cast<std::ptrdiff_t>(before), m_flushed.end());
    return S_OK;
}

void SourceVoice::GetState(XAUDIO2_VOICE_STATE* state) {
    if (state == nullptr) return;
    std::lock_guard<std::recursive_mutex> hold(m_leaf);
    state->pCurrentBufferContext = m_queue.empty() ? nullptr : m_queue.front().buffer.pContext;
    state->BuffersQueued = static_cast<UINT32>(m_queue.size());
    state->SamplesPlayed = m_samplesPlayed;
}

int SourceVoice::ReadFrames(float* dst, int n) {
    int got = 0;
    while (got < n && !m_queue.empty()) {
        Queued* q = &m_queue.front();
        if (!q->begun) {
            q->begun = true;
            if (m_callback) m_callback->OnBufferStart(q->buffer.pContext);
            q = &m_queue.front();  // a callback may have added buffers behind it
        }
        const UINT32 end = q->loopsLeft > 0 ? q->loopEnd : q->playEnd;
        const int take = static_cast<int>(std::min<UINT32>(end - q->pos, static_cast<UINT32>(n - got)));
        const int16_t* src =
            reinterpret_cast<const int16_t*>(q->buffer.pAudioData) + static_cast<size_t>(q->pos) * m_channels;
        float* out = dst + static_cast<size_t>(got) * m_mixChannels;
        if (m_channels <= 2) {
            if (m_engine->m_wide)
                ToFloatsWide(src, out, take * m_channels);
            else
                ToFloats(src, out, take * m_channels);
        } else {
            const float share = 1.0f / (32768.0f * static_cast<float>(m_channels));
            for (int f = 0; f < take; ++f) {
                int sum = 0;
                for (int c = 0; c < m_channels; ++c) sum += src[f * m_channels + c];
                out[2 * f] = out[2 * f + 1] = static_cast<float>(sum) * share;
            }
        }
        q->pos += static_cast<UINT32>(take);
        got += take;
        m_samplesPlayed += static_cast<uint64_t>(take);
        if (q->pos < end) continue;
        if (q->loopsLeft > 0) {
            if (q->loopsLeft != XAUDIO2_LOOP_INFINITE) --q->loopsLeft;
            q->pos = q->loopBegin;
            if (m_callback) m_callback->OnLoopEnd(q->buffer.pContext);
        } else {
            const XAUDIO2_BUFFER done = q->buffer;
            m_queue.pop_front();
            if (m_callback) {
                m_callback->OnBufferEnd(done.pContext);
                if (done.Flags & XAUDIO2_END_OF_STREAM) m_callback->OnStreamEnd();
            }
        }
    }
    // The next pass reads on from here: its bytes are asked for now, so that
    // they are in the cache by then (each voice's sound is long and read
    // only a little at a time, which the processor does not foresee).
    if (!m_queue.empty()) {
        const Queued& q = m_queue.front();
        const UINT32 end = q.loopsLeft > 0 ? q.loopEnd : q.playEnd;
        const char* from =
            reinterpret_cast<const char*>(q.buffer.pAudioData) + static_cast<size_t>(q.pos) * m_blockAlign;
        const size_t bytes = static_cast<size_t>(std::min<UINT32>(end - q.pos, static_cast<UINT32>(n))) * m_blockAlign;
        for (size_t b = 0; b < bytes; b += 64) _mm_prefetch(from + b, _MM_HINT_T0);
    }
    return got;
}

UINT32 SourceVoice::BytesRequired(int frames) const {
    uint64_t have = 0;
    for (const Queued& q : m_queue) {
        if (q.loopsLeft > 0) return 0;
        have += q.playEnd - q.pos;
    }
    return have >= static_cast<uint64_t>(frames) ? 0 : static_cast<UINT32>((frames - have) * m_blockAlign);
}

void SourceVoice::MixPass(float* out) {
    std::lock_guard<std::recursive_mutex> hold(m_leaf);
    if (!m_flushed.empty() && m_callback) {
        std::vector<void*> flushed;
        flushed.swap(m_flushed);
        for (void* context : flushed) m_callback->OnBufferEnd(context);
    }
    m_flushed.clear();
    const bool wasStarted = m_started;
    m_started = m_pendingStarted;
    if (!m_started) return;
    // A voice that was silent takes its new levels at once; a sounding one
    // ramps to them over this pass.
    if (!wasStarted) {
        m_gain = m_pendingGain;
        std::memcpy(m_matrix, m_pendingMatrix, sizeof m_matrix);
    }
    const float g0 = m_gain;
    const float g1 = m_pendingGain;
    float m0[4];
    std::memcpy(m0, m_matrix, sizeof m0);
    m_gain = g1;
    std::memcpy(m_matrix, m_pendingMatrix, sizeof m_matrix);
    const float* m1 = m_matrix;
    const bool ramp = g0 != g1 || std::memcmp(m0, m1, sizeof m0) != 0;
    // Steady levels: gain times matrix, [d * 2 + s] for stereo, (L, R) for mono.
    const float k[4] = {g1 * m1[0], g1 * m1[1], g1 * m1[2], g1 * m1[3]};
    bool mixed = false;

    const int ch = m_mixChannels;
    float* src = m_engine->m_voiceScratch.data();
    // Source frames for the pass, resampled to 48 kHz into src[0 .. 480 * ch).
    if (m_rate == static_cast<UINT32>(kOutputRate)) {
        if (m_callback) m_callback->OnVoiceProcessingPassStart(BytesRequired(kPassFrames));
        int got = ReadFrames(src, kPassFrames);
        std::fill(src + got * ch, src + kPassFrames * ch, 0.0f);
    } else {
        // Frames taken during the pass: one each time the phase passes 48,000.
        const uint64_t advance = static_cast<uint64_t>(m_frac) + static_cast<uint64_t>(kPassFrames) * m_rate;
        int pulls = static_cast<int>(advance / kOutputRate);
        if (m_callback) m_callback->OnVoiceProcessingPassStart(BytesRequired(pulls + (m_primed ? 0 : 2)));
        // ext holds a, b and then the frames taken in this pass.
        float* ext = src + kPassFrames * ch;
        if (!m_primed) {
            if (m_queue.empty()) {
                std::fill(src, src + kPassFrames * ch, 0.0f);
                pulls = -1;
            } else {
                float first[4] = {0, 0, 0, 0};
                int got = ReadFrames(first, 2);
                for (int c = 0; c < ch; ++c) {
                    m_a[c] = first[c];
                    m_b[c] = first[ch + c];
                }
                m_aReal = got >= 1;
                m_bReal = got >= 2;
                m_frac = 0;
                m_primed = true;
                pulls = static_cast<int>(static_cast<uint64_t>(kPassFrames) * m_rate / kOutputRate);
            }
        }
        if (pulls >= 0) {
            for (int c = 0; c < ch; ++c) {
                ext[c] = m_a[c];
                ext[ch + c] = m_b[c];
            }
            float* in = ext + 2 * ch;
            const int got = ReadFrames(in, pulls);
            std::fill(in + got * ch, in + pulls * ch, 0.0f);
            // The phases of a pass depend only on where it starts; common
            // rates start their passes at one to four places.
            Phases* phases = nullptr;
            for (Phases& cached : m_phases)
                if (cached.valid && cached.frac == m_frac) phases = &cached;
            if (phases == nullptr) {
                phases = &m_phases[m_nextPhases];
                m_nextPhases = (m_nextPhases + 1) % kPhaseSlots;
                phases->index.resize(kPassFrames);
                phases->t.resize(kPassFrames);
                phases->t2.resize(2 * kPassFrames);
                UINT32 rem = m_frac;
                int32_t frame = 0;
                for (int j = 0; j < kPassFrames; ++j) {
                    phases->index[static_cast<size_t>(j)] = frame * ch;
                    phases->t[static_cast<size_t>(j)] = static_cast<float>(rem) * (1.0f / kOutputRate);
                    phases->t2[static_cast<size_t>(2 * j)] = phases->t2[static_cast<size_t>(2 * j + 1)] =
                        phases->t[static_cast<size_t>(j)];
                    rem += m_rate;
                    while (rem >= static_cast<UINT32>(kOutputRate)) {
                        rem -= kOutputRate;
                        ++frame;
                    }
                }
                phases->frac = m_frac;
                phases->valid = true;
            }
            // Steady levels mix straight from the history; ramps go through src.
            if (!ramp) {
                const bool wide = m_engine->m_wide;
                if (ch == 1 && wide)
                    ResampleMixMonoWide(ext, out, phases->index.data(), phases->t2.data(), k);
                else if (ch == 1)
                    ResampleMix<1>(ext, out, phases->index.data(), phases->t.data(), phases->t2.data(), k);
                else if (wide && k[1] == 0.0f && k[2] == 0.0f)
                    ResampleMixStereoWide(ext, out, phases->index.data(), phases->t2.data(), k);
                else
                    ResampleMix<2>(ext, out, phases->index.data(), phases->t.data(), phases->t2.data(), k);
                mixed = true;
            } else if (ch == 1) {
                Resample<1>(ext, src, phases->index.data(), phases->t.data(), phases->t2.data());
            } else {
                Resample<2>(ext, src, phases->index.data(), phases->t.data(), phases->t2.data());
            }
            m_frac = static_cast<UINT32>((static_cast<uint64_t>(m_frac) + static_cast<uint64_t>(kPassFrames) * m_rate) %
                                         kOutputRate);
            // After the pass a and b are the last two entries of ext.
            auto real = [&](int i) { return i == 0 ? m_aReal : i == 1 ? m_bReal : i - 2 < got; };
            const bool aReal = real(pulls), bReal = real(pulls + 1);
            for (int c = 0; c < ch; ++c) {
                m_a[c] = ext[pulls * ch + c];
                m_b[c] = ext[(pulls + 1) * ch + c];
            }
            m_aReal = aReal;
            m_bReal = bReal;
            // All real frames played out and nothing queued: start afresh
            // with the next buffer.
            if (!m_aReal && !m_bReal && m_queue.empty()) {
                m_primed = false;
                m_a[0] = m_a[1] = m_b[0] = m_b[1] = 0;
            }
        }
    }

    // Gain and matrix, ramped over the pass when they changed.
    if (!mixed && !ramp && m_engine->m_wide) {
        if (ch == 1)
            MixMonoSteadyWide(src, out, k);
        else
            MixStereoSteadyWide(src, out, k);
    } else if (!mixed) {
        if (ch == 1)
            MixMono(src, out, ramp, g0, g1, m0, m1, k);
        else
            MixStereo(src, out, ramp, g0, g1, m0, m1, k);
    }
    if (m_callback) m_callback->OnVoiceProcessingPassEnd();
}

// --- mastering voice ----------------------------------------------------------

HRESULT MasteringVoice::SetVolume(float volume, UINT32) {
    std::lock_guard<std::mutex> hold(m_engine->m_masterLock);
    m_engine->m_pendingMaster = volume;
    return S_OK;
}

void MasteringVoice::GetVolume(float* volume) {
    if (volume == nullptr) return;
    std::lock_guard<std::mutex> hold(m_engine->m_masterLock);
    *volume = m_engine->m_pendingMaster;
}

HRESULT MasteringVoice::SetOutputMatrix(IXAudio2Voice*, UINT32, UINT32, const float*, UINT32) {
    return XAUDIO2_E_INVALID_CALL;
}

void MasteringVoice::DestroyVoice() { m_engine->DestroyMaster(); }

// --- engine -------------------------------------------------------------------

std::mutex& ActiveLock() {
    static std::mutex lock;
    return lock;
}

Engine*& ActiveEngineSlot() {
    static Engine* engine = nullptr;
    return engine;
}

Engine::Engine()
    : m_mixBuffer(kPassFrames * kOutputChannels),
      m_voiceScratch(static_cast<size_t>((kPassFrames + kPassFrames * 200000 / kOutputRate + 4) * 2)) {}

Engine::~Engine() {
    DestroyMaster();
    std::lock_guard<std::mutex> mix(m_mix);
    for (SourceVoice* v : m_voices) delete v;
    m_voices.clear();
}

HRESULT Engine::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IXAudio2 || iid == kIidUnknown) {
        AddRef();
        *out = static_cast<IXAudio2*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG Engine::AddRef() { return ++m_refs; }

ULONG Engine::Release() {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT Engine::Initialize(UINT32, XAUDIO2_PROCESSOR) {
    if (m_initialized) return XAUDIO2_E_INVALID_CALL;
    m_initialized = true;
    return S_OK;
}

HRESULT Engine::CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32, float,
                                  IXAudio2VoiceCallback* callback, const XAUDIO2_VOICE_SENDS*,
                                  const XAUDIO2_EFFECT_CHAIN*) {
    if (voice == nullptr) return E_POINTER;
    *voice = nullptr;
    if (!m_initialized || !m_master) return XAUDIO2_E_INVALID_CALL;
    if (!ValidFormat(format)) return XAUDIO2_E_INVALID_CALL;
    if (OnMixingThread()) return XAUDIO2_E_INVALID_CALL;
    SourceVoice* made = new SourceVoice(this, *format, callback);
    std::lock_guard<std::mutex> mix(m_mix);
    m_voices.push_back(made);
    *voice = made;
    return S_OK;
}

HRESULT Engine::CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32 inputChannels, UINT32, UINT32,
                                     UINT32 deviceIndex, const XAUDIO2_EFFECT_CHAIN*) {
    if (voice == nullptr) return E_POINTER;
    *voice = nullptr;
    if (!m_initialized || m_master) return XAUDIO2_E_INVALID_CALL;
    if (deviceIndex != 0 || (inputChannels != XAUDIO2_DEFAULT_CHANNELS && inputChannels != 2)) return E_INVALIDARG;
    m_master = std::make_unique<MasteringVoice>(this);
    m_device = std::make_unique<Device>(this);
    {
        std::lock_guard<std::mutex> hold(ActiveLock());
        ActiveEngineSlot() = this;
    }
    *voice = m_master.get();
    return S_OK;
}

void Engine::DestroyMaster() {
    if (OnMixingThread()) return;
    {
        std::lock_guard<std::mutex> hold(ActiveLock());
        if (ActiveEngineSlot() == this) ActiveEngineSlot() = nullptr;
    }
    m_device.reset();  // no pass runs after this
    m_master.reset();
}

void Engine::DestroySource(SourceVoice* voice) {
    if (OnMixingThread()) return;  // refused inside a notification
    std::lock_guard<std::mutex> mix(m_mix);
    auto it = std::find(m_voices.begin(), m_voices.end(), voice);
    if (it == m_voices.end()) return;
    m_voices.erase(it);
    delete voice;
}

bool Engine::OnMixingThread() const { return t_mixing == this; }

void Engine::RenderPass(float* out) {
    std::lock_guard<std::mutex> mix(m_mix);
    t_mixing = this;
    m_wide = WideMixing();
    float* acc = m_mixBuffer.data();
    std::fill(acc, acc + kPassFrames * kOutputChannels, 0.0f);
    m_pastMasterBuffer.resize(m_mixBuffer.size());
    float* past = m_pastMasterBuffer.data();
    bool anyPast = false;
    for (size_t i = 0; i < m_voices.size(); ++i) {
        if (!m_voices[i]->PastMaster()) {
            m_voices[i]->MixPass(acc);
            continue;
        }
        if (!anyPast) std::fill(past, past + kPassFrames * kOutputChannels, 0.0f);
        anyPast = true;
        m_voices[i]->MixPass(past);
    }
    float m0, m1;
    {
        std::lock_guard<std::mutex> hold(m_masterLock);
        m0 = m_masterGain;
        m1 = m_pendingMaster;
        m_masterGain = m1;
    }
    if (out != nullptr) {
        // Per lane: acc * g + past (or + 0), then saturated as
        // v > 1 ? 1 : (v < -1 ? -1 : v) is (a NaN stays a NaN).
        const __m128 from = _mm_set1_ps(m0), by = _mm_set1_ps(m1 - m0), steady = _mm_set1_ps(m1);
        const __m128 one = _mm_set1_ps(1.0f), minusOne = _mm_set1_ps(-1.0f);
        for (int i = 0; i < kPassFrames * kOutputChannels; i += 4) {
            const __m128 g = m0 == m1 ? steady : _mm_add_ps(from, _mm_mul_ps(by, _mm_loadu_ps(kRamp.t2 + i)));
            const __m128 add = anyPast ? _mm_loadu_ps(past + i) : _mm_setzero_ps();
            const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(acc + i), g), add);
            _mm_storeu_ps(out + i, _mm_min_ps(one, _mm_max_ps(minusOne, v)));
        }
    }
    m_framesRendered += kPassFrames;
    t_mixing = nullptr;
}

}  // namespace gs::audio

HRESULT gs::CreateXAudio2Engine(REFIID iid, void** out) {
    gs::audio::Engine* engine = new gs::audio::Engine();
    HRESULT hr = engine->QueryInterface(iid, out);
    engine->Release();
    return hr;
}

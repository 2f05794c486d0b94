// The mixer: source voices with their buffer queues, play and loop regions,
// notifications, gain and matrix ramps and the resampler; the engine object
// with its pass and its mastering voice.
#include "audio/mixer.h"

#include <algorithm>
#include <cstring>

#include "audio/device.h"
#include "core/com.h"

namespace gs::audio {
namespace {

thread_local const Engine* t_mixing = nullptr;

// {00000000-0000-0000-C000-000000000046}
constexpr IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool ValidFormat(const WAVEFORMATEX* f) {
    return f != nullptr && f->wFormatTag == WAVE_FORMAT_PCM && f->wBitsPerSample == 16 &&
           (f->nChannels == 1 || f->nChannels == 2) && f->nBlockAlign == f->nChannels * 2 &&
           f->nSamplesPerSec >= 1000 && f->nSamplesPerSec <= 200000;
}

}  // namespace

// --- source voice -------------------------------------------------------------

SourceVoice::SourceVoice(Engine* engine, const WAVEFORMATEX& format, IXAudio2VoiceCallback* callback)
    : m_engine(engine),
      m_callback(callback),
      m_channels(format.nChannels),
      m_rate(format.nSamplesPerSec),
      m_blockAlign(format.nBlockAlign) {
    // Pan 0: mono to both sides, stereo left to left and right to right.
    const float mono[4] = {1, 1, 0, 0};
    const float stereo[4] = {1, 0, 0, 1};
    std::memcpy(m_matrix, m_channels == 1 ? mono : stereo, sizeof m_matrix);
    std::memcpy(m_pendingMatrix, m_matrix, sizeof m_matrix);
    // Source frames of one pass at the highest rate, plus the resampler's two.
    m_scratch.resize(static_cast<size_t>((kPassFrames + kPassFrames * 200000 / kOutputRate + 4) * m_channels));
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
    if (levels == nullptr || sourceChannels != static_cast<UINT32>(m_channels) ||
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
        float* out = dst + static_cast<size_t>(got) * m_channels;
        const int samples = take * m_channels;
        for (int i = 0; i < samples; ++i) out[i] = static_cast<float>(src[i]) * (1.0f / 32768.0f);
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

    const int ch = m_channels;
    float* src = m_scratch.data();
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
        float* in = src + kPassFrames * ch;  // the source frames behind the output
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
            int got = ReadFrames(in, pulls);
            std::fill(in + got * ch, in + pulls * ch, 0.0f);
            int next = 0;
            UINT32 frac = m_frac;
            const float scale = 1.0f / static_cast<float>(kOutputRate);
            for (int i = 0; i < kPassFrames; ++i) {
                const float t = static_cast<float>(frac) * scale;
                for (int c = 0; c < ch; ++c) src[i * ch + c] = m_a[c] + (m_b[c] - m_a[c]) * t;
                frac += m_rate;
                while (frac >= static_cast<UINT32>(kOutputRate)) {
                    frac -= kOutputRate;
                    for (int c = 0; c < ch; ++c) {
                        m_a[c] = m_b[c];
                        m_b[c] = in[next * ch + c];
                    }
                    m_aReal = m_bReal;
                    m_bReal = next < got;
                    ++next;
                }
            }
            m_frac = frac;
            // All real frames played out and nothing queued: start afresh
            // with the next buffer.
            if (!m_aReal && !m_bReal && m_queue.empty()) {
                m_primed = false;
                m_a[0] = m_a[1] = m_b[0] = m_b[1] = 0;
            }
        }
    }

    // Gain and matrix, ramped over the pass when they changed.
    const bool ramp = g0 != g1 || std::memcmp(m0, m1, sizeof m0) != 0;
    if (ch == 1) {
        if (!ramp) {
            const float l = g1 * m1[0], r = g1 * m1[1];
            for (int i = 0; i < kPassFrames; ++i) {
                out[2 * i] += src[i] * l;
                out[2 * i + 1] += src[i] * r;
            }
        } else {
            for (int i = 0; i < kPassFrames; ++i) {
                const float t = static_cast<float>(i + 1) / kPassFrames;
                const float g = g0 + (g1 - g0) * t;
                const float l = m0[0] + (m1[0] - m0[0]) * t, r = m0[1] + (m1[1] - m0[1]) * t;
                out[2 * i] += src[i] * g * l;
                out[2 * i + 1] += src[i] * g * r;
            }
        }
    } else {
        if (!ramp) {
            const float ll = g1 * m1[0], lr = g1 * m1[1], rl = g1 * m1[2], rr = g1 * m1[3];
            for (int i = 0; i < kPassFrames; ++i) {
                const float sl = src[2 * i], sr = src[2 * i + 1];
                out[2 * i] += sl * ll + sr * lr;
                out[2 * i + 1] += sl * rl + sr * rr;
            }
        } else {
            for (int i = 0; i < kPassFrames; ++i) {
                const float t = static_cast<float>(i + 1) / kPassFrames;
                const float g = g0 + (g1 - g0) * t;
                float m[4];
                for (int k = 0; k < 4; ++k) m[k] = m0[k] + (m1[k] - m0[k]) * t;
                const float sl = src[2 * i], sr = src[2 * i + 1];
                out[2 * i] += (sl * m[0] + sr * m[1]) * g;
                out[2 * i + 1] += (sl * m[2] + sr * m[3]) * g;
            }
        }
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

Engine::Engine() : m_mixBuffer(kPassFrames * kOutputChannels) {}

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
    if (deviceIndex != 0 || (inputChannels != XAUDIO2_DEFAULT_CHANNELS && inputChannels != 2))
        return E_INVALIDARG;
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
    float* acc = m_mixBuffer.data();
    std::fill(acc, acc + kPassFrames * kOutputChannels, 0.0f);
    for (size_t i = 0; i < m_voices.size(); ++i) m_voices[i]->MixPass(acc);
    float m0, m1;
    {
        std::lock_guard<std::mutex> hold(m_masterLock);
        m0 = m_masterGain;
        m1 = m_pendingMaster;
        m_masterGain = m1;
    }
    if (out != nullptr) {
        for (int i = 0; i < kPassFrames; ++i) {
            const float g = m0 == m1 ? m1 : m0 + (m1 - m0) * (static_cast<float>(i + 1) / kPassFrames);
            for (int c = 0; c < kOutputChannels; ++c) {
                float v = acc[2 * i + c] * g;
                out[2 * i + c] = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
            }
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

// The mixer behind the XAudio2 names: the engine object, its source and
// mastering voices, and the pass that mixes them. A pass is 480 frames of
// float stereo at 48 kHz; the device (audio/device.h) asks for passes from
// its own thread, or a test pulls them by hand.
//
// Locks: the pass holds the engine's mix lock throughout; each source voice
// has a leaf lock (re-entrant, so callbacks on the mixing thread may submit
// to their own voice). Submit, GetState, Start, Stop, SetVolume and
// SetOutputMatrix take only the leaf; Flush and Destroy take the mix lock,
// then the leaf.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "win32/xaudio2.h"

namespace gs::audio {

constexpr int kOutputRate = 48000;
constexpr int kPassFrames = 480;
constexpr int kOutputChannels = 2;
constexpr UINT32 kMaxQueuedBuffers = 64;

class Engine;
class Device;

class SourceVoice final : public IXAudio2SourceVoice {
public:
    SourceVoice(Engine* engine, const WAVEFORMATEX& format, IXAudio2VoiceCallback* callback);

    HRESULT SetVolume(float volume, UINT32 operationSet) override;
    void GetVolume(float* volume) override;
    HRESULT SetOutputMatrix(IXAudio2Voice* destination, UINT32 sourceChannels, UINT32 destinationChannels,
                            const float* levels, UINT32 operationSet) override;
    void DestroyVoice() override;
    HRESULT Start(UINT32 flags, UINT32 operationSet) override;
    HRESULT Stop(UINT32 flags, UINT32 operationSet) override;
    HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const XAUDIO2_BUFFER_WMA* wma) override;
    HRESULT FlushSourceBuffers() override;
    void GetState(XAUDIO2_VOICE_STATE* state) override;

    // The movie's voice: mixed after the master gain (its volume already
    // holds the master volume). Set before the voice is started.
    void SetPastMaster(bool past) { m_pastMaster = past; }
    bool PastMaster() const { return m_pastMaster; }

    // One pass of this voice, added into out (kPassFrames stereo frames).
    // Called by the engine with its mix lock held.
    void MixPass(float* out);
    // Removes the flushed buffers' pending notifications (destroy).
    ~SourceVoice();

private:
    friend class Engine;
    struct Queued {
        XAUDIO2_BUFFER buffer;
        UINT32 pos;
        UINT32 playEnd;
        UINT32 loopBegin;
        UINT32 loopEnd;
        UINT32 loopsLeft;  // 255: until stopped
        bool begun;
    };

    // Reads up to n source frames (as floats, m_mixChannels interleaved:
    // a source of more than two channels gives every channel to both sides
    // at 1 / channels) from the queue, with the buffer notifications as buffers begin, loop
    // and end; returns the frames read (fewer when the queue runs dry).
    int ReadFrames(float* dst, int n);
    UINT32 BytesRequired(int frames) const;

    Engine* m_engine;
    IXAudio2VoiceCallback* m_callback;
    const int m_channels;     // of the source
    const int m_mixChannels;  // as read from the queue: 1, or 2 (more are down-mixed)
    const UINT32 m_rate;
    const UINT32 m_blockAlign;

    std::recursive_mutex m_leaf;
    std::deque<Queued> m_queue;
    std::vector<void*> m_flushed;  // OnBufferEnd due at the next pass
    bool m_pendingStarted = false;
    bool m_started = false;
    float m_pendingGain = 1.0f;
    float m_gain = 1.0f;
    float m_pendingMatrix[4];
    float m_matrix[4];
    uint64_t m_samplesPlayed = 0;
    std::atomic<bool> m_pastMaster{false};

    // Rational-phase linear resampler: the output sits at a + (b - a) * frac / 48000
    // between source frames a and b; b is the frame last taken from the queue.
    bool m_primed = false;
    UINT32 m_frac = 0;
    float m_a[2] = {0, 0};
    float m_b[2] = {0, 0};
    bool m_aReal = false;
    bool m_bReal = false;
    // Phases of a pass by its starting fraction: per output frame the
    // index into the history and the fraction between two source frames.
    struct Phases {
        bool valid = false;
        UINT32 frac = 0;
        std::vector<int32_t> index;
        std::vector<float> t;
        std::vector<float> t2;  // each of t twice, for both sides of a frame
    };
    static constexpr int kPhaseSlots = 4;
    Phases m_phases[kPhaseSlots];
    int m_nextPhases = 0;
};

class MasteringVoice final : public IXAudio2MasteringVoice {
public:
    explicit MasteringVoice(Engine* engine) : m_engine(engine) {}
    HRESULT SetVolume(float volume, UINT32 operationSet) override;
    void GetVolume(float* volume) override;
    HRESULT SetOutputMatrix(IXAudio2Voice*, UINT32, UINT32, const float*, UINT32) override;
    void DestroyVoice() override;

private:
    Engine* m_engine;
};

class Engine final : public IXAudio2 {
public:
    Engine();
    ~Engine() override;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Initialize(UINT32 flags, XAUDIO2_PROCESSOR processor) override;
    HRESULT CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32 flags,
                              float maxFrequencyRatio, IXAudio2VoiceCallback* callback,
                              const XAUDIO2_VOICE_SENDS* sends, const XAUDIO2_EFFECT_CHAIN* effects) override;
    HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32 inputChannels, UINT32 inputSampleRate,
                                 UINT32 flags, UINT32 deviceIndex, const XAUDIO2_EFFECT_CHAIN* effects) override;

    // One pass: every started voice in creation order, the master gain,
    // saturation to [-1, 1]. out may be null (the pass is discarded).
    void RenderPass(float* out);
    uint64_t FramesRendered() const { return m_framesRendered.load(); }
    Device* GetDevice() { return m_device.get(); }

    // True on the thread that is running a pass of this engine.
    bool OnMixingThread() const;

private:
    friend class SourceVoice;
    friend class MasteringVoice;
    void DestroySource(SourceVoice* voice);
    void DestroyMaster();

    std::atomic<ULONG> m_refs{1};
    bool m_initialized = false;
    std::mutex m_mix;
    std::vector<SourceVoice*> m_voices;  // creation order; guarded by m_mix
    std::unique_ptr<MasteringVoice> m_master;
    std::mutex m_masterLock;
    float m_pendingMaster = 1.0f;
    float m_masterGain = 1.0f;
    std::atomic<uint64_t> m_framesRendered{0};
    std::unique_ptr<Device> m_device;
    std::vector<float> m_mixBuffer;
    std::vector<float> m_pastMasterBuffer;
    bool m_wide = false;  // this pass mixes eight lanes at a time (AVX2)
    // A voice's source frames during its part of a pass (voices mix one
    // after another, so one buffer serves them all and stays in the cache):
    // one pass at the highest rate in two channels, plus the resampler's two.
    std::vector<float> m_voiceScratch;
};

// The mixing loops run four lanes at a time (SSE2) even where the processor
// has AVX2, until the active Fake ends (tests compare the two forms).
void RequestNarrowMixing();

// The engine whose mastering voice exists (the newest), for the fake's
// hooks; calls fn with it under the registry lock, or with null.
template <typename Fn>
void WithActiveEngine(Fn fn);
std::mutex& ActiveLock();
Engine*& ActiveEngineSlot();

template <typename Fn>
void WithActiveEngine(Fn fn) {
    std::lock_guard<std::mutex> hold(ActiveLock());
    fn(ActiveEngineSlot());
}

}  // namespace gs::audio

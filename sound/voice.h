// A plain voice: one source voice with the decoder that feeds it. The
// whole sound is decoded into one buffer at the first play after an open;
// it plays once, n times or endlessly, and fades its volume and pan on the
// engine's thread. The streamed voice (voice_streaming.h) derives from it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/thread.h"
#include "data/pack_entry_stream.h"
#include "sound/xaudio_stream.h"
#include "win32/xaudio2.h"

class CGsPackFile;

typedef int GsVoiceState;
enum : int { GS_VOICE_NONE = 0, GS_VOICE_PLAYING = 1, GS_VOICE_STOPPED = 2, GS_VOICE_CLOSING = 3 };

// Passes of a voice: 1 once, n times, this value endlessly.
constexpr int GS_VOICE_ENDLESS = static_cast<int>(0x80000000u);

enum : int {
    GS_FADE_STOP_AT_END = 0x1,
    GS_FADE_CAPPED = 0x10000000,
};

// A volume or pan fade: value = to + (from - to) * r^2 with r the part of
// the duration still to go.
struct GsFade {
    int active;
    int flags;
    float current;
    float from;
    float to;
    float cap;
    uint32_t start;     // timeGetTime milliseconds
    uint32_t duration;  // milliseconds, at least 1

    void Reset();
    // The value now; the step at or after the end gives exactly `to` and
    // ends the fade.
    float Advance();
    float Curve(uint32_t elapsed) const;
    // The value the curve has at `now` (timeGetTime milliseconds), capped
    // as Advance caps it, without stepping the fade; `current` lags it by
    // up to one engine step.
    float ValueAt(uint32_t now) const;
};

class CGsXAudioVoice {
public:
    CGsXAudioVoice();
    virtual ~CGsXAudioVoice();
    CGsXAudioVoice(const CGsXAudioVoice&) = delete;
    CGsXAudioVoice& operator=(const CGsXAudioVoice&) = delete;

    virtual void Close();
    virtual int CreateSourceVoice(const WAVEFORMATEX& format);
    virtual int Prime();
    virtual int OpenFromPack(const char* entryName, CGsPackFile* pack);
    virtual int OpenFromFile(const char* path);
    virtual int Play();
    virtual int Stop();
    virtual void Update();  // the engine thread's fade step

    void SetVolume(float gain);  // 0..1
    void SetPan(float x);        // -1 left .. 1 right
    void StartVolumeFade(int stopAtEnd, uint32_t durationMs, float from, float to, float cap);
    void StartPanFade(uint32_t durationMs, float from, float to, int stopAtEnd);
    // The decoder reached the end of the data (streamed voices).
    void HandleLoopEnd();

    void SetPasses(int passes) { m_remainingPasses = passes; }
    void SetLoopStart(int frame) { m_loopStart = frame; }
    int GetCompletedPasses() const { return m_completedPasses; }
    GsVoiceState GetState() const { return m_state; }
    IXAudio2SourceVoice* GetSourceVoice() const { return m_source; }
    const WAVEFORMATEX& GetFormat() const { return m_format; }
    // Buffers the source voice still holds (0 without one).
    int GetQueuedBuffers();
    GsFade GetVolumeFade();
    GsFade GetPanFade();

protected:
    // Joins the engine's registry, whose fade step then reaches the voice:
    // at its first open, when the voice is whole (never in a constructor,
    // where the fade thread would see a voice still being built). Later
    // calls do nothing.
    void Register();
    // Leaves the engine's registry (under the engine lock), so the fade
    // thread never steps a voice being destroyed. The most-derived
    // destructor calls it first; later calls do nothing.
    void Unregister();
    // State None, passes, loop start, priming and end of data cleared (a close).
    void ClearSound();
    static IXAudio2* Engine();  // the started engine, or null

    CGsCritical m_lock;  // re-entrant; serialises the main thread with the fade step
    WAVEFORMATEX m_format;
    std::atomic<int> m_state{GS_VOICE_NONE};
    IXAudio2SourceVoice* m_source = nullptr;
    IGsXAudioStream* m_stream = nullptr;
    CGsPackEntryStream m_entry;
    std::vector<uint8_t> m_pcm;
    std::atomic<int> m_primed{0};
    std::atomic<int> m_endOfData{0};
    std::atomic<int> m_remainingPasses{0};
    std::atomic<int> m_completedPasses{0};
    std::atomic<int> m_loopStart{0};
    GsFade m_volumeFade;
    GsFade m_panFade;

private:
    bool m_registered = false;
};

// The audio engine's names: an XAudio2-shaped mixer of our own. Float
// stereo output at 48 kHz in passes of 480 frames (10 ms); source voices
// take 16-bit PCM, mono or stereo, at any rate from 1,000 to 200,000 Hz.
// The engine is created through CoCreateInstance (win32/ole.h) with
// CLSID_XAudio2 or CLSID_XAudio2_Debug and IID_IXAudio2.
#pragma once

#include "win32/ole.h"
#include "win32/types.h"

typedef uint32_t UINT32;

#define WAVE_FORMAT_PCM 1

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

typedef UINT32 XAUDIO2_PROCESSOR;
#define XAUDIO2_ANY_PROCESSOR 0xffffffffu
#define XAUDIO2_COMMIT_NOW 0u
#define XAUDIO2_END_OF_STREAM 0x0040u
#define XAUDIO2_LOOP_INFINITE 255u
#define XAUDIO2_DEFAULT_CHANNELS 0u
#define XAUDIO2_DEFAULT_SAMPLERATE 0u
#define XAUDIO2_DEFAULT_FREQ_RATIO 2.0f

#define XAUDIO2_E_INVALID_CALL ((HRESULT)0x88960001)

struct XAUDIO2_BUFFER {
    UINT32 Flags;       // XAUDIO2_END_OF_STREAM or 0
    UINT32 AudioBytes;  // whole frames, at least one
    const BYTE* pAudioData;
    UINT32 PlayBegin;   // first frame played
    UINT32 PlayLength;  // 0: to the end of the buffer
    UINT32 LoopBegin;   // first frame of the loop region
    UINT32 LoopLength;  // 0: to the end of the play region
    UINT32 LoopCount;   // further passes over the loop region; 255 until stopped
    void* pContext;
};

struct XAUDIO2_BUFFER_WMA;
struct XAUDIO2_VOICE_SENDS;
struct XAUDIO2_EFFECT_CHAIN;

struct XAUDIO2_VOICE_STATE {
    void* pCurrentBufferContext;
    UINT32 BuffersQueued;  // submitted and not ended
    UINT64 SamplesPlayed;  // source frames consumed since creation
};

// The seven notifications of a source voice, in their order. They run on
// the mixing thread; they may submit buffers and read the state, but
// FlushSourceBuffers and DestroyVoice are refused there.
struct IXAudio2VoiceCallback {
    virtual void OnVoiceProcessingPassStart(UINT32 bytesRequired) = 0;
    virtual void OnVoiceProcessingPassEnd() = 0;
    virtual void OnStreamEnd() = 0;
    virtual void OnBufferStart(void* context) = 0;
    virtual void OnBufferEnd(void* context) = 0;
    virtual void OnLoopEnd(void* context) = 0;
    virtual void OnVoiceError(void* context, HRESULT error) = 0;

protected:
    ~IXAudio2VoiceCallback() = default;
};

struct IXAudio2Voice {
    // Takes effect at the start of the next pass, ramping over that pass.
    // Source voices take 0 and above; the mastering voice is not clamped.
    virtual HRESULT SetVolume(float volume, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
    virtual void GetVolume(float* volume) = 0;
    // levels[d * sourceChannels + s]: the gain from input s to output d; the
    // output has 2 channels. Destination null: the mastering voice.
    virtual HRESULT SetOutputMatrix(IXAudio2Voice* destination, UINT32 sourceChannels, UINT32 destinationChannels,
                                    const float* levels, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
    // Returns after the running pass; no callback of the voice runs afterwards.
    virtual void DestroyVoice() = 0;

protected:
    ~IXAudio2Voice() = default;
};

struct IXAudio2SourceVoice : IXAudio2Voice {
    virtual HRESULT Start(UINT32 flags = 0, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
    virtual HRESULT Stop(UINT32 flags = 0, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
    virtual HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const XAUDIO2_BUFFER_WMA* wma = nullptr) = 0;
    virtual HRESULT FlushSourceBuffers() = 0;
    virtual void GetState(XAUDIO2_VOICE_STATE* state) = 0;

protected:
    ~IXAudio2SourceVoice() = default;
};

struct IXAudio2MasteringVoice : IXAudio2Voice {
protected:
    ~IXAudio2MasteringVoice() = default;
};

struct IXAudio2 : IUnknown {
    virtual HRESULT Initialize(UINT32 flags = 0, XAUDIO2_PROCESSOR processor = XAUDIO2_ANY_PROCESSOR) = 0;
    virtual HRESULT CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32 flags = 0,
                                      float maxFrequencyRatio = XAUDIO2_DEFAULT_FREQ_RATIO,
                                      IXAudio2VoiceCallback* callback = nullptr,
                                      const XAUDIO2_VOICE_SENDS* sends = nullptr,
                                      const XAUDIO2_EFFECT_CHAIN* effects = nullptr) = 0;
    // Opens the audio device (or the silent null output when there is none);
    // one mastering voice per engine.
    virtual HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** voice,
                                         UINT32 inputChannels = XAUDIO2_DEFAULT_CHANNELS,
                                         UINT32 inputSampleRate = XAUDIO2_DEFAULT_SAMPLERATE, UINT32 flags = 0,
                                         UINT32 deviceIndex = 0, const XAUDIO2_EFFECT_CHAIN* effects = nullptr) = 0;
};

// {4C9B6DDE-6809-46E6-A278-9B6A97588670}
inline constexpr CLSID CLSID_XAudio2 = {0x4C9B6DDE, 0x6809, 0x46E6, {0xA2, 0x78, 0x9B, 0x6A, 0x97, 0x58, 0x86, 0x70}};
// {715BDD1A-AA82-436B-B0FA-6ACEA39BD0A1}
inline constexpr CLSID CLSID_XAudio2_Debug = {
    0x715BDD1A, 0xAA82, 0x436B, {0xB0, 0xFA, 0x6A, 0xCE, 0xA3, 0x9B, 0xD0, 0xA1}};
// {8BCF1F58-9FE7-4583-8AC6-E2ADC465C8BB}
inline constexpr IID IID_IXAudio2 = {0x8BCF1F58, 0x9FE7, 0x4583, {0x8A, 0xC6, 0xE2, 0xAD, 0xC4, 0x65, 0xC8, 0xBB}};

// A streamed voice: a ring of ten buffers of about 100 ms each, filled at
// the first play and refilled one at a time on the mixer's callback thread
// each time a buffer ends. Loops restart the decoder at the loop start.
//
// The refill takes no lock: it acts only while the voice is playing, and a
// close leaves that state, drains the queue and destroys the source voice
// (after which no callback runs) before the buffers are freed.
#pragma once

#include <vector>

#include "sound/voice.h"

class CGsXAudioVoiceStreaming;

// The callback object of a streamed voice: each notification calls the
// functions of one list of its owner, in list order.
class CGsXAudioVoiceCallback : public IXAudio2VoiceCallback {
public:
    void OnVoiceProcessingPassStart(UINT32 bytesRequired) override;
    void OnVoiceProcessingPassEnd() override;
    void OnStreamEnd() override;
    void OnBufferStart(void* context) override;
    void OnBufferEnd(void* context) override;
    void OnLoopEnd(void* context) override;
    void OnVoiceError(void* context, HRESULT error) override;
    virtual ~CGsXAudioVoiceCallback() = default;

    CGsXAudioVoiceStreaming* m_owner = nullptr;
};

class CGsXAudioVoiceStreaming : public CGsXAudioVoice {
public:
    static constexpr int kBufferCount = 10;
    typedef void (*PlainHook)();
    typedef void (*ContextHook)(void* context);
    typedef void (*ErrorHook)(void* context, HRESULT error);

    CGsXAudioVoiceStreaming();
    ~CGsXAudioVoiceStreaming() override;

    void Close() override;
    int CreateSourceVoice(const WAVEFORMATEX& format) override;
    int Prime() override;
    virtual void Refill();  // the callback thread, once per finished buffer

    static void BufferEndHook(void* context);
    void RemoveBufferEndHook();

    int GetBufferSize() const { return m_bufferSize; }
    int GetRingIndex() const { return m_ringIndex; }
    int GetFilledLength(int i) const { return m_filled[i]; }

private:
    friend class CGsXAudioVoiceCallback;
    // Calls every function of one list, in list order.
    template <typename Hook, typename... Args>
    static void DispatchCallback(const std::vector<Hook>& hooks, Args... args);
    void FreeBuffers();
    int Submit(int index, UINT32 flags);

    CGsXAudioVoiceCallback* m_callback = nullptr;
    uint8_t* m_buffers[kBufferCount] = {};
    std::atomic<int> m_filled[kBufferCount] = {};
    int m_bufferSize = 0;
    std::atomic<int> m_ringIndex{0};
    std::vector<PlainHook> m_streamEnd;
    std::vector<PlainHook> m_passEnd;
    std::vector<PlainHook> m_passStart;
    std::vector<ContextHook> m_bufferEnd;
    std::vector<ContextHook> m_bufferStart;
    std::vector<ContextHook> m_loopEnd;
    std::vector<ErrorHook> m_voiceError;
};

// Streamed voices: the ring of buffers, its first fill, the refill on the
// callback thread and the close that drains before freeing.
#include "sound/voice_streaming.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sound/xaudio.h"
#include "win32/kernel.h"

// Keeps a long sound playing through a ring of small buffers. CreateSourceVoice allocates the ring
// and installs BufferEndHook, Prime fills and submits the first buffers, and from then on a
// finished buffer reaches Refill through the callback object and its hook list. Refill runs
// without a lock on the callback thread and relies on m_state, m_endOfData and m_ringIndex being
// atomic. Close must therefore leave the playing state and destroy the source voice before it
// touches the hook list or frees the ring.
template <typename Hook, typename... Args>
void CGsXAudioVoiceStreaming::DispatchCallback(const std::vector<Hook>& hooks, Args... args) {
    for (Hook hook : hooks) hook(args...);
}

void CGsXAudioVoiceCallback::OnVoiceProcessingPassStart(UINT32) {
    CGsXAudioVoiceStreaming::DispatchCallback(m_owner->m_passStart);  // the byte count is dropped
}
void CGsXAudioVoiceCallback::OnVoiceProcessingPassEnd() {
    CGsXAudioVoiceStreaming::DispatchCallback(m_owner->m_passEnd);
}
void CGsXAudioVoiceCallback::OnStreamEnd() { CGsXAudioVoiceStreaming::DispatchCallback(m_owner->m_streamEnd); }
void CGsXAudioVoiceCallback::OnBufferStart(void* context) {
    CGsXAudioVoiceStreaming::DispatchCallback(m_owner->m_bufferStart, context);
}
void CGsXAudioVoiceCallback::OnBufferEnd(void* context) {
    CGsXAudioVoiceStreaming::DispatchCallback(m_owner->m_bufferEnd, context);
}
void CGsXAudioVoiceCallback::OnLoopEnd(void* context) {
    CGsXAudioVoiceStreaming::DispatchCallback(m_owner->m_loopEnd, context);
}
void CGsXAudioVoiceCallback::OnVoiceError(void* context, HRESULT error) {
    CGsXAudioVoiceStreaming::DispatchCallback(m_owner->m_voiceError, context, error);
}

CGsXAudioVoiceStreaming::CGsXAudioVoiceStreaming() { m_callback = new CGsXAudioVoiceCallback(); }

// Closes here because the base destructor can reach only the base Close, which knows nothing of
// the ring. The callback object is deleted last, since the source voice holds a pointer to it
// until Close destroys the voice.
CGsXAudioVoiceStreaming::~CGsXAudioVoiceStreaming() {
    Unregister();
    CGsXAudioVoiceStreaming::Close();
    delete m_callback;
    m_callback = nullptr;
}

void CGsXAudioVoiceStreaming::FreeBuffers() {
    for (uint8_t*& b : m_buffers) {
        std::free(b);
        b = nullptr;
    }
}

int CGsXAudioVoiceStreaming::CreateSourceVoice(const WAVEFORMATEX& format) {
    m_format = format;
    IXAudio2* engine = Engine();
    if (engine == nullptr) return 0;
    // Set before the voice is created, because the notifications go through m_owner without a null
    // test.
    m_callback->m_owner = this;
    IXAudio2SourceVoice* source = nullptr;
    if (FAILED(engine->CreateSourceVoice(&source, &m_format, 0, 2.0f, m_callback, nullptr, nullptr)) ||
        source == nullptr)
        return 0;
    m_source = source;
    // A tenth of a second, at least 4,096 bytes, in whole frames (a request
    // shorter than a frame is a decode error).
    const int align = std::max<int>(1, m_format.nBlockAlign);
    int size = std::max<int>(static_cast<int>(m_format.nAvgBytesPerSec / 10), 4096);
    // Rounds down to whole frames; align is at least 1, so the division is valid. 44.1 kHz 16-bit
    // stereo gives 176400 / 10 = 17640 bytes, already whole 4-byte frames; 8 kHz 16-bit mono gives
    // 1600, raised to 4096.
    m_bufferSize = size / align * align;
    FreeBuffers();
    for (uint8_t*& b : m_buffers) {
        // aligned_alloc wants a size that is a multiple of the alignment: 17640 is raised to
        // 17648. Decoding still uses m_bufferSize.
        const size_t bytes = (static_cast<size_t>(m_bufferSize) + 15) / 16 * 16;
        b = static_cast<uint8_t*>(std::aligned_alloc(16, bytes));
        std::memset(b, 0, bytes);
    }
    // One entry per source voice, taken out again in Close; a second entry would refill twice for
    // one finished buffer.
    m_bufferEnd.push_back(&CGsXAudioVoiceStreaming::BufferEndHook);
    m_endOfData = 0;
    return 1;
}

// The caller stores the byte count in m_filled first. The context pointer comes back in the
// buffer-end notification, where BufferEndHook turns it into the voice to refill.
int CGsXAudioVoiceStreaming::Submit(int index, UINT32 flags) {
    XAUDIO2_BUFFER buffer;
    std::memset(&buffer, 0, sizeof buffer);
    buffer.Flags = flags;
    buffer.AudioBytes = static_cast<UINT32>(m_filled[index].load());
    buffer.pAudioData = m_buffers[index];
    buffer.pContext = this;
    return SUCCEEDED(m_source->SubmitSourceBuffer(&buffer)) ? 1 : 0;
}

int CGsXAudioVoiceStreaming::Prime() {
    if (m_source == nullptr) return 0;
    int filled = 0;
    bool endMet = false;
    for (int i = 0; i < kBufferCount; ++i) {
        std::memset(m_buffers[i], 0, static_cast<size_t>(m_bufferSize));
        int decoded = 0, end = 0;
        m_stream->Decode(m_buffers[i], m_bufferSize, &decoded, &end);
        if (end) {
            m_endOfData = 1;
            HandleLoopEnd();  // also when the decode brought no bytes
        }
        if (decoded == 0) break;
        m_filled[i] = decoded;
        filled = i + 1;
        // Points at the next slot to refill. After a full ring it wraps to 0, the buffer that
        // finishes first; after a shorter fill it names the first unused slot.
        m_ringIndex = (i + 1) % kBufferCount;
        if (end) {
            endMet = true;
            break;
        }
    }
    if (filled == 0) return 0;
    for (int i = 0; i < filled; ++i) {
        UINT32 flags = 0;
        // If the sound ends in the third buffer on its last pass, buffers 0 to 2 are queued and
        // the third carries the flag. With a pass left, HandleLoopEnd has moved the decoder back,
        // so no flag is set and Refill goes on from slot 3.
        if (i == filled - 1 && filled < kBufferCount && endMet && m_remainingPasses == 0) flags = XAUDIO2_END_OF_STREAM;
        if (!Submit(i, flags)) return 0;
    }
    return 1;
}

void CGsXAudioVoiceStreaming::Refill() {
    // Keeps the buffer ends caused by a close from queueing new data, and stops decoding once the
    // last pass is over.
    if (m_state != GS_VOICE_PLAYING || m_endOfData) return;
    const int index = m_ringIndex;
    uint8_t* buffer = m_buffers[index];
    int decoded = 0, end = 0;
    m_stream->Decode(buffer, m_bufferSize, &decoded, &end);
    UINT32 flags = 0;
    if (end) {
        m_endOfData = 1;
        HandleLoopEnd();
        // HandleLoopEnd clears m_endOfData when it seeks back for another pass, so a flag still
        // set here means this is the last data.
        if (m_endOfData) flags = XAUDIO2_END_OF_STREAM;
    }
    if (decoded == 0 && !m_endOfData) {
        // The pass ended exactly at a buffer's end: go on from the loop start.
        m_stream->Decode(buffer, m_bufferSize, &decoded, &end);
        // A short sound can end again within this second decode, which counts as one more pass.
        if (end) {
            m_endOfData = 1;
            HandleLoopEnd();
            if (m_endOfData) flags = XAUDIO2_END_OF_STREAM;
        }
    }
    m_filled[index] = decoded;
    // An empty decode submits nothing and leaves the ring index where it is, so the slot stays
    // next in line.
    if (decoded > 0) {
        Submit(index, flags);  // a refused submit is let go
        m_ringIndex = (index + 1) % kBufferCount;
    }
}

void CGsXAudioVoiceStreaming::BufferEndHook(void* context) { static_cast<CGsXAudioVoiceStreaming*>(context)->Refill(); }

void CGsXAudioVoiceStreaming::RemoveBufferEndHook() {
    auto it = std::find(m_bufferEnd.begin(), m_bufferEnd.end(), &CGsXAudioVoiceStreaming::BufferEndHook);
    if (it != m_bufferEnd.end()) m_bufferEnd.erase(it);
}

// Holds m_lock through the whole drain, which makes the fade step wait. Refill takes no lock, so a
// callback under way can still finish.
void CGsXAudioVoiceStreaming::Close() {
    CGsAutoLock hold(&m_lock);
    CGsXAudioVoice::Stop();
    m_state = GS_VOICE_CLOSING;  // later refills return at once
    if (m_source != nullptr) {
        m_source->FlushSourceBuffers();
        // Waits at most 16 times 100 ms, about 1.6 seconds, for the queue to empty and then
        // destroys the voice regardless.
        for (int i = 0; i < 16; ++i) {
            XAUDIO2_VOICE_STATE state;
            m_source->GetState(&state);
            if (state.BuffersQueued == 0) break;
            SleepEx(100, TRUE);
        }
        m_source->DestroyVoice();  // no callback of the voice runs after this
        m_source = nullptr;
        // Removed after DestroyVoice because the callback thread walks this list while the voice
        // exists.
        RemoveBufferEndHook();
    }
    ClearSound();
    m_ringIndex = 0;
    FreeBuffers();
}

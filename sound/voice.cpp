// Plain voices: open, whole-sound decode, play, stop, volume and pan with
// their fades.
#include "sound/voice.h"

#include <cstring>

#include "data/pack_file.h"
#include "sound/ogg_stream.h"
#include "sound/xaudio.h"
#include "win32/kernel.h"

// Plays one sound per voice and moves its volume and pan over time. An open registers the voice,
// closes the previous sound, opens the decoder and makes a source voice; the first Play then has
// Prime decode and queue the data. Running fades are stepped by Update, which shares the
// re-entrant m_lock with opening, playing and closing. The engine lock comes before m_lock, so a
// voice must not register or unregister while it holds its own lock. Close, CreateSourceVoice and
// Prime are virtual, so the same open and play code serves streamed voices.
void GsFade::Reset() {
    active = 0;
    flags = 0;
    current = from = to = 1.0f;
    cap = 0.0f;
    start = 0;
    duration = 0;
}

float GsFade::Curve(uint32_t elapsed) const {
    const float r = static_cast<float>(duration - elapsed) / static_cast<float>(duration);
    return to + (from - to) * r * r;
}

float GsFade::ValueAt(uint32_t now) const {
    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps past
    // zero.
    const uint32_t elapsed = now - start;
    float value = Curve(elapsed < duration ? elapsed : duration);
    // The cap cuts the curve without rescaling it: a fade from 0 to 1 with a cap of 0.6 rises to
    // 0.6 and stays there until its end.
    if ((flags & GS_FADE_CAPPED) && value > cap) value = cap;
    return value;
}

float GsFade::Advance() {
    const uint32_t now = timeGetTime();
    // Clears active but leaves flags alone, so Update can still see after the last step whether
    // the voice should stop.
    if (now - start >= duration) active = 0;
    current = ValueAt(now);
    return current;
}

CGsXAudioVoice::CGsXAudioVoice() {
    std::memset(&m_format, 0, sizeof m_format);
    m_stream = new CGsXAudioStreamVorbis();
    m_stream->AddRef();
    m_volumeFade.Reset();
    m_panFade.Reset();
}

CGsXAudioVoice::~CGsXAudioVoice() {
    // Leaves the registry before anything is torn down; for a streamed voice this and the Close
    // below find their work already done by the derived destructor.
    Unregister();
    CGsXAudioVoice::Close();
    m_stream->Release();
    m_stream = nullptr;
}

void CGsXAudioVoice::Register() {
    if (m_registered) return;
    m_registered = true;
    CGsXAudio::GetInstance()->AddVoice(this);
}

// Uses Peek rather than GetInstance so that destroying a voice after the engine is gone does not
// create a new one. RemoveVoice waits for the engine lock, so a fade pass in progress finishes
// first.
void CGsXAudioVoice::Unregister() {
    if (!m_registered) return;
    m_registered = false;
    if (CGsXAudio* engine = CGsXAudio::Peek()) engine->RemoveVoice(this);
}

void CGsXAudioVoice::Close() {
    CGsAutoLock hold(&m_lock);
    Stop();
    // Set after Stop, which would otherwise overwrite it with the stopped state.
    m_state = GS_VOICE_CLOSING;
    if (m_source != nullptr) {
        m_source->DestroyVoice();
        m_source = nullptr;
    }
    ClearSound();
}

void CGsXAudioVoice::ClearSound() {
    // The next sound starts without the previous one's fades (the pan fade
    // and its stop flag included).
    m_volumeFade.Reset();
    m_panFade.Reset();
    m_state = GS_VOICE_NONE;
    // Opening a sound runs Close and so comes through here: a pass count or loop start given
    // before the open is lost and has to be set after it.
    m_remainingPasses = 0;
    m_completedPasses = 0;
    m_loopStart = 0;
    m_primed = 0;
    m_endOfData = 0;
}

IXAudio2* CGsXAudioVoice::Engine() {
    CGsXAudio* audio = CGsXAudio::Peek();
    return audio != nullptr ? audio->GetEngine() : nullptr;
}

int CGsXAudioVoice::CreateSourceVoice(const WAVEFORMATEX& format) {
    m_format = format;
    IXAudio2* engine = Engine();
    if (engine == nullptr) return 0;
    IXAudio2SourceVoice* source = nullptr;
    // On failure m_source stays null, which Play, Stop, Prime and the setters test before they
    // touch the voice.
    if (FAILED(engine->CreateSourceVoice(&source, &m_format, 0, 2.0f, nullptr, nullptr, nullptr)) || source == nullptr)
        return 0;
    m_source = source;
    return 1;
}

int CGsXAudioVoice::Prime() {
    if (m_source == nullptr) return 0;
    const int64_t total = m_stream->GetTotalBytes();
    // Rounds up to a multiple of four bytes: 4410 becomes 4412, and 4412 stays as it is.
    const size_t size = static_cast<size_t>((total + 3) & ~int64_t{3});
    m_pcm.resize(size);
    int decoded = 0, end = 0;
    m_stream->Decode(m_pcm.data(), static_cast<int>(size), &decoded, &end);
    m_endOfData = end;
    XAUDIO2_BUFFER buffer;
    std::memset(&buffer, 0, sizeof buffer);
    buffer.Flags = XAUDIO2_END_OF_STREAM;
    // Submits the bytes really decoded, not the rounded size, so no padding is played. XAudio2
    // reads m_pcm in place, so the vector must not change until the source voice is destroyed.
    buffer.AudioBytes = static_cast<UINT32>(decoded);
    buffer.pAudioData = m_pcm.data();
    const int passes = m_remainingPasses;
    // LoopCount counts repeats after the first pass, so three passes give 2. The loop region stays
    // zero, which repeats the whole buffer.
    buffer.LoopCount = passes == GS_VOICE_ENDLESS ? XAUDIO2_LOOP_INFINITE : static_cast<UINT32>(passes - 1);
    return SUCCEEDED(m_source->SubmitSourceBuffer(&buffer)) ? 1 : 0;
}

int CGsXAudioVoice::OpenFromPack(const char* entryName, CGsPackFile* pack) {
    Register();  // before the voice lock: the fade step takes the engine lock first
    CGsAutoLock hold(&m_lock);
    // The virtual Close runs under the lock already held, so a streamed voice drains its ring
    // before m_entry and the decoder are reused.
    Close();
    if (pack == nullptr || entryName == nullptr || !pack->OpenEntryStream(&m_entry, entryName)) return 0;
    WAVEFORMATEX format;
    if (!m_stream->OpenStream(&m_entry, &format)) return 0;
    return CreateSourceVoice(format);
}

int CGsXAudioVoice::OpenFromFile(const char* path) {
    Register();  // before the voice lock: the fade step takes the engine lock first
    CGsAutoLock hold(&m_lock);
    Close();
    WAVEFORMATEX format;
    if (path == nullptr || !m_stream->OpenFile(path, &format)) return 0;
    return CreateSourceVoice(format);
}

int CGsXAudioVoice::Play() {
    CGsAutoLock hold(&m_lock);
    if (m_source == nullptr) return 0;
    // Stop also resets the volume fade, so a volume fade has to be started after Play; one started
    // before it is dropped here.
    Stop();
    // Data is decoded and queued before Start, and once per open; a failed Prime leaves the flag
    // clear, so the next Play tries again.
    if (!m_primed) {
        if (!Prime()) return 0;
        m_primed = 1;
    }
    if (FAILED(m_source->Start(0, XAUDIO2_COMMIT_NOW))) return 0;
    m_state = GS_VOICE_PLAYING;
    return 1;
}

int CGsXAudioVoice::Stop() {
    CGsAutoLock hold(&m_lock);
    if (m_source == nullptr) return 0;
    m_volumeFade.Reset();
    if (FAILED(m_source->Stop(0, XAUDIO2_COMMIT_NOW))) return 0;
    m_state = GS_VOICE_STOPPED;
    return 1;
}

void CGsXAudioVoice::Update() {
    CGsAutoLock hold(&m_lock);
    if (m_volumeFade.active) {
        SetVolume(m_volumeFade.Advance());
        // The last value is applied before the stop. Stop resets the volume fade but not the pan
        // fade.
        if (!m_volumeFade.active && (m_volumeFade.flags & GS_FADE_STOP_AT_END)) Stop();
    }
    if (m_panFade.active) {
        SetPan(m_panFade.Advance());
        if (!m_panFade.active && (m_panFade.flags & GS_FADE_STOP_AT_END)) Stop();
    }
}

void CGsXAudioVoice::SetVolume(float gain) {
    if (m_source == nullptr) return;
    // Written as a negated comparison so that a NaN also becomes 0.
    if (!(gain >= 0.0f)) gain = 0.0f;
    if (gain > 1.0f) gain = 1.0f;
    m_source->SetVolume(gain, XAUDIO2_COMMIT_NOW);
}

void CGsXAudioVoice::SetPan(float x) {
    if (m_source == nullptr) return;
    // Fades hand over from/1024 and to/1024 unclamped.
    if (!(x >= -1.0f)) x = -1.0f;
    if (x > 1.0f) x = 1.0f;
    // Lowers the side away from the pan and keeps the other at full level: x = 0.5 gives left 0.5
    // and right 1, x = 0 gives 1 and 1.
    const float left = x > 0 ? 1.0f - x : 1.0f;
    const float right = x < 0 ? 1.0f + x : 1.0f;
    if (m_format.nChannels == 1) {
        const float levels[2] = {left, right};
        m_source->SetOutputMatrix(nullptr, 1, 2, levels, XAUDIO2_COMMIT_NOW);
    } else if (m_format.nChannels == 2) {
        // The zeros keep the two channels from mixing into each other; panning only scales each
        // one.
        const float levels[4] = {left, 0.0f, 0.0f, right};
        m_source->SetOutputMatrix(nullptr, 2, 2, levels, XAUDIO2_COMMIT_NOW);
    }
}

void CGsXAudioVoice::StartVolumeFade(int stopAtEnd, uint32_t durationMs, float from, float to, float cap) {
    CGsAutoLock hold(&m_lock);
    // A zero duration becomes 1 ms because Curve divides by it; the fade then ends at the first
    // step at least 1 ms later.
    m_volumeFade.duration = durationMs == 0 ? 1 : durationMs;
    m_volumeFade.current = 1.0f;
    m_volumeFade.from = from;
    m_volumeFade.to = to;
    m_volumeFade.cap = cap;
    m_volumeFade.flags = (stopAtEnd ? GS_FADE_STOP_AT_END : 0) | GS_FADE_CAPPED;
    m_volumeFade.start = timeGetTime();
    m_volumeFade.active = 1;
}

void CGsXAudioVoice::StartPanFade(uint32_t durationMs, float from, float to, int stopAtEnd) {
    CGsAutoLock hold(&m_lock);
    m_panFade.duration = durationMs == 0 ? 1 : durationMs;
    m_panFade.current = 1.0f;
    m_panFade.from = from;
    m_panFade.to = to;
    m_panFade.flags = stopAtEnd ? GS_FADE_STOP_AT_END : 0;
    m_panFade.start = timeGetTime();
    m_panFade.active = 1;
}

// Leaves its answer in m_endOfData for the caller. With two passes, the first end lowers the count
// to 1, seeks back and clears the flag; the second lowers it to 0 and leaves the flag set.
void CGsXAudioVoice::HandleLoopEnd() {
    ++m_completedPasses;
    const int remaining = m_remainingPasses;
    if (remaining == GS_VOICE_ENDLESS) {
        m_stream->Seek(m_loopStart);
    } else {
        m_remainingPasses = remaining - 1;
        if (remaining <= 1) return;  // the last pass: end of data stays set
        m_stream->Seek(m_loopStart);
    }
    m_endOfData = 0;
}

int CGsXAudioVoice::GetQueuedBuffers() {
    CGsAutoLock hold(&m_lock);
    if (m_source == nullptr) return 0;
    XAUDIO2_VOICE_STATE state;
    m_source->GetState(&state);
    return static_cast<int>(state.BuffersQueued);
}

// Returns a copy taken under the lock, so the fields belong to one fade step.
GsFade CGsXAudioVoice::GetVolumeFade() {
    CGsAutoLock hold(&m_lock);
    return m_volumeFade;
}

GsFade CGsXAudioVoice::GetPanFade() {
    CGsAutoLock hold(&m_lock);
    return m_panFade;
}

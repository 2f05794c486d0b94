// The audio engine and its fade thread.
#include "sound/xaudio.h"

#include <algorithm>

#include "gs/audio_step.h"
#include "sound/voice.h"
#include "win32/dialog.h"
#include "win32/kernel.h"

namespace {
// Owns the single XAudio2 engine and steps the fades of registered voices from its own thread. The
// constructor starts the thread, while StartEngine separately creates the engine and mastering
// voice. Voices add and remove themselves, and m_lock keeps the list steady while UpdateVoices
// walks it. Teardown runs in reverse: the thread first, then the mastering voice, then the engine.
CGsXAudio* g_instance = nullptr;
}

CGsXAudio* CGsXAudio::GetInstance() {
    if (g_instance == nullptr) g_instance = new CGsXAudio();
    return g_instance;
}

CGsXAudio* CGsXAudio::Peek() { return g_instance; }

void CGsXAudio::DeleteInstance() {
    delete g_instance;
    g_instance = nullptr;
}

CGsXAudio::CGsXAudio() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    GsAudioSetFadeStep(&CGsXAudio::FadeStep, this);
    // Started last because ThreadStep may run at once and use the object.
    CGsThread::Start();
}

CGsXAudio::~CGsXAudio() {
    // The thread ends before the engine lock is taken.
    CGsThread::Stop();
    GsAudioSetFadeStep(nullptr, nullptr);
    {
        CGsAutoLock hold(&m_lock);
        // XAudio2 wants the source voices gone before the mastering voice they feed, so voices
        // must be closed before the engine is deleted.
        if (m_master != nullptr) m_master->DestroyVoice();
        m_master = nullptr;
        if (m_engine != nullptr) m_engine->Release();
        m_engine = nullptr;
        // Balances the constructor's CoInitializeEx. COM counts this per thread, so the instance
        // should be deleted on the thread that created it.
        CoUninitialize();
    }
    if (g_instance == this) g_instance = nullptr;
}

int CGsXAudio::Fail(const char* text) {
    MessageBoxA(nullptr, text, "Error", MB_ICONERROR);
    return 0;
}

int CGsXAudio::StartEngine(int flags) {
    // A repeated call after a successful start changes nothing, and its flags are ignored.
    if (m_master != nullptr) return 1;
    m_flags = flags;
    if (m_engine != nullptr) m_engine->Release();  // an earlier start without a mastering voice
    m_engine = nullptr;
    const CLSID& clsid = (m_flags & 1) ? CLSID_XAudio2_Debug : CLSID_XAudio2;
    IXAudio2* engine = nullptr;
    if (FAILED(
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, reinterpret_cast<void**>(&engine))) ||
        engine == nullptr)
        return Fail("XAudio2 初期化に失敗しました\r\nDirectXの最新版をインストールしてください");
    if (FAILED(engine->Initialize(static_cast<UINT32>(m_flags), XAUDIO2_ANY_PROCESSOR))) {
        // Not yet stored in m_engine, so this reference has to be released here.
        engine->Release();
        return Fail("XAudio2 初期化に失敗しました\r\nDirectXの最新版をインストールしてください");
    }
    m_engine = engine;
    IXAudio2MasteringVoice* master = nullptr;
    if (FAILED(m_engine->CreateMasteringVoice(&master, XAUDIO2_DEFAULT_CHANNELS, XAUDIO2_DEFAULT_SAMPLERATE, 0, 0,
                                              nullptr)) ||
        master == nullptr)
        return Fail("XAudio2 マスターボイスの作成に失敗しました");
    m_master = master;
    return 1;
}

// Stores a plain pointer without taking ownership or looking for duplicates; the voice's own
// registered flag keeps it to one entry.
int CGsXAudio::AddVoice(CGsXAudioVoice* voice) {
    CGsAutoLock hold(&m_lock);
    m_voices.push_back(voice);
    return 1;
}

int CGsXAudio::RemoveVoice(CGsXAudioVoice* voice) {
    CGsAutoLock hold(&m_lock);
    auto it = std::find(m_voices.begin(), m_voices.end(), voice);
    if (it == m_voices.end()) return 0;
    m_voices.erase(it);
    return 1;
}

int CGsXAudio::GetVoiceCount() {
    CGsAutoLock hold(&m_lock);
    return static_cast<int>(m_voices.size());
}

int CGsXAudio::ThreadStep(unsigned) {
    // Steps the voices here only when the fade step is assigned to this thread; the registered
    // FadeStep function leads to the same UpdateVoices.
    if (GsAudioFadeStepOnThread()) UpdateVoices();
    Rest(100);  // cut short by the stop: the quit does not wait it out
    return 1;
}

void CGsXAudio::FadeStep(void* self) { static_cast<CGsXAudio*>(self)->UpdateVoices(); }

// Takes the engine lock, then each voice's lock inside Update. Update must not add or remove
// voices, since that would invalidate the loop over m_voices.
void CGsXAudio::UpdateVoices() {
    CGsAutoLock hold(&m_lock);
    for (CGsXAudioVoice* voice : m_voices) voice->Update();
}

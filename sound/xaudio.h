// The audio engine: the XAudio2 engine with its mastering voice, the
// registry of every voice of the program, and the thread that carries out
// volume and pan fades every 100 ms under the engine lock.
#pragma once

#include <vector>

#include "base/thread.h"
#include "win32/xaudio2.h"

class CGsXAudioVoice;

class CGsXAudio : public CGsThread {
public:
    static CGsXAudio* GetInstance();  // made on first use
    static CGsXAudio* Peek();         // the instance, or null (never makes one)
    static void DeleteInstance();     // after every voice is gone

    CGsXAudio();
    ~CGsXAudio() override;

    // Creates the engine and its mastering voice; 1, or 0 after a message
    // box. flags become the creation flags (bit 0: the debug engine; the game
    // passes none). Not the thread's start (Start(), which the constructor
    // does).
    int StartEngine(int flags = 0);
    int AddVoice(CGsXAudioVoice* voice);     // 1
    int RemoveVoice(CGsXAudioVoice* voice);  // 1 when found, 0 when not
    int ThreadStep(unsigned threadId) override;
    // Update of every registered voice, in registration order, under the engine lock.
    void UpdateVoices();

    IXAudio2* GetEngine() const { return m_engine; }
    IXAudio2MasteringVoice* GetMasteringVoice() const { return m_master; }
    int GetVoiceCount();

private:
    static void FadeStep(void* self);
    int Fail(const char* text);

    CGsCritical m_lock;
    IXAudio2* m_engine = nullptr;
    IXAudio2MasteringVoice* m_master = nullptr;
    int m_flags = 0;  // bit 0: the debug engine
    std::vector<CGsXAudioVoice*> m_voices;
};

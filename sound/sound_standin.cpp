#include "sound/sound_standin.h"

#include "app/startup_standin.h"
#include "sound/xaudio.h"

namespace {
CSsSound* g_instance = nullptr;
}

CSsSound* CSsSound::GetInstance() {
    if (!g_instance) g_instance = new CSsSound();
    return g_instance;
}
void CSsSound::DeleteInstance() {
    if (g_instance) gsstandin::Call("CSsSound::~CSsSound");
    delete g_instance;
    g_instance = nullptr;
    // The audio engine goes last, after every voice.
    CGsXAudio::DeleteInstance();
}
int CSsSound::Init() {
    gsstandin::Call("CSsSound::Init");
    // The device opens, or the game runs silent (said once); a failed start
    // was reported by Start itself.
    CGsXAudio::GetInstance()->Start();
    return 1;
}
int CSsSound::IsMoviePlaying() { return 0; }

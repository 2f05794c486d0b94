#include "sound/sound_standin.h"

#include "app/startup_standin.h"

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
}
int CSsSound::Init() { return gsstandin::Call("CSsSound::Init"); }
int CSsSound::IsMoviePlaying() { return 0; }

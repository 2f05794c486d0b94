// --dump-music: the script's music records and whether each sounds.
#include "music_dump.h"

#include <cstdio>
#include <cstring>

#include "script/host.h"
#include "sound/script_sound.h"
#include "sound/sound.h"

bool WriteMusicDump(const CSsScript* host, const std::string& path) {
    CSsScriptSoundCtrl* records = host ? host->GetSoundCtrl() : nullptr;
    // The host is checked before the file is opened, so a call without one returns false and
    // leaves a file already at the path untouched.
    if (!records) return false;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    for (int channel = 0; channel < CSsSound::kBgmChannels; ++channel) {
        const SsSoundChannel* r = records->FindChannel(channel, SS_SOUND_BGM);
        if (!r) continue;
        // The length is capped at the array's size, so a name that fills it with no terminating
        // zero is not read past its end.
        const std::string name(r->name, strnlen(r->name, sizeof r->name));
        std::fprintf(f, "music %d name %s attenuation %d pan %d mode %d loop %d flags 0x%08X playing %d\n", channel,
                     name.empty() ? "-" : name.c_str(), int(r->attenuation), int(r->pan), int(r->playMode),
                     int(r->loopStart), unsigned(r->flags), CSsSound::GetInstance()->IsPlaying(SS_SOUND_BGM, channel));
    }
    return std::fclose(f) == 0;
}

// The host's operations on its script sound records: the two music channels
// as a cross-fading pair, the playing-state queries of the music, the voice
// cut when the reader advances, and the interface's system sound effects.
#include "data/config_manager.h"
#include "script/host.h"
#include "sound/script_sound.h"
#include "sound/sound.h"

namespace {

// A music channel is busy while its voice plays or its record is named.
bool Busy(CSsScriptSoundCtrl* records, int channel) {
    SsSoundChannel* r = records->FindChannel(channel, SS_SOUND_BGM);
    return CSsSound::GetInstance()->IsPlaying(SS_SOUND_BGM, channel) || (r && r->name[0]);
}

bool Ending(CSsScriptSoundCtrl* records, int channel) {
    SsSoundChannel* r = records->FindChannel(channel, SS_SOUND_BGM);
    return r && (r->flags & kSsChannelEnding);
}

void ClearStop(CSsScriptSoundCtrl* records, int kind, int channel) {
    records->ClearChannel(kind, channel);
    records->Stop(kind, channel);
}

}  // namespace

int CSsScript::GetBgmPlayingMask() {
    int mask = 0;
    if (m_sound)
        for (int ch = 0; ch < 2; ++ch)
            if (Busy(m_sound.get(), ch)) mask |= 1 << ch;
    return mask;
}

int CSsScript::GetActiveBgmChannel(int* channel) {
    *channel = 0;
    if (!m_sound) return 0;
    for (int ch = 0; ch < 2; ++ch) {
        SsSoundChannel* r = m_sound->FindChannel(ch, SS_SOUND_BGM);
        if (CSsSound::GetInstance()->IsPlaying(SS_SOUND_BGM, ch) && r->name[0] && !(r->flags & kSsChannelEnding)) {
            *channel = ch;
            return 1;
        }
    }
    return 0;
}

int CSsScript::PlayBgmCrossFade(const char* name, int flags, int fadeIn, int fadeOut, int attenuation, int pan,
                                int playMode, int loopStart) {
    CSsScriptSoundCtrl* records = m_sound.get();
    if (!records) return 0;
    CSsSound* sound = CSsSound::GetInstance();

    // The channel of the new music.
    int c = 0;
    if (Busy(records, 0)) {
        if (Busy(records, 1) && !Ending(records, 0) && !Ending(records, 1)) {
            // Both sound on: both stop, and the new music takes channel 0.
            ClearStop(records, SS_SOUND_BGM, 0);
            ClearStop(records, SS_SOUND_BGM, 1);
        } else if (!Busy(records, 1) || !Ending(records, 0)) {
            c = 1;  // channel 1 is free, or ends while channel 0 does not
        }           // else channel 0 ends: it takes the new music
    }

    // The other channel fades out (or stops), unless it plays this music.
    const int o = 1 - c;
    const bool keepSame = (flags & 0x10000000) != 0;
    SsSoundChannel* other = records->FindChannel(o, SS_SOUND_BGM);
    if (sound->IsPlaying(SS_SOUND_BGM, o)) {
        if (keepSame && records->IsSameChannel(o, name, attenuation, pan, playMode, loopStart)) return 1;
        if (fadeOut != 0 && !(other->flags & kSsChannelEnding))
            records->Fade(SS_SOUND_BGM, o, kSsChannelVolumeFade, kSsChannelEnding, 1024, fadeOut);
        else if (fadeOut == 0)
            ClearStop(records, SS_SOUND_BGM, o);
    } else if (other->name[0]) {
        if (keepSame && records->IsSameChannel(o, name, attenuation, pan, playMode, loopStart)) return 1;
        ClearStop(records, SS_SOUND_BGM, o);
    }

    if ((flags & 0xF) == 0) {
        records->SetChannel(SS_SOUND_BGM, c, name, attenuation, playMode, loopStart, pan);
        records->Play(SS_SOUND_BGM, c);
    } else {
        // Starts silent and fades in to the asked attenuation.
        records->SetChannel(SS_SOUND_BGM, c, name, 1024, playMode, loopStart, pan);
        records->Play(SS_SOUND_BGM, c);
        records->Fade(SS_SOUND_BGM, c, kSsChannelVolumeFade, 0, attenuation, fadeIn);
    }
    return 1;
}

int CSsScript::StopAllBgm(int fade, int ms) {
    CSsScriptSoundCtrl* records = m_sound.get();
    if (!records) return 0;
    for (int ch = 0; ch < 2; ++ch) {
        const bool playing = CSsSound::GetInstance()->IsPlaying(SS_SOUND_BGM, ch) != 0;
        if (playing && fade) {
            if (!Ending(records, ch)) records->Fade(SS_SOUND_BGM, ch, kSsChannelVolumeFade, kSsChannelEnding, 1024, ms);
        } else {
            ClearStop(records, SS_SOUND_BGM, ch);
        }
    }
    return 1;
}

int CSsScript::HaltBgmChannels(int flag) {
    CSsScriptSoundCtrl* records = m_sound.get();
    if (!records) return 0;
    CSsSound* sound = CSsSound::GetInstance();
    for (int ch = 0; ch < 2; ++ch) {
        SsSoundChannel* r = records->FindChannel(ch, SS_SOUND_BGM);
        if (!r->name[0]) continue;
        const bool playing = sound->IsPlaying(SS_SOUND_BGM, ch) != 0;
        if (flag && playing)
            sound->Halt(SS_SOUND_BGM, ch, 1);
        else if (!flag && !playing)
            sound->Halt(SS_SOUND_BGM, ch, 0);
    }
    return 1;
}

int CSsScript::CutVoiceOnAdvance() {
    CSsScriptSoundCtrl* records = m_sound.get();
    if (!records) return 1;
    const int resumed = records->UnmuteVoiceStream(voiceChannel);
    const SsSettings& settings = CSsConfigManager::GetInstance()->GetSettings();
    if (resumed != 0 || (settings.VoiceCut && voiceHold == 0)) ClearStop(records, SS_SOUND_VOICE, voiceChannel);
    return 1;
}

int CSsScript::StopOtherVoices(int keptChannel) {
    CSsScriptSoundCtrl* records = m_sound.get();
    if (!records) return 1;
    for (int ch = 0; ch < 3; ++ch) {
        if (ch == keptChannel) continue;
        SsSoundChannel* r = records->FindChannel(ch, SS_SOUND_VOICE);
        if (r->playMode == 0) ClearStop(records, SS_SOUND_VOICE, ch);
    }
    return 1;
}

int CSsScript::PlaySystemSe(const char* name) { return PlaySystemSeOn(name, 31); }

int CSsScript::PlaySystemSeOn(const char* name, int channel) {
    if (!name || !m_sound) return 1;
    m_sound->SetChannel(SS_SOUND_SE, channel, name, 0, 0, 0, 0);
    m_sound->Play(SS_SOUND_SE, channel);
    return 1;
}

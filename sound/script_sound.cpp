/*
 * Keeps a table of records saying what should sound on each script channel and turns changes to it
 * into sound manager calls. SetChannel fills a record silently; Play, or Prepare and later
 * StartPrepared, then hands its values to the manager, while Fade changes both the record and the
 * running voice. UpdateTimers has to be called regularly, since delayed starts fire there and
 * frame counts drop by one per call. The on, off and load methods take the records as the truth:
 * they drop ending ones and restart sounds from what remains, so ReadBlock must come before
 * RestoreAfterLoad.
 */
#include "sound/script_sound.h"

#include <cstring>

#include "sound/sound.h"
#include "win32/crt.h"
#include "win32/kernel.h"

namespace {

CSsSound* Sound() { return CSsSound::GetInstance(); }

// A null record counts as unnamed, so callers can pass a failed FindChannel straight in; Ending
// has no such check.
bool Named(const SsSoundChannel* r) { return r && r->name[0] != 0; }
bool Ending(const SsSoundChannel* r) { return (r->flags & kSsChannelEnding) != 0; }

void Clear(SsSoundChannel* r) { std::memset(r, 0, sizeof *r); }

// The fade and delayed-start durations a replayed record starts over with.
void ZeroDurations(SsSoundChannel* r) {
    // A fade has already left its target in attenuation or pan, so the replayed sound starts
    // there. A delayed start counted in frames falls due at the next UpdateTimers.
    r->duration = 0;
    r->panDuration = 0;
    r->reserved112 = 0;
}

void PutName(SsSoundChannel* r, const char* name) {
    // Clearing first and copying at most 47 characters keeps the last byte NUL. The name must not
    // point into this same record, as it would be wiped before the copy.
    std::memset(r->name, 0, sizeof r->name);
    if (name) std::memcpy(r->name, name, strnlen(name, sizeof r->name - 1));
}

}  // namespace

int SsSoundRecordBase(int kind, int* count) {
    // Indexed by kind: channel 2 of kind 5 is record 42. Records 2, 3 and 84 to 89 belong to no
    // kind but still fill their place in the save block, so moving a base would misread existing
    // saves.
    static const int bases[6] = {0, 4, 8, 44, 44, 40};
    static const int counts[6] = {2, 4, 32, 40, 40, 4};
    if (kind < 0 || kind > 5) {
        *count = 0;
        return -1;
    }
    *count = counts[kind];
    return bases[kind];
}

CSsScriptSoundCtrl::CSsScriptSoundCtrl() { std::memset(m_records, 0, sizeof m_records); }

CSsScriptSoundCtrl::~CSsScriptSoundCtrl() = default;

// Channel comes first here, unlike in Play, Stop or Fade; both are int, so swapped arguments still
// compile.
SsSoundChannel* CSsScriptSoundCtrl::FindChannel(int channel, int kind) {
    int count = 0;
    const int base = SsSoundRecordBase(kind, &count);
    if (base < 0 || channel < 0 || channel >= count) return nullptr;
    return &m_records[base + channel];
}

template <typename F>
void CSsScriptSoundCtrl::ForEach(int kind, int first, int count, F f) {
    // FindChannel gives null past the kind's range, so a count may be too large: 40 for music
    // visits channels 0 and 1.
    for (int ch = first; ch < first + count; ++ch)
        if (SsSoundChannel* r = FindChannel(ch, kind)) f(ch, r);
}

void CSsScriptSoundCtrl::ClearStop(int kind, int channel) {
    ClearChannel(kind, channel);
    Sound()->Stop(kind, channel);
}

// One-shots are dropped as well, so switching their kind back on does not replay them. True means
// the record is now empty.
bool CSsScriptSoundCtrl::DropFinished(SsSoundChannel* r) {
    if (!Ending(r) && r->playMode != 0) return false;
    Clear(r);
    return true;
}

int CSsScriptSoundCtrl::SetChannel(int kind, int channel, const char* name, int attenuation, int playMode,
                                   int loopStart, int pan) {
    SsSoundChannel* r = FindChannel(channel, kind);
    if (!r) return 0;
    PutName(r, name);
    r->attenuation = r->volumeTarget = r->volumeStart = r->volumeStep = attenuation;
    r->pan = r->panTarget = r->panStart = r->panStep = pan;
    r->loopStart = loopStart;
    r->playMode = playMode;
    r->flags = 0;
    // Wipes everything from mutedAttenuation to the end, so a reused record inherits no timer;
    // this relies on the field order.
    std::memset(&r->mutedAttenuation, 0, sizeof *r - offsetof(SsSoundChannel, mutedAttenuation));
    return 1;
}

int CSsScriptSoundCtrl::IsSameChannel(int channel, const char* name, int attenuation, int pan, int playMode,
                                      int loopStart) {
    SsSoundChannel* r = FindChannel(channel, SS_SOUND_BGM);
    if (!r || !name) return 0;
    // Case is ignored in the name. During a fade the record already holds the target, so that is
    // the value to compare with.
    return _strnicmp(r->name, name, sizeof r->name) == 0 && r->playMode == playMode && r->loopStart == loopStart &&
           r->attenuation == attenuation && r->pan == pan;
}

int CSsScriptSoundCtrl::ClearChannel(int kind, int channel) {
    SsSoundChannel* r = FindChannel(channel, kind);
    if (!r) return 0;
    Clear(r);
    return 1;
}

int CSsScriptSoundCtrl::Play(int kind, int channel) {
    SsSoundChannel* r = FindChannel(channel, kind);
    if (!Named(r)) return 0;
    return Sound()->Play(kind, channel, r->name, r->attenuation, r->pan, r->playMode, r->loopStart);
}

int CSsScriptSoundCtrl::Prepare(int kind, int channel) {
    SsSoundChannel* r = FindChannel(channel, kind);
    if (!Named(r)) return 0;
    if (kind == SS_SOUND_SE) return Sound()->PrepareSe(channel, r->name, r->attenuation, r->pan, r->loopStart);
    // PrepareVoice takes pan before attenuation and the name last, the reverse of PrepareSe.
    if (kind == SS_SOUND_VOICE || kind == SS_SOUND_VOICE_ALT)
        return Sound()->PrepareVoice(channel, r->pan, r->attenuation, r->name);
    return 0;
}

int CSsScriptSoundCtrl::StartPrepared(int kind, int channel) {
    SsSoundChannel* r = FindChannel(channel, kind);
    if (!Named(r)) return 0;
    if (kind == SS_SOUND_SE) return Sound()->StartPreparedSe(channel, r->playMode & 1);
    if (kind == SS_SOUND_VOICE || kind == SS_SOUND_VOICE_ALT)
        return Sound()->StartPreparedVoice(channel, r->playMode & 1);
    return 0;
}

int CSsScriptSoundCtrl::Stop(int kind, int channel) {
    if (!FindChannel(channel, kind)) return 0;
    Sound()->Stop(kind, channel);
    return 1;
}

int CSsScriptSoundCtrl::MuteVoiceStream(int channel) {
    SsSoundChannel* r = FindChannel(channel, SS_SOUND_VOICE_STREAM);
    // A second mute is refused, as it would save 1024 over the real attenuation.
    if (!Named(r) || (r->flags & kSsChannelMuted)) return 0;
    r->mutedAttenuation = r->attenuation;
    r->attenuation = 1024;
    r->flags |= kSsChannelMuted;
    Sound()->SetAttenuation(SS_SOUND_VOICE_STREAM, channel, 1024);
    return 1;
}

int CSsScriptSoundCtrl::UnmuteVoiceStream(int channel) {
    SsSoundChannel* r = FindChannel(channel, SS_SOUND_VOICE_STREAM);
    if (!Named(r) || !(r->flags & kSsChannelMuted)) return 0;
    r->flags &= ~(kSsChannelMuted | kSsChannelUnmuteOnLoad);
    r->attenuation = r->mutedAttenuation;
    Sound()->SetAttenuation(SS_SOUND_VOICE_STREAM, channel, r->attenuation);
    return Sound()->IsPlaying(SS_SOUND_VOICE_STREAM, channel);
}

int CSsScriptSoundCtrl::Fade(int kind, int channel, int fadeFlags, int extraFlags, int target, int duration) {
    SsSoundChannel* r = FindChannel(channel, kind);
    if (!r) return 0;
    // Also keeps the divisor below from being zero; a frame count of 0 or less becomes 1000 too.
    if (duration <= 0) duration = 1000;
    const int stopAtEnd = extraFlags & kSsChannelEnding;
    // The record's value moves to the target at once; the fade's words say
    // from where and how fast.
    auto start = [&](int32_t& value, int32_t& to, int32_t& from, int32_t& step, int32_t& length, uint32_t& time) {
        from = value;
        to = target;
        // 16.16 per millisecond, rounded: 0 to 1024 over 1000 ms gives 67109, about 1.024 a
        // millisecond.
        step = MulDiv(0x10000, target - value, duration);
        value = target;
        time = timeGetTime();
        length = duration;
        r->flags |= extraFlags | fadeFlags;
    };
    if (fadeFlags & kSsChannelVolumeFade) {
        // Must run before start, which overwrites the attenuation the fade begins from.
        Sound()->FadeVolume(kind, channel, r->attenuation, target, duration, stopAtEnd);
        start(r->attenuation, r->volumeTarget, r->volumeStart, r->volumeStep, r->duration, r->startTime);
    }
    if (fadeFlags & kSsChannelPanFade) {
        Sound()->FadePan(kind, channel, r->pan, target, duration, stopAtEnd);
        start(r->pan, r->panTarget, r->panStart, r->panStep, r->panDuration, r->panStartTime);
    }
    if (fadeFlags & kSsChannelDelayedStart) {
        // Shares startTime and duration with the volume fade, so asking for both leaves the
        // delayed start's values here.
        r->startTime = timeGetTime();
        r->duration = duration;
        r->flags |= extraFlags | fadeFlags;
    }
    if (r->flags & kSsChannelEnding) {
        // The channel is free at once; its voice fades out and stops itself.
        Clear(r);
        // Only this flag survives the wipe. The record is nameless, so Play and Prepare refuse it
        // until SetChannel fills it again.
        r->flags = kSsChannelEnding;
    }
    return 1;
}

int CSsScriptSoundCtrl::UpdateTimers() {
    int pending = 0;
    // The alternate voice kind is left out because it shares the voice records; visiting both
    // would count frames down twice per call.
    for (int kind : {SS_SOUND_BGM, SS_SOUND_SE_STREAM, SS_SOUND_SE, SS_SOUND_VOICE, SS_SOUND_VOICE_STREAM}) {
        ForEach(kind, 0, 40, [&](int ch, SsSoundChannel* r) {
            if (!(r->flags & kSsChannelDelayedStart)) return;
            pending = 1;
            bool due;
            if (r->flags & kSsChannelFrames) {
                // Counted down to 0, or already at or below it (a load sets
                // the count to 0): due now.
                due = --r->duration <= 0;
            } else {
                // The unsigned difference stays right when the timer wraps: from 0xFFFFFFF0 to
                // 0x10 is 32 ms. A duration of 500 fires from 501 ms on.
                due = uint32_t(timeGetTime() - r->startTime) > uint32_t(r->duration);
            }
            if (!due) return;
            // Cleared whatever StartPrepared returns, so a failed start is not tried again.
            r->flags &= ~kSsChannelDelayedStart;
            StartPrepared(kind, ch);
        });
    }
    return pending;
}

void CSsScriptSoundCtrl::Reset() {
    ForEach(SS_SOUND_BGM, 0, 2, [&](int ch, SsSoundChannel*) { ClearStop(SS_SOUND_BGM, ch); });
    ForEach(SS_SOUND_SE_STREAM, 0, 4, [&](int ch, SsSoundChannel*) { ClearStop(SS_SOUND_SE_STREAM, ch); });
    // The count of 31 covers channels 0 to 30, which spares effect 31.
    ForEach(SS_SOUND_SE, 0, 31, [&](int ch, SsSoundChannel*) { ClearStop(SS_SOUND_SE, ch); });
    ForEach(SS_SOUND_VOICE, 0, 40, [&](int ch, SsSoundChannel*) {
        if (ch != 32) ClearStop(SS_SOUND_VOICE, ch);
    });
    ForEach(SS_SOUND_VOICE_STREAM, 0, 4, [&](int ch, SsSoundChannel*) { ClearStop(SS_SOUND_VOICE_STREAM, ch); });
}

void CSsScriptSoundCtrl::RestoreAfterLoad() {
    CSsSound* sound = Sound();
    // Music and streamed effects: every looping or once-played named record again.
    for (int kind : {SS_SOUND_BGM, SS_SOUND_SE_STREAM}) {
        ForEach(kind, 0, 4, [&](int ch, SsSoundChannel* r) {
            if (Ending(r)) {
                Clear(r);
            } else if (Named(r) && r->playMode != 0) {
                ZeroDurations(r);
                Play(kind, ch);
            }
        });
    }
    // Effects and voices: prepared ones prepared again, looping ones played.
    for (int kind : {SS_SOUND_SE, SS_SOUND_VOICE}) {
        ForEach(kind, 0, 40, [&](int ch, SsSoundChannel* r) {
            if (Ending(r)) {
                // The prepared test comes first: play mode 0x10000001 also has a low word, and
                // would otherwise be played at once.
                Clear(r);
            } else if (Named(r) && (r->playMode & kSsPlayPrepared)) {
                ZeroDurations(r);
                Prepare(kind, ch);
            } else if (Named(r) && (r->playMode & 0xFFFF) != 0) {
                ZeroDurations(r);
                Play(kind, ch);
            }
        });
    }
    ForEach(SS_SOUND_VOICE_STREAM, 0, 4, [&](int ch, SsSoundChannel* r) {
        if (Ending(r)) {
            Clear(r);
            return;
        }
        if (!Named(r) || r->playMode == 0) return;
        ZeroDurations(r);
        Play(SS_SOUND_VOICE_STREAM, ch);
        // With both flags set, Play above started the stream at the muted level and the saved one
        // is put back now. With the mute flag alone it stays muted.
        const int both = kSsChannelMuted | kSsChannelUnmuteOnLoad;
        if ((r->flags & both) == both) {
            r->flags &= ~both;
            r->attenuation = r->mutedAttenuation;
            sound->SetAttenuation(SS_SOUND_VOICE_STREAM, ch, r->attenuation);
            sound->IsPlaying(SS_SOUND_VOICE_STREAM, ch);
        }
    });
}

void CSsScriptSoundCtrl::BgmOff() {
    ForEach(SS_SOUND_BGM, 0, 2, [&](int ch, SsSoundChannel* r) {
        // Looping records stay in place while the voice stops, which is what lets BgmOn start them
        // again.
        DropFinished(r);
        Sound()->Stop(SS_SOUND_BGM, ch);
    });
}

void CSsScriptSoundCtrl::BgmOn() {
    ForEach(SS_SOUND_BGM, 0, 2, [&](int ch, SsSoundChannel* r) {
        if (!DropFinished(r) && Named(r)) Play(SS_SOUND_BGM, ch);
    });
}

void CSsScriptSoundCtrl::SeOff() {
    for (int kind : {SS_SOUND_SE_STREAM, SS_SOUND_SE}) {
        ForEach(kind, 0, 32, [&](int ch, SsSoundChannel* r) {
            DropFinished(r);
            Sound()->Stop(kind, ch);
        });
    }
}

void CSsScriptSoundCtrl::SeOn() {
    ForEach(SS_SOUND_SE_STREAM, 0, 4, [&](int ch, SsSoundChannel* r) {
        if (!DropFinished(r) && Named(r)) Play(SS_SOUND_SE_STREAM, ch);
    });
    ForEach(SS_SOUND_SE, 0, 32, [&](int ch, SsSoundChannel* r) {
        // A play mode of just 0x10000000 has a zero low word, so a sound prepared but not looping
        // keeps its record and stays silent.
        if (!DropFinished(r) && Named(r) && (r->playMode & 0xFFFF) != 0) Play(SS_SOUND_SE, ch);
    });
}

void CSsScriptSoundCtrl::VoiceOff() {
    ForEach(SS_SOUND_VOICE, 0, 40, [&](int ch, SsSoundChannel* r) {
        DropFinished(r);
        Sound()->Stop(SS_SOUND_VOICE, ch);
    });
}

// --- the save block ------------------------------------------------------------

void CSsScriptSoundCtrl::WriteBlock(uint8_t* out) const {
    // The records are 32-bit little-endian words on every target we build.
    std::memcpy(out, m_records, kSsSoundBlockBytes);
}

int CSsScriptSoundCtrl::ReadBlock(const uint8_t* in, size_t size) {
    if (!in || size != kSsSoundBlockBytes) return 0;
    std::memcpy(m_records, in, kSsSoundBlockBytes);
    // The block may hold a name without an end, and later string calls rely on the NUL.
    for (SsSoundChannel& r : m_records) r.name[sizeof r.name - 1] = 0;
    return 1;
}

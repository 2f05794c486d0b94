// The sound and movie commands: music, streamed effects, effects, voices and
// streamed voices through the host's script sound records, the music
// cross-fade, the sound waits and the movies. None reports an error: a
// channel outside its kind's records, an empty name or a missing sound
// leaves the script going on without effect.
#include <string>

#include "message/menu_bar.h"
#include "script/arguments.h"
#include "script/command_args.h"
#include "script/commands.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "sound/script_sound.h"
#include "sound/sound.h"

namespace {

using Host = CSsScript;
using Ctx = CSsScriptBin;
using Tick = SsFrameTick;

// The sound group: attenuation, pan, play mode, loop start.
struct Group {
    int attenuation = 0;
    int pan = 0;
    // Se and Voice start a sound with mode 1 even while the player skips; bit 0 is also what
    // VoiceStart hands on for a prepared voice.
    int playMode = 0;
    int loopStart = 0;
};

// Channel and name are read first, then the group if the instruction has one. The group's order
// differs from SetChannel's, which takes the pan last.
struct PlayArgs {
    int channel = 0;
    std::string name;
    Group group;
};

// The default mode is set before the group is read, so a group in the script overrides it: 465
// with only a channel and a name plays with mode 1, but with the group 0, 0, 0, 0 it plays with
// mode 0. The reader is taken by reference so that the caller can read on behind the group, as Bgm
// does.
PlayArgs ReadPlay(SsCommandArgs& a, int defaultPlayMode) {
    PlayArgs p;
    p.group.playMode = defaultPlayMode;
    a.Read(&p.channel, &p.name);
    // One further argument means the whole group of four; it is not read in part.
    if (a.More()) a.Read(&p.group.attenuation, &p.group.pan, &p.group.playMode, &p.group.loopStart);
    return p;
}

// Never returns null, so the commands can use the result without a check. The silent set is a
// single object shared by all hosts.
CSsScriptSoundCtrl* Records(Host* host) {
    static CSsScriptSoundCtrl none;  // a host whose records are freed: a silent set
    CSsScriptSoundCtrl* r = host->GetSoundCtrl();
    return r ? r : &none;
}

CSsSound* Sound() { return CSsSound::GetInstance(); }

bool Skipping(Host* host) { return host->IsSkipping() != 0; }

// Clears a record; when there was one, its channel stops.
void ClearStop(Host* host, int kind, int channel) {
    // The record is cleared first because the result of that decides whether there is anything to
    // stop.
    if (Records(host)->ClearChannel(kind, channel) == 1) Records(host)->Stop(kind, channel);
}

// Plays only if the record accepted the values, so a refused channel or name starts nothing.
void SetAndPlay(Host* host, int kind, const PlayArgs& p) {
    CSsScriptSoundCtrl* r = Records(host);
    if (r->SetChannel(kind, p.channel, p.name.c_str(), p.group.attenuation, p.group.playMode, p.group.loopStart,
                      p.group.pan))
        r->Play(kind, p.channel);
}

// The kind of a command of the play, stop, fade, wait and query rows.
template <int Kind>
SsEnding PlaySound(Host* host, Ctx* ctx, Tick*) {
    SsCommandArgs a(host, ctx);
    PlayArgs p = ReadPlay(a, 0);
    // Does not look at skipping, unlike Se and Voice: a streamed effect starts even while the
    // player skips.
    SetAndPlay(host, Kind, p);
    return SsNext(ctx);
}

template <int Kind>
SsEnding StopSound(Host* host, Ctx* ctx, Tick*) {
    int channel = 0;
    SsCommandArgs(host, ctx).Read(&channel);
    ClearStop(host, Kind, channel);
    return SsNext(ctx);
}

template <int Kind>
SsEnding FadeSound(Host* host, Ctx* ctx, Tick*) {
    int channel = 0, fadeFlags = 0, extraFlags = 0, target = 0, ms = 0;
    SsCommandArgs(host, ctx).Read(&channel, &fadeFlags, &extraFlags, &target, &ms);
    Records(host)->Fade(Kind, channel, fadeFlags, extraFlags, target, ms);
    return SsNext(ctx);
}

// Asks the player and not the records, so the answer is whether the channel sounds now, not
// whether something is set on it. The variable receives exactly 1 or 0.
template <int Kind>
SsEnding QuerySound(Host* host, Ctx* ctx, Tick*) {
    int channel = 0, variable = 0;
    SsCommandArgs(host, ctx).Read(&channel, &variable);
    host->SetIntVar(SS_BANK_INT, variable, Sound()->IsPlaying(Kind, channel) ? 1 : 0);
    return SsNext(ctx);
}

// --- music ------------------------------------------------------------------------

SsEnding Bgm(Host* host, Ctx* ctx, Tick*) {
    SsCommandArgs a(host, ctx);
    // Music defaults to play mode 1, where the other play commands default to 0.
    PlayArgs p = ReadPlay(a, 1);
    int force = 0;
    // Stands behind the group, so a script can force a restart only by writing out all four group
    // values first.
    if (a.More()) a.Int(&force);
    // The music already set on the channel plays on undisturbed.
    if (force == 0 && Records(host)->IsSameChannel(p.channel, p.name.c_str(), p.group.attenuation, p.group.pan,
                                                   p.group.playMode, p.group.loopStart))
        return SsNext(ctx);
    SetAndPlay(host, SS_SOUND_BGM, p);
    return SsNext(ctx);
}

SsEnding BgmCross(Host* host, Ctx* ctx, Tick*) {
    std::string name;
    int flags = 0, unused = 0, fadeIn = 0, fadeOut = 0, attenuation = 0, pan = 0, playMode = 0, loopStart = 0;
    // The third value is read only to keep the later ones in their places; it is not passed on.
    SsCommandArgs(host, ctx).Read(&name, &flags, &unused, &fadeIn, &fadeOut, &attenuation, &pan, &playMode, &loopStart);
    host->PlayBgmCrossFade(name.c_str(), flags, fadeIn, fadeOut, attenuation, pan, playMode, loopStart);
    return SsNext(ctx);
}

SsEnding BgmWait(Host* host, Ctx* ctx, Tick*) {
    int channel = 0;
    SsCommandArgs(host, ctx).Read(&channel);
    host->soundWaitChannel = channel;
    // With -1 the wait is for whichever music channel is active; the -1 stored above is then
    // replaced through the pointer.
    if (channel == -1) host->GetActiveBgmChannel(&host->soundWaitChannel);
    return SsWaitOn(ctx);
}

// --- effects and voices -------------------------------------------------------------

SsEnding Se(Host* host, Ctx* ctx, Tick*) {
    SsCommandArgs a(host, ctx);
    PlayArgs p = ReadPlay(a, 0);
    // Whatever the channel held stops, skipping or not.
    ClearStop(host, SS_SOUND_SE, p.channel);
    // While skipping, a sound with mode 0 is not started, though the old one has already been
    // stopped; one with mode 1 is set and played as usual.
    if (!Skipping(host) || p.group.playMode == 1) SetAndPlay(host, SS_SOUND_SE, p);
    return SsNext(ctx);
}

SsEnding Voice(Host* host, Ctx* ctx, Tick*) {
    SsCommandArgs a(host, ctx);
    PlayArgs p = ReadPlay(a, 0);
    // Nothing is cleared beforehand, unlike in Se: a voice passed over by skipping leaves the
    // channel's record as it was.
    if (!Skipping(host) || p.group.playMode == 1) SetAndPlay(host, SS_SOUND_VOICE, p);
    return SsNext(ctx);
}

SsEnding VoiceStream(Host* host, Ctx* ctx, Tick*) {
    SsCommandArgs a(host, ctx);
    PlayArgs p = ReadPlay(a, 0);
    // Starts while skipping too, and before the plain voice is stopped below.
    SetAndPlay(host, SS_SOUND_VOICE_STREAM, p);
    // The plain voice of the same number gives way.
    ClearStop(host, SS_SOUND_VOICE, p.channel);
    return SsNext(ctx);
}

// The first half of a pair: 491 and 493 set and prepare a sound, 492 and 494 start it later, so
// the start itself needs only the channel.
template <int Kind>
SsEnding PrepareSound(Host* host, Ctx* ctx, Tick*) {
    int channel = 0, attenuation = 0, pan = 0, loop = 0;
    std::string name;
    SsCommandArgs(host, ctx).Read(&channel, &name, &attenuation, &pan, &loop);
    CSsScriptSoundCtrl* r = Records(host);
    // The prepared mark is added to the loop value in the play mode. Bit 0 survives this: loop = 1
    // comes back as 1 from `playMode & 1` in VoiceStart.
    if (r->SetChannel(Kind, channel, name.c_str(), attenuation, loop | kSsPlayPrepared, 0, pan))
        r->Prepare(Kind, channel);
    return SsNext(ctx);
}

SsEnding SeStart(Host* host, Ctx* ctx, Tick* tick) {
    int channel = 0;
    SsCommandArgs(host, ctx).Read(&channel);
    // A start that falls on a confirm or on skipping is dropped, not put off: the script moves
    // past the instruction either way.
    if (!tick->confirm && !Skipping(host)) Records(host)->StartPrepared(SS_SOUND_SE, channel);
    return SsNext(ctx);
}

SsEnding VoiceStart(Host* host, Ctx* ctx, Tick* tick) {
    int channel = 0;
    SsCommandArgs(host, ctx).Read(&channel);
    if (!tick->confirm && !Skipping(host)) {
        // Takes the channel before the kind, the reverse of the other record calls here.
        SsSoundChannel* r = Records(host)->FindChannel(channel, SS_SOUND_VOICE);
        // Needs a record with a name; an empty one has no voice to start.
        if (r && r->name[0]) Sound()->StartPreparedVoice(channel, r->playMode & 1);
    }
    return SsNext(ctx);
}

// --- movies --------------------------------------------------------------------------

// Closes the menu bar, arms the click flag and starts the movie: 1 when it
// plays (the context waits), else the player is stopped and 0.
int StartMovie(Host* host, const std::string& movie, int click) {
    // The bar is closed before the movie is tried, and a movie that fails to play does not open it
    // again.
    CSsMenuBar::GetInstance()->Close(1, 0);
    host->movieClick = click;
    if (Sound()->PlayMovie(movie.c_str()) == 1) return 1;
    Sound()->StopMovie();
    return 0;
}

SsEnding Movie(Host* host, Ctx* ctx, Tick*) {
    std::string movie;
    int click = 0;
    SsCommandArgs(host, ctx).Read(&movie, &click);
    // Waits only if the movie plays; after a failure there would be no movie whose end could
    // release the script.
    return StartMovie(host, movie, click) ? SsWaitOn(ctx) : SsNext(ctx);
}

SsEnding MovieSe(Host* host, Ctx* ctx, Tick*) {
    std::string movie, sound;
    int click = 0;
    SsCommandArgs(host, ctx).Read(&movie, &sound, &click);
    // If the movie fails, its sound is not set either.
    if (!StartMovie(host, movie, click)) return SsNext(ctx);
    // The movie's own sound is silenced; its sound plays as streamed effect 0.
    Sound()->MuteMovie();
    CSsScriptSoundCtrl* r = Records(host);
    // Takes over channel 0 of the streamed effects, the same one a script reaches with 473 and
    // channel 0, so an effect set there is replaced.
    r->SetChannel(SS_SOUND_SE_STREAM, 0, sound.c_str(), 0, 0, 0, 0);
    r->Play(SS_SOUND_SE_STREAM, 0);
    return SsWaitOn(ctx);
}

}  // namespace

// Returns the command for an opcode of this family. The template instances differ only in the
// sound kind, so a change to one of them reaches every opcode row that uses it.
SsCommand SsSoundCommand(int opcode) {
    switch (opcode) {
        case 465:
            return Bgm;
        case 466:
            return StopSound<SS_SOUND_BGM>;
        case 467:
            return FadeSound<SS_SOUND_BGM>;
        case 469:
            return BgmCross;
        case 470:
            // SsInts makes a command from a lambda, whose int parameters are the instruction's
            // arguments; with no ending named, as here, the script does not wait.
            return SsInts<[](Host* host, int fade, int ms) { host->StopAllBgm(fade, ms); }>;
        case 471:
            return SsInts<[](Host* host, int flag) { host->HaltBgmChannels(flag); }>;
        case 473:
            return PlaySound<SS_SOUND_SE_STREAM>;
        case 474:
            return StopSound<SS_SOUND_SE_STREAM>;
        case 476:
        case 482:
        case 488:
            // The three waits store only the channel, so the opcode is what tells their kinds
            // apart. They share soundWaitChannel with 661, but only 661 replaces -1 with the
            // active channel.
            return SsInts<[](Host* host, int channel) { host->soundWaitChannel = channel; }, SsWaitOn>;
        case 477:
            return FadeSound<SS_SOUND_SE_STREAM>;
        case 478:
            return QuerySound<SS_SOUND_SE_STREAM>;
        case 479:
            return Se;
        case 480:
            return StopSound<SS_SOUND_SE>;
        case 483:
            return FadeSound<SS_SOUND_SE>;
        case 484:
            return QuerySound<SS_SOUND_SE>;
        case 485:
            return Voice;
        case 486:
            return StopSound<SS_SOUND_VOICE>;
        case 489:
            return FadeSound<SS_SOUND_VOICE>;
        case 490:
            return QuerySound<SS_SOUND_VOICE>;
        case 491:
            return PrepareSound<SS_SOUND_SE>;
        case 492:
            return SeStart;
        case 493:
            return PrepareSound<SS_SOUND_VOICE>;
        case 494:
            return VoiceStart;
        case 495:
            return Movie;
        case 496:
            return MovieSe;
        case 661:
            return BgmWait;
        case 662:
            return VoiceStream;
        case 663:
            return StopSound<SS_SOUND_VOICE_STREAM>;
        case 666:
            return FadeSound<SS_SOUND_VOICE_STREAM>;
        default:
            // Lets BuildCommands try the message family next.
            return nullptr;
    }
}

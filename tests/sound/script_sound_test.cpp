// The script sound records over the sound manager, on the manual mixer and
// the virtual clock: the record ranges and words, fades that free their
// channel, delayed starts, the new-story reset, the switches, the audible
// state rebuilt from records that a load replaced, and the host's music
// cross-fade.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/host.h"
#include "sound/script_sound.h"
#include "sound/sound_fixture.h"

namespace {

class ScriptSound : public soundfx::SoundManager {
protected:
    // Sets a record and plays it.
    int Start(int kind, int channel, const char* name, int playMode, int attenuation = 0, int pan = 0) {
        records.SetChannel(kind, channel, name, attenuation, playMode, 0, pan);
        return records.Play(kind, channel);
    }
    int Playing(int kind, int channel) { return sound->IsPlaying(kind, channel); }
    // The record is set (in the fixture's records, or the host's once a
    // test uses one).
    bool Named(int kind, int channel) {
        SsSoundChannel* r = (in ? in : &records)->FindChannel(channel, kind);
        return r && r->name[0];
    }

    CSsScriptSoundCtrl records;
    CSsScriptSoundCtrl* in = nullptr;
};

TEST_F(ScriptSound, RecordsCoverEachKindsChannelsOnly) {
    struct Case {
        int kind, channel;
        bool present;
    } cases[] = {
        {SS_SOUND_BGM, 1, true},           {SS_SOUND_BGM, 2, false},    {SS_SOUND_SE_STREAM, 3, true},
        {SS_SOUND_SE_STREAM, 4, false},    {SS_SOUND_SE, 31, true},     {SS_SOUND_SE, 32, false},
        {SS_SOUND_VOICE, 39, true},        {SS_SOUND_VOICE, 40, false}, {SS_SOUND_VOICE_STREAM, 3, true},
        {SS_SOUND_VOICE_STREAM, 4, false}, {SS_SOUND_SE, -1, false},    {6, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " channel " + std::to_string(c.channel));
        EXPECT_EQ(records.FindChannel(c.channel, c.kind) != nullptr, c.present);
        EXPECT_EQ(records.SetChannel(c.kind, c.channel, "click", 0, 0, 0, 0), c.present ? 1 : 0);
        EXPECT_EQ(records.Fade(c.kind, c.channel, 1, 0, 0, 0), c.present ? 1 : 0);
    }
    // Kind 4 is the voices under a second number; records live where the
    // save block has them.
    EXPECT_EQ(records.FindChannel(7, SS_SOUND_VOICE_ALT), records.FindChannel(7, SS_SOUND_VOICE));
    EXPECT_EQ(records.FindChannel(0, SS_SOUND_VOICE) - records.Records(), 44);
    EXPECT_EQ(records.FindChannel(0, SS_SOUND_VOICE_STREAM) - records.Records(), 40);

    // A fill sets all four attenuation and pan words; a long name is cut to 47.
    const std::string longName(60, 'a');
    records.SetChannel(SS_SOUND_SE, 2, longName.c_str(), 300, 1, 77, -200);
    const SsSoundChannel* r = records.FindChannel(2, SS_SOUND_SE);
    EXPECT_EQ(std::string(r->name), longName.substr(0, 47));
    EXPECT_EQ(r->attenuation + r->volumeTarget + r->volumeStart + r->volumeStep, 4 * 300);
    EXPECT_EQ(r->pan + r->panTarget + r->panStart + r->panStep, 4 * -200);
    EXPECT_EQ(r->loopStart, 77);
    EXPECT_EQ(r->playMode, 1);

    // The block goes out and back byte for byte; another size is refused.
    std::vector<uint8_t> block(kSsSoundBlockBytes);
    records.WriteBlock(block.data());
    CSsScriptSoundCtrl other;
    EXPECT_EQ(other.ReadBlock(block.data(), block.size() - 1), 0);
    EXPECT_EQ(other.FindChannel(2, SS_SOUND_SE)->name[0], 0);
    block[8 * 128 + 47] = 'z';  // a name without its NUL in a damaged save
    ASSERT_EQ(other.ReadBlock(block.data(), block.size()), 1);
    EXPECT_EQ(std::memcmp(other.Records(), records.Records(), kSsSoundBlockBytes), 0);
    EXPECT_EQ(other.FindChannel(0, SS_SOUND_SE)->name[47], 0);
}

TEST_F(ScriptSound, FadesStoreTheirTargetAndAnEndingFadeFreesTheChannel) {
    ASSERT_EQ(Start(SS_SOUND_BGM, 0, "m01", 1), 1);
    ASSERT_EQ(records.Fade(SS_SOUND_BGM, 0, kSsChannelVolumeFade, 0, 512, 0), 1);
    const SsSoundChannel* r = records.FindChannel(0, SS_SOUND_BGM);
    EXPECT_EQ(r->attenuation, 512);
    EXPECT_EQ(r->volumeStart, 0);
    EXPECT_EQ(r->duration, 1000);  // no duration: a second
    EXPECT_EQ(r->volumeStep, MulDiv(0x10000, 512, 1000));
    EXPECT_EQ(r->flags, kSsChannelVolumeFade);
    Run(1100);
    EXPECT_NEAR(Gain(SS_SOUND_BGM, 0), CSsSound::ComputeGain(Settings().BgmVolume, 512), 1e-6);

    // Faded out with the ending bit: the record is free at once, the music
    // goes on until the fade has run, then stops by itself.
    ASSERT_EQ(records.Fade(SS_SOUND_BGM, 0, kSsChannelVolumeFade, kSsChannelEnding, 1024, 500), 1);
    EXPECT_FALSE(Named(SS_SOUND_BGM, 0));
    EXPECT_EQ(r->flags, kSsChannelEnding);
    EXPECT_EQ(Playing(SS_SOUND_BGM, 0), 1);
    Run(700);
    EXPECT_EQ(Playing(SS_SOUND_BGM, 0), 0);
}

TEST_F(ScriptSound, DelayedStartsFireWhenDue) {
    // A prepared effect, started 200 ms later.
    records.SetChannel(SS_SOUND_SE, 5, "click", 0, kSsPlayPrepared, 0, 0);
    ASSERT_EQ(records.Prepare(SS_SOUND_SE, 5), 1);
    ASSERT_EQ(records.Fade(SS_SOUND_SE, 5, kSsChannelDelayedStart, 0, 0, 200), 1);
    EXPECT_EQ(records.UpdateTimers(), 1);
    Run(200);
    EXPECT_EQ(records.UpdateTimers(), 1);
    EXPECT_EQ(Playing(SS_SOUND_SE, 5), 0);
    Run(10);
    EXPECT_EQ(records.UpdateTimers(), 1);  // pending when the call began; fired now
    EXPECT_EQ(Playing(SS_SOUND_SE, 5), 1);
    EXPECT_EQ(records.UpdateTimers(), 0);

    // A prepared voice counted in frames: the third update starts it.
    records.SetChannel(SS_SOUND_VOICE, 2, "k01", 0, kSsPlayPrepared, 0, 0);
    ASSERT_EQ(records.Prepare(SS_SOUND_VOICE, 2), 1);
    records.Fade(SS_SOUND_VOICE, 2, kSsChannelDelayedStart, kSsChannelFrames, 0, 3);
    records.UpdateTimers();
    records.UpdateTimers();
    EXPECT_EQ(Playing(SS_SOUND_VOICE, 2), 0);
    records.UpdateTimers();
    EXPECT_EQ(Playing(SS_SOUND_VOICE, 2), 1);

    // A delayed start given with the ending bit is dropped with the record.
    records.SetChannel(SS_SOUND_SE, 6, "click", 0, kSsPlayPrepared, 0, 0);
    records.Prepare(SS_SOUND_SE, 6);
    records.Fade(SS_SOUND_SE, 6, kSsChannelDelayedStart, kSsChannelEnding, 0, 10);
    Run(50);
    EXPECT_EQ(records.UpdateTimers(), 0);
    EXPECT_EQ(Playing(SS_SOUND_SE, 6), 0);
}

TEST_F(ScriptSound, ANewStoryKeepsTheSystemChannelsOnly) {
    Start(SS_SOUND_SE, 31, "click", 1);
    Start(SS_SOUND_VOICE, 32, "k01", 1);
    Start(SS_SOUND_SE, 30, "click", 1);
    Start(SS_SOUND_VOICE, 33, "k01", 1);
    Start(SS_SOUND_BGM, 1, "m01", 1);
    Start(SS_SOUND_VOICE_STREAM, 3, "k01", 1);
    records.Reset();
    for (auto [kind, channel, kept] : {std::tuple{SS_SOUND_SE, 31, true},
                                       {SS_SOUND_VOICE, 32, true},
                                       {SS_SOUND_SE, 30, false},
                                       {SS_SOUND_VOICE, 33, false},
                                       {SS_SOUND_BGM, 1, false},
                                       {SS_SOUND_VOICE_STREAM, 3, false}}) {
        SCOPED_TRACE("kind " + std::to_string(kind) + " channel " + std::to_string(channel));
        EXPECT_EQ(Named(kind, channel), kept);
        EXPECT_EQ(Playing(kind, channel), kept ? 1 : 0);
    }
}

TEST_F(ScriptSound, SwitchesDropOneShotsAndReplayLoops) {
    Start(SS_SOUND_SE, 31, "click", 0);
    Start(SS_SOUND_SE, 4, "click", 1);
    Start(SS_SOUND_SE_STREAM, 0, "click", 1);
    records.SetChannel(SS_SOUND_SE, 5, "click", 0, kSsPlayPrepared, 0, 0);
    records.Prepare(SS_SOUND_SE, 5);
    Start(SS_SOUND_BGM, 0, "m01", 1);
    Start(SS_SOUND_BGM, 1, "m02", 0);

    Settings().SeOn = 0;
    records.SeOff();
    EXPECT_FALSE(Named(SS_SOUND_SE, 31));  // the system effect too
    EXPECT_EQ(Playing(SS_SOUND_SE, 31), 0);
    EXPECT_TRUE(Named(SS_SOUND_SE, 4));  // looping: kept, silent
    EXPECT_EQ(Playing(SS_SOUND_SE, 4), 0);
    EXPECT_EQ(Playing(SS_SOUND_SE_STREAM, 0), 0);
    Settings().SeOn = 1;
    records.SeOn();
    EXPECT_EQ(Playing(SS_SOUND_SE, 4), 1);
    EXPECT_EQ(Playing(SS_SOUND_SE_STREAM, 0), 1);
    EXPECT_EQ(Playing(SS_SOUND_SE, 5), 0);  // prepared only: left alone
    EXPECT_TRUE(Named(SS_SOUND_SE, 5));

    Settings().BgmOn = 0;
    records.BgmOff();
    EXPECT_EQ(Playing(SS_SOUND_BGM, 0), 0);
    EXPECT_FALSE(Named(SS_SOUND_BGM, 1));
    Settings().BgmOn = 1;
    records.BgmOn();
    EXPECT_EQ(Playing(SS_SOUND_BGM, 0), 1);
    EXPECT_EQ(Playing(SS_SOUND_BGM, 1), 0);

    Start(SS_SOUND_VOICE, 0, "k01", 0);
    records.VoiceOff();
    EXPECT_FALSE(Named(SS_SOUND_VOICE, 0));
    EXPECT_EQ(Playing(SS_SOUND_VOICE, 0), 0);
}

// The records of a save replace those of the play (as a load does, after
// the new-story reset stopped everything); the restore makes the looping
// sounds audible again and prepares the prepared ones.
TEST_F(ScriptSound, TheAudibleStateIsRebuiltFromReplacedRecords) {
    CSsScriptSoundCtrl saved;
    saved.SetChannel(SS_SOUND_BGM, 0, "m01", 100, 1, 0, 0);
    saved.SetChannel(SS_SOUND_SE, 3, "click", 0, 0, 0, 0);  // a one-shot
    saved.SetChannel(SS_SOUND_SE, 6, "click", 200, 1, 0, 0);
    saved.SetChannel(SS_SOUND_VOICE, 4, "k01", 0, kSsPlayPrepared | 1, 0, 0);
    saved.SetChannel(SS_SOUND_VOICE_STREAM, 1, "k01", 300, 1, 0, 0);
    saved.SetChannel(SS_SOUND_SE_STREAM, 2, "click", 0, 1, 0, 0);
    // A prepared effect whose start was still counting frames.
    saved.SetChannel(SS_SOUND_SE, 7, "click", 0, kSsPlayPrepared, 0, 0);
    saved.Fade(SS_SOUND_SE, 7, kSsChannelDelayedStart, kSsChannelFrames, 0, 50);
    // A muted streamed voice to be unmuted on load, and an ending music.
    sound->Play(SS_SOUND_VOICE_STREAM, 1, "k01", 300, 0, 1, 0);
    saved.MuteVoiceStream(1);
    saved.FindChannel(1, SS_SOUND_VOICE_STREAM)->flags |= kSsChannelUnmuteOnLoad;
    saved.SetChannel(SS_SOUND_BGM, 1, "m02", 0, 1, 0, 0);
    saved.Fade(SS_SOUND_BGM, 1, kSsChannelVolumeFade | kSsChannelDelayedStart, kSsChannelEnding, 1024, 100);
    std::vector<uint8_t> block(kSsSoundBlockBytes);
    saved.WriteBlock(block.data());
    sound->Stop(SS_SOUND_VOICE_STREAM, 1);

    Start(SS_SOUND_BGM, 0, "m02", 1);
    records.Reset();
    ASSERT_EQ(records.ReadBlock(block.data(), block.size()), 1);
    records.RestoreAfterLoad();

    EXPECT_EQ(Playing(SS_SOUND_BGM, 0), 1);
    EXPECT_FLOAT_EQ(Gain(SS_SOUND_BGM, 0), CSsSound::ComputeGain(Settings().BgmVolume, 100));
    EXPECT_EQ(Playing(SS_SOUND_SE_STREAM, 2), 1);
    EXPECT_EQ(Playing(SS_SOUND_SE, 6), 1);
    EXPECT_EQ(Playing(SS_SOUND_SE, 3), 0);  // silent, its record stays
    EXPECT_TRUE(Named(SS_SOUND_SE, 3));
    EXPECT_EQ(Playing(SS_SOUND_BGM, 1), 0);  // the ending record is cleared
    EXPECT_EQ(records.FindChannel(1, SS_SOUND_BGM)->flags, 0);
    // Prepared again, not started; its start still works.
    EXPECT_EQ(Playing(SS_SOUND_VOICE, 4), 0);
    EXPECT_EQ(records.StartPrepared(SS_SOUND_VOICE, 4), 1);
    EXPECT_EQ(Playing(SS_SOUND_VOICE, 4), 1);
    // The streamed voice plays at its attenuation from before the mute.
    EXPECT_EQ(Playing(SS_SOUND_VOICE_STREAM, 1), 1);
    EXPECT_EQ(records.FindChannel(1, SS_SOUND_VOICE_STREAM)->flags & (kSsChannelMuted | kSsChannelUnmuteOnLoad), 0);
    EXPECT_EQ(sound->GetAttenuation(SS_SOUND_VOICE_STREAM, 1), 300);
    // The pending start fires at the next update.
    EXPECT_EQ(Playing(SS_SOUND_SE, 7), 0);
    EXPECT_EQ(records.UpdateTimers(), 1);
    EXPECT_EQ(Playing(SS_SOUND_SE, 7), 1);
}

// The two music channels as a pair, through the host's operations.
TEST_F(ScriptSound, MusicCrossFadesBetweenTheTwoChannels) {
    CSsScript host;
    CSsScriptSoundCtrl* r = host.GetSoundCtrl();
    ASSERT_NE(r, nullptr);
    in = r;
    const float full = CSsSound::ComputeGain(Settings().BgmVolume, 0);
    int channel = -1;

    ASSERT_EQ(host.PlayBgmCrossFade("m01", 0, 0, 0, 0, 0, 1, 0), 1);
    EXPECT_EQ(host.GetActiveBgmChannel(&channel), 1);
    EXPECT_EQ(channel, 0);
    EXPECT_FLOAT_EQ(Gain(SS_SOUND_BGM, 0), full);
    // The same music already playing, with bit 28: nothing changes.
    ASSERT_EQ(host.PlayBgmCrossFade("M01", 0x10000000 | 1, 500, 500, 0, 0, 1, 0), 1);
    EXPECT_EQ(Playing(SS_SOUND_BGM, 1), 0);

    // A cross-fade: the new music starts silent on channel 1 and comes in
    // over 2 s; channel 0 is free at once and fades out over 1 s.
    ASSERT_EQ(host.PlayBgmCrossFade("m02", 1, 2000, 1000, 0, 0, 1, 0), 1);
    EXPECT_FALSE(Named(SS_SOUND_BGM, 0));
    EXPECT_EQ(r->FindChannel(1, SS_SOUND_BGM)->attenuation, 0);
    EXPECT_EQ(host.GetActiveBgmChannel(&channel), 1);
    EXPECT_EQ(channel, 1);
    EXPECT_EQ(host.GetBgmPlayingMask(), 3);  // channel 0 still sounds
    Run(500);
    EXPECT_GT(Gain(SS_SOUND_BGM, 0), 0.0f);
    EXPECT_LT(Gain(SS_SOUND_BGM, 0), full);
    EXPECT_GT(Gain(SS_SOUND_BGM, 1), 0.0f);
    EXPECT_LT(Gain(SS_SOUND_BGM, 1), full);
    Run(600);
    EXPECT_EQ(Playing(SS_SOUND_BGM, 0), 0);
    EXPECT_EQ(host.GetBgmPlayingMask(), 2);
    Run(1000);
    EXPECT_FLOAT_EQ(Gain(SS_SOUND_BGM, 1), full);

    // Without bit 28 the same music starts again on the free channel while
    // the old one fades out.
    ASSERT_EQ(host.PlayBgmCrossFade("m02", 0, 0, 300, 0, 0, 1, 0), 1);
    EXPECT_TRUE(Named(SS_SOUND_BGM, 0));
    EXPECT_FALSE(Named(SS_SOUND_BGM, 1));
    EXPECT_EQ(host.GetBgmPlayingMask(), 3);

    // Halting with the flag stops the named music that plays; the record stays.
    Run(100);
    ASSERT_EQ(host.HaltBgmChannels(1), 1);
    EXPECT_EQ(Playing(SS_SOUND_BGM, 0), 0);
    EXPECT_TRUE(Named(SS_SOUND_BGM, 0));
    r->Play(SS_SOUND_BGM, 0);

    // Stopping all music with a fade frees both records; the voices end
    // after the fade.
    ASSERT_EQ(host.StopAllBgm(1, 400), 1);
    EXPECT_EQ(host.GetActiveBgmChannel(&channel), 0);
    EXPECT_EQ(channel, 0);
    Run(600);
    EXPECT_EQ(host.GetBgmPlayingMask(), 0);
}

// Advancing past a voiced page: the voice is cut when the settings say so,
// and a muted streamed voice of the same number resumes.
TEST_F(ScriptSound, TheVoiceIsCutOnAdvanceAsTheSettingsSay) {
    CSsScript host;
    CSsScriptSoundCtrl* r = host.GetSoundCtrl();
    host.voiceChannel = 1;
    auto voice = [&](int channel) {
        r->SetChannel(SS_SOUND_VOICE, channel, "k01", 0, 1, 0, 0);
        r->Play(SS_SOUND_VOICE, channel);
    };
    voice(1);
    Settings().VoiceCut = 0;
    host.CutVoiceOnAdvance();
    EXPECT_EQ(Playing(SS_SOUND_VOICE, 1), 1);
    Settings().VoiceCut = 1;
    host.voiceHold = 1;
    host.CutVoiceOnAdvance();
    EXPECT_EQ(Playing(SS_SOUND_VOICE, 1), 1);
    host.voiceHold = 0;
    host.CutVoiceOnAdvance();
    EXPECT_EQ(Playing(SS_SOUND_VOICE, 1), 0);

    // A muted streamed voice resumes and cuts the voice even without the setting.
    Settings().VoiceCut = 0;
    voice(1);
    r->SetChannel(SS_SOUND_VOICE_STREAM, 1, "k01", 0, 1, 0, 0);
    r->Play(SS_SOUND_VOICE_STREAM, 1);
    ASSERT_EQ(r->MuteVoiceStream(1), 1);
    EXPECT_EQ(r->MuteVoiceStream(1), 0);  // once
    host.CutVoiceOnAdvance();
    EXPECT_EQ(Playing(SS_SOUND_VOICE, 1), 0);
    EXPECT_EQ(sound->GetAttenuation(SS_SOUND_VOICE_STREAM, 1), 0);

    // Other one-shot voices of channels 0-2 stop; looping ones stay.
    r->SetChannel(SS_SOUND_VOICE, 0, "k01", 0, 0, 0, 0);
    r->Play(SS_SOUND_VOICE, 0);
    voice(2);
    r->SetChannel(SS_SOUND_VOICE, 1, "k01", 0, 0, 0, 0);
    r->Play(SS_SOUND_VOICE, 1);
    host.StopOtherVoices(1);
    EXPECT_EQ(Playing(SS_SOUND_VOICE, 0), 0);
    EXPECT_EQ(Playing(SS_SOUND_VOICE, 1), 1);
    EXPECT_EQ(Playing(SS_SOUND_VOICE, 2), 1);
}

}  // namespace

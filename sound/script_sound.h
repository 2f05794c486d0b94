// The script sound channels: one SsSoundChannel record per channel that says
// what should be sounding there (entry name, attenuation, pan, play mode,
// pending fade or delayed start). CSsScriptSoundCtrl holds the host's 90
// records, turns record changes into calls of the sound manager, and
// rebuilds the audible state from the records after a load and when the
// player switches a kind back on. The 11,520 bytes of the records are the
// sound block of a save body. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// One channel record, 128 bytes; its layout is part of the save files.
struct SsSoundChannel {
    char name[48];        // NUL-terminated, at most 47 characters; empty = free
    int32_t attenuation;  // 0 full .. 1024 silent; a fade's target once it starts
    int32_t volumeTarget;
    int32_t volumeStart;
    int32_t volumeStep;  // 16.16 per millisecond
    int32_t pan;         // -1024 .. 1024; a fade's target once it starts
    int32_t panTarget;
    int32_t panStart;
    int32_t panStep;
    int32_t flags;             // kSsChannel* below
    int32_t loopStart;         // sample frames
    int32_t playMode;          // 1 loops endlessly; bit 28 prepared; 0 one-shot
    int32_t mutedAttenuation;  // saved while a streamed voice is muted
    int32_t reserved96[2];
    int32_t duration;     // volume fade or delayed start: ms, or frames with kSsChannelFrames
    int32_t panDuration;  // ms
    int32_t reserved112;
    uint32_t startTime;  // timeGetTime of the volume fade or delayed start
    uint32_t panStartTime;
    int32_t reserved124;
};
static_assert(sizeof(SsSoundChannel) == 128, "the record is a file format");

// Record flags.
constexpr int32_t kSsChannelVolumeFade = 0x1;
constexpr int32_t kSsChannelPanFade = 0x2;
constexpr int32_t kSsChannelDelayedStart = 0x8;
constexpr int32_t kSsChannelMuted = 0x10;
constexpr int32_t kSsChannelUnmuteOnLoad = 0x20;
constexpr int32_t kSsChannelEnding = 0x10000000;
constexpr int32_t kSsChannelFrames = 0x40000000;
// Play-mode bit of a prepared, not yet started sound.
constexpr int32_t kSsPlayPrepared = 0x10000000;

constexpr int kSsSoundChannels = 90;
constexpr size_t kSsSoundBlockBytes = kSsSoundChannels * sizeof(SsSoundChannel);  // 11,520

class CSsScriptSoundCtrl {
public:
    CSsScriptSoundCtrl();
    virtual ~CSsScriptSoundCtrl();

    // The record of a kind's channel, or null outside the kind's range
    // (music 0-1, streamed effects 0-3, effects 0-31, voices 0-39,
    // streamed voices 0-3; kind 4 is kind 3).
    SsSoundChannel* FindChannel(int channel, int kind);
    // Fills a record (nothing plays) -> 1, 0 outside the ranges.
    int SetChannel(int kind, int channel, const char* name, int attenuation, int playMode, int loopStart, int pan);
    // Music records: 1 when the record holds this very music.
    int IsSameChannel(int channel, const char* name, int attenuation, int pan, int playMode, int loopStart);
    int ClearChannel(int kind, int channel);
    int Play(int kind, int channel);
    int Prepare(int kind, int channel);
    int StartPrepared(int kind, int channel);
    int Stop(int kind, int channel);
    int MuteVoiceStream(int channel);
    int UnmuteVoiceStream(int channel);
    int Fade(int kind, int channel, int fadeFlags, int extraFlags, int target, int duration);
    // Fires the delayed starts that are due; 1 while any was pending.
    int UpdateTimers();
    // A new story: every channel cleared and stopped but effect 31 and voice 32.
    void Reset();
    // After a load replaced the records: the looping and prepared sounds again.
    void RestoreAfterLoad();
    void BgmOff();
    void BgmOn();
    void SeOff();
    void SeOn();
    void VoiceOff();

    // The sound block of a save body, byte for byte.
    const SsSoundChannel* Records() const { return m_records; }
    void WriteBlock(uint8_t* out) const;
    // Replaces the records from a block of exactly kSsSoundBlockBytes (names
    // cut at 47 characters); 0, nothing changed, for another size.
    int ReadBlock(const uint8_t* in, size_t size);

private:
    // Every record of a kind's range, by channel.
    template <typename F>
    void ForEach(int kind, int first, int count, F f);
    void ClearStop(int kind, int channel);
    // Records ending or with play mode 0 are cleared.
    bool DropFinished(SsSoundChannel* record);

    SsSoundChannel m_records[kSsSoundChannels];
};

// The first record index and the channel count of a kind (-1, 0 for none).
int SsSoundRecordBase(int kind, int* count);

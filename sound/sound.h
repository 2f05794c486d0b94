// CSsSound: the sound manager. It owns the 208 voices of the game, the
// sound packs they read from, each channel's attenuation, one volume per
// sound kind and the movie player. Every per-kind operation goes through
// SsSoundOpTable, so callers never branch on the kind. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/pack_file.h"
#include "sound/movie.h"
#include "sound/voice.h"
#include "sound/voice_streaming.h"

// Sound kinds; every operation of kind 4 is that of kind 3.
enum SsSoundKind : int {
    SS_SOUND_BGM = 0,
    SS_SOUND_SE_STREAM = 1,
    SS_SOUND_SE = 2,
    SS_SOUND_VOICE = 3,
    SS_SOUND_VOICE_ALT = 4,
    SS_SOUND_VOICE_STREAM = 5,
    SS_SOUND_KINDS = 6,
};

class CSsSound;

// One column of the operation table: the twelve operations of a kind.
struct SsSoundOps {
    int (CSsSound::*play)(int channel, const char* name, int attenuation, int pan, int loop, int loopStart);
    int (CSsSound::*halt)(int channel, int force);
    int (CSsSound::*isPlaying)(int channel);
    int (CSsSound::*hasLooped)(int channel);
    int (CSsSound::*stop)(int channel);
    int (CSsSound::*setAttenuation)(int channel, int attenuation);
    int (CSsSound::*getLevel)();
    int (CSsSound::*setPan)(int channel, int pan);
    int (CSsSound::*setKindVolume)(int volume);
    int (CSsSound::*getKindVolume)();
    int (CSsSound::*fadeVolume)(int channel, int from, int to, int ms, int stopAtEnd);
    int (CSsSound::*fadePan)(int channel, int from, int to, int ms, int stopAtEnd);
};

class CSsSound {
public:
    enum : int { kBgmChannels = 2, kStreamChannels = 4, kPlainChannels = 99, kNumberedPacks = 10 };

    static CSsSound* GetInstance();
    static void DeleteInstance();

    CSsSound();
    virtual ~CSsSound();
    CSsSound(const CSsSound&) = delete;
    CSsSound& operator=(const CSsSound&) = delete;

    int Init();
    // The audio engine's start (its threads and the device), once until
    // ReleaseAll; Init starts it when nobody did before. The main window
    // starts it ahead of Init, before the movie libraries' load, whose hold
    // on the dynamic loader's lock would keep its threads from starting.
    void StartAudio();
    void ReleaseAll();

    // The table's rows, by kind (0 for a kind outside 0-5 or a channel
    // outside the kind's bound).
    int Play(int kind, int channel, const char* name, int attenuation, int pan, int loop, int loopStart);
    int Halt(int kind, int channel, int force);
    int IsPlaying(int kind, int channel);
    int HasLooped(int kind, int channel);
    int Stop(int kind, int channel);
    int SetAttenuation(int kind, int channel, int attenuation);
    int GetLevel(int kind);
    int SetPan(int kind, int channel, int pan);
    int SetKindVolume(int kind, int volume);
    int GetKindVolume(int kind);
    int FadeVolume(int kind, int channel, int from, int to, int ms, int stopAtEnd);
    int FadePan(int kind, int channel, int from, int to, int ms, int stopAtEnd);

    // Prepared effects and voices (opened, not started).
    int PrepareSe(int channel, const char* name, int attenuation, int pan, int loopStart);
    int StartPreparedSe(int channel, int loop);
    int PrepareVoice(int channel, int pan, int attenuation, const char* name);
    int StartPreparedVoice(int channel, int loop);
    int IsVoiceAllowed(const char* name);
    void SetMasterVolume(int volume);

    // The movie front end: a plain file name of the "movie" folder, played
    // in the presenter's letterbox at the settings' volume.
    int PlayMovie(const char* name);
    int StopMovie();  // -> 1
    int PollMovie();
    int IsMoviePlaying();
    int ApplyMovieVolume();
    int MuteMovie();

    static float VolumeCurve(int volume);
    static float ComputeGain(int volume, int attenuation);
    static int ClampPan(int pan);

    // The voice of a kind's channel, or null outside the bound.
    CGsXAudioVoice* GetVoice(int kind, int channel);
    int GetAttenuation(int kind, int channel);
    CGsMoviePlayer* GetMoviePlayer() { return m_movie.get(); }

private:
    friend struct SsSoundTableAccess;
    static const SsSoundOps* Ops(int kind);
    static int Bound(int kind);
    static int VolumeSlot(int kind);
    int* AttenuationOf(int kind, int channel);
    int SwitchedOn(int kind, const char* name);
    CGsPackFile* FindPack(int kind, const char* name);
    int OpenOn(CGsXAudioVoice* voice, int kind, const char* name);
    // The path of the pack when it is one of the list's (missing or
    // damaged), else null.
    const std::string* Unread(const std::unique_ptr<CGsPackFile>& pack,
                              const std::map<const CGsPackFile*, std::string>& list) const;
    // The line on stderr for a request of a sound of the kind: each damaged
    // pack its search passes over and, when no pack held it, the kind's own
    // pack that the game lacks (Bgm.pak, Se.pak, the voice packs); each pack
    // once a run.
    void TellUnreadPacks(int kind, const char* name, bool found);
    void ApplyGain(int kind, int channel);

    // The cells of the table.
    template <int K>
    int PlayCell(int channel, const char* name, int attenuation, int pan, int loop, int loopStart);
    int HaltBgm(int channel, int force);
    int HaltNone(int, int) { return 0; }
    template <int K>
    int IsPlayingCell(int channel);
    template <int K>
    int HasLoopedCell(int channel);
    template <int K>
    int StopCell(int channel);
    template <int K>
    int SetAttenuationCell(int channel, int attenuation);
    template <int K>
    int GetLevelCell();
    template <int K>
    int SetPanCell(int channel, int pan);
    template <int K>
    int SetKindVolumeCell(int volume);
    template <int K>
    int GetKindVolumeCell() {
        return m_kindVolume[VolumeSlot(K)];
    }
    template <int K>
    int FadeVolumeCell(int channel, int from, int to, int ms, int stopAtEnd);
    template <int K>
    int FadePanCell(int channel, int from, int to, int ms, int stopAtEnd);
    template <int K>
    static const SsSoundOps kOps;
    static const SsSoundOps* const SsSoundOpTable[SS_SOUND_KINDS];

    int m_kindVolume[SS_SOUND_KINDS] = {};
    std::unique_ptr<CGsXAudioVoiceStreaming> m_bgm[kBgmChannels];
    std::unique_ptr<CGsXAudioVoiceStreaming> m_seStream[kStreamChannels];
    std::unique_ptr<CGsXAudioVoice> m_se[kPlainChannels];
    std::unique_ptr<CGsXAudioVoice> m_voice[kPlainChannels];
    std::unique_ptr<CGsXAudioVoiceStreaming> m_voiceStream[kStreamChannels];
    int m_attBgm[kBgmChannels] = {};
    int m_attSeStream[kStreamChannels] = {};
    int m_attSe[kPlainChannels] = {};
    int m_attVoice[kPlainChannels] = {};
    int m_attVoiceStream[kStreamChannels] = {};
    // The attenuations a running volume fade goes between, per voice, so a
    // change of the kind volume can recompute its gains.
    struct FadeSpan {
        int from = 0;
        int to = 0;
    };
    FadeSpan* FadeSpanOf(int kind, int channel);
    FadeSpan m_spans[5][kPlainChannels];
    std::unique_ptr<CGsPackFile> m_bgmPack, m_sePack, m_voicePack, m_voiceAPack;
    // The packs Init could not open, not there or damaged, with their paths.
    std::map<const CGsPackFile*, std::string> m_missingPacks, m_damagedPacks;
    std::unique_ptr<CGsPackFile> m_sePacks[kNumberedPacks];     // SE01 ... SE10
    std::unique_ptr<CGsPackFile> m_voicePacks[kNumberedPacks];  // Voice01 ... Voice10
    std::unique_ptr<CGsMoviePlayer> m_movie;
    bool m_audioStarted = false;  // StartAudio ran (a failed start is not tried again)
};

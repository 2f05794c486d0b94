// Stand-in for the script sound records CSsScriptSoundCtrl until the sound
// channels are built: 90 silent channels. Kinds: 0 music, 1 streamed effect,
// 2 effect, 3 voice.
#pragma once

class CSsScriptSoundCtrl {
public:
    virtual ~CSsScriptSoundCtrl() = default;
    void UpdateTimers() {}
    void Reset() {}
    int SetChannel(int, int, const char*, int, int, int, int) { return 1; }
    int Play(int, int) { return 1; }
    int Stop(int, int) { return 1; }
    int ClearChannel(int, int) { return 1; }
    int MuteVoiceStream(int) { return 1; }
    // Nothing plays, so every sound wait ends at once.
    int IsPlaying(int, int) { return 0; }
};

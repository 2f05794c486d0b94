// SsVoiceRecord: the voice kept with a message text and with each history
// entry (also the record the backlog replays).
#pragma once

#include <cstdint>

// 76 bytes kept with every message text and history entry.
struct SsVoiceRecord {
    char name[64] = {};       // voice entry name, NUL-padded ("" = no voice)
    int16_t attenuation = 0;  // 0 full ... 1024 silent
    int16_t pan = 0;          // message commands store 0
    int16_t channel = 0;      // the voice channel of the message command
    int16_t playMode = 0;     // the play-mode word the command gave the voice
    int16_t lineCount = 0;    // lines of the message's last page, 1-4 (history)
    int16_t unused = 0;
};
static_assert(sizeof(SsVoiceRecord) == 76, "SsVoiceRecord is 76 bytes");

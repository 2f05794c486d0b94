// --dump-music: the two music channels after a frame, one line each:
//   music 0 name bgm01 attenuation 0 pan 0 mode 1 loop 176400 flags 0x00000000 playing 1
// (name "-" for a free channel; the record as the saves keep it, then
// whether the sound manager has it sounding).
#pragma once

#include <string>

// Writes the lines to the file at `path`; false when it cannot be written or
// the game has no script host.
bool WriteMusicDump(const std::string& path);

// --dump-music: the two music channels after a frame, one line each:
//   music 0 name bgm01 attenuation 0 pan 0 mode 1 loop 176400 flags 0x00000000 playing 1
// (name "-" for a free channel; the record as the saves keep it, then
// whether the sound manager has it sounding).
#pragma once

#include <string>

class CSsScript;

// Writes the lines of the game's script host to the file at `path`; false
// when it cannot be written or there is no host.
bool WriteMusicDump(const CSsScript* host, const std::string& path);

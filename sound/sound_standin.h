// Stand-in for the sound manager: starts the audio engine, plays nothing,
// no movie.
#pragma once

#include "win32/types.h"

class CSsSound {
public:
    static CSsSound* GetInstance();
    static void DeleteInstance();
    int Init();
    int IsMoviePlaying();
    // No movie plays: the poll reports it ended.
    int PollMovie() { return 0; }
    void StopMovie() {}
};

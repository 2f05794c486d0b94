// GsStartLoadsInBackground: what the game's start needs soon but need not
// wait for is read on threads of its own while the window, the packs and the
// scripts are made: the movie decoder's libraries and the system's font
// configuration. Their first users wait for what is still being read.
#include "gs/platform_ext.h"
#include "movie/ffmpeg_library.h"
#include "text/text_font.h"

void GsStartLoadsInBackground() {
    gs::movie::StartLoadingFfmpeg();
    gs::text::StartReadingFontConfig();
}

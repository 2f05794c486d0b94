// GsStartLoadsInBackground and GsStartLoadingMovieLibraries: what the game's
// start needs soon but need not wait for is read on threads of its own while
// the window, the packs and the scripts are made: the system's font
// configuration and the movie decoder's libraries. Their first users wait
// for what is still being read.
//
// The movie libraries are a hundred-odd shared objects loaded by one
// dlopen, which holds the dynamic loader's lock all along (60 ms and more);
// every dlopen, every thread started and every converter opened on another
// thread waits for that lock. So the converters of the main thread are
// opened and the font thread is started before anything else, and the movie
// libraries wait for their own call, which the game makes once its window,
// presenter and sound (which load libraries and start threads) have started.
#include "core/window_backend.h"
#include "gs/platform_ext.h"
#include "movie/ffmpeg_library.h"
#include "text/text_font.h"

void GsStartLoadsInBackground() {
    // Only for a real window's start (the engine calls it once it holds the
    // single-instance lock); a test's fake back end reads on first use.
    if (gs::win::CurrentBackend() != gs::win::SdlBackend()) return;
    // This thread's cp932 converters (iconv loads its module with dlopen).
    GsCp932ToUtf8("", nullptr);
    GsUtf8ToCp932("", nullptr);
    gs::text::StartReadingFontConfig();
}

void GsStartLoadingMovieLibraries() { gs::movie::StartLoadingFfmpeg(); }

// Fake hooks of the movie graph.
#include "gsfake/fake_movie.h"

#include "movie/movie_pump.h"

namespace gsfake::movie {

void UseSynchronousDecode() { gs::movie::SetSynchronousDecode(true); }
int PicturesShown() { return gs::movie::PicturesShown(); }
int PicturesHeldPeak() { return gs::movie::PicturesHeldPeak(); }

}  // namespace gsfake::movie

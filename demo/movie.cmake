# The demo game's opening movie, bin/movie/opening.mkv: a small generator
# (demo/movie/make_movie.cpp) computes its pictures and its chime and has
# Debian's ffmpeg encode them (MPEG-4 video, Vorbis sound, bit-exact).
find_program(FFMPEG_PROGRAM ffmpeg REQUIRED)
add_executable(demo_make_movie ${CMAKE_CURRENT_LIST_DIR}/movie/make_movie.cpp)
set_target_properties(demo_make_movie PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/demo)
add_custom_command(
  OUTPUT ${ZIZA_GAME_DIR}/movie/opening.mkv
  COMMAND demo_make_movie ${FFMPEG_PROGRAM} ${ZIZA_GAME_DIR}/movie/opening.mkv
  DEPENDS demo_make_movie
  COMMENT "Making the demo game's opening movie"
  VERBATIM)
add_custom_target(demo_movie DEPENDS ${ZIZA_GAME_DIR}/movie/opening.mkv)
add_dependencies(demo demo_movie)

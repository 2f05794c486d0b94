# The demo game's sounds: Bgm.pak (the music "bgm01", looping from sample
# frame 176400, and "bgm02", looping from 110248), Se.pak (the interface's effects "SSE001" to "SSE004",
# "SSE002" the click) and Voice.pak (the voiced line "xaa0001"). A small
# generator (demo/sound/make_sounds.cpp) computes them as WAV files, oggenc
# encodes them to Ogg Vorbis and ziza-pack packs each folder (entries are
# named after their files without the extension, as scripts name them).
add_executable(demo_make_sounds ${CMAKE_CURRENT_LIST_DIR}/sound/make_sounds.cpp)
set_target_properties(demo_make_sounds PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/demo)

set(DEMO_SOUND_DIR ${CMAKE_BINARY_DIR}/demo/sound)
set(DEMO_SOUNDS Bgm/bgm01 Bgm/bgm02 Se/SSE001 Se/SSE002 Se/SSE003 Se/SSE004 Voice/xaa0001)
set(demo_sound_wavs)
foreach(s IN LISTS DEMO_SOUNDS)
  list(APPEND demo_sound_wavs ${DEMO_SOUND_DIR}/wav/${s}.wav)
endforeach()
add_custom_command(
  OUTPUT ${demo_sound_wavs}
  COMMAND demo_make_sounds ${DEMO_SOUND_DIR}/wav
  DEPENDS demo_make_sounds
  COMMENT "Making the demo game's sounds")

set(demo_sound_packs)
foreach(pack Bgm Se Voice)
  set(oggs)
  foreach(s IN LISTS DEMO_SOUNDS)
    if(s MATCHES "^${pack}/(.*)$")
      set(ogg ${DEMO_SOUND_DIR}/${pack}/${CMAKE_MATCH_1}.ogg)
      # A fixed stream serial number: the same bytes on every build.
      add_custom_command(
        OUTPUT ${ogg}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_SOUND_DIR}/${pack}
        COMMAND oggenc -Q -q 5 --serial 1 -o ${ogg} ${DEMO_SOUND_DIR}/wav/${s}.wav
        DEPENDS ${DEMO_SOUND_DIR}/wav/${s}.wav
        COMMENT "Encoding ${CMAKE_MATCH_1}.ogg"
        VERBATIM)
      list(APPEND oggs ${ogg})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${ZIZA_GAME_DIR}/${pack}.pak
    COMMAND ziza-pack build ${ZIZA_GAME_DIR}/${pack}.pak ${DEMO_SOUND_DIR}/${pack}
    DEPENDS ziza-pack ${oggs}
    COMMENT "Packing ${pack}.pak"
    VERBATIM)
  list(APPEND demo_sound_packs ${ZIZA_GAME_DIR}/${pack}.pak)
endforeach()
add_custom_target(demo_sound DEPENDS ${demo_sound_packs})
add_dependencies(demo demo_sound)

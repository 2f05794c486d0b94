# The demo game's glyph fonts, built by ziza-font from IPA Gothic over the
# whole cp932 repertoire: "ZIZA1.dat" (message text, drawn at 17) at 34,
# "ZIZA2.dat" (ruby, drawn at 8) at 16 and "ZIZA3.dat" (screen text: the
# save list's captions and dates, drawn at its own size) at 22.
find_file(ZIZA_DEMO_FONT_SOURCE ipag.ttf
  PATHS /usr/share/fonts/opentype/ipafont-gothic /usr/share/fonts/truetype/ipafont-gothic
  NO_DEFAULT_PATH REQUIRED)

set(demo_font_outputs)
foreach(spec IN ITEMS "ZIZA1.dat:34" "ZIZA2.dat:16" "ZIZA3.dat:22")
  string(REPLACE ":" ";" spec ${spec})
  list(GET spec 0 name)
  list(GET spec 1 size)
  add_custom_command(
    OUTPUT ${ZIZA_GAME_DIR}/${name}
    COMMAND ziza-font build ${ZIZA_DEMO_FONT_SOURCE} ${ZIZA_GAME_DIR}/${name} --size ${size}
    DEPENDS ziza-font ${ZIZA_DEMO_FONT_SOURCE}
    COMMENT "Glyph font ${name} at ${size} pixels"
    VERBATIM)
  list(APPEND demo_font_outputs ${ZIZA_GAME_DIR}/${name})
endforeach()
add_custom_target(demo_fonts DEPENDS ${demo_font_outputs})
add_dependencies(demo demo_fonts)

# The demo's scripts: every demo/scripts/*.zs (assembler text) into the
# script pack Scr.pak of the game folder, one entry per file.
file(GLOB demo_script_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/*.zs)
add_custom_command(
  OUTPUT ${ZIZA_GAME_DIR}/Scr.pak
  COMMAND ziza-asm ${CMAKE_CURRENT_SOURCE_DIR}/scripts -o ${ZIZA_GAME_DIR}/Scr.pak
  DEPENDS ziza-asm ${demo_script_sources}
  COMMENT "Assembling the demo's scripts into Scr.pak"
  VERBATIM)
add_custom_target(demo_scripts DEPENDS ${ZIZA_GAME_DIR}/Scr.pak)
add_dependencies(demo demo_scripts)

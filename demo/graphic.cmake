# The demo game's pictures: Graphic.pak, which start-up needs. A small
# generator (demo/graphic/make_pictures.cpp) computes the pictures as PNG
# files; ziza-pack packs them with scrambled entries, as the game's graphic
# packs are. Later parts of the game add their own pictures to
# ${DEMO_GRAPHIC_DIR} before the pack is built (list them in
# DEMO_GRAPHIC_FILES and make them with a custom command).
add_executable(demo_make_pictures ${CMAKE_CURRENT_LIST_DIR}/graphic/make_pictures.cpp)
target_link_libraries(demo_make_pictures PRIVATE ziza_engine)
# The words written onto the pictures are cp932, as the engine's texts.
target_compile_options(demo_make_pictures PRIVATE ${ZIZA_ENGINE_CHARSET})
set_target_properties(demo_make_pictures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/demo)

set(DEMO_GRAPHIC_DIR ${CMAKE_BINARY_DIR}/demo/graphic)
set(DEMO_GRAPHIC_FILES ${DEMO_GRAPHIC_DIR}/BG001.png ${DEMO_GRAPHIC_DIR}/CH001.png
  ${DEMO_GRAPHIC_DIR}/CH002.png ${DEMO_GRAPHIC_DIR}/RULE001.png ${DEMO_GRAPHIC_DIR}/BG002.png
  ${DEMO_GRAPHIC_DIR}/BG002M.png ${DEMO_GRAPHIC_DIR}/BG002N.png
  ${DEMO_GRAPHIC_DIR}/TITLE.png)
# The title card's moon and the bird of the morning sky.
list(APPEND DEMO_GRAPHIC_FILES ${DEMO_GRAPHIC_DIR}/MOON.png ${DEMO_GRAPHIC_DIR}/BIRD.png)
# The message window's system pictures (demo/graphic/window_pictures.h).
list(APPEND DEMO_GRAPHIC_FILES ${DEMO_GRAPHIC_DIR}/SYSMSGWND.png ${DEMO_GRAPHIC_DIR}/SYSSELWND1.png
  ${DEMO_GRAPHIC_DIR}/SYSSELWND2.png ${DEMO_GRAPHIC_DIR}/SysMsgChar.png)
# The plates of the title menu's chips.
list(APPEND DEMO_GRAPHIC_FILES ${DEMO_GRAPHIC_DIR}/TITLEMENU.png)
# The weather sheet and the station's lamp and departure board.
list(APPEND DEMO_GRAPHIC_FILES ${DEMO_GRAPHIC_DIR}/SYSWEATHER.png ${DEMO_GRAPHIC_DIR}/LAMP.png
  ${DEMO_GRAPHIC_DIR}/BOARD1.png ${DEMO_GRAPHIC_DIR}/BOARD2.png ${DEMO_GRAPHIC_DIR}/BOARD3.png)
# The wildflowers at the station, there when the player chose to walk.
list(APPEND DEMO_GRAPHIC_FILES ${DEMO_GRAPHIC_DIR}/FLOWERS.png)
# The in-game menu's picture (demo/graphic/menu_bar_picture.h).
list(APPEND DEMO_GRAPHIC_FILES ${DEMO_GRAPHIC_DIR}/SYSMENUBAR.png)
# The falling leaves and the gliding title line.
list(APPEND DEMO_GRAPHIC_FILES ${DEMO_GRAPHIC_DIR}/LEAF.png ${DEMO_GRAPHIC_DIR}/TITLELINE.png)
# The plates of the station's chip choice.
list(APPEND DEMO_GRAPHIC_FILES ${DEMO_GRAPHIC_DIR}/STATIONMENU.png)
# Mina's faces beside her lines (demo/graphic/face_pictures.h).
list(APPEND DEMO_GRAPHIC_FILES ${DEMO_GRAPHIC_DIR}/FACE001.png ${DEMO_GRAPHIC_DIR}/FACE002.png)
# The save list's sheet (demo/graphic/save_list_picture.h).
list(APPEND DEMO_GRAPHIC_FILES ${DEMO_GRAPHIC_DIR}/SYSSAVELIST.png)
# The yes/no queries' panel and plates.
list(APPEND DEMO_GRAPHIC_FILES ${DEMO_GRAPHIC_DIR}/SYSQUERY.png)
# The settings pages' sheet (demo/graphic/config_picture.h).
list(APPEND DEMO_GRAPHIC_FILES ${DEMO_GRAPHIC_DIR}/SYSCONFIG.png)
# The save and load screens' cover.
list(APPEND DEMO_GRAPHIC_FILES ${DEMO_GRAPHIC_DIR}/SYSCOVER.png)
add_custom_command(
  OUTPUT ${DEMO_GRAPHIC_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_GRAPHIC_DIR}
  COMMAND demo_make_pictures ${DEMO_GRAPHIC_DIR}
  DEPENDS demo_make_pictures ${CMAKE_CURRENT_LIST_DIR}/graphic/window_pictures.h
    ${CMAKE_CURRENT_LIST_DIR}/graphic/menu_bar_picture.h ${CMAKE_CURRENT_LIST_DIR}/graphic/face_pictures.h
    ${CMAKE_CURRENT_LIST_DIR}/graphic/save_list_picture.h
    ${CMAKE_CURRENT_LIST_DIR}/graphic/config_picture.h
  COMMENT "Making the demo game's pictures")
add_custom_command(
  OUTPUT ${ZIZA_GAME_DIR}/Graphic.pak
  COMMAND ziza-pack build ${ZIZA_GAME_DIR}/Graphic.pak ${DEMO_GRAPHIC_DIR} --scramble-entries
  DEPENDS ziza-pack ${DEMO_GRAPHIC_FILES}
  COMMENT "Packing Graphic.pak")
add_custom_target(demo_graphic DEPENDS ${ZIZA_GAME_DIR}/Graphic.pak)
add_dependencies(demo demo_graphic)

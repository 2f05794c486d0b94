# Helpers that turn the folder layout into targets, so adding a file or a
# folder needs no edit of the top-level CMakeLists.txt.

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# ziza_glob_sources(VAR dir [EXCLUDE regex...]): every .cpp/.c below dir.
function(ziza_glob_sources var dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "${ex}")
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

function(ziza_subfolders var dir)
  file(GLOB children RELATIVE ${CMAKE_SOURCE_DIR}/${dir} CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*)
  set(out)
  foreach(c IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${dir}/${c})
      list(APPEND out ${c})
    endif()
  endforeach()
  list(SORT out)
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# tools/NAME/*.cpp -> executable NAME (UTF-8 literals; tools print English).
function(ziza_add_folder_executables dir)
  ziza_subfolders(names ${dir})
  foreach(name IN LISTS names)
    ziza_glob_sources(srcs ${dir}/${name})
    if(srcs)
      add_executable(${name} ${srcs})
      target_link_libraries(${name} PRIVATE ziza_engine)
      target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/${dir}/${name})
    endif()
  endforeach()
endfunction()

# tests/SUB/*.cpp -> test executable test_SUB, one CTest test per case.
# Engine subsystems compile with the engine's cp932 literals; the seam's own
# tests (tests/platform) and the tools' tests (tests/tools) compile as UTF-8.
function(ziza_add_tests)
  ziza_subfolders(subs tests)
  # test_binaries: every test executable, and nothing else of the tree.
  add_custom_target(test_binaries)
  foreach(sub IN LISTS subs)
    ziza_glob_sources(srcs tests/${sub})
    if(NOT srcs)
      continue()
    endif()
    add_executable(test_${sub} ${srcs} ${CMAKE_SOURCE_DIR}/tests/leak_suppressions.cpp)
    add_dependencies(test_binaries test_${sub})
    # The engine's tests start each case from the frame a fresh process has
    # (the seam's own tests link no engine library above the seam).
    if(NOT sub STREQUAL "platform")
      target_sources(test_${sub} PRIVATE ${CMAKE_SOURCE_DIR}/tests/frame_reset.cpp)
    endif()
    # FFmpeg itself for the tests' movie writer and reference decoder.
    target_link_libraries(test_${sub} PRIVATE ziza_engine GTest::gtest_main PkgConfig::FFMPEG)
    target_include_directories(test_${sub} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(test_${sub} PRIVATE
      ZIZA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZIZA_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    if(sub STREQUAL "platform")
      target_include_directories(test_${sub} PRIVATE ${CMAKE_SOURCE_DIR}/platform)
    elseif(NOT sub STREQUAL "tools")
      target_compile_options(test_${sub} PRIVATE ${ZIZA_ENGINE_CHARSET})
    endif()
    set(env "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
    # The suites of the tools' tests whose cases read one play of the demo
    # (made once in a process, tests/tools/tool_run.h) run together, one
    # test per play, so that each play is made once; every other case is a
    # test of its own.
    set(groups "")
    if(sub STREQUAL "tools")
      set(groups
        "DemoPlay.clicks=DemoGame.*:DemoBranches.*:DemoReadSkip.*"
        "DemoPlay.saveload=DemoSaveLoad.*:DemoPlayer.*"
        "DemoPlay.backlog=DemoBacklog.*")
    endif()
    set(grouped "")
    foreach(group IN LISTS groups)
      string(REPLACE "=" ";" parts "${group}")
      list(GET parts 0 name)
      list(GET parts 1 filter)
      add_test(NAME ${name} COMMAND test_${sub} --gtest_filter=${filter} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
      list(APPEND grouped ${filter})
    endforeach()
    if(grouped)
      list(JOIN grouped ":" filter)
      gtest_discover_tests(test_${sub} DISCOVERY_MODE PRE_TEST
        TEST_FILTER "-${filter}"
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        PROPERTIES ENVIRONMENT "${env}")
    else()
      gtest_discover_tests(test_${sub} DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        PROPERTIES ENVIRONMENT "${env}")
    endif()
  endforeach()
  # Tools' tests run the tools, and the game itself: build them first.
  if(TARGET test_tools)
    add_dependencies(test_tools ziza)
    ziza_subfolders(tools tools)
    foreach(t IN LISTS tools)
      if(TARGET ${t})
        add_dependencies(test_tools ${t})
      endif()
    endforeach()
  endif()
endfunction()

# fuzz/NAME.cpp (defining LLVMFuzzerTestOneInput) ->
#   fuzz build (clang): libFuzzer executable fuzz_NAME;
#   test build: fuzzsmoke_NAME, a short deterministic run over the corpus in
#   fuzz/corpus/NAME/ and mutations of it, registered with CTest.
#   The fuzz build's target fuzz_targets builds every fuzz_NAME alone.
function(ziza_add_fuzz_targets)
  file(GLOB targets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  if(ZIZA_FUZZ)
    add_custom_target(fuzz_targets)
  endif()
  foreach(src IN LISTS targets)
    get_filename_component(name ${src} NAME_WE)
    if(ZIZA_FUZZ)
      add_executable(fuzz_${name} ${src})
      add_dependencies(fuzz_targets fuzz_${name})
      target_link_libraries(fuzz_${name} PRIVATE ziza_engine)
      target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    elseif(ZIZA_TESTS)
      add_executable(fuzzsmoke_${name} ${src} ${CMAKE_SOURCE_DIR}/fuzz/driver/smoke_main.cpp)
      target_link_libraries(fuzzsmoke_${name} PRIVATE ziza_engine)
      target_compile_options(fuzzsmoke_${name} PRIVATE ${ZIZA_ENGINE_CHARSET})
      set(iterations 3000)
      if(DEFINED ZIZA_SMOKE_ITERATIONS_${name})
        set(iterations ${ZIZA_SMOKE_ITERATIONS_${name}})
      endif()
      add_test(NAME fuzzsmoke.${name}
        COMMAND fuzzsmoke_${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name} ${iterations})
      set_tests_properties(fuzzsmoke.${name} PROPERTIES
        ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
    endif()
  endforeach()
endfunction()

# bench/NAME.cpp -> bench_NAME (Google Benchmark; pixman where present).
function(ziza_add_benchmarks)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(src IN LISTS benches)
    get_filename_component(name ${src} NAME_WE)
    add_executable(bench_${name} ${src})
    target_link_libraries(bench_${name} PRIVATE ziza_engine benchmark::benchmark)
    if(name STREQUAL "movie")
      target_link_libraries(bench_${name} PRIVATE PkgConfig::FFMPEG)  # it calls FFmpeg itself
    endif()
    target_compile_options(bench_${name} PRIVATE ${ZIZA_ENGINE_CHARSET})
    # Where the demo game's pictures are made (bench_picture times them).
    target_compile_definitions(bench_${name} PRIVATE ZIZA_DEMO_GRAPHIC_DIR="${CMAKE_BINARY_DIR}/demo/graphic")
    if(PIXMAN_FOUND)
      target_link_libraries(bench_${name} PRIVATE PkgConfig::PIXMAN)
      target_compile_definitions(bench_${name} PRIVATE ZIZA_HAVE_PIXMAN=1)
    endif()
  endforeach()
endfunction()

# The layers as libraries, each linked only to the layers below it. A library's include roots
# hold only its own headers and those of the layers it links, each root a directory of symbolic
# links under the build tree, so an include of a layer above fails to build ("No such file").
# What the roots cannot stop (an include through "../", a curses header from the system's path)
# tests/fence.cmake finds in the sources.
#
#   gridtip_base      base/: conversions, errors, CP437 and its stand-ins, text wrapping, message
#                     escaping
#   gridtip_toolkit   toolkit/: the forms model, dispatch, rendering -> base
#   gridtip_terminal_logic  terminal/'s parts that call no ncurses: the key decoder (ncurses' key
#                     codes to events), the colours of a cell, the small-terminal notice -> toolkit
#   gridtip_terminal  terminal/: the ncurses backend (only where Curses is found) -> terminal_logic
#   gridtip_ratings   ratings/: records, the file layer, prediction, CSV -> base
#   gridtip_engine    engine/: season files, fit, matchups, slate, backtest, tune, grade, the
#                     importer and the reports; values and text in, values and text out -> ratings
#   gridtip_tool      tool/: gridtip-ratings' command line: each command's options and body, the
#                     runner, reading season files from paths (CLI11) -> engine
#   gridtip_screens   the screens                                    -> toolkit, ratings
#   gridtip_app       the catalogue and start-up                     -> screens
#   gridtip_testsupport  headless backend, manual clock, printers, temporary directories and the
#                     fault-injecting file systems, for tests, benchmarks and fuzz targets -> app
#
# GRIDTIP_ROOT is the source tree (the fuzz targets' project includes this file from below it).
if(NOT DEFINED GRIDTIP_ROOT)
  set(GRIDTIP_ROOT ${CMAKE_SOURCE_DIR})
endif()
set(GRIDTIP_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)
file(REMOVE_RECURSE ${GRIDTIP_LAYER_ROOTS})

# gridtip_layer(TARGET SOURCES <files> HEADERS <files> LINK <targets>)
function(gridtip_layer target)
  cmake_parse_arguments(L "" "" "SOURCES;HEADERS;LINK" ${ARGN})
  add_library(${target} STATIC ${L_SOURCES})
  set(root ${GRIDTIP_LAYER_ROOTS}/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(header ${L_HEADERS})
    file(RELATIVE_PATH rel ${GRIDTIP_ROOT} ${header})
    get_filename_component(dir ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${header} ${root}/${rel} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
  if(L_LINK)
    target_link_libraries(${target} PUBLIC ${L_LINK})
  endif()
  set_property(GLOBAL APPEND PROPERTY GRIDTIP_LAYERS ${target})
endfunction()

file(GLOB BASE_SOURCES CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/base/*.cpp)
file(GLOB BASE_HEADERS CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/base/*.hpp)
file(GLOB TOOLKIT_SOURCES CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/toolkit/*.cpp)
file(GLOB TOOLKIT_HEADERS CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/toolkit/*.hpp)
set(HEADLESS_SOURCES ${GRIDTIP_ROOT}/toolkit/headless.cpp)
set(HEADLESS_HEADERS ${GRIDTIP_ROOT}/toolkit/headless.hpp)
list(REMOVE_ITEM TOOLKIT_SOURCES ${HEADLESS_SOURCES})
list(REMOVE_ITEM TOOLKIT_HEADERS ${HEADLESS_HEADERS})
file(GLOB TERMINAL_SOURCES CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/terminal/*.cpp)
file(GLOB TERMINAL_HEADERS CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/terminal/*.hpp)
set(TERMINAL_LOGIC_SOURCES ${GRIDTIP_ROOT}/terminal/key_decoder.cpp
  ${GRIDTIP_ROOT}/terminal/cell_look.cpp ${GRIDTIP_ROOT}/terminal/terminal_text.cpp)
set(TERMINAL_LOGIC_HEADERS ${GRIDTIP_ROOT}/terminal/key_decoder.hpp
  ${GRIDTIP_ROOT}/terminal/cell_look.hpp ${GRIDTIP_ROOT}/terminal/terminal_text.hpp)
list(REMOVE_ITEM TERMINAL_SOURCES ${TERMINAL_LOGIC_SOURCES})
list(REMOVE_ITEM TERMINAL_HEADERS ${TERMINAL_LOGIC_HEADERS})

file(GLOB RATINGS_SOURCES CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/ratings/*.cpp)
file(GLOB RATINGS_HEADERS CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/ratings/*.hpp)
file(GLOB ENGINE_SOURCES CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/engine/*.cpp)
file(GLOB ENGINE_HEADERS CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/engine/*.hpp)
file(GLOB TOOL_SOURCES CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/tool/*.cpp)
file(GLOB TOOL_HEADERS CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/tool/*.hpp)
# gridtip-ratings' main is the program's own file, the rest a library the tests link.
set(TOOL_MAIN ${GRIDTIP_ROOT}/tool/main.cpp)
list(REMOVE_ITEM TOOL_SOURCES ${TOOL_MAIN})
file(GLOB SCREENS_SOURCES CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/screens/*.cpp)
file(GLOB SCREENS_HEADERS CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/screens/*.hpp)
file(GLOB APP_SOURCES CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/app/*.cpp)
file(GLOB APP_HEADERS CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/app/*.hpp)
# gridtip's own main is the program's file; gridtip-ratings' command line (CLI11) is the tool's.
list(REMOVE_ITEM APP_SOURCES ${GRIDTIP_ROOT}/app/main.cpp)
file(GLOB SUPPORT_SOURCES CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/tests/support/*.cpp)
file(GLOB SUPPORT_HEADERS CONFIGURE_DEPENDS ${GRIDTIP_ROOT}/tests/support/*.hpp)

gridtip_layer(gridtip_base SOURCES ${BASE_SOURCES} HEADERS ${BASE_HEADERS})
gridtip_layer(gridtip_toolkit SOURCES ${TOOLKIT_SOURCES} HEADERS ${TOOLKIT_HEADERS}
  LINK gridtip_base)
gridtip_layer(gridtip_ratings SOURCES ${RATINGS_SOURCES} HEADERS ${RATINGS_HEADERS}
  LINK gridtip_base)
gridtip_layer(gridtip_engine SOURCES ${ENGINE_SOURCES} HEADERS ${ENGINE_HEADERS}
  LINK gridtip_ratings)
# Least squares for fitting ratings from results.
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
target_link_libraries(gridtip_engine PRIVATE Eigen3::Eigen)
# The backtest's picture, drawn by PLplot's SVG device.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PLPLOT REQUIRED IMPORTED_TARGET plplot)
target_link_libraries(gridtip_engine PRIVATE PkgConfig::PLPLOT)
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  # Eigen unoptimised is some fifty times slower: a season's backtest would take minutes in the
  # debug and sanitizer builds.
  set_source_files_properties(${GRIDTIP_ROOT}/engine/fit.cpp ${GRIDTIP_ROOT}/engine/fit_system.cpp
    PROPERTIES COMPILE_OPTIONS -O2)
endif()
find_package(CLI11 CONFIG REQUIRED)
gridtip_layer(gridtip_tool SOURCES ${TOOL_SOURCES} HEADERS ${TOOL_HEADERS}
  LINK gridtip_engine CLI11::CLI11)
gridtip_layer(gridtip_screens SOURCES ${SCREENS_SOURCES} HEADERS ${SCREENS_HEADERS}
  LINK gridtip_toolkit gridtip_ratings)
gridtip_layer(gridtip_app SOURCES ${APP_SOURCES} HEADERS ${APP_HEADERS} LINK gridtip_screens)
# The key decoder, the colours and the texts belong to the terminal layer (they use ncurses' key
# codes and colour numbers) but call nothing of ncurses, so that the tests and the fuzzer take
# them without a terminal.
gridtip_layer(gridtip_terminal_logic SOURCES ${TERMINAL_LOGIC_SOURCES}
  HEADERS ${TERMINAL_LOGIC_HEADERS} LINK gridtip_toolkit)
target_include_directories(gridtip_terminal_logic PRIVATE ${CURSES_INCLUDE_DIRS})
gridtip_layer(gridtip_testsupport SOURCES ${HEADLESS_SOURCES} ${SUPPORT_SOURCES}
  HEADERS ${HEADLESS_HEADERS} ${SUPPORT_HEADERS} LINK gridtip_app gridtip_tool gridtip_terminal_logic)
if(CURSES_FOUND)
  gridtip_layer(gridtip_terminal SOURCES ${TERMINAL_SOURCES} HEADERS ${TERMINAL_HEADERS}
    LINK gridtip_toolkit gridtip_terminal_logic)
  target_include_directories(gridtip_terminal PRIVATE ${CURSES_INCLUDE_DIRS})
  target_link_libraries(gridtip_terminal PUBLIC ${CURSES_LIBRARIES})
endif()

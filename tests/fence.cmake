# The layer fence in the sources, where the build's include roots cannot reach: no file includes
# through "../" (a source file finds its neighbours' folders that way whatever its library may
# use), and only the terminal layer includes a curses header (the system's include path gives one
# to every library). Run as `cmake -DROOT=<tree> -P fence.cmake`; every breach is named.
cmake_minimum_required(VERSION 3.20)
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "fence.cmake: give -DROOT=<source tree>")
endif()

# Outside terminal/, curses only where the terminal layer is tested or measured against: the key
# decoder's test and fuzzer feed it ncurses' key codes, and the benchmarks' baseline is a bare
# ncurses program.
set(CURSES_ALLOWED tests/unit/terminal/key_decoder_test.cpp tests/fuzz/keys_fuzz.cpp)
set(CURSES_ALLOWED_DIRS terminal/ bench/baseline/)

set(relative_include "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
set(curses_include
  "^[ \t]*#[ \t]*include[ \t]*[<\"]([a-z]+/)?(n?curses|term|termcap|unctrl|panel|menu|form|eti|ncurses_dll)\\.h[>\"]")

# Build trees and hidden folders hold no sources of ours.
file(GLOB tops RELATIVE ${ROOT} ${ROOT}/*)
set(files)
foreach(top ${tops})
  if(top MATCHES "^(build|\\.)" OR NOT IS_DIRECTORY ${ROOT}/${top})
    continue()
  endif()
  file(GLOB_RECURSE found RELATIVE ${ROOT}
    ${ROOT}/${top}/*.cpp ${ROOT}/${top}/*.hpp ${ROOT}/${top}/*.cc ${ROOT}/${top}/*.c
    ${ROOT}/${top}/*.h ${ROOT}/${top}/*.in)
  list(APPEND files ${found})
endforeach()

set(breaches)
foreach(file ${files})
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include")
  set(curses_ok FALSE)
  if(file IN_LIST CURSES_ALLOWED)
    set(curses_ok TRUE)
  endif()
  foreach(dir ${CURSES_ALLOWED_DIRS})
    string(FIND "${file}" "${dir}" at)
    if(at EQUAL 0)
      set(curses_ok TRUE)
    endif()
  endforeach()
  foreach(line ${includes})
    if(line MATCHES "${relative_include}")
      list(APPEND breaches "${file}: ${line} climbs out of its folder")
    elseif(line MATCHES "${curses_include}" AND NOT curses_ok)
      list(APPEND breaches "${file}: ${line} is a curses header outside terminal/")
    endif()
  endforeach()
endforeach()

list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "fence.cmake: no sources found under ${ROOT}")
endif()
if(breaches)
  list(JOIN breaches "\n  " text)
  # Indented lines are printed as they stand, not reflowed.
  message(FATAL_ERROR "The layer fence is breached:\n  ${text}")
endif()
message(STATUS "The layer fence holds in ${count} files.")

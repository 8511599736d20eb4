# The installed layout and the Debian package (cpack, or `cmake --build BUILD --target package`).
include(GNUInstallDirs)

# The program finds its bundled ratings file relative to its own binary, so that a relocated
# install (a package unpacked under another root) works as well as the configured prefix.
file(RELATIVE_PATH GRIDTIP_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_DATADIR}/gridtip)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.hpp.in
  ${CMAKE_BINARY_DIR}/generated/app/build_config.hpp @ONLY)
target_include_directories(gridtip PRIVATE ${CMAKE_BINARY_DIR}/generated)
if(TARGET gridtip-ratings)
  target_include_directories(gridtip-ratings PRIVATE ${CMAKE_BINARY_DIR}/generated)
endif()

# Manual pages and documents compressed as Debian wants them: gzip -9, no name or time stamp.
set(GRIDTIP_COMPRESSED_DOCS)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man ${CMAKE_BINARY_DIR}/doc)
function(gridtip_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9nc < \"$0\" > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"" ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
  set(GRIDTIP_COMPRESSED_DOCS ${GRIDTIP_COMPRESSED_DOCS} ${output} PARENT_SCOPE)
endfunction()
set(GRIDTIP_MAN_PAGES ${CMAKE_SOURCE_DIR}/man/gridtip.1 ${CMAKE_SOURCE_DIR}/man/gridtip-ratings.1)
foreach(page ${GRIDTIP_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  gridtip_gzip(${page} ${CMAKE_BINARY_DIR}/man/${name}.gz)
endforeach()
gridtip_gzip(${CMAKE_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/doc/README.md.gz)
gridtip_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_target(gridtip_docs ALL DEPENDS ${GRIDTIP_COMPRESSED_DOCS})

install(TARGETS gridtip RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET gridtip-ratings)
  install(TARGETS gridtip-ratings RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET gridtip_data)
  install(FILES ${CMAKE_BINARY_DIR}/GTPSCF93.DAT DESTINATION ${CMAKE_INSTALL_DATADIR}/gridtip)
endif()
# The calibration of the probabilities predict and slate show, beside the ratings.
install(FILES ${CMAKE_SOURCE_DIR}/data/calibration.csv DESTINATION ${CMAKE_INSTALL_DATADIR}/gridtip
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The seasons the ratings are fitted and backtested on, as the sources hold them.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/seasons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/gridtip/seasons
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  FILES_MATCHING PATTERN "season_*.csv")
foreach(page ${GRIDTIP_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  install(FILES ${CMAKE_BINARY_DIR}/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/doc/README.md.gz
  ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(GRIDTIP_MAINTAINER "Gridtip developers <developers@gridtip.example>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gridtip)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "college football forecasts against the point spread")
set(CPACK_PACKAGE_DESCRIPTION
  "Gridtip is a character-mode forms program for the terminal. Pick a home
team and a visiting team from the ratings of 195 college football teams,
type the point spread, and it shows the predicted winner and a recommended
bet, or none, following every change as you type. It works with the
keyboard or the mouse in any terminal of at least 80 by 25 cells.

The gridtip-ratings command works on the same ratings file from the shell:
export and import convert it to and from CSV, check finds what would surprise
a user, fit makes it from the results of several seasons, predict explains a
pick as the screen makes it, slate lists a week's games with their picks, the
bets first, grade grades a file of picks, tune chooses the model's settings,
backtest grades the bet rules walking forward across seasons, and season makes
a season file from the exports of the public CollegeFootballData service. The
ratings of the 2025 season and the results of the seasons 2015 to 2025 come
with the package; each user works on a copy of the ratings in their own data
directory.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${GRIDTIP_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)

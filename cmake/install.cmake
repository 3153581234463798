# What `cmake --install` puts under the prefix, and the Debian package CPack
# builds of the same: the program, the wrapper that starts it for one node,
# their manual pages and a door-directory template, which the sysop copies to
# a directory the BBS's user may write. Nothing of the tests, the benchmarks
# or the test door is installed.
include(GNUInstallDirs)

install(TARGETS tickora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/game/tickora-node DESTINATION ${CMAKE_INSTALL_BINDIR})

# The template: the configuration, the seed market, the welcome and help
# screens. The demo's DOOR.SYS is a local test caller and play.sh builds the
# demo; neither belongs in a BBS's door directory.
set(TICKORA_DOOR_TEMPLATE_DIR ${CMAKE_INSTALL_DATADIR}/tickora/door)
install(FILES
  ${CMAKE_SOURCE_DIR}/demo/door.cfg
  ${CMAKE_SOURCE_DIR}/demo/stock.dat
  ${CMAKE_SOURCE_DIR}/demo/TICKORA.CLR
  ${CMAKE_SOURCE_DIR}/demo/TICKORA.BBS
  ${CMAKE_SOURCE_DIR}/demo/MENU.HLP
  ${CMAKE_SOURCE_DIR}/demo/caller.hlp
  DESTINATION ${TICKORA_DOOR_TEMPLATE_DIR})

# The Debian package's maintainer, named in the package and its changelog:
# whoever builds it, from the variables Debian's tools read, unless given.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(TICKORA_DEFAULT_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(TICKORA_DEFAULT_MAINTAINER "Tickora maintainers <tickora@example.org>")
endif()
set(TICKORA_PACKAGE_MAINTAINER "${TICKORA_DEFAULT_MAINTAINER}" CACHE STRING
  "The Debian package's maintainer, as Name <address>")

# The manual pages and the changelog go compressed as Debian keeps them
# (gzip -9n: the best compression, and no name or time stamp, so that the
# same sources give the same package).
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in
  ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
find_program(TICKORA_GZIP gzip REQUIRED)
set(TICKORA_COMPRESSED)
foreach(source
    ${CMAKE_SOURCE_DIR}/doc/tickora.6
    ${CMAKE_SOURCE_DIR}/doc/tickora-node.6
    ${CMAKE_BINARY_DIR}/package/changelog)
  get_filename_component(name ${source} NAME)
  set(compressed ${CMAKE_BINARY_DIR}/package/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND sh -c "${TICKORA_GZIP} -9n -c \"$0\" >\"$1\"" ${source} ${compressed}
    DEPENDS ${source} VERBATIM)
  list(APPEND TICKORA_COMPRESSED ${compressed})
endforeach()
add_custom_target(tickora_package_files ALL DEPENDS ${TICKORA_COMPRESSED})
install(FILES ${CMAKE_BINARY_DIR}/package/tickora.6.gz ${CMAKE_BINARY_DIR}/package/tickora-node.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The setup guide for each BBS is in the README. The demo's DOOR.SYS, a local
# caller, goes with it as an example: beside the template's door.cfg, which
# names it, it makes a game at the sysop's keyboard before any BBS is set up.
install(FILES
  ${CMAKE_SOURCE_DIR}/README.md
  ${CMAKE_SOURCE_DIR}/cmake/debian/copyright
  ${CMAKE_BINARY_DIR}/package/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tickora)
install(FILES ${CMAKE_SOURCE_DIR}/demo/DOOR.SYS DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tickora/examples)

set(CPACK_PACKAGE_NAME tickora)
set(CPACK_PACKAGE_VENDOR "The Tickora project")
set(CPACK_PACKAGE_VERSION 1.1)
set(CPACK_PACKAGE_CONTACT "${TICKORA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stock-market trading game for the callers of a BBS (a door)")
set(CPACK_PACKAGE_DESCRIPTION "Tickora is a door for bulletin-board systems: a stock-market game in which
all callers trade in one shared market. It reads the BBS's drop file
(DOOR.SYS, DOOR32.SYS, DORINFOx.DEF, CHAIN.TXT and others), talks to the
caller on a serial line, on standard input and output, on an inherited
telnet socket or on a connection to a BBS that listens for it, and shows
the sysop the session with two status rows.
A door-directory template is installed in /usr/share/tickora/door.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": Debian keeps that section's programs in /usr/games, and a
# BBS's command lines name /usr/bin. A door is a program of the BBS's lines.
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TICKORA_PACKAGE_MAINTAINER}")

# The libraries the program links shared (the C library, curses), each at
# the version this build needs, as dpkg-shlibdeps finds them; cpack refuses
# to build the package without it (cmake/package_check.cmake).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/package_check.cmake)

set(CPACK_GENERATOR DEB)
include(CPack)

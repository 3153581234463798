# Read by cpack before it builds a package. The Debian package names the
# libraries it needs, with their versions, as dpkg-shlibdeps finds them; a
# package built without it would depend on nothing and fail on a system that
# lacks them, so it is not built.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(TICKORA_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT TICKORA_DPKG_SHLIBDEPS)
    message(FATAL_ERROR
      "The Debian package needs dpkg-shlibdeps to name its library dependencies: "
      "apt-get install dpkg-dev")
  endif()
endif()

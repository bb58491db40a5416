# The Debian package: `cpack -G DEB` in a build folder, or `make deb`. The package holds
# what cmake/Install.cmake installs, under /usr. Its Depends and Recommends are worked
# out from the libraries the binaries link (cmake/PackageDepends.cmake): what a terminal
# or headless run needs is a Depends, what only the window and the audio file need is a
# Recommends, so `apt install --no-install-recommends quirk` brings no SDL2, X11,
# Wayland or PulseAudio package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quirk)
set(CPACK_PACKAGE_VENDOR "Quirkomatics")
set(QUIRK_PACKAGE_MAINTAINER "Quirkomatics maintainers <maintainers@quirkomatics.example>"
    CACHE STRING "the Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT ${QUIRK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "science activities for children on a small virtual PC")
set(CPACK_PACKAGE_DESCRIPTION
    "The Quirkomatics disk holds four science activities for children, with\n"
    "a menu and a setup program written for a DOS PC. quirk runs them on a\n"
    "small virtual PC of its own, as they ran then: in a window, in a\n"
    "terminal, or headless for scripts and tests.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(QUIRK_DEPENDS_TARGETS quirk quirk_speaker quirk_pictures)
set(QUIRK_RECOMMENDS_TARGETS quirk_window quirk_audiofile)
foreach(kind DEPENDS RECOMMENDS)
  set(files "")
  foreach(target ${QUIRK_${kind}_TARGETS})
    if(TARGET ${target})
      list(APPEND files "$<TARGET_FILE:${target}>")
    endif()
  endforeach()
  set(QUIRK_${kind}_GENERATED "${files}")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/PackageFiles.cmake
     CONTENT "set(QUIRK_DEPENDS_FILES \"${QUIRK_DEPENDS_GENERATED}\")
set(QUIRK_RECOMMENDS_FILES \"${QUIRK_RECOMMENDS_GENERATED}\")
set(QUIRK_PACKAGE_WORK \"${CMAKE_BINARY_DIR}/shlibdeps\")
include(\"${CMAKE_CURRENT_LIST_DIR}/PackageDepends.cmake\")
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/PackageFiles.cmake)
include(CPack)

# Read by cpack (CPACK_PROJECT_CONFIG_FILE, through the file cmake/Package.cmake makes):
# the package's Depends and Recommends from the libraries the binaries link, worked out
# by dpkg-shlibdeps as Debian's own packaging does. QUIRK_DEPENDS_FILES are quirk and the
# modules a terminal or headless run loads; QUIRK_RECOMMENDS_FILES the window's and the
# audio file's, whose libraries bring SDL2, X11, Wayland, the PulseAudio client and the
# codecs. A package already in Depends is left out of Recommends.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(work ${QUIRK_PACKAGE_WORK})
file(MAKE_DIRECTORY ${work}/debian)
file(WRITE ${work}/debian/control "")
set(arguments -O)
foreach(file ${QUIRK_DEPENDS_FILES})
  list(APPEND arguments -e${file})
endforeach()
list(APPEND arguments -dRecommends)
foreach(file ${QUIRK_RECOMMENDS_FILES})
  list(APPEND arguments -e${file})
endforeach()
execute_process(COMMAND dpkg-shlibdeps ${arguments} WORKING_DIRECTORY ${work} OUTPUT_VARIABLE found
                ERROR_VARIABLE complaints RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${complaints}")
endif()
foreach(field Depends Recommends)
  if(found MATCHES "shlibs:${field}=([^\n]*)")
    string(TOUPPER ${field} upper)
    set(CPACK_DEBIAN_PACKAGE_${upper} "${CMAKE_MATCH_1}")
  endif()
endforeach()

# What `cmake --install` puts where, for `make install` and the Debian package alike:
#   bin/quirk
#   lib/quirk/quirk-*.so                        the modules (LIBDIR may be lib/<triplet>)
#   share/man/man6/quirk.6.gz
#   share/applications/quirk.desktop
#   share/icons/hicolor/<N>x<N>/apps/quirk.png, share/icons/hicolor/scalable/apps/quirk.svg
#   share/doc/quirk/copyright, changelog.gz
include(GNUInstallDirs)

set(QUIRK_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/quirk)
# quirk finds its modules at this path from its own folder, so an installed tree still
# works when it is moved; no absolute path goes into the binary.
file(RELATIVE_PATH QUIRK_MODULE_RELDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/quirk)
target_compile_definitions(quirk_app PRIVATE QUIRK_MODULE_RELDIR="${QUIRK_MODULE_RELDIR}")

install(TARGETS quirk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
get_property(QUIRK_MODULES GLOBAL PROPERTY QUIRK_MODULES)
install(TARGETS ${QUIRK_MODULES} LIBRARY DESTINATION ${QUIRK_INSTALL_MODULEDIR})

# The man page and the changelog, compressed without a time stamp, as Debian wants them.
set(QUIRK_DATA_OUT ${CMAKE_BINARY_DIR}/data)
set(QUIRK_MODULE_PLACE ${CMAKE_INSTALL_FULL_LIBDIR}/quirk)
configure_file(${CMAKE_SOURCE_DIR}/data/quirk.6.in ${QUIRK_DATA_OUT}/quirk.6.options @ONLY)
add_custom_command(OUTPUT ${QUIRK_DATA_OUT}/quirk.6
                   COMMAND make-manpage ${QUIRK_DATA_OUT}/quirk.6.options ${QUIRK_DATA_OUT}/quirk.6
                   DEPENDS make-manpage ${QUIRK_DATA_OUT}/quirk.6.options)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${QUIRK_DATA_OUT}/changelog @ONLY)
foreach(page quirk.6 changelog)
  add_custom_command(OUTPUT ${QUIRK_DATA_OUT}/${page}.gz
                     COMMAND gzip -9nkf ${QUIRK_DATA_OUT}/${page}
                     DEPENDS ${QUIRK_DATA_OUT}/${page})
endforeach()
add_custom_target(quirk_data ALL DEPENDS ${QUIRK_DATA_OUT}/quirk.6.gz ${QUIRK_DATA_OUT}/changelog.gz)

install(FILES ${QUIRK_DATA_OUT}/quirk.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/data/quirk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${QUIRK_DATA_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The icons, data/icons/quirk-<N>.png and quirk.svg, each into its hicolor size.
file(GLOB QUIRK_ICONS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/icons/quirk*)
foreach(icon ${QUIRK_ICONS})
  if(icon MATCHES "/quirk-([0-9]+)\\.png$")
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${CMAKE_MATCH_1}x${CMAKE_MATCH_1}/apps
            RENAME quirk.png)
  elseif(icon MATCHES "/quirk\\.svg$")
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endforeach()

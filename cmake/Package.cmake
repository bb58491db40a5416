# The Debian package: `cpack -G DEB` in a build folder, or `make deb`. The package holds
# what cmake/Install.cmake installs, under /usr; its Depends are worked out from the
# libraries the binaries link (dpkg-shlibdeps).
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
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

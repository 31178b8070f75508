# A Debian package of the program: `cpack -G DEB` in the build folder (or
# `cmake --build build --target package`). The package installs under /usr
# whatever the build's own install prefix is, and its dependencies are read
# off the libraries the program links (dpkg-shlibdeps), plus xdg-utils, which
# "Open disc folder" runs. Debian's conventions come with it: the copyright
# file, a changelog and the manual page, compressed as Debian wants them
# (gzip -9n: no name or time stamp, so the same input gives the same bytes).

set(_korvid_debian ${PROJECT_SOURCE_DIR}/resources/debian)
set(_korvid_doc ${CMAKE_INSTALL_DATADIR}/doc/korvid-manager)
string(TIMESTAMP KORVID_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${_korvid_debian}/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz ${PROJECT_BINARY_DIR}/debian/korvid-manager.1.gz
         ${PROJECT_BINARY_DIR}/debian/korvid.1.gz
  COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9nc ${_korvid_debian}/korvid-manager.1 > ${PROJECT_BINARY_DIR}/debian/korvid-manager.1.gz
  COMMAND gzip -9nc ${_korvid_debian}/korvid.1 > ${PROJECT_BINARY_DIR}/debian/korvid.1.gz
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog ${_korvid_debian}/korvid-manager.1 ${_korvid_debian}/korvid.1
  VERBATIM)
add_custom_target(korvid-package-docs ALL
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz ${PROJECT_BINARY_DIR}/debian/korvid-manager.1.gz
          ${PROJECT_BINARY_DIR}/debian/korvid.1.gz)
install(FILES ${_korvid_debian}/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${_korvid_doc})
install(FILES ${PROJECT_BINARY_DIR}/debian/korvid-manager.1.gz ${PROJECT_BINARY_DIR}/debian/korvid.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvid-manager)
set(CPACK_PACKAGE_VERSION ${KORVID_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvid")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop companion of the Korvid laserdisc player board")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Desktop companion of the Korvid laserdisc player board
The Korvid board stands in for the laserdisc player of an arcade laserdisc
game and plays disc images from a USB drive. Korvid Manager finds Korvid
drives, names every disc image from its embedded ID and an online database
of disc and player names, and lets you choose the disc the board loads at
start and save that choice to the drive.
.
It keeps the board software on the drives up to date from a signed update
file, and it finds boards on the local network so that you can watch a
board's log as it runs.
.
The korvid program does the same from a terminal or a script, without a
display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Korvid Manager developers <developers@korvid.example>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)

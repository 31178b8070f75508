# A Debian package of the program: `cpack -G DEB` in the build folder (or
# `cmake --build build --target package`). The package installs under /usr
# whatever the build's own install prefix is, and its dependencies are read
# off the libraries the program links (dpkg-shlibdeps).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvid-manager)
set(CPACK_PACKAGE_VERSION ${KORVID_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvid")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop companion of the Korvid laserdisc player board")
set(CPACK_PACKAGE_DESCRIPTION "Finds Korvid drives, names their disc images, chooses the disc the board loads at start, keeps the board software on the drives up to date and shows the log of boards on the local network.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Korvid Manager developers <developers@korvid.example>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

# The Debian package: cpack -G DEB in a build folder (scripts/package.sh does it all).
set(MARVANE_PACKAGE_MAINTAINER "The Marvane developers <marvane@localhost>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME marvane)
set(CPACK_PACKAGE_VENDOR "The Marvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MARVANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measurement program for flow-injection analysis")
# Debian's long description: lines of at most 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Marvane records the potential of an electrode in a flow-injection line against\n"
    "time, draws it live, switches the solenoid valves of the line by the timed\n"
    "program of the current method, and keeps each curve with the method it was\n"
    "measured with: data files, text export and peak reports.\n"
    ".\n"
    "A simulated flow-injection line lets every method be tried without hardware;\n"
    "the bench driver measures with a meter that libsigrok drives and switches the\n"
    "valves on a Modbus relay board; marvane-tool works on the data files from the\n"
    "command line.")
# The package installs where the build was configured to, so that the paths the man
# pages name are the package's own.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt, C++, libsigrok and libmodbus libraries come from dpkg-shlibdeps; the icons need
# their theme.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hicolor-icon-theme")

include(CPack)

# A Debian package: `cpack -G DEB` in the build folder (scripts/package.sh
# builds a Release tree and runs it; the test package_lintian runs it in the
# test tree). The dependencies come from dpkg-shlibdeps.
#
# The package's version is the program's (PROJECT_VERSION, which --version
# and the About window show too) with the Debian revision after it; the
# change log's newest entry, the AppStream release and the manual page name
# the same version.
set(CPACK_PACKAGE_NAME tarvel-terminal)
set(CPACK_PACKAGE_VENDOR "Tarvel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Terminal for Tarvel protocol devices on a serial port or TCP")
set(CPACK_PACKAGE_CONTACT "Tarvel <terminal@tarvel.example.com>")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows are drawn in Liberation and DejaVu fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Shows every byte that passes between the computer and a device as a log of\n\
datagrams, cuts the traffic into lines and format-97 frames, sends bytes in a\n\
brace notation, composes frames field by field, keeps presets and saves\n\
captures as XML or as pcapng, with a dissector and live capture for\n\
Wireshark.")
# Wireshark reads the captures, decodes them and captures live through the
# program; the program needs none of it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wireshark | tshark")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs are installed without their debug information, and then
# without the compilers' and the linker's version notes (.comment), which
# strip leaves.
set(CPACK_STRIP_FILES ON)
set(CPACK_TARVEL_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/packagecomments.cmake)
include(CPack)

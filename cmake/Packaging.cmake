# SPDX-License-Identifier: MIT
# The Debian package: `cpack -G DEB` in a build folder makes level-monitor_<version>_<arch>.deb of
# what the install rules put in place.

set(CPACK_PACKAGE_NAME level-monitor)
set(CPACK_PACKAGE_VENDOR "The level monitor developers")
set(CPACK_PACKAGE_CONTACT "The level monitor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Shows the live tilt of a Bluetooth LE two-axis tilt sensor")
set(CPACK_PACKAGE_DESCRIPTION
    "Watches one Bluetooth LE two-axis tilt sensor through BlueZ and shows its X and Y tilt, \
temperature and battery state; zeroes each axis and keeps a small CSV log.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")

# A Debian package lives under /usr, whatever prefix the build was configured with; the program
# finds its page relative to its own folder as well.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the binary (dpkg-shlibdeps); what it cannot see is named here: the font
# the page's Japanese texts are drawn in and Qt's translations of its own buttons.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-translations-l10n")
# Readings need bluetoothd; without it the program still starts (and works with the simulated
# sensor), so BlueZ is recommended rather than required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bluez")

# Stripped, as Debian ships programs.
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

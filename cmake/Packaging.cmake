# `make package`: a Debian package of what data/CMakeLists.txt installs.
include(GNUInstallDirs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torpedo)
set(CPACK_PACKAGE_VENDOR "The torpedo developers")
set(CPACK_PACKAGE_CONTACT "The torpedo developers <torpedo@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: sink the passing ship with a torpedo")
set(CPACK_PACKAGE_DESCRIPTION "A small arcade game for the desktop. A torpedo launcher stands at the bottom
of a dark-blue sea and a ship crosses the top of the window. Turn the barrel
with the arrow keys, fire, and sink it.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/torpedo/torpedo)
# The shared libraries' packages come from dpkg-shlibdeps; besides them the
# game needs Qt's Wayland platform plugin to run natively under Wayland, the
# desktop sound theme for the hit's beep, and a font with Cyrillic glyphs for
# the menu and the dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-wayland, sound-theme-freedesktop, fonts-dejavu-core | fonts-noto-core | fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcanberra-pulse")

include(CPack)

# Install rules and the Debian package of the desktop client (scripts/package runs cpack on this build).
# The executable carries the web client and the text-recognition helper inside, so it is the one program
# installed; around it go the menu entry, the icons, the store metadata and a commented system-wide
# configuration file.
include(GNUInstallDirs)

set(ovix_packaging_dir "${CMAKE_CURRENT_LIST_DIR}")
set(ovix_icon_source "${CMAKE_CURRENT_SOURCE_DIR}/../client/public/assets/logo.png")
set(ovix_icon_sizes 16 22 24 32 48 64 128 256)
set(ovix_icon_dir "${CMAKE_CURRENT_BINARY_DIR}/icons/hicolor")

add_executable(ovix-icon-sizes tools/icon_sizes.cpp)
target_link_libraries(ovix-icon-sizes PRIVATE Qt6::Gui)
add_custom_command(
  OUTPUT "${ovix_icon_dir}/256x256/apps/ovix-im.png"
  COMMAND ovix-icon-sizes "${ovix_icon_source}" "${ovix_icon_dir}" ovix-im ${ovix_icon_sizes}
  DEPENDS ovix-icon-sizes "${ovix_icon_source}"
  COMMENT "Scaling the application icon to the theme's sizes"
  VERBATIM)
add_custom_target(ovix-icons ALL DEPENDS "${ovix_icon_dir}/256x256/apps/ovix-im.png")

install(TARGETS ovix-im RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${ovix_packaging_dir}/ovix-im.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${ovix_packaging_dir}/com.harlume.ovix.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(DIRECTORY "${ovix_icon_dir}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
install(FILES "${ovix_packaging_dir}/ovix-im.conf" DESTINATION "/etc/ovix-im")

# --- Debian package ---------------------------------------------------------------------------------
# Libraries come from dpkg-shlibdeps over the installed executable; the helper's libraries (it runs from a
# copy the host writes out, so the scan cannot see it) are added by cpack-project-config.cmake. What no
# library scan finds is listed here: the X11 platform plugin, the recognition languages, a font with Chinese
# glyphs, the keyring library (loaded at run time) and the tone player. (The web engine's helper process comes
# with the web engine library's own dependency information.)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ovix-im)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Harlume")
set(CPACK_PACKAGE_CONTACT "Harlume <im@harlume.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "澜歌 IM+ desktop instant-messaging client")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "澜歌 IM+ desktop instant-messaging client
 Chat one-to-one and in groups with pictures, voice, files and stickers, keep
 contacts and an organization directory, post moments, and make voice and video
 calls. A tray icon, desktop notifications, screenshots with text recognition
 and an in-app browser come with it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, libsecret-1-0, tesseract-ocr-chi-sim, tesseract-ocr-eng, fonts-wqy-zenhei, mpg123")
# A Secret Service for the remembered login, and colour emoji inside messages.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${ovix_packaging_dir}/conffiles")
set(CPACK_PROJECT_CONFIG_FILE "${ovix_packaging_dir}/cpack-project-config.cmake")
set(CPACK_OVIX_OCR_TOOL "${ovix_ocr_tool_dir}/ovix-ocr-tool")
include(CPack)

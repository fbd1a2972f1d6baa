# Install rules and the Debian package of the reference server as a system service (scripts/package runs
# cpack on this build): the program, the built web client it serves, a systemd unit that runs it as its own
# user with its data under /var/lib/ovix-devserver, and its settings in /etc/ovix-devserver.
include(GNUInstallDirs)

set(ovix_packaging_dir "${CMAKE_CURRENT_LIST_DIR}")
set(OVIX_CLIENT_DIST "${CMAKE_CURRENT_SOURCE_DIR}/../client/dist" CACHE PATH "Built web client the server package serves")

# The program lives outside PATH under its build name; /usr/bin/ovix-devserver points at it.
install(TARGETS devserver RUNTIME DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/ovix-devserver")
file(CREATE_LINK "../${CMAKE_INSTALL_LIBEXECDIR}/ovix-devserver/devserver" "${CMAKE_CURRENT_BINARY_DIR}/ovix-devserver" SYMBOLIC)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/ovix-devserver" DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${OVIX_CLIENT_DIST}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/ovix-devserver/client")
install(FILES "${ovix_packaging_dir}/ovix-devserver.service" DESTINATION "lib/systemd/system")
install(FILES "${ovix_packaging_dir}/sysusers.conf" DESTINATION "lib/sysusers.d" RENAME ovix-devserver.conf)
install(FILES "${ovix_packaging_dir}/devserver.conf" DESTINATION "/etc/ovix-devserver")
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/ovix-devserver")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ovix-devserver)
set(CPACK_PACKAGE_VERSION "3.2.0")
set(CPACK_PACKAGE_VENDOR "Harlume")
set(CPACK_PACKAGE_CONTACT "Harlume <im@harlume.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "澜歌 IM+ reference server as a system service")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "澜歌 IM+ reference server as a system service
 REST API, push WebSocket, object store and SQLite storage for the 澜歌 IM+
 clients, with the web client served at its address. Runs as the
 ovix-devserver user with its data in /var/lib/ovix-devserver; settings are in
 /etc/ovix-devserver/devserver.conf. Demo data only when the settings ask.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SQLite driver is a Qt plugin, loaded by name: no library scan finds it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  "${ovix_packaging_dir}/conffiles;${ovix_packaging_dir}/postinst;${ovix_packaging_dir}/prerm;${ovix_packaging_dir}/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# Installation layout and the Debian package (scripts/package runs cpack on a Release build).
# The program folder is /usr/lib/songda: the executable with its shipped resources beside it, as
# the program expects; it is read-only once installed, so the program writes its settings and logs
# into the user's folders. /usr/bin/songda links to it.
include(GNUInstallDirs)
set(SONGDA_INSTALL_DIR "lib/songda")

install(TARGETS songda songda-config songda-xls RUNTIME DESTINATION "${SONGDA_INSTALL_DIR}")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/resources/"
        DESTINATION "${SONGDA_INSTALL_DIR}"
        PATTERN "systemd" EXCLUDE)
# The user manual, built from docs/manual into the program folder's help/ (F1, the Help menu).
install(DIRECTORY "${SONGDA_PROGRAM_DIR}/help" DESTINATION "${SONGDA_INSTALL_DIR}")
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
execute_process(COMMAND \"${CMAKE_COMMAND}\" -E create_symlink ../${SONGDA_INSTALL_DIR}/songda
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/songda\")")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/songda.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/songda-dserver.service" DESTINATION "lib/systemd/system")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/songda")
# The package marks its program folder: the program then never writes into it.
install(FILES "${CMAKE_SOURCE_DIR}/packaging/installed-system-wide" DESTINATION "${SONGDA_INSTALL_DIR}")
# Debian wants the manual page and the changelog compressed, without time stamps.
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  foreach(pair "songda.1|songda.1.gz" "changelog|changelog.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 target)
    add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/packaging/${target}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packaging"
      COMMAND "${GZIP_PROGRAM}" -9nc "${CMAKE_SOURCE_DIR}/packaging/${source}" > "${CMAKE_BINARY_DIR}/packaging/${target}"
      DEPENDS "${CMAKE_SOURCE_DIR}/packaging/${source}")
  endforeach()
  add_custom_target(songda_package_docs ALL DEPENDS "${CMAKE_BINARY_DIR}/packaging/songda.1.gz" "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
  install(FILES "${CMAKE_BINARY_DIR}/packaging/songda.1.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/man/man1")
  install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/songda")
endif()

# The application icon in the sizes desktops look for, drawn by the program's own icon code.
set(SONGDA_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_files "")
foreach(size IN LISTS SONGDA_ICON_SIZES)
  list(APPEND icon_files "${CMAKE_BINARY_DIR}/icons/${size}/songda.png")
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:songda-icon> "${CMAKE_BINARY_DIR}/icons" ${SONGDA_ICON_SIZES}
  DEPENDS songda-icon
  COMMENT "Drawing the application icon")
add_custom_target(songda_icons ALL DEPENDS ${icon_files})
foreach(size IN LISTS SONGDA_ICON_SIZES)
  install(FILES "${CMAKE_BINARY_DIR}/icons/${size}/songda.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "songda")
set(CPACK_PACKAGE_VENDOR "Songda")
set(CPACK_PACKAGE_CONTACT "Songda developers <songda@songda.invalid>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# scripts/package names the build in the version (commits and commit), so that a later build is
# an upgrade for apt.
set(SONGDA_PACKAGE_VERSION "" CACHE STRING "Version of the Debian package (empty: the project version)")
if(SONGDA_PACKAGE_VERSION)
  set(CPACK_DEBIAN_PACKAGE_VERSION "${SONGDA_PACKAGE_VERSION}")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "delivery notes, master data and delivery statistics for small companies")
set(CPACK_PACKAGE_DESCRIPTION "Songda keeps the master data of a small trading or manufacturing company
(items with units and prices, customers, suppliers, departments and employees)
and writes, numbers, prices, audits and prints its delivery notes on a shared
MariaDB database. It also offers an administration console (backup, restore,
column widths), an unattended backup for schedulers and an HTTP service for
mobile clients.")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fonts that render Chinese; a local database server is recommended, not required (the
# company database usually lives on another machine). Qt loads its ODBC driver (import from an ODBC
# data source, Access files through mdbtools' driver) and its own dialogs' Chinese texts at run
# time, so the shared libraries do not name them: recommended, as the program works without them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mariadb-client, libqt6sql6-odbc, odbc-mdbtools, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mariadb-server")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://songda.invalid/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")

include(CPack)

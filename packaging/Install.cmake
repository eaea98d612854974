# What `cmake --install` lays out, and the two packages CPack makes of it (`--target package`):
# a .deb that installs under /usr, and the update package quorvel-<version>-linux-<arch>.tar.gz, the
# prefix tree itself with no top folder.
include(GNUInstallDirs)

set(QUORVEL_ICON_SIZES 16 24 32 48 64 128 256 512)

add_executable(quorvel-icon-png src/tool/IconPng.cpp)
target_link_libraries(quorvel-icon-png PRIVATE Qt6::Gui Qt6::Svg)

set(icon_dir ${PROJECT_BINARY_DIR}/icons)
set(icon_args)
set(icon_files)
foreach(size IN LISTS QUORVEL_ICON_SIZES)
  list(APPEND icon_args ${size} ${icon_dir}/${size}.png)
  list(APPEND icon_files ${icon_dir}/${size}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:quorvel-icon-png> ${PROJECT_SOURCE_DIR}/assets/quorvel.svg ${icon_args}
  DEPENDS quorvel-icon-png ${PROJECT_SOURCE_DIR}/assets/quorvel.svg
  COMMENT "Rendering the program icon")
add_custom_target(quorvel_icons ALL DEPENDS ${icon_files})

configure_file(packaging/app.quorvel.board.desktop.in ${PROJECT_BINARY_DIR}/packaging/${QUORVEL_BUNDLE_ID}.desktop @ONLY)
configure_file(packaging/app.quorvel.board.metainfo.xml.in ${PROJECT_BINARY_DIR}/packaging/${QUORVEL_BUNDLE_ID}.metainfo.xml @ONLY)
file(WRITE ${PROJECT_BINARY_DIR}/packaging/version "${QUORVEL_VERSION}")

install(TARGETS quorvel quorvel-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/packaging/${QUORVEL_BUNDLE_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${QUORVEL_BUNDLE_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_BINARY_DIR}/packaging/version DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel)
install(FILES assets/quorvel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${QUORVEL_BUNDLE_ID}.svg)
foreach(size IN LISTS QUORVEL_ICON_SIZES)
  install(FILES ${icon_dir}/${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${QUORVEL_BUNDLE_ID}.png)
endforeach()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(QUORVEL_PLATFORM linux-aarch64)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
else()
  set(QUORVEL_PLATFORM linux-x86_64)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "${QUORVEL_PRODUCT_NAME}")
set(CPACK_PACKAGE_VERSION "${QUORVEL_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Touch whiteboard for classroom displays")
set(CPACK_PACKAGE_CONTACT "Quorvel <support@quorvel.app>")
set(CPACK_STRIP_FILES ON)
# The update package is the prefix tree itself: entries relative to it, no top folder.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# CPack passes on only CPACK_ variables; the per-generator file names the update package with it.
set(CPACK_QUORVEL_UPDATE_NAME "quorvel-${QUORVEL_VERSION}-${QUORVEL_PLATFORM}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# The libraries it links, the X11 platform plugin Qt needs to show a window, and OpenSSL, which
# QtNetwork loads for HTTPS. A keyring is optional: without one the key stays in a private file.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libqt6core6, libqt6gui6, libqt6widgets6, libqt6svg6, libqt6network6, libqt6dbus6, libqt6keychain1, libsimdjson14, libsodium23, libarchive13, libpoppler-qt6-3, qt6-image-formats-plugins, qt6-qpa-plugins, libssl3")
# A .deb installs under /usr; the update package holds the prefix's own tree.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/CPackPerGenerator.cmake)
include(CPack)

# Installation and the Debian package (`make package`): the program in games/, the runtime asset
# root under share/onemorebite/assets (where the program looks for it beside its own
# location), the desktop entry, the icons drawn by the art generator and the AppStream data.
include(GNUInstallDirs)

# Debian keeps games in /usr/games.
install(TARGETS onemorebite RUNTIME DESTINATION games)
# The generator's caches (artworks/.cache) only serve the next build.
install(DIRECTORY ${OMB_ASSET_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/onemorebite/assets
  PATTERN ".cache" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/onemorebite.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/com.tallowind.onemorebite.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/onemorebite)
foreach(size 16 32 48 64 128 256)
  install(FILES ${OMB_ASSET_DIR}/artworks/icons/onemorebite_${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME onemorebite.png)
endforeach()

# Debian wants a compressed changelog in the documentation folder.
set(OMB_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
  @ONLY)
add_custom_command(OUTPUT ${OMB_CHANGELOG}
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${OMB_CHANGELOG}
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_target(package_changelog ALL DEPENDS ${OMB_CHANGELOG})
install(FILES ${OMB_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/onemorebite)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME onemorebite)
set(CPACK_PACKAGE_VENDOR "The One More Bite developers")
set(CPACK_PACKAGE_CONTACT "The One More Bite developers <games@tallowind.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "casual survival game: eat the day's food, or skip it")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Each day a round little character is offered one food. Eat it and it may be\n your last bite; skip it and hunger costs stamina. The day you die on is your\n score. Lives are kept in a record book with a best-five ranking, and every\n food eaten fills a collection.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The game draws its text with the Noto fonts, found through fontconfig; libcurl is opened at
# run time (engine/net/CurlLibrary.h), where the library scan cannot see it (7.85 for the
# protocols given by name).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0), fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_FILE_NAME_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
